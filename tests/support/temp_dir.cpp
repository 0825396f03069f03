/*
 * Creates a uniquely named directory with mkdtemp under the system temporary folder and deletes it
 * with everything inside on destruction, plus whole-file read and write helpers in binary mode.
 * When mkdtemp fails, path_ stays empty and the destructor does nothing.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace plinth::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plinth-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    // Tests may leave read-only entries behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped because permissions would otherwise change their targets, which may
        // lie outside the directory.
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

bool writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return static_cast<bool>(out.flush());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace plinth::test

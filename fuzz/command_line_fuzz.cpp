// The layer's command-line splitting: any text splits without reading or
// writing out of bounds, and arguments quoted the way a Windows caller quotes
// them come back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plinth/platform/posix/command_line.h"

namespace {

std::vector<std::string> split(const std::string& line) {
    char** argv = plinth::platform::posix::splitCommandLine(line.c_str());
    if (argv == nullptr) std::abort();
    std::vector<std::string> arguments;
    for (char** p = argv; *p != nullptr; ++p) arguments.emplace_back(*p);
    std::free(argv);
    return arguments;
}

// Quotes a later argument so that splitting gives it back.
std::string quote(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    size_t slashes = 0;
    for (char ch : argument) {
        if (ch == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(ch == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        out += ch;
    }
    out.append(2 * slashes, '\\');  // before the closing quote
    return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string line = text.substr(0, text.find('\0'));
    std::vector<std::string> raw = split(line);
    if (raw.empty() || raw.size() > line.size() + 1) std::abort();

    // The input as arguments separated by 0 bytes; the first is the program
    // name, which cannot hold a quote and is quoted whole when it has blanks.
    std::vector<std::string> arguments;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::string& program = arguments[0];
    program.erase(std::remove(program.begin(), program.end(), '"'), program.end());
    std::string joined = program.find_first_of(" \t") == std::string::npos && !program.empty()
                             ? program
                             : "\"" + program + "\"";
    for (size_t i = 1; i < arguments.size(); ++i) joined += " " + quote(arguments[i]);
    if (split(joined) != arguments) std::abort();
    return 0;
}

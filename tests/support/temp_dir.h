// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes out of scope.
#pragma once

#include <string>

namespace plinth::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name by '/'.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes `contents` to a file, replacing it; returns false on failure.
bool writeFile(const std::string& path, const std::string& contents);
// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace plinth::test

// Runs the plinth tool as a whole process (its path comes from PLINTH_TOOL,
// which CTest sets) inside a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace plinth::test {

struct ShellResult {
    int status;
    std::string output;
};

// Runs a shell command and returns its exit status and standard output.
inline ShellResult runShell(const std::string& command) {
    ShellResult result = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string toolPath() {
    const char* path = std::getenv("PLINTH_TOOL");
    return path != nullptr ? path : "";
}

class ToolProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (toolPath().empty()) GTEST_SKIP() << "PLINTH_TOOL is not set";
    }
    // The shell command run inside the temporary directory.
    ShellResult runIn(const std::string& command) { return runShell("cd '" + dir.path() + "' && " + command); }
    TempDir dir;
};

}  // namespace plinth::test

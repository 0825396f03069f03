// Runs other programs from the tests, as a user would from a shell: the plinth
// tool itself (its path comes from the PLINTH_TOOL environment variable that
// CTest sets) and oracles such as gzip or coreutils base32.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace plinth::test {

struct ProcessResult {
    int exitCode;     // -1 when the process could not be run or did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// `text` as one shell word: single quotes keep every byte literal but the quote itself.
std::string shellQuote(const std::string& text);

// Runs a command line through /bin/sh with `input` on its standard input.
ProcessResult runShell(const std::string& command, const std::string& input = "");

// True when `name --version` succeeds, i.e. the program is installed.
bool haveProgram(const std::string& name);

// The tool's path, or empty when PLINTH_TOOL is not set.
std::string toolPath();

// A command line that runs the tool; `arguments` are already shell words.
std::string toolCommand(const std::string& arguments);

// Runs the tool with each argument passed as it is and `input` on its standard input.
ProcessResult runTool(const std::vector<std::string>& arguments, const std::string& input = "");

// A test that runs the tool: skipped when PLINTH_TOOL is not set, with a fresh
// temporary directory to work in.
class ToolProcessTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Runs a command line inside the temporary directory.
    ProcessResult runIn(const std::string& command) {
        return runShell("cd " + shellQuote(dir.path()) + " && " + command);
    }

    TempDir dir;
};

}  // namespace plinth::test

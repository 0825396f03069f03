// Runs the plinth tool as a whole process, as a user would, and collects what
// it printed. The tool's path comes from the PLINTH_TOOL environment variable
// that CTest sets.
#pragma once

#include <string>
#include <vector>

namespace plinth::test {

struct ToolResult {
    int exitCode;       // -1 when the tool could not be run
    std::string out;    // standard output
    std::string err;    // standard error
};

// `input` is written to the tool's standard input.
ToolResult runTool(const std::vector<std::string>& arguments, const std::string& input = "");

// The tool's path, or empty when PLINTH_TOOL is not set.
std::string toolPath();

}  // namespace plinth::test

/*
 * Runs the tool named by PLINTH_TOOL through std::system, quoting its path and each argument as
 * single shell words so spaces and metacharacters reach it unchanged. Standard input, output and
 * error go through files in a temporary directory, removed when runTool returns after both output
 * files are read.
 */
#include "tests/support/tool_runner.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace plinth::test {

namespace {

// Single quotes make every byte literal to the shell but the quote itself.
std::string shellQuote(const std::string& word) {
    std::string quoted = "'";
    // Example: it's becomes 'it'\''s, closing the quote, adding an escaped quote and reopening.
    for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

}  // namespace

std::string toolPath() {
    const char* path = std::getenv("PLINTH_TOOL");
    return path == nullptr ? std::string() : std::string(path);
}

ToolResult runTool(const std::vector<std::string>& arguments, const std::string& input) {
    TempDir dir;
    std::string command = shellQuote(toolPath());
    for (const std::string& argument : arguments) command += " " + shellQuote(argument);
    writeFile(dir.file("in"), input);
    command += " <" + shellQuote(dir.file("in")) + " >" + shellQuote(dir.file("out")) + " 2>" +
               shellQuote(dir.file("err"));
    int status = std::system(command.c_str());
    int exitCode = status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
    return {exitCode, readFile(dir.file("out")), readFile(dir.file("err"))};
}

}  // namespace plinth::test

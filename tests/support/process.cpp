#include "tests/support/process.h"

#include <sys/wait.h>

#include <cstdlib>

namespace plinth::test {

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// The three standard streams go through files, so a command that writes a
// lot to one of them never blocks on another.
ProcessResult runShell(const std::string& command, const std::string& input) {
    TempDir dir;
    if (!writeFile(dir.file("in"), input)) return {-1, "", ""};
    // The braces let the command hold pipes and its own redirections; the
    // line feed ends it even when it ends in a comment.
    std::string line = "{ " + command + "\n} <" + shellQuote(dir.file("in")) + " >" + shellQuote(dir.file("out")) +
                       " 2>" + shellQuote(dir.file("err"));
    int status = std::system(line.c_str());
    int exitCode = status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
    return {exitCode, readFile(dir.file("out")), readFile(dir.file("err"))};
}

bool haveProgram(const std::string& name) { return runShell(shellQuote(name) + " --version").exitCode == 0; }

std::string toolPath() {
    const char* path = std::getenv("PLINTH_TOOL");
    return path == nullptr ? std::string() : std::string(path);
}

std::string toolCommand(const std::string& arguments) { return shellQuote(toolPath()) + " " + arguments; }

ProcessResult runTool(const std::vector<std::string>& arguments, const std::string& input) {
    std::string command = shellQuote(toolPath());
    for (const std::string& argument : arguments) command += " " + shellQuote(argument);
    return runShell(command, input);
}

void ToolProcessTest::SetUp() {
    if (toolPath().empty()) GTEST_SKIP() << "PLINTH_TOOL is not set";
}

}  // namespace plinth::test

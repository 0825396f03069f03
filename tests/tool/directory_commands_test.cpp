// plinth ls and plinth rmtree, run as whole processes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode;
    std::vector<std::string> lines;  // standard output, sorted
    std::string errors;
};

// Runs the tool with the arguments (no shell quoting needed in these tests).
ToolRun runTool(const std::string& arguments, const std::string& errorFile) {
    const char* tool = std::getenv("PLINTH_TOOL");
    EXPECT_NE(nullptr, tool);
    ToolRun run{-1, {}, {}};
    if (tool == nullptr) return run;
    std::string command = std::string(tool) + " " + arguments + " 2>" + errorFile;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    std::sort(run.lines.begin(), run.lines.end());
    run.errors = test::readFile(errorFile);
    return run;
}

class DirectoryCommands : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.file(name); }
    ToolRun tool(const std::string& arguments) { return runTool(arguments, path("stderr")); }
    test::TempDir dir;
};

TEST_F(DirectoryCommands, LsPrintsKindAndName) {
    fs::create_directories(path("t/sub"));
    ASSERT_TRUE(test::writeFile(path("t/file"), "x"));
    ToolRun run = tool("ls " + path("t"));
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ((std::vector<std::string>{"dir\tsub", "file\tfile"}), run.lines);

    run = tool("ls " + path("missing"));
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("cannot list"));
}

TEST_F(DirectoryCommands, RmtreeReportsWhatIsLeft) {
    fs::create_directories(path("t/a/b"));
    fs::create_directories(path("outside"));
    ASSERT_TRUE(test::writeFile(path("t/a/b/locked"), "x"));
    ASSERT_TRUE(test::writeFile(path("t/a/gone"), "x"));
    ASSERT_TRUE(test::writeFile(path("outside/kept"), "x"));
    fs::create_directory_symlink(path("outside"), path("t/link"));
    fs::permissions(path("t/a/b/locked"), fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write, fs::perm_options::remove);

    ToolRun run = tool("rmtree " + path("t"));
    EXPECT_EQ(1, run.exitCode);
    for (const char* left : {"t/a/b/locked'", "t/a/b'", "t/a'", "t'"})
        EXPECT_NE(std::string::npos, run.errors.find(path(left))) << run.errors;
    EXPECT_FALSE(fs::exists(path("t/a/gone")));
    EXPECT_TRUE(fs::exists(path("outside/kept")));

    fs::permissions(path("t/a/b/locked"), fs::perms::owner_write, fs::perm_options::add);
    run = tool("rmtree " + path("t"));
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ("", run.errors);
    EXPECT_FALSE(fs::exists(path("t")));

    EXPECT_EQ(1, tool("rmtree " + path("outside/kept")).exitCode);
    EXPECT_TRUE(fs::exists(path("outside/kept")));
    EXPECT_EQ(2, tool("rmtree").exitCode);
}

}  // namespace
}  // namespace plinth

// plinth ls and plinth rmtree, run as whole processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace plinth {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode;
    // Sorted so that the tests do not depend on the order in which entries are listed.
    std::vector<std::string> lines;  // standard output, sorted
    std::string errors;
};

class DirectoryCommands : public test::ToolProcessTest {
protected:
    std::string path(const std::string& name) const { return dir.file(name); }
    // Runs the tool with the arguments (no shell quoting needed in these tests).
    ToolRun tool(const std::string& arguments) {
        // The arguments go through the shell unquoted, so the paths in these tests must not
        // contain spaces or other shell characters.
        test::ProcessResult result = test::runShell(test::toolCommand(arguments));
        ToolRun run{result.exitCode, {}, result.err};
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
        std::sort(run.lines.begin(), run.lines.end());
        return run;
    }
};

TEST_F(DirectoryCommands, LsPrintsKindAndName) {
    fs::create_directories(path("t/sub"));
    ASSERT_TRUE(test::writeFile(path("t/file"), "x"));
    ToolRun run = tool("ls " + path("t"));
    EXPECT_EQ(0, run.exitCode);
    // Each line is the entry's kind, a tab, and its name.
    EXPECT_EQ((std::vector<std::string>{"dir\tsub", "file\tfile"}), run.lines);

    run = tool("ls " + path("missing"));
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("cannot list"));
}

// The write bits are cleared on the locked file, and rmtree must leave it. The directories above
// it then stay non-empty, so each one up to t is also reported as left.
TEST_F(DirectoryCommands, RmtreeReportsWhatIsLeft) {
    fs::create_directories(path("t/a/b"));
    fs::create_directories(path("outside"));
    ASSERT_TRUE(test::writeFile(path("t/a/b/locked"), "x"));
    ASSERT_TRUE(test::writeFile(path("t/a/gone"), "x"));
    ASSERT_TRUE(test::writeFile(path("outside/kept"), "x"));
    // The link inside t must be removed without following it, so outside/kept survives.
    fs::create_directory_symlink(path("outside"), path("t/link"));
    fs::permissions(path("t/a/b/locked"), fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write, fs::perm_options::remove);

    ToolRun run = tool("rmtree " + path("t"));
    EXPECT_EQ(1, run.exitCode);
    // The trailing quote makes each match end at the path, so "t/a" cannot be found inside
    // "t/a/b".
    for (const char* left : {"t/a/b/locked'", "t/a/b'", "t/a'", "t'"})
        EXPECT_NE(std::string::npos, run.errors.find(path(left))) << run.errors;
    EXPECT_FALSE(fs::exists(path("t/a/gone")));
    EXPECT_TRUE(fs::exists(path("outside/kept")));

    // With write permission restored, a second run removes everything and reports nothing.
    fs::permissions(path("t/a/b/locked"), fs::perms::owner_write, fs::perm_options::add);
    run = tool("rmtree " + path("t"));
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ("", run.errors);
    EXPECT_FALSE(fs::exists(path("t")));

    // A plain file is refused with exit 1 and kept, and a missing argument exits 2.
    EXPECT_EQ(1, tool("rmtree " + path("outside/kept")).exitCode);
    EXPECT_TRUE(fs::exists(path("outside/kept")));
    EXPECT_EQ(2, tool("rmtree").exitCode);
}

}  // namespace
}  // namespace plinth

// The tool's own surface: help, version, unknown commands, and the hash
// subcommand.
#include <gtest/gtest.h>

#include "tests/support/tool_runner.h"

namespace plinth::test {
namespace {

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (toolPath().empty()) GTEST_SKIP() << "PLINTH_TOOL is not set";
    }
};

TEST_F(ToolTest, HelpListsTheCommands) {
    ToolResult result = runTool({"--help"});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_NE(std::string::npos, result.out.find("hash"));
}

TEST_F(ToolTest, VersionNamesTheTool) {
    ToolResult result = runTool({"--version"});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(0u, result.out.rfind("plinth ", 0));
}

TEST_F(ToolTest, UnknownCommandsAndNoCommandFail) {
    ToolResult unknown = runTool({"no-such-command"});
    EXPECT_EQ(2, unknown.exitCode);
    EXPECT_NE(std::string::npos, unknown.err.find("unknown command"));
    EXPECT_EQ(2, runTool({}).exitCode);
}

TEST_F(ToolTest, HashOfArgumentsAndOfInputLines) {
    ToolResult arguments = runTool({"hash", "abc", ""});
    EXPECT_EQ(0, arguments.exitCode);
    EXPECT_EQ("96354\tabc\n0\t\n", arguments.out);

    ToolResult lines = runTool({"hash"}, "abc\r\n\xe9");
    EXPECT_EQ(0, lines.exitCode);
    EXPECT_EQ("96354\tabc\n-23\t\xe9\n", lines.out);
}

}  // namespace
}  // namespace plinth::test

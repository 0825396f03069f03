// The tool's own surface: help, version, unknown commands, and the hash
// subcommand.
#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace plinth::test {
namespace {

using ToolTest = ToolProcessTest;

TEST_F(ToolTest, HelpListsTheCommands) {
    ProcessResult result = runTool({"--help"});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_NE(std::string::npos, result.out.find("hash"));
}

TEST_F(ToolTest, VersionNamesTheTool) {
    ProcessResult result = runTool({"--version"});
    EXPECT_EQ(0, result.exitCode);
    // rfind at position 0 matches only at the start, so the output must begin with "plinth ".
    EXPECT_EQ(0u, result.out.rfind("plinth ", 0));
}

TEST_F(ToolTest, UnknownCommandsAndNoCommandFail) {
    ProcessResult unknown = runTool({"no-such-command"});
    EXPECT_EQ(2, unknown.exitCode);
    EXPECT_NE(std::string::npos, unknown.err.find("unknown command"));
    // No command at all exits 2, the same as an unknown one.
    EXPECT_EQ(2, runTool({}).exitCode);
}

// Each line is the hash, a tab, and the text. "abc" hashes to 96354 and the empty argument to 0.
TEST_F(ToolTest, HashOfArgumentsAndOfInputLines) {
    ProcessResult arguments = runTool({"hash", "abc", ""});
    EXPECT_EQ(0, arguments.exitCode);
    EXPECT_EQ("96354\tabc\n0\t\n", arguments.out);

    // The carriage return before the line feed is dropped before hashing, and a last line without
    // a line feed is still read. The byte 0xE9 hashes to -23.
    ProcessResult lines = runTool({"hash"}, "abc\r\n\xe9");
    EXPECT_EQ(0, lines.exitCode);
    EXPECT_EQ("96354\tabc\n-23\t\xe9\n", lines.out);
}

}  // namespace
}  // namespace plinth::test

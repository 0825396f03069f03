// plinth md5 and sha1 as whole processes: their lines must equal what md5sum
// and sha1sum print for the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/process.h"

namespace plinth::test {
namespace {

TEST_F(ToolProcessTest, DigestLinesEqualMd5sumAndSha1sum) {
    std::string binary;
    // 300000 bytes covering many byte values, so the digests are computed over many input blocks.
    for (uint32_t i = 0; i < 300000; ++i) binary += static_cast<char>((i * 7919u) >> 3);
    ASSERT_TRUE(writeFile(dir.file("empty"), ""));
    ASSERT_TRUE(writeFile(dir.file("abc"), "abc"));
    ASSERT_TRUE(writeFile(dir.file("binary.bin"), binary));
    // Names with a backslash, a line feed and a carriage return test that the tool writes such
    // names the way the reference tools do.
    ASSERT_TRUE(writeFile(dir.file("back\\slash"), "x"));
    ASSERT_TRUE(writeFile(dir.file("line\nfeed"), "y"));
    ASSERT_TRUE(writeFile(dir.file("carriage\rreturn"), "z"));
    // The shell's printf turns \n and \r into real control characters inside the quoted names.
    const std::string files = "empty abc binary.bin 'back\\slash' \"$(printf 'line\\nfeed')\" \"$(printf 'carriage\\rreturn')\"";
    for (const char* name : {"md5", "sha1"}) {
        ProcessResult ours = runIn(toolCommand(name) + " " + files);
        ProcessResult theirs = runIn(std::string(name) + "sum " + files);
        // If the reference tool is missing or fails, there is nothing to compare against.
        ASSERT_EQ(0, theirs.exitCode) << name << "sum is needed for this test";
        EXPECT_EQ(0, ours.exitCode);
        EXPECT_EQ(theirs.out, ours.out) << name;
        // Exactly six lines, one per file, so the line feed inside a name must not break its line.
        EXPECT_EQ(6, std::count(ours.out.begin(), ours.out.end(), '\n'));
    }
}

TEST_F(ToolProcessTest, StandardInputWithoutFilesOrAsDash) {
    ASSERT_TRUE(writeFile(dir.file("message"), "The quick brown fox jumps over the lazy dog"));
    for (const char* name : {"md5", "sha1"}) {
        ProcessResult theirs = runIn(std::string(name) + "sum < message");
        EXPECT_EQ(theirs.out, runIn(toolCommand(name) + " < message").out) << name;
        EXPECT_EQ(theirs.out, runIn(toolCommand(name) + " - < message").out) << name;
    }
    // The redirect is part of the command string, and standard input is reported under the name
    // "-".
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6  -\n", runIn(toolCommand("md5 < message")).out);
}

// "missing" does not exist and "." is a directory. Both fail, but abc is still printed and the
// exit code is 1. Standard error is discarded because the messages may differ between tools.
TEST_F(ToolProcessTest, UnreadableFilesFailButTheOthersArePrinted) {
    ASSERT_TRUE(writeFile(dir.file("abc"), "abc"));
    for (const char* name : {"md5", "sha1"}) {
        ProcessResult ours = runIn(toolCommand(name) + " missing abc . 2>/dev/null");
        ProcessResult theirs = runIn(std::string(name) + "sum missing abc . 2>/dev/null");
        EXPECT_EQ(1, ours.exitCode) << name;
        EXPECT_EQ(theirs.out, ours.out) << name;
    }
}

}  // namespace
}  // namespace plinth::test

// The zip, unzip, base32 and wrap subcommands run as whole processes, with
// gzip and coreutils base32 as oracles where they are installed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/process.h"

namespace {

using plinth::test::haveProgram;
using plinth::test::ProcessResult;
using plinth::test::readFile;
using plinth::test::runShell;
using plinth::test::toolCommand;
using plinth::test::ToolProcessTest;
using plinth::test::writeFile;

std::string randomBytes(size_t length, uint32_t seed) {
    // A fixed seed gives the same bytes on every run. Each byte keeps the low 8 bits of one
    // generator output.
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

using StreamCommands = ToolProcessTest;

TEST_F(StreamCommands, ZipAndUnzipRoundTripEveryFormat) {
    // The random part barely compresses, while the run of 50000 'a' makes sure the output is
    // smaller than the input.
    const std::string data = randomBytes(3000, 1) + std::string(50000, 'a');
    ASSERT_TRUE(writeFile(dir.file("data"), data));
    // The empty option is the default format; each option must be used for both zip and unzip.
    for (const char* format : {"", "--raw", "--gzip"}) {
        SCOPED_TRACE(format);
        std::string option = format;
        const std::string zipped = dir.file("data.z");
        // zip takes an input file and an output file; unzip below reads standard input and writes
        // standard output.
        ASSERT_EQ(0, runShell(toolCommand("zip " + option + " " + dir.file("data") + " " + zipped)).exitCode);
        EXPECT_LT(readFile(zipped).size(), data.size());
        ProcessResult expanded = runShell(toolCommand("unzip " + option + " < " + zipped));
        EXPECT_EQ(0, expanded.exitCode);
        EXPECT_EQ(data, expanded.out);
    }
}

TEST_F(StreamCommands, EmptyInputGivesCompleteCompressedData) {
    ASSERT_TRUE(writeFile(dir.file("empty"), ""));
    ProcessResult zlib = runShell(toolCommand("zip < " + dir.file("empty")));
    // Even empty input must give a complete stream with header and check value, not empty output.
    EXPECT_EQ(std::string("\x78\xda\x03\x00\x00\x00\x00\x01", 8), zlib.out);
    if (!haveProgram("gzip")) return;
    // gzip must accept the member for empty input and give back nothing.
    ProcessResult expanded = runShell(toolCommand("zip --gzip < " + dir.file("empty")) + " | gzip -dc");
    EXPECT_EQ(0, expanded.exitCode);
    EXPECT_EQ("", expanded.out);
}

TEST_F(StreamCommands, GzipReadsOurMembersAndWeReadItsOwn) {
    if (!haveProgram("gzip")) GTEST_SKIP() << "gzip is not installed";
    const std::string data = randomBytes(100000, 2).substr(0, 40000) + std::string(60000, 'z');
    ASSERT_TRUE(writeFile(dir.file("data"), data));
    // The data goes both ways: gzip expands our member, and we expand gzip's own output.
    EXPECT_EQ(data, runShell(toolCommand("zip --gzip < " + dir.file("data")) + " | gzip -dc").out);
    ProcessResult ours = runShell("gzip -c " + dir.file("data") + " | " + toolCommand("unzip --gzip"));
    EXPECT_EQ(0, ours.exitCode);
    EXPECT_EQ(data, ours.out);
}

TEST_F(StreamCommands, BadInputAndFilesFailWithAMessage) {
    ASSERT_TRUE(writeFile(dir.file("text"), "plain text, not compressed"));
    const std::string missing = dir.file("missing");
    struct Case {
        std::string arguments;
        int exitCode;
    };
    // Unreadable or wrong input and files that cannot be opened or created fail with 1. A missing
    // or non-numeric option value and unknown options exit with 2.
    const Case cases[] = {
        {"unzip " + dir.file("text"), 1},
        {"unzip --gzip " + dir.file("text"), 1},
        {"zip " + missing, 1},
        {"zip " + dir.file("text") + " " + dir.path() + "/no/such/dir/out", 1},
        {"base32 " + missing, 1},
        {"base32 -d " + dir.file("text"), 1},
        {"wrap -w 10 " + missing, 1},
        {"zip --level 3", 2},
        {"base32 -w", 2},
        {"wrap", 2},
        {"wrap -w ten", 2},
        {"wrap -w 10 --indent 1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProcessResult result = runShell(toolCommand(c.arguments));
        EXPECT_EQ(c.exitCode, result.exitCode);
        EXPECT_FALSE(result.err.empty()) << "no message";
        // rfind from position 0 is a prefix test: usage errors must begin with "usage: plinth "
        // and other failures with "plinth: ".
        EXPECT_TRUE(result.err.rfind(c.exitCode == 2 ? "usage: plinth " : "plinth: ", 0) == 0) << result.err;
    }
}

TEST_F(StreamCommands, Base32MatchesCoreutilsAndDecodesItsText) {
    bool oracle = haveProgram("base32");
    // These lengths cover empty input, a group of under 5 bytes that needs padding, and data long
    // enough to span many output lines. Each length is also its own seed.
    for (size_t length : {0u, 4u, 57u, 70001u}) {
        SCOPED_TRACE(length);
        const std::string data = randomBytes(length, static_cast<uint32_t>(length));
        ASSERT_TRUE(writeFile(dir.file("data"), data));
        // --pad makes the output comparable with coreutils, which pads.
        ProcessResult encoded = runShell(toolCommand("base32 --pad " + dir.file("data")));
        EXPECT_EQ(0, encoded.exitCode);
        if (oracle) {
            EXPECT_EQ(runShell("base32 " + dir.file("data")).out, encoded.out);
        }
        // The encoded text is decoded by our tool and, where it is installed, by coreutils.
        ASSERT_TRUE(writeFile(dir.file("text"), encoded.out));
        EXPECT_EQ(data, runShell(toolCommand("base32 -d < " + dir.file("text"))).out);
        if (oracle) {
            EXPECT_EQ(data, runShell("base32 -d " + dir.file("text")).out);
        }
    }
}

TEST_F(StreamCommands, Base32Options) {
    ASSERT_TRUE(writeFile(dir.file("data"), "foobar"));
    // By default there is no padding and the line ends in a newline: 6 bytes give 10 characters,
    // which padding would take to 16.
    EXPECT_EQ("MZXW6YTBOI\n", runShell(toolCommand("base32 " + dir.file("data"))).out);
    // -w 0 gives no line break at all, not even at the end.
    EXPECT_EQ("mzxw6ytboi======", runShell(toolCommand("base32 --pad --lower -w 0 " + dir.file("data"))).out);
    EXPECT_EQ("MZXW\n6YTB\nOI\n", runShell(toolCommand("base32 -w 4 < " + dir.file("data"))).out);
    // Decoding accepts lower case, spaces, line breaks and missing padding.
    ASSERT_TRUE(writeFile(dir.file("text"), "mzxw 6ytb\noi"));
    EXPECT_EQ("foobar", runShell(toolCommand("base32 -d " + dir.file("text"))).out);
}

TEST_F(StreamCommands, WrapBreaksLinesAndIndents) {
    ASSERT_TRUE(writeFile(dir.file("text"), "the quick brown fox jumps\n"));
    // "the quick" is 9 columns. Adding " brown" would make 15, over the width of 10, so the line
    // breaks there.
    EXPECT_EQ("the quick\nbrown fox\njumps\n", runShell(toolCommand("wrap -w 10 " + dir.file("text"))).out);
    // The following lines begin with two spaces and still fit in 10: "  brown fox" would be 11.
    EXPECT_EQ("the quick\n  brown\n  fox\n  jumps\n",
              runShell(toolCommand("wrap -w 10 --indent 1 2 < " + dir.file("text"))).out);
}

TEST_F(StreamCommands, WrapBreaksAcrossInputBlocks) {
    // Far more text than one read takes, in words of 7: no line may exceed 20.
    std::string text;
    // 30000 words of 8 bytes each, 240000 bytes in all.
    for (int i = 0; i < 30000; ++i) text += "abcdefg ";
    ASSERT_TRUE(writeFile(dir.file("text"), text));
    ProcessResult wrapped = runShell(toolCommand("wrap -w 20 " + dir.file("text")));
    EXPECT_EQ(0, wrapped.exitCode);
    size_t start = 0;
    size_t lines = 0;
    for (size_t end; (end = wrapped.out.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        ASSERT_LE(end - start, 20u) << "line " << lines;
    // Each line holds two words, 15 columns, because a third would make 23. 30000 words give 15000
    // lines; the loop counts only lines ended by '\n', so the last line is expected to have none.
    EXPECT_EQ(15000u, lines + 1);
}

}  // namespace

// The zip, unzip, base32 and wrap subcommands run as whole processes, with
// gzip and coreutils base32 as oracles where they are installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using plinth::test::readFile;
using plinth::test::TempDir;
using plinth::test::writeFile;

std::string tool() {
    const char* path = std::getenv("PLINTH_TOOL");
    return path == nullptr ? "" : path;
}

struct Result {
    int status;
    std::string output;
};

// Runs a shell command line; standard error is dropped.
Result run(const std::string& command) {
    Result result{-1, ""};
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return result;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool have(const char* program) { return std::system((std::string(program) + " --version > /dev/null 2>&1").c_str()) == 0; }

std::string randomBytes(size_t length, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

class StreamCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (tool().empty()) GTEST_SKIP() << "PLINTH_TOOL is not set";
    }
    TempDir dir_;
};

TEST_F(StreamCommands, ZipAndUnzipRoundTripEveryFormat) {
    const std::string data = randomBytes(3000, 1) + std::string(50000, 'a');
    ASSERT_TRUE(writeFile(dir_.file("data"), data));
    for (const char* format : {"", "--raw", "--gzip"}) {
        SCOPED_TRACE(format);
        std::string option = format;
        ASSERT_EQ(0, run(tool() + " zip " + option + " " + dir_.file("data") + " " + dir_.file("data.z")).status);
        EXPECT_LT(readFile(dir_.file("data.z")).size(), data.size());
        Result expanded = run(tool() + " unzip " + option + " < " + dir_.file("data.z"));
        EXPECT_EQ(0, expanded.status);
        EXPECT_EQ(data, expanded.output);
    }
}

TEST_F(StreamCommands, EmptyInputGivesCompleteCompressedData) {
    ASSERT_TRUE(writeFile(dir_.file("empty"), ""));
    Result zlib = run(tool() + " zip < " + dir_.file("empty"));
    EXPECT_EQ(std::string("\x78\xda\x03\x00\x00\x00\x00\x01", 8), zlib.output);
    if (!have("gzip")) return;
    Result expanded = run(tool() + " zip --gzip < " + dir_.file("empty") + " | gzip -dc");
    EXPECT_EQ(0, expanded.status);
    EXPECT_EQ("", expanded.output);
}

TEST_F(StreamCommands, GzipReadsOurMembersAndWeReadItsOwn) {
    if (!have("gzip")) GTEST_SKIP() << "gzip is not installed";
    const std::string data = randomBytes(100000, 2).substr(0, 40000) + std::string(60000, 'z');
    ASSERT_TRUE(writeFile(dir_.file("data"), data));
    EXPECT_EQ(data, run(tool() + " zip --gzip < " + dir_.file("data") + " | gzip -dc").output);
    Result ours = run("gzip -c " + dir_.file("data") + " | " + tool() + " unzip --gzip");
    EXPECT_EQ(0, ours.status);
    EXPECT_EQ(data, ours.output);
}

TEST_F(StreamCommands, BadInputAndFilesFailWithAMessage) {
    ASSERT_TRUE(writeFile(dir_.file("text"), "plain text, not compressed"));
    const std::string missing = dir_.file("missing");
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"unzip " + dir_.file("text"), 1},
        {"unzip --gzip " + dir_.file("text"), 1},
        {"zip " + missing, 1},
        {"zip " + dir_.file("text") + " " + dir_.path() + "/no/such/dir/out", 1},
        {"base32 " + missing, 1},
        {"base32 -d " + dir_.file("text"), 1},
        {"wrap -w 10 " + missing, 1},
        {"zip --level 3", 2},
        {"base32 -w", 2},
        {"wrap", 2},
        {"wrap -w ten", 2},
        {"wrap -w 10 --indent 1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        FILE* pipe = popen((tool() + " " + c.arguments + " 2>&1 >/dev/null").c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        char message[512] = {};
        size_t got = std::fread(message, 1, sizeof message - 1, pipe);
        int status = pclose(pipe);
        EXPECT_EQ(c.status, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_GT(got, 0u) << "no message";
        EXPECT_TRUE(std::string(message).rfind(c.status == 2 ? "usage: plinth " : "plinth: ", 0) == 0) << message;
    }
}

TEST_F(StreamCommands, Base32MatchesCoreutilsAndDecodesItsText) {
    bool oracle = have("base32");
    for (size_t length : {0u, 4u, 57u, 70001u}) {
        SCOPED_TRACE(length);
        const std::string data = randomBytes(length, static_cast<uint32_t>(length));
        ASSERT_TRUE(writeFile(dir_.file("data"), data));
        Result encoded = run(tool() + " base32 --pad " + dir_.file("data"));
        EXPECT_EQ(0, encoded.status);
        if (oracle) {
            EXPECT_EQ(run("base32 " + dir_.file("data")).output, encoded.output);
        }
        ASSERT_TRUE(writeFile(dir_.file("text"), encoded.output));
        EXPECT_EQ(data, run(tool() + " base32 -d < " + dir_.file("text")).output);
        if (oracle) {
            EXPECT_EQ(data, run("base32 -d " + dir_.file("text")).output);
        }
    }
}

TEST_F(StreamCommands, Base32Options) {
    ASSERT_TRUE(writeFile(dir_.file("data"), "foobar"));
    EXPECT_EQ("MZXW6YTBOI\n", run(tool() + " base32 " + dir_.file("data")).output);
    EXPECT_EQ("mzxw6ytboi======", run(tool() + " base32 --pad --lower -w 0 " + dir_.file("data")).output);
    EXPECT_EQ("MZXW\n6YTB\nOI\n", run(tool() + " base32 -w 4 < " + dir_.file("data")).output);
    ASSERT_TRUE(writeFile(dir_.file("text"), "mzxw 6ytb\noi"));
    EXPECT_EQ("foobar", run(tool() + " base32 -d " + dir_.file("text")).output);
}

TEST_F(StreamCommands, WrapBreaksLinesAndIndents) {
    ASSERT_TRUE(writeFile(dir_.file("text"), "the quick brown fox jumps\n"));
    EXPECT_EQ("the quick\nbrown fox\njumps\n", run(tool() + " wrap -w 10 " + dir_.file("text")).output);
    EXPECT_EQ("the quick\n  brown\n  fox\n  jumps\n",
              run(tool() + " wrap -w 10 --indent 1 2 < " + dir_.file("text")).output);
}

TEST_F(StreamCommands, WrapBreaksAcrossInputBlocks) {
    // Far more text than one read takes, in words of 7: no line may exceed 20.
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "abcdefg ";
    ASSERT_TRUE(writeFile(dir_.file("text"), text));
    Result wrapped = run(tool() + " wrap -w 20 " + dir_.file("text"));
    EXPECT_EQ(0, wrapped.status);
    size_t start = 0;
    size_t lines = 0;
    for (size_t end; (end = wrapped.output.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        ASSERT_LE(end - start, 20u) << "line " << lines;
    EXPECT_EQ(15000u, lines + 1);
}

}  // namespace

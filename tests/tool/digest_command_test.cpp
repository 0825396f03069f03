// plinth md5 / sha1 / random as whole processes: the digest lines must equal
// what md5sum and sha1sum print for the same files, and the random values
// what java.util.Random gives.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/random_figures.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

struct Result {
    int status;
    std::string output;
};

// Runs a shell command and returns its exit status and standard output.
Result run(const std::string& command) {
    Result result = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string tool() {
    const char* path = std::getenv("PLINTH_TOOL");
    return path != nullptr ? path : "";
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (tool().empty()) GTEST_SKIP() << "PLINTH_TOOL is not set";
    }
    // The command run inside the temporary directory.
    Result runIn(const std::string& command) { return run("cd '" + dir.path() + "' && " + command); }
    test::TempDir dir;
};

TEST_F(ToolTest, DigestLinesEqualMd5sumAndSha1sum) {
    std::string binary;
    for (uint32_t i = 0; i < 300000; ++i) binary += static_cast<char>((i * 7919u) >> 3);
    ASSERT_TRUE(test::writeFile(dir.file("empty"), ""));
    ASSERT_TRUE(test::writeFile(dir.file("abc"), "abc"));
    ASSERT_TRUE(test::writeFile(dir.file("binary.bin"), binary));
    ASSERT_TRUE(test::writeFile(dir.file("back\\slash"), "x"));
    ASSERT_TRUE(test::writeFile(dir.file("line\nfeed"), "y"));
    ASSERT_TRUE(test::writeFile(dir.file("carriage\rreturn"), "z"));
    const std::string files = "empty abc binary.bin 'back\\slash' \"$(printf 'line\\nfeed')\" \"$(printf 'carriage\\rreturn')\"";
    for (const char* name : {"md5", "sha1"}) {
        Result ours = runIn("'" + tool() + "' " + name + " " + files);
        Result theirs = runIn(std::string(name) + "sum " + files);
        ASSERT_EQ(0, theirs.status) << name << "sum is needed for this test";
        EXPECT_EQ(0, ours.status);
        EXPECT_EQ(theirs.output, ours.output) << name;
        EXPECT_EQ(6, std::count(ours.output.begin(), ours.output.end(), '\n'));
    }
}

TEST_F(ToolTest, StandardInputWithoutFilesOrAsDash) {
    ASSERT_TRUE(test::writeFile(dir.file("message"), "The quick brown fox jumps over the lazy dog"));
    for (const char* name : {"md5", "sha1"}) {
        Result theirs = runIn(std::string(name) + "sum < message");
        EXPECT_EQ(theirs.output, runIn("'" + tool() + "' " + name + " < message").output) << name;
        EXPECT_EQ(theirs.output, runIn("'" + tool() + "' " + name + " - < message").output) << name;
    }
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6  -\n", runIn("'" + tool() + "' md5 < message").output);
}

TEST_F(ToolTest, UnreadableFilesFailButTheOthersArePrinted) {
    ASSERT_TRUE(test::writeFile(dir.file("abc"), "abc"));
    for (const char* name : {"md5", "sha1"}) {
        Result ours = runIn("'" + tool() + "' " + name + " missing abc . 2>/dev/null");
        Result theirs = runIn(std::string(name) + "sum missing abc . 2>/dev/null");
        EXPECT_EQ(1, ours.status) << name;
        EXPECT_EQ(theirs.output, ours.output) << name;
    }
}

TEST_F(ToolTest, RandomValuesFollowJavaRandom) {
    for (const RandomFigures& figures : RANDOM_FIGURES) {
        std::string expected;
        for (uint32_t value : figures.nextInt) expected += std::to_string(value) + "\n";
        Result ours = runIn("'" + tool() + "' random --seed " + std::to_string(figures.seed) + " --count 8");
        EXPECT_EQ(0, ours.status);
        EXPECT_EQ(expected, ours.output) << "seed " << figures.seed;
    }
    // One bit is Java's nextBoolean; 48 bits are the whole state, whose top
    // 32 bits are nextInt.
    const RandomFigures& figures = RANDOM_FIGURES[2];
    std::string seed = " random --seed " + std::to_string(figures.seed);
    EXPECT_EQ(std::to_string(figures.friends[0]) + "\n", runIn("'" + tool() + "'" + seed + " --bits 1").output);
    std::string states = runIn("'" + tool() + "'" + seed + " --bits 48 --count 8").output;
    std::vector<uint32_t> tops;
    for (size_t start = 0, end; (end = states.find('\n', start)) != std::string::npos; start = end + 1)
        tops.push_back(static_cast<uint32_t>(std::stoull(states.substr(start, end - start)) >> 16));
    EXPECT_EQ(std::vector<uint32_t>(std::begin(figures.nextInt), std::end(figures.nextInt)), tops);
}

TEST_F(ToolTest, RandomDefaultsAndBadArguments) {
    EXPECT_EQ("3139482720\n", runIn("'" + tool() + "' random --seed 0").output);
    EXPECT_EQ("", runIn("'" + tool() + "' random --seed 0 --count 0").output);
    for (const char* arguments : {"", "--count 3", "--seed", "--seed x", "--seed 0 --bits 0", "--seed 0 --bits 49",
                                  "--seed 0 --count -1", "--seed 0 --colour red"}) {
        Result result = runIn("'" + tool() + "' random " + arguments + " 2>/dev/null");
        EXPECT_EQ(2, result.status) << arguments;
        EXPECT_EQ("", result.output) << arguments;
    }
}

}  // namespace
}  // namespace plinth

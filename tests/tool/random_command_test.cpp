// plinth random as a whole process: its values must be what java.util.Random
// gives for the same seed (figures from tests/core/RandomFigures.java).
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/core/random_figures.h"
#include "tests/support/process.h"

namespace plinth::test {
namespace {

TEST_F(ToolProcessTest, RandomValuesFollowJavaRandom) {
    for (const RandomFigures& figures : RANDOM_FIGURES) {
        std::string expected;
        // The tool prints each value as an unsigned decimal on its own line, so the expected text
        // is built the same way.
        for (uint32_t value : figures.nextInt) expected += std::to_string(value) + "\n";
        ProcessResult ours = runIn(toolCommand("random --seed " + std::to_string(figures.seed) + " --count 8"));
        EXPECT_EQ(0, ours.exitCode);
        EXPECT_EQ(expected, ours.out) << "seed " << figures.seed;
    }
    // One bit is Java's nextBoolean; 48 bits are the whole state, whose top
    // 32 bits are nextInt.
    const RandomFigures& figures = RANDOM_FIGURES[2];
    std::string seed = "random --seed " + std::to_string(figures.seed);
    // --bits 1 must give the single value stored in friends[0] for this seed.
    EXPECT_EQ(std::to_string(figures.friends[0]) + "\n", runIn(toolCommand(seed + " --bits 1")).out);
    std::string states = runIn(toolCommand(seed + " --bits 48 --count 8")).out;
    std::vector<uint32_t> tops;
    // Each line is one 48-bit state. Shifting right by 16 keeps its top 32 bits; for example, a
    // state of 2^47 gives 2^31.
    for (size_t start = 0, end; (end = states.find('\n', start)) != std::string::npos; start = end + 1)
        tops.push_back(static_cast<uint32_t>(std::stoull(states.substr(start, end - start)) >> 16));
    EXPECT_EQ(std::vector<uint32_t>(std::begin(figures.nextInt), std::end(figures.nextInt)), tops);
}

TEST_F(ToolProcessTest, RandomDefaultsAndBadArguments) {
    // Without --count the tool prints a single value.
    EXPECT_EQ("3139482720\n", runIn(toolCommand("random --seed 0")).out);
    EXPECT_EQ("", runIn(toolCommand("random --seed 0 --count 0")).out);
    // A missing or non-numeric seed, bits outside 1..48, a negative count and an unknown option
    // are all usage errors.
    for (const char* arguments : {"", "--count 3", "--seed", "--seed x", "--seed 0 --bits 0", "--seed 0 --bits 49",
                                  "--seed 0 --count -1", "--seed 0 --colour red"}) {
        // Standard error is thrown away, so only the exit code and standard output are checked.
        ProcessResult result = runIn(toolCommand("random " + std::string(arguments) + " 2>/dev/null"));
        EXPECT_EQ(2, result.exitCode) << arguments;
        EXPECT_EQ("", result.out) << arguments;
    }
}

}  // namespace
}  // namespace plinth::test

// The random generator against java.util.Random, whose recurrence it shares:
// the figures come from RandomFigures.java beside this file.
#include "plinth/core/random.h"

#include <gtest/gtest.h>

#include "plinth/core/clock.h"
#include "tests/core/random_figures.h"
#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

// The generator's state is 48 bits wide, the low 48 bits of a uint64_t.
constexpr uint64_t MASK48 = 0xFFFFFFFFFFFFu;

// A generator from randomCreate, freed at the end of the test.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(nullptr, generator = randomCreate()); }
    void TearDown() override { randomFree(generator); }
    // The figures hold signed seeds; the cast keeps their bits for randomSetSeed.
    void seed(int64_t value) { randomSetSeed(generator, static_cast<uint64_t>(value)); }
    RandomGenerator* generator = nullptr;
};

TEST_F(RandomTest, SeedZeroGivesTheKnownFirstValues) {
    seed(0);
    EXPECT_EQ(3139482720u, randomNext(generator, 32));
    EXPECT_EQ(3571011896u, randomNext(generator, 32));
}

TEST_F(RandomTest, ThirtyTwoBitsFollowJavaNextInt) {
    for (const RandomFigures& figures : RANDOM_FIGURES) {
        seed(figures.seed);
        for (uint32_t expected : figures.nextInt)
            ASSERT_EQ(expected, randomNext(generator, 32)) << "seed " << figures.seed;
    }
}

TEST_F(RandomTest, EveryBitCountFollowsJavaNext) {
    for (const RandomFigures& figures : RANDOM_FIGURES) {
        seed(figures.seed);
        for (int32_t bits = 1; bits <= 32; ++bits) {
            uint64_t value = randomNext(generator, bits);
            ASSERT_EQ(figures.nextBits[bits - 1], value) << "seed " << figures.seed << " bits " << bits;
            // A request for n bits always returns a value below 2^n, taken from the top of the
            // 48-bit state.
            ASSERT_LT(value, uint64_t{1} << bits);
        }
    }
}

TEST_F(RandomTest, JavaBooleansBoundedIntsAndLongsAreTheTopBits) {
    // nextBoolean is next(1); nextInt(2^k) is next(k); nextInt() is next(32).
    const int32_t bitsOfCall[] = {1, 1, 3, 10, 20, 30, 32};
    for (const RandomFigures& figures : RANDOM_FIGURES) {
        seed(figures.seed);
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ(figures.friends[i], randomNext(generator, bitsOfCall[i])) << "seed " << figures.seed << " call " << i;
        // nextLong adds the second 32 bits to the first as a signed int.
        seed(figures.seed);
        for (int64_t expected : figures.nextLong) {
            auto high = static_cast<uint64_t>(randomNext(generator, 32)) << 32;
            // The second 32 bits are sign-extended, so a low word of 0xFFFFFFFF adds -1 and the
            // sum is (high << 32) - 1.
            auto low = static_cast<int64_t>(static_cast<int32_t>(randomNext(generator, 32)));
            ASSERT_EQ(expected, static_cast<int64_t>(high + static_cast<uint64_t>(low))) << "seed " << figures.seed;
        }
    }
}

TEST_F(RandomTest, FortyEightBitsAreTheWholeStateWhoseTopIsJavasNextInt) {
    for (const RandomFigures& figures : RANDOM_FIGURES) {
        seed(figures.seed);
        for (uint32_t expected : figures.nextInt) {
            uint64_t state = randomNext(generator, 48);
            // Asking for 48 bits returns the whole new state, which equals generator->seed; its
            // top 32 bits (state >> 16) are the nextInt value.
            ASSERT_EQ(generator->seed, state);
            ASSERT_EQ(expected, state >> 16) << "seed " << figures.seed;
        }
    }
}

TEST_F(RandomTest, GetSeedUndoesTheXorOfSetSeed) {
    for (const RandomFigures& figures : RANDOM_FIGURES) {
        seed(figures.seed);
        // randomSetSeed XORs with the multiplier and randomGetSeed XORs it out again, so only the
        // masking to 48 bits remains.
        EXPECT_EQ(static_cast<uint64_t>(figures.seed) & MASK48, randomGetSeed(generator));
    }
}

TEST_F(RandomTest, CreationStoresTheConstantsAndTheTimeSeedUnchanged) {
    EXPECT_EQ(0x5DEECE66Du, generator->multiplier);
    EXPECT_EQ(11u, generator->addend);
    EXPECT_EQ(MASK48, generator->mask);
    RandomGenerator* second = randomCreate();
    ASSERT_NE(nullptr, second);
    // randomCreate stores the latest time seed without the XOR, so randomGetSeed returns it XORed
    // with the multiplier; each creation takes a new time seed, so the two states differ.
    EXPECT_EQ(static_cast<uint64_t>(lastSeed), second->seed);
    EXPECT_EQ((static_cast<uint64_t>(lastSeed) ^ 0x5DEECE66Du) & MASK48, randomGetSeed(second));
    EXPECT_NE(generator->seed, second->seed);
    randomFree(second);
}

TEST_F(RandomTest, OperationsUseTheConstantsOfTheRecord) {
    generator->multiplier = 3;
    generator->addend = 1;
    generator->mask = 0xFF;
    randomSetSeed(generator, 0x105);  // (0x105 ^ 3) & 0xFF = 6
    EXPECT_EQ(6u, generator->seed);
    EXPECT_EQ(19u, randomNext(generator, 48));  // 6 * 3 + 1
    // The seed 19 XOR the multiplier 3 gives 16, within the 0xFF mask.
    EXPECT_EQ((19u ^ 3u) & 0xFFu, randomGetSeed(generator));
}

TEST(Random, CreateFailsCleanlyWithoutMemory) {
    test::FailingAllocator allocator;
    allocator.failAt(1);
    EXPECT_EQ(nullptr, randomCreate());
    // Failed creation leaves no block; a successful one holds exactly one block until randomFree.
    EXPECT_EQ(0, allocator.liveBlocks());
    allocator.failAt(0);
    RandomGenerator* generator = randomCreate();
    ASSERT_NE(nullptr, generator);
    EXPECT_EQ(1, allocator.liveBlocks());
    randomFree(generator);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(Random, TheOperationsRecordHoldsTheOperationsInOrder) {
    // The operations record lists create, setSeed, next, getSeed and free in that order, and calls
    // through it behave like the direct calls.
    EXPECT_EQ(&randomCreate, randomGeneratorOps.create);
    EXPECT_EQ(&randomSetSeed, randomGeneratorOps.setSeed);
    EXPECT_EQ(&randomNext, randomGeneratorOps.next);
    EXPECT_EQ(&randomGetSeed, randomGeneratorOps.getSeed);
    EXPECT_EQ(&randomFree, randomGeneratorOps.free);
    RandomGenerator* generator = randomGeneratorOps.create();
    ASSERT_NE(nullptr, generator);
    randomGeneratorOps.setSeed(generator, 0);
    EXPECT_EQ(3139482720u, randomGeneratorOps.next(generator, 32));
    randomGeneratorOps.free(generator);
}

}  // namespace
}  // namespace plinth

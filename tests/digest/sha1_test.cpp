// SHA-1 beyond the published vectors: how many blocks final compresses, the
// big-endian length, both compression functions on their own, and the wipe.
#include "plinth/digest/sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plinth/digest/sha1_transform.h"
#include "tests/digest/digest_checks.h"

namespace plinth {
namespace {

// A compression that counts the blocks it is given and keeps the last one.
int compressions = 0;
uint8_t lastBlock[64];

void countingCompress(uint32_t* state, const uint8_t* blocks, size_t count) {
    compressions += static_cast<int>(count);
    std::memcpy(lastBlock, blocks + 64 * (count - 1), 64);
    digest::sha1CompressPortable(state, blocks, count);
}

class Sha1Counted : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = digest::sha1SelectCompress(countingCompress);
        compressions = 0;
    }
    void TearDown() override { digest::sha1SelectCompress(previous_); }

private:
    digest::Sha1Compress previous_ = nullptr;
};

TEST_F(Sha1Counted, FinalCompressesOneOrTwoBlocks) {
    struct Case {
        int32_t length;
        int inUpdate;
        int inFinal;
    };
    // The marker and the 8 length bytes fit after 55 bytes, not after 56.
    const Case cases[] = {{0, 0, 1}, {55, 0, 1}, {56, 0, 2}, {63, 0, 2}, {64, 1, 1}, {119, 1, 1}, {120, 1, 2}};
    for (const Case& c : cases) {
        std::string message(static_cast<size_t>(c.length), 'm');
        DigestContext context;
        sha1Init(&context);
        compressions = 0;
        sha1Update(&context, message.data(), c.length);
        EXPECT_EQ(c.inUpdate, compressions) << "length " << c.length;
        compressions = 0;
        uint8_t out[20];
        sha1Final(&context, out);
        EXPECT_EQ(c.inFinal, compressions) << "length " << c.length;
    }
}

TEST_F(Sha1Counted, TheLengthEndsTheLastBlockMostSignificantByteFirst) {
    DigestContext context;
    sha1Init(&context);
    context.bitCount[1] = 0x01020304u;  // a count no test could feed for real
    std::string message(3, 'x');
    sha1Update(&context, message.data(), 3);
    uint8_t out[20];
    sha1Final(&context, out);
    const uint8_t expected[8] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x18};
    EXPECT_EQ(0, std::memcmp(expected, lastBlock + 56, 8));
    EXPECT_EQ(0x80, lastBlock[3]);
}

TEST(Sha1, BothCompressionsTurnAPaddedBlockIntoTheDigest) {
    // "abc", the 0x80 marker, zeros, and the length 24 bits most significant
    // byte first: one compression of the initial state gives SHA-1("abc").
    for (digest::Sha1Compress compress : {digest::sha1CompressPortable, digest::sha1CompressShaExtensions}) {
        if (compress == digest::sha1CompressShaExtensions && !digest::cpuHasShaExtensions()) continue;
        uint8_t block[64] = {'a', 'b', 'c', 0x80};
        block[63] = 24;
        DigestContext context;
        sha1Init(&context);
        compress(context.state, block, 1);
        uint8_t out[20];
        for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(context.state[i / 4] >> (8 * (3 - i % 4)));
        EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", test::hex(out, 20));
    }
}

TEST(Sha1, TheCpuChoiceComesBackAfterATestSelection) {
    digest::Sha1Compress previous = digest::sha1SelectCompress(digest::sha1CompressPortable);
    EXPECT_EQ(digest::sha1CompressPortable, digest::sha1SelectCompress(previous));
    uint8_t out[20];
    sha1Digest("abc", 3, out);
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", test::hex(out, 20));
    digest::Sha1Compress chosen = digest::sha1SelectCompress(nullptr);
    EXPECT_EQ(digest::cpuHasShaExtensions() ? digest::sha1CompressShaExtensions : digest::sha1CompressPortable,
              chosen);
}

TEST(Sha1, FinalWipesStateAndBlockButKeepsCountAndAlgorithm) {
    DigestContext context;
    sha1Init(&context);
    sha1Update(&context, "some bytes to leave in the block", 32);
    uint8_t out[20];
    sha1Final(&context, out);
    for (uint32_t word : context.state) EXPECT_EQ(0u, word);
    for (uint8_t byte : context.block) EXPECT_EQ(0, byte);
    EXPECT_EQ(256u, context.bitCount[0]);
    EXPECT_EQ(&sha1Algorithm, context.algorithm);
}

}  // namespace
}  // namespace plinth

// MD5 beyond the published vectors: its block handling, its compression
// function on its own, and the wipe after final.
#include "plinth/digest/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/digest/digest_checks.h"

namespace plinth {
namespace {

// Compares every byte, so a change to the record pointer, the count, the state or the buffered
// block shows.
bool sameContext(const DigestContext& a, const DigestContext& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Md5, EmptyUpdateChangesNothingAlsoInTheMiddleOfABlock) {
    // The sizes fed are 0, 10, 63 and 64 bytes: an empty buffer, a partial one, one byte short of
    // a block, and an exact block. The 0xA5 fill makes any field that init leaves untouched differ
    // from zero.
    for (int32_t fed : {0, 10, 63, 64}) {
        DigestContext context;
        std::memset(&context, 0xA5, sizeof context);
        md5Init(&context);
        std::string bytes(static_cast<size_t>(fed), 'q');
        md5Update(&context, bytes.data(), fed);
        DigestContext before = context;
        md5Update(&context, "ignored", 0);
        EXPECT_TRUE(sameContext(before, context)) << "after " << fed << " bytes";
    }
}

TEST(Md5, AWholeBlockIsCompressedByUpdate) {
    DigestContext context;
    md5Init(&context);
    DigestContext fresh = context;
    std::string block(64, 'z');
    md5Update(&context, block.data(), 64);
    // 64 bytes times 8 is 512 bits.
    EXPECT_EQ(512u, context.bitCount[0]);
    for (int i = 0; i < 4; ++i) EXPECT_NE(fresh.state[i], context.state[i]) << "word " << i;

    uint32_t expected[4] = {fresh.state[0], fresh.state[1], fresh.state[2], fresh.state[3]};
    // Compressing the same block from the initial state must give the context's state. This shows
    // update compresses a full block at once instead of holding it for final.
    md5Transform(expected, reinterpret_cast<const uint8_t*>(block.data()));
    EXPECT_EQ(0, std::memcmp(expected, context.state, sizeof expected));
}

TEST(Md5, TransformOfAPaddedBlockIsTheDigest) {
    // "abc", the 0x80 marker, zeros, and the length 24 bits least significant
    // byte first: one compression of the initial state gives MD5("abc").
    uint8_t block[64] = {'a', 'b', 'c', 0x80};
    // 3 bytes are 24 bits. The length's low byte sits at offset 56 because MD5 writes it least
    // significant byte first.
    block[56] = 24;
    DigestContext context;
    md5Init(&context);
    md5Transform(context.state, block);
    uint8_t out[16];
    // The digest bytes are each state word, least significant byte first.
    for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(context.state[i / 4] >> (8 * (i % 4)));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", test::hex(out, 16));
}

TEST(Md5, FinalWipesStateAndBlockButKeepsCountAndAlgorithm) {
    DigestContext context;
    md5Init(&context);
    md5Update(&context, "some bytes to leave in the block", 32);
    uint8_t out[16];
    md5Final(&context, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0u, context.state[i]);
    for (uint8_t byte : context.block) EXPECT_EQ(0, byte);
    // 32 bytes give 256 bits.
    EXPECT_EQ(256u, context.bitCount[0]);
    EXPECT_EQ(&md5Algorithm, context.algorithm);
}

TEST(Md5, AContextStartsAfreshAfterInit) {
    DigestContext context;
    md5Init(&context);
    md5Update(&context, "discarded", 9);
    uint8_t out[16];
    md5Final(&context, out);
    // A second init must discard the finished run completely: the result is MD5("abc") and is not
    // affected by "discarded".
    md5Init(&context);
    md5Update(&context, "abc", 3);
    md5Final(&context, out);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", test::hex(out, 16));
}

}  // namespace
}  // namespace plinth

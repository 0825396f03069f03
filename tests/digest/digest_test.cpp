// The digest interface as a caller that knows only the algorithm record sees
// it: published vectors, every way of cutting a message into updates, a
// context on the heap, and OpenSSL as the oracle on random messages.
#include "plinth/digest/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "plinth/core/memory.h"
#include "plinth/digest/md5.h"
#include "plinth/digest/sha1.h"
#include "plinth/digest/sha1_transform.h"
#include "tests/digest/digest_checks.h"
#include "tests/support/failing_allocator.h"

#ifdef PLINTH_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace plinth {
namespace {

using test::digestInPieces;

// The build fails unless the record pointer is the first member of DigestContext, so any context's
// algorithm sits at offset zero.
static_assert(offsetof(DigestContext, algorithm) == 0, "the record pointer opens every context");

// One published case: the record to run, a NUL-terminated message and the expected digest as
// lowercase hex, the form test::hex produces.
struct Vector {
    const DigestAlgorithm* algorithm;
    const char* message;
    const char* expected;
};

// Eighty bytes span more than one 64-byte block. VECTORS stores eighty.c_str(), which works only
// because eighty is defined earlier in this file and so is initialised first.
const std::string eighty = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// RFC 1321's test suite and the FIPS 180-1 messages.
const Vector VECTORS[] = {
    {&md5Algorithm, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {&md5Algorithm, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {&md5Algorithm, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {&md5Algorithm, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {&md5Algorithm, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {&md5Algorithm, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {&md5Algorithm, eighty.c_str(), "57edf4a22be3c955ac49da2e2107b67a"},
    {&sha1Algorithm, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {&sha1Algorithm, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {&sha1Algorithm, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {&sha1Algorithm, eighty.c_str(), "50abf5706a150990a08b2c5ea40fa0e585554732"},
};

// Each SHA-1 test runs once per compression this processor can execute, so
// that the portable code is checked on machines with the SHA instructions.
class DigestTest : public ::testing::TestWithParam<digest::Sha1Compress> {
protected:
    // The SHA-instruction parameter is skipped on processors without them. Otherwise the
    // parameter's compression is installed for every SHA-1 call, and the one it replaces is kept
    // for TearDown.
    void SetUp() override {
        if (GetParam() == digest::sha1CompressShaExtensions && !digest::cpuHasShaExtensions())
            GTEST_SKIP() << "this processor has no SHA instructions";
        previous_ = digest::sha1SelectCompress(GetParam());
    }
    // The selection is process-wide, so it is put back for the tests that run after this one.
    void TearDown() override { digest::sha1SelectCompress(previous_); }

private:
    digest::Sha1Compress previous_ = nullptr;
};

// Any parameter other than the portable compression is named ShaExtensions. The two values give
// the two suffixes the instantiation needs.
std::string compressName(const ::testing::TestParamInfo<digest::Sha1Compress>& info) {
    return info.param == digest::sha1CompressPortable ? "Portable" : "ShaExtensions";
}

// Every TEST_P runs twice. The MD5 vectors run both times too, although only SHA-1 uses the
// selected compression.
INSTANTIATE_TEST_SUITE_P(Sha1Paths, DigestTest,
                         ::testing::Values(digest::sha1CompressPortable, digest::sha1CompressShaExtensions),
                         compressName);

// With no cuts, digestInPieces feeds each message in a single update.
TEST_P(DigestTest, PublishedVectorsInOneUpdate) {
    for (const Vector& v : VECTORS) {
        EXPECT_EQ(v.expected, digestInPieces(v.algorithm, v.message)) << v.algorithm->name << " " << v.message;
    }
}

TEST_P(DigestTest, OneCallFormsMatchTheVectors) {
    for (const Vector& v : VECTORS) {
        uint8_t out[20];
        // The length comes from the NUL-terminated text, which holds because no vector contains a
        // zero byte. `out` has room for the larger, 20-byte digest, and only digestSize bytes are
        // compared.
        int32_t length = static_cast<int32_t>(std::string(v.message).size());
        if (v.algorithm == &md5Algorithm)
            md5Digest(v.message, length, out);
        else
            sha1Digest(v.message, length, out);
        EXPECT_EQ(v.expected, test::hex(out, v.algorithm->digestSize)) << v.message;
    }
}

// Cuts run from 0 to the full length inclusive, so the first or the last of the two updates may be
// empty. ASSERT stops at the first failing cut.
TEST_P(DigestTest, EverySplitIntoTwoUpdatesGivesTheSameDigest) {
    for (const Vector& v : VECTORS) {
        std::string message = v.message;
        for (size_t cut = 0; cut <= message.size(); ++cut)
            ASSERT_EQ(v.expected, digestInPieces(v.algorithm, message, {cut})) << v.message << " cut at " << cut;
    }
}

// Each offset appears twice. For "abc" the cuts are 0,0,1,1,2,2,3,3, giving updates of
// 0,0,1,0,1,0,1,0 bytes and then a final empty update.
TEST_P(DigestTest, ByteByByteAndEmptyUpdatesGiveTheSameDigest) {
    for (const Vector& v : VECTORS) {
        std::string message = v.message;
        std::vector<size_t> cuts;
        // Every offset twice: an empty update between any two bytes, also in
        // the middle of a block.
        for (size_t i = 0; i <= message.size(); ++i) cuts.insert(cuts.end(), {i, i});
        EXPECT_EQ(v.expected, digestInPieces(v.algorithm, message, cuts)) << v.message;
    }
}

TEST_P(DigestTest, OneMillionTimesTheLetterA) {
    std::string message(1000000, 'a');
    // The cuts give pieces of 1, 999, 499000 and 500000 bytes. Every piece after the first starts
    // off a block boundary.
    EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", digestInPieces(&md5Algorithm, message, {1, 1000, 500000}));
    EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f", digestInPieces(&sha1Algorithm, message, {1, 1000, 500000}));
}

// The records must point at the named functions. The test only checks that both records share one
// free; it does not check what that free is.
TEST(DigestRecord, NamesSizesAndOperations) {
    EXPECT_STREQ("MD-5", md5Algorithm.name);
    EXPECT_EQ(16, md5Algorithm.digestSize);
    EXPECT_EQ(&md5Init, md5Algorithm.init);
    EXPECT_EQ(&md5Update, md5Algorithm.update);
    EXPECT_EQ(&md5Final, md5Algorithm.final);
    EXPECT_STREQ("SHA-1", sha1Algorithm.name);
    EXPECT_EQ(20, sha1Algorithm.digestSize);
    EXPECT_EQ(&sha1Init, sha1Algorithm.init);
    EXPECT_EQ(&sha1Update, sha1Algorithm.update);
    EXPECT_EQ(&sha1Final, sha1Algorithm.final);
    EXPECT_EQ(md5Algorithm.free, sha1Algorithm.free);
}

TEST(DigestRecord, InitReturnsTheContextAndRecordsItsAlgorithm) {
    for (const DigestAlgorithm* algorithm : {&md5Algorithm, &sha1Algorithm}) {
        DigestContext context;
        // The count words are preset to all ones so the test shows that init clears them, not that
        // they happened to be zero.
        context.bitCount[0] = context.bitCount[1] = 0xFFFFFFFFu;
        EXPECT_EQ(&context, algorithm->init(&context));
        EXPECT_EQ(algorithm, context.algorithm);
        EXPECT_EQ(0u, context.bitCount[0]);
        EXPECT_EQ(0u, context.bitCount[1]);
    }
}

TEST(DigestRecord, AHeapContextIsReleasedByTheRecordsFree) {
    test::FailingAllocator allocator;
    for (const DigestAlgorithm* algorithm : {&md5Algorithm, &sha1Algorithm}) {
        // The block comes from memAlloc. The test expects final to leave it allocated and the
        // record's free to release it, as the allocator's liveBlocks count shows.
        auto* context = static_cast<DigestContext*>(memAlloc(sizeof(DigestContext)));
        ASSERT_NE(nullptr, context);
        algorithm->init(context);
        algorithm->update(context, "abc", 3);
        uint8_t out[20];
        algorithm->final(context, out);
        EXPECT_EQ(1, allocator.liveBlocks());
        algorithm->free(context);
        EXPECT_EQ(0, allocator.liveBlocks());
    }
}

TEST(DigestRecord, BitCountCarriesIntoTheHighWord) {
    for (const DigestAlgorithm* algorithm : {&md5Algorithm, &sha1Algorithm}) {
        DigestContext context;
        algorithm->init(&context);
        // 0xFFFFFE00 is a multiple of 512 bits, so no bytes are buffered. Adding 64 bytes (512
        // bits) gives 0x100000000: the low word wraps to 0 and 1 carries into bitCount[1].
        context.bitCount[0] = 0xFFFFFE00u;  // a whole number of blocks, none buffered
        std::string block(64, 'x');
        algorithm->update(&context, block.data(), 64);
        EXPECT_EQ(0u, context.bitCount[0]) << algorithm->name;
        EXPECT_EQ(1u, context.bitCount[1]) << algorithm->name;
    }
}

#ifdef PLINTH_HAVE_OPENSSL

// A one-shot EVP_Digest call with the matching method serves as the oracle; any record other than
// MD5 maps to SHA-1. If the call fails, the failure is recorded and the hex of `size` bytes is
// still returned.
std::string opensslDigest(const DigestAlgorithm* algorithm, const std::string& message) {
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const EVP_MD* md = algorithm == &md5Algorithm ? EVP_md5() : EVP_sha1();
    EXPECT_EQ(1, EVP_Digest(message.data(), message.size(), out, &size, md, nullptr));
    return test::hex(out, static_cast<int32_t>(size));
}

TEST_P(DigestTest, RandomMessagesAndSplitsMatchOpenSsl) {
    // The fixed seed makes every run draw the same messages, so a failure can be reproduced.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        std::string message(std::uniform_int_distribution<size_t>(0, 2000)(random), '\0');
        for (char& c : message) c = static_cast<char>(byte(random));
        // There are zero to four cuts anywhere in 0..length. They are sorted because
        // digestInPieces needs them ascending; equal cuts give empty updates.
        std::vector<size_t> cuts(std::uniform_int_distribution<size_t>(0, 4)(random));
        for (size_t& cut : cuts) cut = std::uniform_int_distribution<size_t>(0, message.size())(random);
        std::sort(cuts.begin(), cuts.end());
        for (const DigestAlgorithm* algorithm : {&md5Algorithm, &sha1Algorithm})
            ASSERT_EQ(opensslDigest(algorithm, message), digestInPieces(algorithm, message, cuts))
                << algorithm->name << " length " << message.size();
    }
}

TEST_P(DigestTest, EveryLengthAroundTheBlockEndsMatchesOpenSsl) {
    std::string message;
    // Lengths 0 to 200 cover both sides of 55/56, 63/64, 119/120 and 127/128 for both algorithms.
    for (int length = 0; length <= 200; ++length) {
        for (const DigestAlgorithm* algorithm : {&md5Algorithm, &sha1Algorithm})
            ASSERT_EQ(opensslDigest(algorithm, message), digestInPieces(algorithm, message))
                << algorithm->name << " length " << length;
        // The letter is appended after the check, so pass `length` hashes exactly `length` bytes.
        message += static_cast<char>('A' + length % 26);
    }
}

#endif

}  // namespace
}  // namespace plinth

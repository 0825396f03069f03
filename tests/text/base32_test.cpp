// Base32 encoding against the RFC 4648 vectors, coreutils `base32` as an
// oracle over random data, and the failure paths of both encoders.
#include "plinth/text/base32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "plinth/core/memory.h"
#include "plinth/streams/memory_stream.h"
#include "plinth/streams/ring_buffer.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

using test::FailingAllocator;

// Copies the library's result into a std::string and frees it with memFree; a null result records
// a test failure and returns a marker that no expected text here equals.
std::string encode(const std::string& data, int32_t flags) {
    char* encoded = base32Encode(data.data(), static_cast<int32_t>(data.size()), flags);
    EXPECT_NE(nullptr, encoded);
    if (encoded == nullptr) return "<null>";
    std::string result = encoded;
    memFree(encoded);
    return result;
}

struct EncodeCase {
    const char* data;
    int32_t flags;
    const char* expected;
};

// Padding appears only with BASE32_PAD; e.g. "f" is 8 bits, taking two 5-bit symbols (10 bits, the
// last two zero), so six '=' fill the eight-symbol group.
const EncodeCase ENCODE_CASES[] = {
    {"", 0, ""},
    {"", BASE32_PAD, ""},
    {"f", BASE32_PAD, "MY======"},
    {"fo", BASE32_PAD, "MZXQ===="},
    {"foo", BASE32_PAD, "MZXW6==="},
    {"foob", BASE32_PAD, "MZXW6YQ="},
    {"fooba", BASE32_PAD, "MZXW6YTB"},
    {"foobar", BASE32_PAD, "MZXW6YTBOI======"},
    {"foobar", 0, "MZXW6YTBOI"},
    {"foobar", BASE32_PAD | BASE32_LOWERCASE, "mzxw6ytboi======"},
    {"foobar", BASE32_LOWERCASE, "mzxw6ytboi"},
    {"f", 0, "MY"},
    {"foob", 0, "MZXW6YQ"},
    {"\xff\xff\xff\xff\xff", 0, "77777777"},
    {"foobar", 4 | 8 | 0x100, "MZXW6YTBOI"},  // unknown bits are ignored
};

TEST(Base32Encode, RfcVectorsAndFlags) {
    for (const EncodeCase& c : ENCODE_CASES)
        EXPECT_EQ(c.expected, encode(c.data, c.flags)) << '"' << c.data << "\" flags " << c.flags;
}

// One encode leaving exactly one live block shows the result is a single allocation, and memFree
// returning the count to 0 shows it is freed through the library's allocator.
TEST(Base32Encode, ResultIsOneBlockTheCallerFrees) {
    FailingAllocator allocator;
    char* encoded = base32Encode("foobar", 6, 0);
    ASSERT_NE(nullptr, encoded);
    EXPECT_EQ(1, allocator.liveBlocks());
    EXPECT_STREQ("MZXW6YTBOI", encoded);
    memFree(encoded);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(Base32Encode, RefusesInvalidArgumentsAndOversizedResults) {
    EXPECT_EQ(nullptr, base32Encode("x", -1, 0));
    EXPECT_EQ(nullptr, base32Encode(nullptr, 3, 0));
    // 8 * ceil(INT32_MAX / 5) + 1 does not fit a signed 32-bit block size.
    EXPECT_EQ(nullptr, base32Encode("x", INT32_MAX, 0));
    // A null pointer is accepted when the length is 0 and yields an allocated empty string, unlike
    // null with length 3.
    char* empty = base32Encode(nullptr, 0, BASE32_PAD);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty);
    memFree(empty);
}

TEST(Base32Encode, OutOfMemoryGivesNull) {
    FailingAllocator allocator;
    // Refusing the very first request must fail the encode and leave no block behind.
    allocator.failAt(1);
    EXPECT_EQ(nullptr, base32Encode("foobar", 6, BASE32_PAD));
    EXPECT_EQ(0, allocator.liveBlocks());
}

// The eight-byte storage holds "x:MZXQ" and its terminator (7 bytes), so the next 16 characters
// force the buffer into allocated memory, which is why release is still needed.
TEST(Base32EncodeAppend, AppendsAfterTheExistingText) {
    char storage[8];
    StringBuffer buffer;
    initWithStorage(&buffer, storage, sizeof storage);
    append(&buffer, "x:");
    const char* result = base32EncodeAppend("fo", 2, &buffer, 0);
    EXPECT_STREQ("x:MZXQ", result);
    // The returned pointer is the buffer's own text, not a separate copy.
    EXPECT_EQ(text(&buffer), result);
    // Growing out of the caller's storage keeps the text.
    EXPECT_STREQ("x:MZXQmzxw6ytboi======", base32EncodeAppend("foobar", 6, &buffer, BASE32_PAD | BASE32_LOWERCASE));
    release(&buffer);
}

TEST(Base32EncodeAppend, NothingToEncodeReturnsTheSharedEmptyText) {
    StringBuffer buffer;
    init(&buffer);
    const char* result = base32EncodeAppend("", 0, &buffer, BASE32_PAD);
    ASSERT_NE(nullptr, result);
    // Even with nothing appended and no storage yet, the result is the buffer's text pointer
    // rather than null.
    EXPECT_EQ(text(&buffer), result);
    EXPECT_STREQ("", result);
    release(&buffer);
}

TEST(Base32EncodeAppend, FailureLeavesTheBufferUnchanged) {
    StringBuffer buffer;
    init(&buffer);
    // Null buffer, negative length and oversized length are rejected without giving the empty
    // buffer any storage, so capacity stays 0.
    EXPECT_EQ(nullptr, base32EncodeAppend("x", 1, nullptr, 0));
    EXPECT_EQ(nullptr, base32EncodeAppend("x", -1, &buffer, 0));
    EXPECT_EQ(nullptr, base32EncodeAppend("x", INT32_MAX, &buffer, 0));
    EXPECT_EQ(0u, buffer.length);
    EXPECT_EQ(0, buffer.capacity);

    append(&buffer, "keep");
    // Fails the 1st, 2nd, ... request in turn on the same buffer; only the last, successful run
    // appends, so every failing run must see "keep" intact.
    int32_t failures = test::forEachFailurePoint([&](FailingAllocator& allocator) {
        int32_t start = allocator.liveBlocks();
        const char* result = base32EncodeAppend("a longer text that forces growth", 32, &buffer, BASE32_PAD);
        // A refused request must leave a null result, the old text and the same live-block count
        // as before the call.
        if (allocator.failed()) {
            EXPECT_EQ(nullptr, result);
            EXPECT_STREQ("keep", text(&buffer));
            EXPECT_EQ(start, allocator.liveBlocks());
        } else {
            EXPECT_STREQ("keepMEQGY33OM5SXEIDUMV4HIIDUNBQXIIDGN5ZGGZLTEBTXE33XORUA====", result);
        }
    });
    // 32 bytes are six full 5-byte groups plus 2 bytes, giving 7 groups of 8 symbols (56
    // characters); exactly one failing run means the append made a single allocation request.
    EXPECT_EQ(1, failures);
    release(&buffer);
}

// --- coreutils base32 as an oracle ------------------------------------------

std::string randomBytes(std::mt19937& random, size_t length) {
    // Keeps the low 8 bits of each 32-bit draw; the fixed seeds used by callers keep runs
    // repeatable.
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(Base32Encode, MatchesCoreutilsOverRandomData) {
    if (!test::haveProgram("base32")) GTEST_SKIP() << "coreutils base32 is not installed";
    test::TempDir dir;
    std::mt19937 random(5);
    // Every remainder mod 5, small and block-sized lengths.
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 31u, 64u, 255u, 1000u, 4099u, 65537u}) {
        std::string data = randomBytes(random, length);
        std::string path = dir.file("data.bin");
        ASSERT_TRUE(test::writeFile(path, data));
        // -w 0 turns off coreutils line wrapping, so the whole output compares equal to one padded
        // encoding.
        std::string expected = test::runShell("base32 -w 0 " + path).out;
        EXPECT_EQ(expected, encode(data, BASE32_PAD)) << "length " << length;
    }
}


// --- Decoding ------------------------------------------------------------------------

std::string ringContent(RingBuffer* ring) {
    // ringMakeContiguous is needed because the content may wrap past the end of the ring's
    // storage; an empty ring returns before calling it.
    int32_t count = ringCount(ring);
    if (count == 0) return "";
    return std::string(reinterpret_cast<const char*>(ringMakeContiguous(ring)), static_cast<size_t>(count));
}

struct DecodeCase {
    const char* text;
    int32_t expected;
    const char* bytes;  // the ring buffer's content afterwards
};

// The cases set the decoder's rules: case is ignored, whitespace is skipped, decoding stops after
// the first padded group, and any failure leaves the ring empty. A final group of 1, 3 or 6
// symbols fails because standard encoding never produces one: e.g. 3 symbols hold 15 bits, one
// byte plus 7 spare bits, while "MZXW6" holds 25 bits, three bytes plus 1 spare.
const DecodeCase DECODE_CASES[] = {
    {"mzxw6ytb", 1, "fooba"},
    {"MZXW6===", 1, "foo"},
    {"MZXW6", 1, "foo"},
    {"MZ XW 6===", 1, "foo"},
    {"MZXW6YTBOI", 1, "foobar"},
    {"MZXW6YTBOI======", 1, "foobar"},
    {"mZxW6yTbOi", 1, "foobar"},
    {"MY======", 1, "f"},
    {"MZXQ", 1, "fo"},
    {"MZXW6YQ=", 1, "foob"},
    {"\tMZXW\r\n6YTB\v\fOI \n", 1, "foobar"},
    {"MZXW6===MZXW6===", 1, "foo"},
    {"MZXW6===!!!", 1, "foo"},
    {"MZXW6=", 1, "foo"},  // the number of '=' is not tested
    {"MZXW6= = =", 1, "foo"},
    {"", 1, ""},
    {"========", 1, ""},
    {"   ", 1, ""},
    {"M=======", 0, ""},
    {"M", 0, ""},
    {"MZX", 0, ""},
    {"MZXW6Y", 0, ""},
    {"MZ=XW===", 0, ""},
    {"MZXW6!==", 0, ""},
    {"1", 0, ""},
    {"MZXW6YTB1", 0, ""},             // a complete group before the bad byte is dropped again
    {"MZXW6YTBOI\xc3\xa9", 0, ""},   // bytes of 0x80 and above
    {"MZXW6YTB\x80", 0, ""},
};

TEST(Base32Decode, DocumentedCases) {
    for (const DecodeCase& c : DECODE_CASES) {
        SCOPED_TRACE(c.text);
        RingBuffer ring;
        ringInit(&ring);
        EXPECT_EQ(c.expected, base32Decode(c.text, &ring));
        EXPECT_EQ(c.bytes, ringContent(&ring));
        ringRelease(&ring);
    }
}

// A null text decodes as empty and succeeds whether or not a ring is given.
TEST(Base32Decode, NullTextSucceedsWithNothingWritten) {
    RingBuffer ring;
    ringInit(&ring);
    EXPECT_EQ(1, base32Decode(nullptr, &ring));
    EXPECT_EQ(0, ringCount(&ring));
    EXPECT_EQ(1, base32Decode(nullptr, nullptr));
}

TEST(Base32Decode, WithoutARingOnlyBadBytesFail) {
    // A final group of 1, 3 or 6 symbols is not judged without a ring buffer.
    EXPECT_EQ(1, base32Decode("MZXW6YTBOI", nullptr));
    EXPECT_EQ(1, base32Decode("M", nullptr));
    EXPECT_EQ(1, base32Decode("MZXW6Y", nullptr));
    EXPECT_EQ(0, base32Decode("MZXW6!==", nullptr));
    EXPECT_EQ(0, base32Decode("MZ=XW===", nullptr));
    EXPECT_EQ(0, base32Decode("\xff", nullptr));
}

TEST(Base32Decode, ExistingContentIsKeptOnSuccessAndFailure) {
    RingBuffer ring;
    ringInit(&ring);
    ASSERT_EQ(3, ringPut(&ring, "abc", 3, 0));
    EXPECT_EQ(1, base32Decode("MZXW6===", &ring));
    EXPECT_EQ("abcfoo", ringContent(&ring));
    // Each bad text fails only after some groups decoded: a stray symbol, a trailing one-symbol
    // group, and a symbol after padding; the ring must return to "abcfoo".
    for (const char* bad : {"MZXW6YTBOI!", "MZXW6YTBM", "MZXW6YTB=A"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(0, base32Decode(bad, &ring));
        EXPECT_EQ("abcfoo", ringContent(&ring));
    }
    ringRelease(&ring);
}

TEST(Base32Decode, FailureInTheMiddleOfALongTextRollsBack) {
    std::mt19937 random(11);
    std::string data = randomBytes(random, 20000);
    char* encoded = base32Encode(data.data(), static_cast<int32_t>(data.size()), 0);
    std::string text = encoded;
    memFree(encoded);
    RingBuffer ring;
    ringInit(&ring);
    ASSERT_EQ(1, base32Decode(text.c_str(), &ring));
    EXPECT_EQ(data, ringContent(&ring));
    // '1' is outside the base32 alphabet; five symbols from the end of 32000 it fails after nearly
    // all 20000 bytes are decoded, and all of them must be taken back out.
    text[text.size() - 5] = '1';
    EXPECT_EQ(0, base32Decode(text.c_str(), &ring));
    EXPECT_EQ(data, ringContent(&ring));
    ringRelease(&ring);
}

TEST(Base32Decode, WhiteSpaceAnywhereInALongText) {
    // Long enough that groups straddle the blocks the decoder reads at a time.
    std::mt19937 random(12);
    std::string data = randomBytes(random, 30000);
    char* encoded = base32Encode(data.data(), static_cast<int32_t>(data.size()), BASE32_PAD);
    std::string text;
    for (const char* c = encoded; *c != '\0'; ++c) {
        text += *c;
        // About one symbol in five is followed by a whitespace byte.
        if (random() % 5 == 0) text += " \t\n\v\f\r"[random() % 6];
    }
    memFree(encoded);
    RingBuffer ring;
    ringInit(&ring);
    EXPECT_EQ(1, base32Decode(text.c_str(), &ring));
    EXPECT_EQ(data, ringContent(&ring));
    ringClear(&ring);
    // The same text through a memory stream, with its full length as the size hint.
    Stream* stream = memInOpen(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(1, base32DecodeStream(stream, static_cast<int32_t>(text.size()), &ring));
    EXPECT_EQ(data, ringContent(&ring));
    streamFree(stream);
    ringRelease(&ring);
}

// maxSize caps the ring at 8 bytes: 2 + 5 = 7 fits, 7 + 3 = 10 does not, and the refused decode
// must keep the seven bytes already there.
TEST(Base32Decode, ARingAtItsLimitFailsAndKeepsItsContent) {
    RingBuffer* ring = ringCreate();
    ASSERT_NE(nullptr, ring);
    ring->maxSize = 8;
    ASSERT_EQ(2, ringPut(ring, "ab", 2, 0));
    EXPECT_EQ(1, base32Decode("MZXW6YTB", ring));  // 5 more bytes fit
    EXPECT_EQ("abfooba", ringContent(ring));
    EXPECT_EQ(0, base32Decode("MZXW6===", ring));  // 3 more do not
    EXPECT_EQ("abfooba", ringContent(ring));
    ringDestroy(ring);
}

TEST(Base32Decode, OutOfMemoryLeavesTheRingAsItWas) {
    const char* text = "MZXW6YTBOI======";
    // Each run decodes into a fresh ring, so a failure must leave it empty and every block freed
    // after ringRelease.
    int32_t failures = test::forEachFailurePoint([&](FailingAllocator& allocator) {
        RingBuffer ring;
        ringInit(&ring);
        int32_t result = base32Decode(text, &ring);
        if (allocator.failed()) {
            EXPECT_EQ(0, result);
            EXPECT_EQ(0, ringCount(&ring));
        } else {
            EXPECT_EQ(1, result);
            EXPECT_EQ("foobar", ringContent(&ring));
        }
        ringRelease(&ring);
        EXPECT_EQ(0, allocator.liveBlocks());
    });
    EXPECT_GE(failures, 2);  // the memory stream and the ring buffer's storage
}

// With a hint of 0 the decoder must stop right after the padded group, leaving the four bytes of
// "rest" unread in the stream.
TEST(Base32DecodeStream, ReadsNoFurtherThanTheLastGroup) {
    const char text[] = "MZXW6===rest";
    Stream* stream = memInOpen(text, static_cast<int32_t>(sizeof text - 1));
    ASSERT_NE(nullptr, stream);
    RingBuffer ring;
    ringInit(&ring);
    EXPECT_EQ(1, base32DecodeStream(stream, 0, &ring));
    EXPECT_EQ("foo", ringContent(&ring));
    char rest[8] = {};
    EXPECT_EQ(4, streamRead(stream, rest, sizeof rest));
    EXPECT_STREQ("rest", rest);
    streamFree(stream);
    ringRelease(&ring);
}

TEST(Base32DecodeStream, TheHintSizesTheRingAheadOrFailsFirst) {
    const char text[] = "MZXW6YTBOI";
    Stream* stream = memInOpen(text, 10);
    RingBuffer ring;
    ringInit(&ring);
    // 10 text bytes are reckoned as 5 + 4 bytes.
    EXPECT_EQ(1, base32DecodeStream(stream, 10, &ring));
    EXPECT_EQ(9, ring.size);
    EXPECT_EQ("foobar", ringContent(&ring));
    streamFree(stream);

    stream = memInOpen(text, 10);
    RingBuffer* limited = ringCreate();
    limited->maxSize = 4;
    // A hint of INT32_MAX needs more than the 4-byte maxSize allows, so the decode must fail
    // before reading from the stream.
    EXPECT_EQ(0, base32DecodeStream(stream, INT32_MAX, limited));
    EXPECT_EQ(0, ringCount(limited));
    char first;
    EXPECT_EQ(1, streamRead(stream, &first, 1));  // nothing was read
    EXPECT_EQ('M', first);
    ringDestroy(limited);
    streamFree(stream);
    ringRelease(&ring);
}

TEST(Base32Decode, RoundTripsAndMatchesCoreutils) {
    bool oracle = test::haveProgram("base32");
    test::TempDir dir;
    std::mt19937 random(32);
    // Lengths step by 1 + length/3, i.e. 0, 1, 2, 3, 5, 7, 10, 14, ..., dense for short inputs and
    // sparser as they grow.
    for (size_t length = 0; length < 1200; length += 1 + length / 3) {
        SCOPED_TRACE(length);
        std::string data = randomBytes(random, length);
        for (int32_t flags : {0, BASE32_PAD, BASE32_LOWERCASE}) {
            RingBuffer ring;
            ringInit(&ring);
            EXPECT_EQ(1, base32Decode(encode(data, flags).c_str(), &ring));
            EXPECT_EQ(data, ringContent(&ring));
            ringRelease(&ring);
        }
        // Only lengths divisible by 7 (such as 0 and 7) also go through coreutils, and only when
        // it is installed.
        if (!oracle || length % 7 != 0) continue;
        // coreutils wraps its text at 76 columns; both decoders skip the line feeds.
        ASSERT_TRUE(test::writeFile(dir.file("data.bin"), data));
        std::string text = test::runShell("base32 " + dir.file("data.bin")).out;
        RingBuffer ring;
        ringInit(&ring);
        EXPECT_EQ(1, base32Decode(text.c_str(), &ring));
        EXPECT_EQ(data, ringContent(&ring));
        ringRelease(&ring);
        ASSERT_TRUE(test::writeFile(dir.file("data.b32"), text));
        // The reverse direction: coreutils decodes the same wrapped text back to the original
        // bytes.
        EXPECT_EQ(data, test::runShell("base32 -d " + dir.file("data.b32")).out);
    }
}

}  // namespace
}  // namespace plinth

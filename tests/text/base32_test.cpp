// Base32 encoding against the RFC 4648 vectors, coreutils `base32` as an
// oracle over random data, and the failure paths of both encoders.
#include "plinth/text/base32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "plinth/core/memory.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/temp_dir.h"

namespace plinth {
namespace {

using test::FailingAllocator;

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
    char* empty = base32Encode(nullptr, 0, BASE32_PAD);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty);
    memFree(empty);
}

TEST(Base32Encode, OutOfMemoryGivesNull) {
    FailingAllocator allocator;
    allocator.failAt(1);
    EXPECT_EQ(nullptr, base32Encode("foobar", 6, BASE32_PAD));
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(Base32EncodeAppend, AppendsAfterTheExistingText) {
    char storage[8];
    StringBuffer buffer;
    initWithStorage(&buffer, storage, sizeof storage);
    append(&buffer, "x:");
    const char* result = base32EncodeAppend("fo", 2, &buffer, 0);
    EXPECT_STREQ("x:MZXQ", result);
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
    EXPECT_EQ(text(&buffer), result);
    EXPECT_STREQ("", result);
    release(&buffer);
}

TEST(Base32EncodeAppend, FailureLeavesTheBufferUnchanged) {
    StringBuffer buffer;
    init(&buffer);
    EXPECT_EQ(nullptr, base32EncodeAppend("x", 1, nullptr, 0));
    EXPECT_EQ(nullptr, base32EncodeAppend("x", -1, &buffer, 0));
    EXPECT_EQ(nullptr, base32EncodeAppend("x", INT32_MAX, &buffer, 0));
    EXPECT_EQ(0u, buffer.length);
    EXPECT_EQ(0, buffer.capacity);

    append(&buffer, "keep");
    int32_t failures = test::forEachFailurePoint([&](FailingAllocator& allocator) {
        int32_t start = allocator.liveBlocks();
        const char* result = base32EncodeAppend("a longer text that forces growth", 32, &buffer, BASE32_PAD);
        if (allocator.failed()) {
            EXPECT_EQ(nullptr, result);
            EXPECT_STREQ("keep", text(&buffer));
            EXPECT_EQ(start, allocator.liveBlocks());
        } else {
            EXPECT_STREQ("keepMEQGY33OM5SXEIDUMV4HIIDUNBQXIIDGN5ZGGZLTEBTXE33XORUA====", result);
        }
    });
    EXPECT_EQ(1, failures);
    release(&buffer);
}

// --- coreutils base32 as an oracle ------------------------------------------

std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    pclose(pipe);
    return output;
}

bool haveCoreutilsBase32() { return std::system("base32 --version > /dev/null 2>&1") == 0; }

std::string randomBytes(std::mt19937& random, size_t length) {
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(Base32Encode, MatchesCoreutilsOverRandomData) {
    if (!haveCoreutilsBase32()) GTEST_SKIP() << "coreutils base32 is not installed";
    test::TempDir dir;
    std::mt19937 random(5);
    // Every remainder mod 5, small and block-sized lengths.
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 31u, 64u, 255u, 1000u, 4099u, 65537u}) {
        std::string data = randomBytes(random, length);
        std::string path = dir.file("data.bin");
        ASSERT_TRUE(test::writeFile(path, data));
        std::string expected = runCommand("base32 -w 0 " + path);
        EXPECT_EQ(expected, encode(data, BASE32_PAD)) << "length " << length;
    }
}

}  // namespace
}  // namespace plinth

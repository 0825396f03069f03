/*
 * Tests the StringBuffer record (length, capacity, data, and optional caller storage) through the
 * free functions that build, grow, search and edit it, and the string helpers that go with it. A
 * test::FailingAllocator in scope lets a test count allocation requests and live blocks and make a
 * chosen request fail. This is how growth, failed growth and leak-free release are checked. The
 * fixture releases its buffer after every test. Most tests start from start(), which puts the
 * content in an owned block. Others set the record up through init or initWithStorage, so caller
 * storage and the shared empty string can be tested.
 */
#include "plinth/text/string_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

// buffer starts zeroed, and TearDown releases whatever block a test leaves in it.
class StringBufferTest : public ::testing::Test {
protected:
    void TearDown() override { release(&buffer); }

    // Starts the buffer afresh with its content in an owned block.
    void start(const char* content) {
        // The old block is released before init, because init alone would lose it when a test
        // calls start more than once.
        release(&buffer);
        init(&buffer);
        // A fatal assertion in this helper ends only the helper, not the test that called it.
        ASSERT_EQ(1, assign(&buffer, content));
    }
    // Built from data and length, not as a C string, so embedded zero bytes count. A null data
    // reads as empty.
    std::string content() const { return std::string(buffer.data ? buffer.data : "", buffer.length); }

    StringBuffer buffer = {};
};

TEST_F(StringBufferTest, AfterInitNothingIsAllocated) {
    test::FailingAllocator allocator;
    init(&buffer);
    // Both pointers must be the same static empty text, which shows init needs no block.
    EXPECT_EQ(text(&buffer), text(nullptr));  // the shared empty string
    EXPECT_STREQ("", text(&buffer));
    EXPECT_EQ(0u, length(&buffer));
    // Index 0 of an empty buffer is its terminator.
    EXPECT_EQ(0, charAt(&buffer, 0));
    EXPECT_EQ(0, allocator.requests());
    EXPECT_EQ(nullptr, init(nullptr));
    EXPECT_EQ(nullptr, initWithStorage(nullptr, nullptr, 0));
}

TEST_F(StringBufferTest, CallerStorageHoldsTheTextUntilItOutgrowsIt) {
    char storage[16];
    test::FailingAllocator allocator;
    initWithStorage(&buffer, storage, sizeof storage);
    // 15 characters and the terminator fill the 16-byte array exactly, so no request is made.
    ASSERT_EQ(1, append(&buffer, "abcdefghijklmno"));  // 15 bytes + terminator
    EXPECT_EQ(storage, buffer.data);
    EXPECT_EQ(0, allocator.requests());

    // The 16th character needs 17 bytes, so the text moves to an owned block of 16 * 3 / 2 + 1 =
    // 25 bytes.
    ASSERT_EQ(1, appendChar(&buffer, 'p'));
    EXPECT_NE(storage, buffer.data);
    EXPECT_EQ(25, buffer.capacity);  // 16 * 3 / 2 + 1
    EXPECT_STREQ("abcdefghijklmnop", text(&buffer));
    // The text is copied out, not moved, so the caller's array still holds it.
    EXPECT_STREQ("abcdefghijklmno", storage);  // the caller's array keeps the old text
    release(&buffer);
    EXPECT_EQ(0, allocator.liveBlocks());
}

// Each growth is old * 3 / 2 + 1, starting from the 2 bytes one character and its terminator need:
// 2 gives 4, 4 gives 7, 7 gives 11, 11 gives 17, 17 gives 26, 26 gives 40, and 40 gives 61.
TEST_F(StringBufferTest, CapacitiesGrowByHalfPlusOne) {
    std::vector<int32_t> capacities;
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(1, appendChar(&buffer, 'x'));
        if (capacities.empty() || capacities.back() != buffer.capacity) capacities.push_back(buffer.capacity);
    }
    EXPECT_EQ((std::vector<int32_t>{2, 4, 7, 11, 17, 26, 40, 61}), capacities);
}

// release frees the owned block and clears data and capacity but keeps the storage pointer, so the
// record can be used again.
TEST_F(StringBufferTest, ReleaseLeavesAUsableBufferWithoutStorage) {
    char storage[8];
    initWithStorage(&buffer, storage, sizeof storage);
    append(&buffer, "a longer text than the storage");
    release(&buffer);
    EXPECT_EQ(nullptr, buffer.data);
    EXPECT_EQ(0, buffer.capacity);
    EXPECT_EQ(storage, buffer.storage);
    ASSERT_EQ(1, append(&buffer, "again"));
    EXPECT_STREQ("again", text(&buffer));
    // A null record is accepted and ignored.
    release(nullptr);
}

TEST_F(StringBufferTest, AppendVariants) {
    start("");
    // appendN copies at most n bytes but stops at a zero byte, so "ab" with 10 adds 2 bytes.
    EXPECT_EQ(1, appendN(&buffer, "ab", 10));  // stops at the source's terminator
    EXPECT_EQ(1, appendN(&buffer, nullptr, 0));
    // A null source is allowed only with a count of 0.
    EXPECT_EQ(0, appendN(&buffer, nullptr, 1));
    EXPECT_EQ(0, append(&buffer, nullptr));
    EXPECT_EQ(1, appendN(&buffer, "cdef", 2));
    EXPECT_EQ("abcd", content());

    StringBuffer other = {};
    appendChar(&other, 'x');
    appendChar(&other, 0);
    appendChar(&other, 'y');
    // appendBuffer copies length bytes, so the zero byte in the middle of other is kept.
    EXPECT_EQ(1, appendBuffer(&buffer, &other));  // 0 bytes travel with appendBuffer
    EXPECT_EQ(std::string("abcdx\0y", 7), content());
    EXPECT_EQ(0, appendBuffer(&buffer, nullptr));
    release(&other);
}

// The source lies inside the buffer's own block, which growth may replace. The expected 12
// characters show that each call copies the text as it was before growing: "abc" becomes "abcabc",
// then doubles again.
TEST_F(StringBufferTest, AppendingTheBuffersOwnTextSurvivesGrowth) {
    start("abc");
    ASSERT_EQ(1, append(&buffer, buffer.data));
    ASSERT_EQ(1, appendBuffer(&buffer, &buffer));
    EXPECT_EQ("abcabcabcabc", content());
}

// A lone zero byte gives a length of 1, yet equals stops at it and so sees the empty string. A
// null on either side gives 0.
TEST_F(StringBufferTest, ContentMayHoldZeroBytesButComparisonIsAsCStrings) {
    init(&buffer);
    ASSERT_EQ(1, appendChar(&buffer, 0));
    EXPECT_EQ(1u, length(&buffer));
    EXPECT_EQ(1, equals(&buffer, ""));
    EXPECT_EQ(0, equals(&buffer, nullptr));
    EXPECT_EQ(0, equals(nullptr, ""));
    EXPECT_EQ(1, equals(&buffer, buffer.data));
}

TEST_F(StringBufferTest, AssignReplacesOrRefusesNull) {
    start("old");
    // A refused null assignment leaves the old content in place.
    EXPECT_EQ(0, assign(&buffer, nullptr));
    EXPECT_EQ(0, assignN(&buffer, nullptr, 3));
    EXPECT_EQ("old", content());
    // assignN takes the first 3 bytes of "newer".
    EXPECT_EQ(1, assignN(&buffer, "newer", 3));
    EXPECT_EQ("new", content());
}

TEST_F(StringBufferTest, CharAtIncludesTheTerminator) {
    start("hi");
    EXPECT_EQ('i', charAt(&buffer, 1));
    // The index equal to the length reads the terminator, and any index past it also gives 0.
    EXPECT_EQ(0, charAt(&buffer, 2));
    EXPECT_EQ(0, charAt(&buffer, 3));
    EXPECT_EQ(0, charAt(nullptr, 0));
}

TEST_F(StringBufferTest, EraseTruncateAndClear) {
    start("hello");
    // The third argument acts as an end position clamped to the length: 2 to 100 removes from
    // index 2 to the end, and 1 to 1 is an empty range, so the next call changes nothing.
    erase(&buffer, 2, 100);
    EXPECT_EQ("he", content());
    erase(&buffer, 1, 1);
    EXPECT_EQ("he", content());
    // Truncating to more than the length changes nothing.
    truncate(&buffer, 5);
    EXPECT_EQ("he", content());
    truncate(&buffer, 1);
    EXPECT_EQ("h", content());
    clear(&buffer);
    EXPECT_EQ(0u, length(&buffer));
    // clear keeps a terminated block instead of dropping data.
    EXPECT_STREQ("", buffer.data);
    erase(nullptr, 0, 1);
    truncate(nullptr, 0);
    clear(nullptr);
}

TEST_F(StringBufferTest, InsertBytesAtEveryPosition) {
    // Positions 0 to 3 include inserting at the very end.
    for (uint32_t at = 0; at <= 3; ++at) {
        start("abc");
        ASSERT_EQ(1, insert(&buffer, "XY", at));
        std::string expected = "abc";
        expected.insert(at, "XY");
        EXPECT_EQ(expected, content());
        EXPECT_EQ(0, buffer.data[buffer.length]);
    }
    // After the loop the text is "abcXY", length 5, so position 6 is past the end and is refused.
    EXPECT_EQ(0, insertChar(&buffer, 'z', 6));  // beyond length
    // A null source with a count of 3, and a count of 0, both succeed without adding anything.
    // Only insertChar then adds a byte, which makes the length 6.
    EXPECT_EQ(1, insertBytes(&buffer, 0, nullptr, 3));
    EXPECT_EQ(1, insertBytes(&buffer, 0, "q", 0));
    EXPECT_EQ(1, insertChar(&buffer, 0, 5));
    EXPECT_EQ(6u, length(&buffer));
}

// trim returns 1 only when it removed something.
TEST_F(StringBufferTest, TrimRemovesCLocaleWhiteSpaceOnly) {
    const struct {
        const char* input;
        const char* expected;
        int32_t result;
    } cases[] = {
        {"  a b \t", "a b", 1},
        {"abc", "abc", 0},
        {" \v\f\r\n", "", 1},
        {"\xa0x\xa0", "\xa0x\xa0", 0},  // bytes from 0x80 up are never white space
        {"", "", 0},
    };
    for (const auto& c : cases) {
        start(c.input);
        EXPECT_EQ(c.result, trim(&buffer)) << c.input;
        EXPECT_EQ(c.expected, content()) << c.input;
    }
}

TEST_F(StringBufferTest, Searching) {
    start("hello");
    EXPECT_EQ(2, indexOfChar(&buffer, 'l'));
    // Searching for 0 finds the terminator at the length.
    EXPECT_EQ(5, indexOfChar(&buffer, 0));
    EXPECT_EQ(-1, indexOfChar(&buffer, 'z'));
    EXPECT_EQ(-1, indexOfChar(nullptr, 'h'));
    EXPECT_EQ(0, indexOf(&buffer, 3, ""));
    EXPECT_EQ(3, indexOf(&buffer, 3, "l"));
    // A search that starts at the length finds nothing.
    EXPECT_EQ(-1, indexOf(&buffer, 5, "o"));
    EXPECT_EQ(-1, indexOf(&buffer, 0, nullptr));
    EXPECT_EQ(2, lastIndexOf(&buffer, "ll"));
    EXPECT_EQ(3, lastIndexOf(&buffer, "l"));
    EXPECT_EQ(0, lastIndexOf(&buffer, "hello"));
    EXPECT_EQ(-1, lastIndexOf(&buffer, "hello!"));
    EXPECT_EQ(-1, lastIndexOf(&buffer, ""));
}

// When the text shrinks, matches are taken from the end: in "aaa" the last "aa" at index 1 is
// replaced, which gives "ab", not "ba". The text put in is never searched again, so "aa" for "a"
// and "abc" for "ab" do not repeat.
TEST_F(StringBufferTest, ReplaceAllInEachDirection) {
    const struct {
        const char* input;
        const char* pattern;
        const char* replacement;
        const char* expected;
        int32_t count;
    } cases[] = {
        {"aaa", "aa", "b", "ab", 1},             // shrinking: backwards
        {"a.b.c", ".", "::", "a::b::c", 2},      // growing: forwards
        {"abcabc", "bc", "xy", "axyaxy", 2},     // same length: in place
        {"abc", "", "x", "abc", 0},
        {"xxxx", "xx", "", "", 2},
        {"aaa", "a", "aa", "aaaaaa", 3},         // a growing match is not searched again
        {"", "a", "b", "", 0},
        {"ab", "ab", "abc", "abc", 1},
    };
    for (const auto& c : cases) {
        start(c.input);
        EXPECT_EQ(c.count, replaceAll(&buffer, c.pattern, c.replacement)) << c.input;
        EXPECT_EQ(c.expected, content()) << c.input;
    }
}

// Six of the seven bytes are used. The first "." to "::" grows the text to exactly seven bytes;
// the second needs eight, and that request fails.
TEST_F(StringBufferTest, ReplaceAllKeepsTheReplacementsMadeBeforeAFailedGrowth) {
    char storage[7];
    initWithStorage(&buffer, storage, sizeof storage);
    append(&buffer, "a.b.c");  // room for one more byte: the second replacement must grow
    test::FailingAllocator allocator;
    allocator.failAt(1);
    // The count covers the replacements made before the failure, and they are kept.
    EXPECT_EQ(1, replaceAll(&buffer, ".", "::"));
    EXPECT_STREQ("a::b.c", text(&buffer));
}

// Each operation must grow a buffer that is exactly full. The first request fails, and every field
// and the text must stay as they were, both in caller storage and in an owned block.
TEST_F(StringBufferTest, EveryGrowingOperationFailsWithTheBufferUnchanged) {
    using Operation = int32_t (*)(StringBuffer*);
    const Operation operations[] = {
        [](StringBuffer* b) { return append(b, "more than the capacity"); },
        [](StringBuffer* b) { return appendN(b, "0123456789", 10); },
        [](StringBuffer* b) { return appendChar(b, '!'); },
        [](StringBuffer* b) { return insert(b, "0123456789", 1); },
        [](StringBuffer* b) { return insertChar(b, '!', 0); },
        [](StringBuffer* b) { return assign(b, "0123456789abcdef"); },
        [](StringBuffer* b) { return reserve(b, 1000); },
    };
    for (bool inCallerStorage : {true, false}) {
        for (Operation operation : operations) {
            char storage[4];
            test::FailingAllocator allocator;
            if (inCallerStorage) {
                initWithStorage(&buffer, storage, sizeof storage);
                append(&buffer, "abc");  // exactly full
            } else {
                start("abc");
                // The assertion confirms that the owned block holds exactly "abc" and its
                // terminator, so every operation below needs a new block.
                reserve(&buffer, 3);
                ASSERT_EQ(4, buffer.capacity);
            }
            // A shallow copy of the record, to compare the fields after the failed call.
            StringBuffer before = buffer;
            allocator.failAt(1);
            EXPECT_EQ(0, operation(&buffer));
            EXPECT_EQ(before.length, buffer.length);
            EXPECT_EQ(before.capacity, buffer.capacity);
            EXPECT_EQ(before.data, buffer.data);
            EXPECT_EQ(before.storage, buffer.storage);
            EXPECT_STREQ("abc", buffer.data);
            release(&buffer);
            // No block may leak from the failed attempt.
            EXPECT_EQ(0, allocator.liveBlocks());
        }
    }
}

// data points at a 4-byte array, so any copy would run far past it; only arithmetic on length and
// capacity can refuse these calls. Worked sizes: appending 2 bytes needs INT32_MAX - 2 + 2 + 1
// bytes, one more than INT32_MAX.
TEST_F(StringBufferTest, GrowthThatWouldOverflowFailsWithoutTouchingMemory) {
    char storage[4] = "abc";
    // A record that claims to be nearly 2 GiB long: the size check must refuse
    // before any byte is read or written.
    StringBuffer huge = {.length = INT32_MAX - 2, .capacity = INT32_MAX - 1, .data = storage, .storage = storage};
    test::FailingAllocator allocator;
    EXPECT_EQ(0, appendN(&huge, "12345", 5));
    EXPECT_EQ(0, append(&huge, "12"));
    EXPECT_EQ(0, insertBytes(&huge, 0, "12", 2));
    EXPECT_EQ(0, reserve(&huge, INT32_MAX));
    EXPECT_EQ(0, reserve(&huge, -1));
    EXPECT_EQ(static_cast<uint32_t>(INT32_MAX - 2), huge.length);
    // No request means each call was refused before it tried to allocate.
    EXPECT_EQ(0, allocator.requests());
}

// A 31-multiplier sum over signed bytes: "abc" is 97*961 + 98*31 + 99 = 96354, and the byte 0xE9
// read as signed char is -23. Null and empty both give 0. stringHash applies the same hash to a
// key that holds a string pointer.
TEST(StringFunctionsTest, HashString) {
    EXPECT_EQ(96354, hashString("abc"));
    EXPECT_EQ(-23, hashString("\xe9"));
    EXPECT_EQ(0, hashString(nullptr));
    EXPECT_EQ(0, hashString(""));
    EXPECT_EQ(hashString("key"), stringHash(reinterpret_cast<uintptr_t>("key")));
    // Wraps in 32 bits rather than overflowing.
    EXPECT_EQ(static_cast<int32_t>(0x8f7febf9u), hashString("a much longer text than ten bytes"));
}

// Every length up to a few steps of several bytes, so that each way a text can
// end inside a step is met, with bytes on both sides of 0x80.
TEST(StringFunctionsTest, HashStringMatchesOneByteSteps) {
    const std::string bytes = "k\xe9y\x80=\xff a7\x01Z\x7f\xc3q";
    for (size_t length = 0; length <= bytes.size(); ++length) {
        std::string text = bytes.substr(0, length);
        uint32_t expected = 0;
        // Unsigned arithmetic makes the wraparound well defined, and the signed char cast makes
        // bytes from 0x80 up negative, as the implementation must.
        for (char ch : text) expected = expected * 31u + static_cast<uint32_t>(static_cast<signed char>(ch));
        EXPECT_EQ(static_cast<int32_t>(expected), hashString(text.c_str())) << "length " << length;
    }
}

TEST(StringFunctionsTest, DuplicateString) {
    test::FailingAllocator allocator;
    char* copy = duplicateString("text");
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("text", copy);
    // The copy comes from the library's allocator, so memFree releases it.
    memFree(copy);
    EXPECT_EQ(nullptr, duplicateString(nullptr));
    allocator.failAt(1);
    // A failed allocation gives null and leaves no block behind.
    EXPECT_EQ(nullptr, duplicateString("text"));
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(StringFunctionsTest, FormatStringUsesTheCallersBufferWhenItFits) {
    char buffer[42];
    // When the text fits, the caller's array is filled and returned.
    EXPECT_EQ(buffer, formatString(buffer, sizeof buffer, "%d-%s", 7, "x"));
    EXPECT_STREQ("7-x", buffer);

    char small[4];
    // A text too long for the array comes back in a new block, which the caller must free with
    // memFree; the array itself is not freed.
    char* grown = formatString(small, sizeof small, "%s", "longer than four");
    ASSERT_NE(small, grown);
    EXPECT_STREQ("longer than four", grown);
    memFree(grown);
}

TEST(StringFunctionsTest, FormatStringWithoutABufferStartsAtOneHundredBytes) {
    test::FailingAllocator allocator;
    char* text = formatString(nullptr, 0, "%s", "short");
    EXPECT_STREQ("short", text);
    // One request is enough for a short text when no buffer is given, while the 150-byte text
    // needs a bigger block.
    EXPECT_EQ(1, allocator.requests());
    memFree(text);

    std::string long_text(150, 'z');
    text = formatString(nullptr, 0, "%s", long_text.c_str());
    EXPECT_EQ(long_text, text);
    memFree(text);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(StringFunctionsTest, FormatStringFailures) {
    test::FailingAllocator allocator;
    allocator.failAt(1);
    // With no buffer, a failed first request gives null.
    EXPECT_EQ(nullptr, formatString(nullptr, 0, "%d", 1));

    // A later failure returns the text cut to the block it had.
    char small[6];
    allocator.failAt(1);
    EXPECT_EQ(small, formatString(small, sizeof small, "%s", "truncated text"));
    // "trunc" is the five characters that fit in the 6-byte array with its terminator.
    EXPECT_STREQ("trunc", small);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST(StringFunctionsTest, KeyCallbacks) {
    int a = 0;
    int b = 0;
    auto keyA = reinterpret_cast<uintptr_t>(&a);
    // pointerHash is the key's integer value cut to 32 bits, and pointerEquals compares keys by
    // identity.
    EXPECT_EQ(static_cast<int32_t>(keyA), pointerHash(keyA));
    EXPECT_EQ(1, pointerEquals(keyA, keyA));
    EXPECT_EQ(0, pointerEquals(keyA, reinterpret_cast<uintptr_t>(&b)));
    releaseNothing(keyA, keyA);

    char first[] = "same";
    char second[] = "same";
    // stringEquals compares the texts the keys point to, so two separate arrays holding "same" are
    // equal.
    EXPECT_EQ(1, stringEquals(reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(second)));
    EXPECT_EQ(0, stringEquals(reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>("other")));
}

}  // namespace
}  // namespace plinth

/*
 * Tests the ring buffer, a byte queue running from readPos to writePos over storage that is either
 * the caller's or its own (RING_OWNED), optionally capped by maxSize (-1 for none), and writing
 * 16- and 32-bit values in its byteOrder. Equal positions mean empty unless RING_FULL is set. The
 * helpers work together: layOut builds a chosen wrapped layout in caller storage by hand,
 * contentOf reads the content back without disturbing it, and RecordingAllocator logs each size
 * asked for. The tests cover put, get and unput across the wrap, growth and its limits, making the
 * content one run, failed allocations, and a random run against a std::deque.
 */
#include "plinth/streams/ring_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "plinth/core/memory.h"
#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

using test::FailingAllocator;
using test::forEachFailurePoint;

// Records the size of every allocation and refuses those above a limit; the
// rest goes to the default allocator.
class RecordingAllocator {
public:
    // Installs itself as currentAllocator on construction and puts back the previous one on
    // destruction, so recorders must be destroyed in the reverse order of creation.
    explicit RecordingAllocator(int32_t refuseAbove = INT32_MAX)
        : record_{.allocHook = allocate,
                  .reallocHook = nullptr,
                  .freeHook = nullptr,
                  .context = this,
                  .parent = &defaultAllocator},
          previous_(currentAllocator),
          refuseAbove_(refuseAbove) {
        currentAllocator = &record_;
    }
    ~RecordingAllocator() { currentAllocator = previous_; }
    const std::vector<int32_t>& sizes() const { return sizes_; }

private:
    static void* allocate(void* context, int32_t size) {
        auto* self = static_cast<RecordingAllocator*>(context);
        // The size is logged before the limit check, so refused requests show up in sizes() too.
        self->sizes_.push_back(size);
        if (size > self->refuseAbove_) return nullptr;
        return allocatorAlloc(&defaultAllocator, size);
    }
    MemAllocator record_;
    const MemAllocator* previous_;
    int32_t refuseAbove_;
    std::vector<int32_t> sizes_;
};

// The whole content, taken out of a copy so that the buffer stays as it is.
std::string contentOf(const RingBuffer* ring) {
    std::string out;
    int32_t position = ring->readPos;
    // The loop is driven by ringCount, not by the positions, so a full buffer whose positions are
    // equal still yields all its bytes.
    for (int32_t i = 0; i < ringCount(ring); ++i) {
        if (position >= ring->size) position -= ring->size;
        out += static_cast<char>(ring->data[position++]);
    }
    return out;
}

// A buffer over `storage` whose content is laid out by hand: `text` from readPos on,
// wrapping at the end of the storage.
void layOut(RingBuffer* ring, std::vector<uint8_t>& storage, int32_t readPos,
            const std::string& text) {
    ringInitEmpty(ring, storage.data(), static_cast<int32_t>(storage.size()), 0);
    // Dots mark the unused bytes, so any stray copy into them shows in the storage.
    std::fill(storage.begin(), storage.end(), '.');
    int32_t size = ring->size;
    for (size_t i = 0; i < text.size(); ++i)
        storage[(static_cast<size_t>(readPos) + i) % static_cast<size_t>(size)] =
            static_cast<uint8_t>(text[i]);
    ring->readPos = readPos;
    int32_t end = readPos + static_cast<int32_t>(text.size());
    // The end wraps only when it passes the size: readPos 5 with two bytes in 8 gives writePos 7,
    // with seven bytes 12 becomes 4, and an end of exactly the size stays as writePos == size.
    ring->writePos = end > size ? end - size : end;
    // With the storage filled, the wrapped end equals readPos, which alone would read as empty, so
    // RING_FULL is set.
    if (static_cast<int32_t>(text.size()) == size) {
        ring->writePos = readPos;
        ring->flags |= RING_FULL;
    }
}

TEST(RingBuffer, StartsEmptyWithoutStorage) {
    RingBuffer ring;
    ringInit(&ring);
    EXPECT_EQ(0, ringCount(&ring));
    EXPECT_EQ(-1, ring.maxSize);
    EXPECT_EQ(BYTE_ORDER_LITTLE, ring.byteOrder);
    // A buffer with no storage has no run to give, so ringMakeContiguous returns null, and get and
    // unput of anything return 0.
    EXPECT_EQ(nullptr, ringMakeContiguous(&ring));
    EXPECT_EQ(0, ringGet(&ring, nullptr, 5));
    EXPECT_EQ(0, ringUnput(&ring, 5));
}

TEST(RingBuffer, CreateFullTakesTheBlockAndGettingAllResetsPositions) {
    auto* bytes = static_cast<uint8_t*>(memAlloc(5));
    std::memcpy(bytes, "hello", 5);
    RingBuffer* ring = ringCreateFull(bytes, 5);
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(5, ringCount(ring));
    // The flags are RING_OWNED alone: no RING_FULL is expected even though all five bytes are
    // content.
    EXPECT_EQ(RING_OWNED, ring->flags);
    char out[5];
    EXPECT_EQ(5, ringGet(ring, out, 10));
    EXPECT_EQ(0, std::memcmp(out, "hello", 5));
    // Emptying this buffer puts both positions back to 0, while the full buffer in the next test
    // keeps them at 5 once emptied.
    EXPECT_EQ(0, ring->readPos);
    EXPECT_EQ(0, ring->writePos);
    ringDestroy(ring);  // frees the block too: the leak checker would say otherwise
    ringDestroy(nullptr);
}

TEST(RingBuffer, FillingExactlySetsFullAndCountsSize) {
    std::vector<uint8_t> storage(6);
    RingBuffer ring;
    ringInitEmpty(&ring, storage.data(), 6, 0);
    EXPECT_EQ(6, ringPut(&ring, "abcdef", 6, 0));
    // writePos is compared modulo the size because a fill ending at the storage end may leave it
    // at the size itself.
    EXPECT_EQ(ring.readPos, ring.writePos % ring.size);
    EXPECT_EQ(6, ringCount(&ring));
    EXPECT_EQ(storage.data(), ring.data);  // no growth was needed
    EXPECT_EQ("abcdef", contentOf(&ring));
}

TEST(RingBuffer, PutWrapsAroundTheEnd) {
    std::vector<uint8_t> storage(8);
    RingBuffer ring;
    layOut(&ring, storage, 5, "xy");  // readPos 5, writePos 7
    // Two bytes sit at 5 and 6; the four new ones fit in the eight, so '1' goes to 7 and the rest
    // wrap to 0..2, leaving writePos 3.
    EXPECT_EQ(4, ringPut(&ring, "1234", 4, 0));
    EXPECT_EQ(3, ring.writePos);
    EXPECT_EQ('1', storage[7]);
    EXPECT_EQ(0, std::memcmp(storage.data(), "234", 3));
    EXPECT_EQ("xy1234", contentOf(&ring));
}

TEST(RingBuffer, TakingAFullBufferKeepsPositionsAndClearsFull) {
    std::vector<uint8_t> storage(10);
    RingBuffer ring;
    layOut(&ring, storage, 5, "0123456789");
    ASSERT_EQ(10, ringCount(&ring));
    char out[10];
    EXPECT_EQ(10, ringGet(&ring, out, 10));
    EXPECT_EQ(0, std::memcmp(out, "0123456789", 10));
    EXPECT_EQ(5, ring.readPos);
    EXPECT_EQ(5, ring.writePos);
    EXPECT_EQ(0, ring.flags & RING_FULL);
    EXPECT_EQ(0, ringCount(&ring));
}

TEST(RingBuffer, GetWithoutDestinationDiscardsLikeARealGet) {
    std::vector<uint8_t> a(8), b(8);
    RingBuffer discard, take;
    // Both hold abcde from 6 in eight bytes, so a and b are in the tail and cde at 0..2; taking
    // three leaves de either way.
    layOut(&discard, a, 6, "abcde");
    layOut(&take, b, 6, "abcde");
    char out[3];
    EXPECT_EQ(3, ringGet(&discard, nullptr, 3));
    EXPECT_EQ(3, ringGet(&take, out, 3));
    EXPECT_EQ(take.readPos, discard.readPos);
    EXPECT_EQ(take.writePos, discard.writePos);
    EXPECT_EQ("de", contentOf(&discard));
}

TEST(RingBuffer, UnputDropsFromTheBack) {
    struct Case {
        const char* what;
        int32_t readPos;
        const char* text;
        int32_t count;
        int32_t result;
        const char* left;
        int32_t writePos;
    };
    // Each case starts from 8 bytes of storage. In the first, abcdef from 5 puts abc in the tail
    // and def at 0..2 with writePos 3; dropping four removes the head and one tail byte, so
    // writePos moves back to 7. Dropping exactly the head leaves writePos at 8, the storage end,
    // not 0; a count of the content or more empties the buffer with writePos 0.
    const Case cases[] = {
        {"wrapped, through the head into the tail", 5, "abcdef", 4, 4, "ab", 7},
        {"wrapped, exactly the head", 5, "abcdef", 3, 3, "abc", 8},
        {"one run", 1, "abcdef", 2, 2, "abcd", 5},
        {"full buffer", 3, "abcdefgh", 5, 5, "abc", 6},
        {"at least the count clears", 6, "abcdef", 9, 6, "", 0},
        {"nothing for zero", 6, "abcdef", 0, 0, "abcdef", 4},
        {"nothing for negative", 6, "abcdef", -1, 0, "abcdef", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> storage(8);
        RingBuffer ring;
        layOut(&ring, storage, c.readPos, c.text);
        EXPECT_EQ(c.result, ringUnput(&ring, c.count));
        EXPECT_EQ(c.left, contentOf(&ring));
        EXPECT_EQ(c.writePos, ring.writePos);
    }
}

TEST(RingBuffer, SingleBytePutsDoubleTheStorage) {
    RingBuffer ring;
    ringInit(&ring);
    std::vector<int32_t> sizes;
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(1, ringPutByte(&ring, 'a' + i));
        sizes.push_back(ring.size);
    }
    // Starting from no storage, each put into a full buffer doubles the size: 1, 2, 4, 8, 16 for
    // nine single bytes.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}), sizes);
    EXPECT_EQ("abcdefghi", contentOf(&ring));
    ringRelease(&ring);
    EXPECT_EQ(nullptr, ring.data);
    EXPECT_EQ(0, ring.size);

    RingBuffer first;
    ringInit(&first);
    EXPECT_EQ(5, ringPut(&first, "hello", 5, 0));
    EXPECT_EQ(5, first.size);  // a first put of n bytes gives exactly n
    ringRelease(&first);
}

TEST(RingBuffer, GrowthOutOfCallerStorageKeepsOrderAndLeavesTheArray) {
    std::vector<uint8_t> storage(8);
    RingBuffer ring;
    layOut(&ring, storage, 5, "abcdefg");  // tail "abc", head "defg"
    std::vector<uint8_t> before = storage;
    // Seven bytes plus three exceed the eight, so the content moves, in order, to an owned block
    // of 16, twice the old size; the caller's array is left exactly as it was.
    EXPECT_EQ(3, ringPut(&ring, "XYZ", 3, 0));
    EXPECT_EQ(before, storage);
    EXPECT_NE(storage.data(), ring.data);
    EXPECT_EQ(16, ring.size);
    EXPECT_EQ(RING_OWNED, ring.flags & RING_OWNED);
    EXPECT_EQ("abcdefgXYZ", contentOf(&ring));
    char out[10];
    EXPECT_EQ(10, ringGet(&ring, out, 10));
    EXPECT_EQ(0, std::memcmp(out, "abcdefgXYZ", 10));
    ringRelease(&ring);
}

TEST(RingBuffer, LimitRefusesOrTruncatesAndCapsDoubling) {
    std::string ninety(90, 'n'), eleven(11, 'e');
    RingBuffer ring;
    ringInit(&ring);
    ring.maxSize = 100;
    ASSERT_EQ(90, ringPut(&ring, ninety.data(), 90, 0));
    EXPECT_EQ(0, ringPut(&ring, eleven.data(), 11, 0));  // would make 101
    EXPECT_EQ(90, ringCount(&ring));
    // A final argument of 1 allows a partial put: ten of the eleven bytes fit, and the storage
    // grows to exactly the limit.
    EXPECT_EQ(10, ringPut(&ring, eleven.data(), 11, 1));
    EXPECT_EQ(100, ring.size);
    EXPECT_EQ(100, ringCount(&ring));
    EXPECT_EQ(0, ringPut(&ring, "x", 1, 1));  // at the limit and full
    ringRelease(&ring);

    ringInit(&ring);
    ring.maxSize = 100;
    std::vector<int32_t> sizes;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(1, ringPutByte(&ring, i));
        if (sizes.empty() || sizes.back() != ring.size) sizes.push_back(ring.size);
    }
    // Doubling stops at the limit: after 64 the next size is 100, not 128, and a put into a full
    // buffer at the limit stores nothing.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 4, 8, 16, 32, 64, 100}), sizes);
    EXPECT_EQ(0, ringPutByte(&ring, 0));
    ringRelease(&ring);
}

TEST(RingBuffer, ReadOnlyAndEmptyPutsStoreNothing) {
    std::vector<uint8_t> storage(4);
    RingBuffer ring;
    ringInitEmpty(&ring, storage.data(), 4, 0);
    // A count of 0 or less stores nothing even when a partial put is allowed, and RING_READ_ONLY
    // refuses both put calls.
    EXPECT_EQ(0, ringPut(&ring, "ab", 0, 0));
    EXPECT_EQ(0, ringPut(&ring, "ab", -2, 1));
    ring.flags |= RING_READ_ONLY;
    EXPECT_EQ(0, ringPut(&ring, "ab", 2, 1));
    EXPECT_EQ(0, ringPutByte(&ring, 'a'));
    EXPECT_EQ(0, ringCount(&ring));
}

TEST(RingBuffer, PutsOfSixteenAndThirtyTwoBitsFollowTheByteOrder) {
    struct Case {
        int16_t byteOrder;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {BYTE_ORDER_LITTLE, {0x34, 0x12, 0x44, 0x33, 0x22, 0x11}},
        {BYTE_ORDER_BIG, {0x12, 0x34, 0x11, 0x22, 0x33, 0x44}},
    };
    for (const Case& c : cases) {
        RingBuffer ring;
        ringInit(&ring);
        ring.byteOrder = c.byteOrder;
        EXPECT_EQ(1, ringPutUint16(&ring, 0xAB1234));  // only the low 16 bits count
        EXPECT_EQ(1, ringPutUint32(&ring, 0x11223344u));
        std::vector<uint8_t> out(6);
        EXPECT_EQ(6, ringGet(&ring, out.data(), 10));
        EXPECT_EQ(c.expected, out);
        ringRelease(&ring);
    }
    EXPECT_EQ(0x3412, convertOrder16(0x1234, BYTE_ORDER_BIG, BYTE_ORDER_LITTLE));
    // Converting between equal orders swaps nothing but still keeps only the low 16 bits.
    EXPECT_EQ(0x1234, convertOrder16(0x51234, BYTE_ORDER_BIG, BYTE_ORDER_BIG));
    EXPECT_EQ(0x44332211u, convertOrder32(0x11223344u, BYTE_ORDER_BIG, BYTE_ORDER_LITTLE));
}

TEST(RingBuffer, MakeContiguousKeepsItsAllocationPolicy) {
    // T is the tail (readPos to the end), H the head (index 0 to writePos).
    struct Case {
        const char* what;
        int32_t size;
        int32_t readPos;
        const char* text;
        bool owned;
        std::vector<int32_t> allocations;  // sizes requested, in order
        int32_t readPosAfter;
        int32_t writePosAfter;
        int32_t sizeAfter;
    };
    // Where T + 2H fits, the run is built in place with no allocation: for 12 bytes, readPos 10
    // and abcde, T is 2 and H is 3, and the content lands at 3..7. Otherwise owned storage is
    // replaced by a block of exactly the count, while caller storage keeps its size and the cases
    // ask for scratch of the smaller of T and H minus the free gap: T 7, H 2, gap 1 asks for 1; T
    // 2, H 5, gap 3 asks for nothing.
    const Case cases[] = {
        {"not wrapped: nothing moves", 10, 2, "abcd", false, {}, 2, 6, 10},
        {"full from index 0: stays", 6, 0, "abcdef", false, {}, 0, 6, 6},
        {"in place when T + 2H fits", 12, 10, "abcde", false, {}, 3, 8, 12},
        {"in place, owned storage too", 12, 10, "abcde", true, {}, 3, 8, 12},
        {"owned: exactly the count", 10, 8, "abcdefg", true, {7}, 0, 7, 7},
        {"caller, T > H: the head part under the tail", 10, 3, "abcdefghi", false, {1}, 1, 10, 10},
        {"caller, T <= H, nothing overwritten", 10, 8, "abcdefg", false, {}, 0, 7, 10},
        {"caller, T <= H: the tail part under the head", 10, 6, "abcdefghi", false, {3}, 0, 9, 10},
        {"caller, full, T > H", 7, 2, "abcdefg", false, {2}, 0, 7, 7},
        {"caller, full, T <= H", 7, 5, "abcdefg", false, {2}, 0, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> storage(static_cast<size_t>(c.size));
        RingBuffer ring;
        layOut(&ring, storage, c.readPos, c.text);
        if (c.owned) {
            // The owned variant moves the laid-out bytes into a memAlloc block, so the
            // rearrangement may replace it and ringRelease frees it.
            auto* block = static_cast<uint8_t*>(memAlloc(c.size));
            std::memcpy(block, storage.data(), storage.size());
            ring.data = block;
            ring.flags |= RING_OWNED;
        }
        RecordingAllocator allocator;
        uint8_t* run = ringMakeContiguous(&ring);
        ASSERT_NE(nullptr, run);
        EXPECT_EQ(c.allocations, allocator.sizes());
        // The run returned is data + readPos, and it holds the whole content in order.
        EXPECT_EQ(ring.data + ring.readPos, run);
        EXPECT_EQ(c.readPosAfter, ring.readPos);
        EXPECT_EQ(c.writePosAfter, ring.writePos);
        EXPECT_EQ(c.sizeAfter, ring.size);
        EXPECT_EQ(std::string(c.text), std::string(reinterpret_cast<char*>(run), strlen(c.text)));
        EXPECT_EQ(std::string(c.text), contentOf(&ring));
        ringRelease(&ring);
    }
}

TEST(RingBuffer, MakeContiguousThatCannotAllocateChangesNothing) {
    struct Case {
        int32_t readPos;
        const char* text;
        bool owned;
    };
    // These are the three layouts above that allocate: owned with a block of 7, and caller storage
    // with scratch of 1 and of 3.
    const Case cases[] = {{8, "abcdefg", true}, {3, "abcdefghi", false}, {6, "abcdefghi", false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> storage(10);
        RingBuffer ring;
        layOut(&ring, storage, c.readPos, c.text);
        if (c.owned) {
            auto* block = static_cast<uint8_t*>(memAlloc(10));
            std::memcpy(block, storage.data(), 10);
            ring.data = block;
            ring.flags |= RING_OWNED;
        }
        RingBuffer before = ring;
        std::vector<uint8_t> bytesBefore(ring.data, ring.data + 10);
        {
            FailingAllocator allocator;
            allocator.failAt(1);
            EXPECT_EQ(nullptr, ringMakeContiguous(&ring));
            EXPECT_EQ(0, allocator.liveBlocks());
        }
        // A failed allocation must leave the record bitwise the same and the stored bytes unmoved.
        EXPECT_EQ(0, std::memcmp(&before, &ring, sizeof ring));
        EXPECT_EQ(bytesBefore, std::vector<uint8_t>(ring.data, ring.data + 10));
        ringRelease(&ring);
    }
}

TEST(RingBuffer, FailedGrowthLeavesTheBufferAsItWas) {
    forEachFailurePoint([](FailingAllocator& allocator) {
        std::vector<uint8_t> storage(4);
        RingBuffer ring;
        // abc from 2 in four bytes; five more need a bigger block, which gives abcdefgh when the
        // allocation succeeds.
        layOut(&ring, storage, 2, "abc");
        RingBuffer before = ring;
        int32_t stored = ringPut(&ring, "defgh", 5, 0);
        if (allocator.failed()) {
            EXPECT_EQ(0, stored);
            EXPECT_EQ(0, std::memcmp(&before, &ring, sizeof ring));
            // The allocator is armed again so that a reserve of 100 also fails without touching
            // the record.
            allocator.failAt(1);
            EXPECT_EQ(0, ringReserve(&ring, 100, 1));
            EXPECT_EQ(0, std::memcmp(&before, &ring, sizeof ring));
        } else {
            EXPECT_EQ(5, stored);
            EXPECT_EQ("abcdefgh", contentOf(&ring));
        }
        ringRelease(&ring);
        EXPECT_EQ(0, allocator.liveBlocks());
    });
    FailingAllocator allocator;
    allocator.failAt(1);
    // Both constructors return null when their record cannot be allocated.
    EXPECT_EQ(nullptr, ringCreate());
    allocator.failAt(1);
    EXPECT_EQ(nullptr, ringCreateFull(nullptr, 0));
}

TEST(RingBuffer, GrowthNearTheSignedLimitNeverWraps) {
    // The storage is never touched: the content is empty and every request
    // above a megabyte is refused.
    uint8_t storage[1];
    RingBuffer ring;
    ringInitEmpty(&ring, storage, 0x60000000, 0);
    RecordingAllocator allocator(1 << 20);
    EXPECT_EQ(0, ringReserve(&ring, 0x60000001, 0));
    // Doubling 0x60000000 would pass the largest int32, so the single request is clamped to
    // INT32_MAX; the recorder refuses it and the size and data stay.
    EXPECT_EQ((std::vector<int32_t>{INT32_MAX}), allocator.sizes());
    EXPECT_EQ(0x60000000, ring.size);
    EXPECT_EQ(storage, ring.data);

    // A put whose total would pass the largest size stores nothing.
    ringInitEmpty(&ring, storage, INT32_MAX, 0);
    // With writePos at INT32_MAX the count is already the largest; one more byte is refused with
    // or without partial puts, and no allocation is even tried.
    ring.writePos = INT32_MAX;
    EXPECT_EQ(0, ringPut(&ring, "x", 1, 0));
    EXPECT_EQ(0, ringPut(&ring, "x", 1, 1));
    EXPECT_EQ(INT32_MAX, ringCount(&ring));
    EXPECT_EQ(1u, allocator.sizes().size());
}

// Random puts, gets, unputs and rearrangements against a std::deque, over
// owned storage and over a small caller array, with and without a limit.
TEST(RingBuffer, AgreesWithADequeUnderRandomOperations) {
    // A fixed seed makes every run use the same operations.
    std::mt19937 random(12345);
    for (int round = 0; round < 4; ++round) {
        uint8_t storage[16];
        RingBuffer ring;
        // Even rounds start with no storage, odd ones on a 16-byte array; rounds 2 and 3 add a
        // limit of 40.
        if (round % 2 == 0) {
            ringInit(&ring);
        } else {
            ringInitEmpty(&ring, storage, sizeof storage, 0);
        }
        if (round >= 2) ring.maxSize = 40;
        std::deque<uint8_t> model;
        uint8_t next = 0;
        for (int step = 0; step < 3000; ++step) {
            int32_t n = static_cast<int32_t>(random() % 12);
            switch (random() % 4) {
            case 0: {
                std::vector<uint8_t> bytes(static_cast<size_t>(n));
                for (auto& b : bytes) b = next++;
                int32_t stored = ringPut(&ring, bytes.data(), n, static_cast<int32_t>(random() % 2));
                // Only the prefix the ring took goes into the model, which is how limited and
                // failed puts are followed.
                model.insert(model.end(), bytes.begin(), bytes.begin() + stored);
                break;
            }
            case 1: {
                std::vector<uint8_t> out(static_cast<size_t>(n));
                int32_t taken = ringGet(&ring, out.data(), n);
                ASSERT_EQ(std::min<size_t>(static_cast<size_t>(n), model.size()), static_cast<size_t>(taken));
                for (int32_t i = 0; i < taken; ++i) {
                    ASSERT_EQ(model.front(), out[static_cast<size_t>(i)]);
                    model.pop_front();
                }
                break;
            }
            case 2: {
                int32_t dropped = ringUnput(&ring, n);
                ASSERT_EQ(std::min<size_t>(static_cast<size_t>(n), model.size()), static_cast<size_t>(dropped));
                model.erase(model.end() - dropped, model.end());
                break;
            }
            default: {
                uint8_t* run = ringMakeContiguous(&ring);
                // With no storage yet there is no run to compare.
                if (ring.data == nullptr) break;
                ASSERT_NE(nullptr, run);
                ASSERT_TRUE(std::equal(model.begin(), model.end(), run));
                break;
            }
            }
            ASSERT_EQ(model.size(), static_cast<size_t>(ringCount(&ring)));
            if (ring.maxSize >= 0) {
                ASSERT_LE(ring.size, std::max<int32_t>(ring.maxSize, 16));
            }
        }
        ringRelease(&ring);
    }
}

}  // namespace
}  // namespace plinth

/*
 * Tests a growable array of uintptr_t values: insertion by position, binary search with an
 * optional comparison, removal that passes elements to freeElement, growth and reservation under
 * failed allocation, and iterators. The fixture starts from a zero-initialised Vector and releases
 * it in TearDown, so tests may leave elements in it. fill appends at position count, and contents
 * copies the live elements for comparison.
 */
#include "plinth/containers/vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

class VectorTest : public ::testing::Test {
protected:
    void TearDown() override { vectorRelease(&vector); }

    void fill(std::initializer_list<uintptr_t> values) {
        for (uintptr_t value : values) ASSERT_EQ(1, vectorInsert(&vector, vector.count, value));
    }
    std::vector<uintptr_t> contents() const {
        return std::vector<uintptr_t>(vector.elements, vector.elements + vector.count);
    }

    Vector vector = {};
};

TEST_F(VectorTest, InsertingIntoAnEmptyVector) {
    EXPECT_EQ(-1, vectorSearch(&vector, 42, nullptr));
    ASSERT_EQ(1, vectorInsert(&vector, 0, 42));
    EXPECT_EQ(1, vector.count);
    // The first insert into an empty vector allocates room for exactly one element.
    EXPECT_EQ(1, vector.capacity);
}

TEST_F(VectorTest, CapacityGrowsByHalfPlusOne) {
    std::vector<int32_t> capacities;
    for (uintptr_t i = 0; i < 61; ++i) {
        ASSERT_EQ(1, vectorInsert(&vector, vector.count, i));
        // Only changes are recorded; each growth is old + old/2 + 1, so 0→1, 1→2, 2→4, 4→7, …,
        // 26→40, 40→61, and 61 inserts fill the last capacity exactly.
        if (capacities.empty() || capacities.back() != vector.capacity) capacities.push_back(vector.capacity);
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 4, 7, 11, 17, 26, 40, 61}), capacities);
}

TEST_F(VectorTest, SearchGivesThePositionOrTheComplementOfTheInsertionPoint) {
    fill({1, 3, 7});
    const struct {
        uintptr_t key;
        int32_t expected;
    } cases[] = {{0, -1}, {1, 0}, {2, -2}, {3, 1}, {5, -3}, {7, 2}, {8, -4}};
    for (const auto& c : cases) EXPECT_EQ(c.expected, vectorSearch(&vector, c.key, nullptr)) << c.key;

    // -1 - (-3) = 2 turns the miss back into its insertion point, so the array stays sorted.
    ASSERT_EQ(1, vectorInsert(&vector, -1 - vectorSearch(&vector, 5, nullptr), 5));
    EXPECT_EQ((std::vector<uintptr_t>{1, 3, 5, 7}), contents());
}

TEST_F(VectorTest, DefaultComparisonIsSigned) {
    // -5 cast to uintptr_t is a huge unsigned value, but vectorCompareInt compares as signed, so
    // it sorts before 0 and the search asks for index 0 (-1).
    auto negative = static_cast<uintptr_t>(-5);
    EXPECT_EQ(-1, vectorCompareInt(negative, 0));
    EXPECT_EQ(1, vectorCompareInt(3, negative));
    EXPECT_EQ(0, vectorCompareInt(negative, negative));
    fill({0, 10});
    EXPECT_EQ(-1, vectorSearch(&vector, negative, nullptr));
}

TEST_F(VectorTest, CustomComparisonTakesElementThenKey) {
    fill({30, 20, 10});  // descending order
    // The comparison gets the element first and the key second, and a negative result means the
    // element comes before the key; 15 lies between 20 at index 1 and 10 at index 2, so the miss
    // is -1 - 2 = -3.
    auto descending = [](uintptr_t element, uintptr_t key) -> int32_t {
        return element > key ? -1 : element < key ? 1 : 0;
    };
    EXPECT_EQ(1, vectorSearch(&vector, 20, descending));
    EXPECT_EQ(-3, vectorSearch(&vector, 15, descending));
}

TEST_F(VectorTest, InsertRefusesPositionsOutOfRange) {
    fill({1, 2});
    // Valid insert positions are 0 through count inclusive: with count 2, position 3 and position
    // -1 are both refused.
    EXPECT_EQ(0, vectorInsert(&vector, 3, 9));
    EXPECT_EQ(0, vectorInsert(&vector, -1, 9));
    EXPECT_EQ(1, vectorInsert(&vector, 2, 3));
    EXPECT_EQ(1, vectorInsert(&vector, 0, 0));
    EXPECT_EQ((std::vector<uintptr_t>{0, 1, 2, 3}), contents());
}

TEST_F(VectorTest, GetAndRemoveOutOfRangeGiveZeroAndChangeNothing) {
    fill({1, 2});
    // An out-of-range index gives 0, which a stored 0 also gives, so the value alone does not show
    // whether the index was valid.
    EXPECT_EQ(0u, vectorGet(&vector, -1));
    EXPECT_EQ(0u, vectorGet(&vector, 2));
    EXPECT_EQ(0u, vectorRemoveAt(&vector, 2));
    EXPECT_EQ(2u, vectorGet(&vector, 1));
    EXPECT_EQ((std::vector<uintptr_t>{1, 2}), contents());
}

std::vector<uintptr_t> freed;
// Records, in order, each element handed to freeElement.
void recordFree(uintptr_t element) { freed.push_back(element); }

TEST_F(VectorTest, RemoveHandsTheElementToFreeElementOnce) {
    freed.clear();
    vector.freeElement = recordFree;
    fill({1, 2, 3});
    // vectorRemoveAt both returns the removed element and hands it to freeElement.
    EXPECT_EQ(3u, vectorRemoveAt(&vector, 2));
    EXPECT_EQ(1u, vectorRemoveAt(&vector, 0));
    EXPECT_EQ((std::vector<uintptr_t>{3, 1}), freed);
    EXPECT_EQ((std::vector<uintptr_t>{2}), contents());
    // Release hands each remaining element to freeElement and leaves capacity 0 and a null array;
    // TearDown then releases the same vector again.
    vectorRelease(&vector);
    EXPECT_EQ((std::vector<uintptr_t>{3, 1, 2}), freed);
    EXPECT_EQ(0, vector.capacity);
    EXPECT_EQ(nullptr, vector.elements);
}

TEST_F(VectorTest, FailedGrowthLeavesTheVectorUnchanged) {
    fill({1, 2});  // capacity 2: the next insert must grow
    uintptr_t* elements = vector.elements;
    test::FailingAllocator allocator;
    allocator.failAt(1, /*sticky=*/true);
    // Neither the growth needed for the third element nor an explicit reserve succeeds, and the
    // old array, count and capacity stay as they were.
    EXPECT_EQ(0, vectorInsert(&vector, 1, 9));
    EXPECT_EQ(0, vectorReserve(&vector, 100));
    EXPECT_EQ(2, vector.count);
    EXPECT_EQ(2, vector.capacity);
    EXPECT_EQ(elements, vector.elements);
    EXPECT_EQ((std::vector<uintptr_t>{1, 2}), contents());
}

TEST_F(VectorTest, ReserveRefusesAnArrayBeyondTheAllocatorsSizeArgument) {
    // INT32_MAX elements of uintptr_t cannot be expressed in the allocator's int32_t size, so the
    // reserve is refused and nothing is allocated.
    EXPECT_EQ(0, vectorReserve(&vector, INT32_MAX));
    EXPECT_EQ(0, vector.capacity);
}

// Walks with the given iterator, removing every element it yields.
std::vector<uintptr_t> drain(Iterator* iterator) {
    std::vector<uintptr_t> seen;
    while (iteratorHasNext(iterator)) {
        seen.push_back(iteratorNext(iterator));
        // Removing the element just returned must not make the iterator skip the one after it.
        EXPECT_EQ(1, iteratorRemove(iterator));
    }
    iteratorFree(iterator);
    return seen;
}

TEST_F(VectorTest, RemovingEveryElementDuringAWalkVisitsEachOnce) {
    fill({1, 2, 3});
    Iterator* iterator = vectorIterator(&vector);
    ASSERT_NE(nullptr, iterator);
    EXPECT_STREQ("Vector", iterator->iteratorClass->name);
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 3}), drain(iterator));
    EXPECT_EQ(0, vector.count);
}

TEST_F(VectorTest, IteratorRemoveWorksByPosition) {
    fill({1, 2, 3});
    Iterator* iterator = vectorIterator(&vector);
    EXPECT_EQ(0, iteratorRemove(iterator));  // nothing returned yet
    EXPECT_EQ(1u, iteratorNext(iterator));
    EXPECT_EQ(2u, iteratorNext(iterator));
    EXPECT_EQ(1, iteratorRemove(iterator));  // removes 2
    // Removal is by position: the position steps back after each remove, so the next remove takes
    // the 1 before it and then finds nothing; iteratorNext still yields the 3.
    EXPECT_EQ(1, iteratorRemove(iterator));  // and then the 1 before it
    EXPECT_EQ(0, iteratorRemove(iterator));
    EXPECT_EQ(3u, iteratorNext(iterator));
    EXPECT_EQ(0, iteratorHasNext(iterator));
    iteratorFree(iterator);
    EXPECT_EQ((std::vector<uintptr_t>{3}), contents());
}

TEST_F(VectorTest, ConstIteratorWalksTheSameWayWithoutRemove) {
    fill({4, 5});
    Iterator* iterator = vectorConstIterator(&vector);
    ASSERT_NE(nullptr, iterator);
    EXPECT_STREQ("ConstVector", iterator->iteratorClass->name);
    EXPECT_EQ(nullptr, iterator->iteratorClass->remove);
    std::vector<uintptr_t> seen;
    while (iteratorHasNext(iterator)) {
        seen.push_back(iteratorNext(iterator));
        EXPECT_EQ(0, iteratorRemove(iterator));
    }
    iteratorFree(iterator);
    EXPECT_EQ((std::vector<uintptr_t>{4, 5}), seen);
    EXPECT_EQ(2, vector.count);
}

TEST_F(VectorTest, IteratorOverAnEmptyVectorAndItsAllocationFailure) {
    test::FailingAllocator allocator;
    Iterator* iterator = vectorIterator(&vector);
    EXPECT_EQ(0, iteratorHasNext(iterator));
    iteratorFree(iterator);
    // Only the const iterator's allocation is made to fail; it returns null and leaves no block.
    allocator.failAt(1);
    EXPECT_EQ(nullptr, vectorConstIterator(&vector));
    EXPECT_EQ(0, allocator.liveBlocks());
}

}  // namespace
}  // namespace plinth

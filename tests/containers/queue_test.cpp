/*
 * Tests an intrusive queue whose items embed a QueueEntry at offset zero. Items are added with
 * append and insert-before, then walked with queueFirst/queueNextOf, with queueForEach visitors
 * and with heap-allocated iterators. Each entry records its owning queue, so removal takes only
 * the entry, and an unlinked entry points next and prev at itself with a null owner. Every test
 * starts from the fixture's freshly initialised queue and zeroed links. FailingAllocator covers
 * iterator allocation failure.
 */
#include "plinth/containers/queue.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

// An element carries its link first, so a link pointer is an element pointer.
struct Item {
    QueueEntry link;
    char name;
};

class QueueTest : public testing::Test {
protected:
    void SetUp() override {
        queueInit(&queue);
        // Clearing every link gives each test entries that belong to no queue, which is what
        // ZeroFilledEntryIsInNoQueue relies on for d.
        for (Item& item : items) item.link = {};
    }

    // The names of the queued items, walking with queueFirst / queueNextOf.
    std::string order() const {
        std::string names;
        // The walk ends on null, because queueNextOf of the last entry gives null rather than the
        // sentinel.
        for (QueueEntry* e = queueFirst(&queue); e != nullptr; e = queueNextOf(e)) {
            names += reinterpret_cast<Item*>(e)->name;
        }
        return names;
    }

    void appendABC() {
        queueAppend(&queue, &a.link);
        queueAppend(&queue, &b.link);
        queueAppend(&queue, &c.link);
    }

    Queue queue;
    // d stays out of appendABC, so it is free to be inserted or left unqueued.
    Item items[4] = {{{}, 'A'}, {{}, 'B'}, {{}, 'C'}, {{}, 'D'}};
    Item& a = items[0];
    Item& b = items[1];
    Item& c = items[2];
    Item& d = items[3];
};

// Visitor for queueForEach: user must point to a std::string, and returning 1 lets the walk go on.
int32_t collectName(QueueEntry* entry, void* user) {
    *static_cast<std::string*>(user) += reinterpret_cast<Item*>(entry)->name;
    return 1;
}

TEST_F(QueueTest, NewQueueIsEmpty) {
    EXPECT_EQ(1, queueIsEmpty(&queue));
    EXPECT_EQ(nullptr, queueFirst(&queue));
    EXPECT_EQ(nullptr, queueRemoveFirst(&queue));
    std::string visited;
    // A walk over nothing still reports 1, the same result as a walk no visitor stopped.
    EXPECT_EQ(1, queueForEach(&queue, collectName, &visited));
    EXPECT_EQ("", visited);
}

TEST_F(QueueTest, AppendAndInsertBeforeKeepOrderAndCount) {
    // queueAppend returns the queue's new count, here 1, 2, 3.
    EXPECT_EQ(1, queueAppend(&queue, &a.link));
    EXPECT_EQ(2, queueAppend(&queue, &b.link));
    EXPECT_EQ(3, queueAppend(&queue, &c.link));
    EXPECT_EQ(0, queueIsEmpty(&queue));
    std::string visited;
    EXPECT_EQ(1, queueForEach(&queue, collectName, &visited));
    EXPECT_EQ("ABC", visited);
    EXPECT_EQ(nullptr, queueNextOf(&c.link));

    // Only A's entry is passed: the queue is found through its owner, D becomes the head and the
    // new count 4 is returned.
    EXPECT_EQ(4, queueInsertBefore(&a.link, &d.link));
    EXPECT_EQ("DABC", order());
    EXPECT_EQ(4, queue.count);
}

TEST_F(QueueTest, InsertBeforeTheSentinelAppends) {
    appendABC();
    // The sentinel lies between tail and head, so inserting before it puts D after C.
    EXPECT_EQ(4, queueInsertBefore(&queue.sentinel, &d.link));
    EXPECT_EQ("ABCD", order());
}

TEST_F(QueueTest, RemoveUnlinksWithoutTheQueue) {
    appendABC();
    EXPECT_EQ(1, queueRemove(&b.link));
    EXPECT_EQ("AC", order());
    EXPECT_EQ(2, queue.count);
    // After removal b links only to itself and has no owner, so a second queueRemove finds
    // nothing, returns 0 and leaves the count at 2.
    EXPECT_EQ(&b.link, b.link.next);
    EXPECT_EQ(&b.link, b.link.prev);
    EXPECT_EQ(nullptr, b.link.owner);
    EXPECT_EQ(nullptr, queueNextOf(&b.link));
    EXPECT_EQ(0, queueRemove(&b.link));
    EXPECT_EQ(2, queue.count);

    // queueRemoveFirst returns the head and unlinks it the same way as queueRemove.
    EXPECT_EQ(&a.link, queueRemoveFirst(&queue));
    EXPECT_EQ("C", order());
    EXPECT_EQ(1, queue.count);
    EXPECT_EQ(nullptr, a.link.owner);
    EXPECT_EQ(&a.link, a.link.next);
}

TEST_F(QueueTest, ZeroFilledEntryIsInNoQueue) {
    EXPECT_EQ(0, queueRemove(&d.link));
    EXPECT_EQ(nullptr, queueNextOf(&d.link));
}

TEST_F(QueueTest, RemovedEntryCanJoinAnotherQueue) {
    Queue other;
    queueInit(&other);
    appendABC();
    queueRemove(&b.link);
    // b's owner is now other, so the next remove takes it from other (count 0) and leaves queue at
    // 2.
    EXPECT_EQ(1, queueAppend(&other, &b.link));
    EXPECT_EQ(1, queueRemove(&b.link));
    EXPECT_EQ(0, other.count);
    EXPECT_EQ(2, queue.count);
}

int32_t removeEach(QueueEntry* entry, void* user) {
    collectName(entry, user);
    // Returns queueRemove's 1 so the walk goes on; since C is still visited, the walk does not
    // need the visited entry's links after the visitor returns.
    return queueRemove(entry);
}

int32_t stopAtB(QueueEntry* entry, void* user) {
    collectName(entry, user);
    // Returns 0 on B, so queueForEach visits A and B, stops and itself returns 0.
    return reinterpret_cast<Item*>(entry)->name != 'B';
}

TEST_F(QueueTest, ForEachMayRemoveTheVisitedEntry) {
    appendABC();
    std::string visited;
    EXPECT_EQ(1, queueForEach(&queue, removeEach, &visited));
    EXPECT_EQ("ABC", visited);
    EXPECT_EQ(1, queueIsEmpty(&queue));
    EXPECT_EQ(0, queue.count);
}

TEST_F(QueueTest, ForEachStopsWhenTheVisitorSaysSo) {
    appendABC();
    std::string visited;
    EXPECT_EQ(0, queueForEach(&queue, stopAtB, &visited));
    EXPECT_EQ("AB", visited);
}

TEST_F(QueueTest, IteratorRemovesTheEntryItReturned) {
    appendABC();
    Iterator* it = queueIterator(&queue);
    ASSERT_NE(nullptr, it);
    EXPECT_STREQ("Queue", it->iteratorClass->name);
    EXPECT_EQ(0, iteratorRemove(it));  // nothing returned yet
    std::string visited;
    while (iteratorHasNext(it)) {
        auto* item = reinterpret_cast<Item*>(iteratorNext(it));
        visited += item->name;
        if (item == &b) {
            EXPECT_EQ(1, iteratorRemove(it));
            // A second remove of the same returned entry has nothing to remove and reports 0.
            EXPECT_EQ(0, iteratorRemove(it));
        }
    }
    iteratorFree(it);
    EXPECT_EQ("ABC", visited);
    EXPECT_EQ("AC", order());
    EXPECT_EQ(2, queue.count);
}

TEST_F(QueueTest, IteratorRemovingEverythingEmptiesTheQueue) {
    appendABC();
    Iterator* it = queueIterator(&queue);
    std::string visited;
    while (iteratorHasNext(it)) {
        visited += reinterpret_cast<Item*>(iteratorNext(it))->name;
        EXPECT_EQ(1, iteratorRemove(it));
    }
    iteratorFree(it);
    EXPECT_EQ("ABC", visited);
    EXPECT_EQ(1, queueIsEmpty(&queue));
}

TEST_F(QueueTest, ConstIteratorWalksTheSameWithoutRemove) {
    appendABC();
    Iterator* it = queueConstIterator(&queue);
    ASSERT_NE(nullptr, it);
    EXPECT_STREQ("ConstQueue", it->iteratorClass->name);
    // The const class has no remove function, so iteratorRemove gives 0 and the count stays 3.
    EXPECT_EQ(nullptr, it->iteratorClass->remove);
    std::string visited;
    while (iteratorHasNext(it)) {
        visited += reinterpret_cast<Item*>(iteratorNext(it))->name;
        EXPECT_EQ(0, iteratorRemove(it));
    }
    iteratorFree(it);
    EXPECT_EQ("ABC", visited);
    EXPECT_EQ(3, queue.count);
}

TEST_F(QueueTest, IteratorOverEmptyQueueAndFailedAllocation) {
    Iterator* it = queueIterator(&queue);
    EXPECT_EQ(0, iteratorHasNext(it));
    iteratorFree(it);

    test::FailingAllocator allocator;
    // With the sticky flag set, failures begin at the first allocation, so both constructors
    // return null and leave no block behind.
    allocator.failAt(1, true);
    EXPECT_EQ(nullptr, queueIterator(&queue));
    EXPECT_EQ(nullptr, queueConstIterator(&queue));
    EXPECT_EQ(0, allocator.liveBlocks());
}

}  // namespace
}  // namespace plinth

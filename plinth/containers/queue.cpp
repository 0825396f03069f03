/*
 * Implements the intrusive queue. Insertion and removal rewire the neighbouring links and change
 * the count through the entry's owner pointer, so neither needs the Queue itself. The sentinel's
 * owner is its own queue's count; an entry takes its owner from that, and queueNextOf uses it to
 * recognize the end. The two iterator classes share one walker that captures the successor before
 * returning an entry, so a remove through the Queue class does not disturb the walk. They differ
 * only in the remove slot.
 */
#include "plinth/containers/queue.h"

#include <cstddef>

#include "plinth/core/memory.h"

namespace plinth {

namespace {

// sentinelOf relies on this: casting a count pointer back to a Queue gives the queue whose
// sentinel follows that count.
static_assert(offsetof(Queue, count) == 0, "an owner pointer is the address of its queue");

// The sentinel of the queue whose count `owner` points at.
QueueEntry* sentinelOf(int32_t* owner) { return &reinterpret_cast<Queue*>(owner)->sentinel; }

void linkToItself(QueueEntry* entry) {
    entry->next = entry;
    entry->prev = entry;
    entry->owner = nullptr;
}

// Resetting to a self-link with a null owner marks the entry as in no queue, which queueRemove and
// queueNextOf test.
void unlink(QueueEntry* entry) {
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    linkToItself(entry);
}

struct QueueIterator {
    Iterator header;
    QueueEntry* lastEntry;  // returned by the latest next; null before it and after a remove
    QueueEntry* nextEntry;  // returned by the following next; null at the end
};
static_assert(offsetof(QueueIterator, header) == 0, "the header must come first");

int32_t queueIteratorHasNext(Iterator* iterator) {
    return reinterpret_cast<QueueIterator*>(iterator)->nextEntry != nullptr;
}

uintptr_t queueIteratorNext(Iterator* iterator) {
    auto* self = reinterpret_cast<QueueIterator*>(iterator);
    self->lastEntry = self->nextEntry;
    // The successor is taken now, so removing lastEntry afterwards leaves nextEntry valid.
    self->nextEntry = queueNextOf(self->lastEntry);
    return reinterpret_cast<uintptr_t>(self->lastEntry);
}

int32_t queueIteratorRemove(Iterator* iterator) {
    auto* self = reinterpret_cast<QueueIterator*>(iterator);
    if (self->lastEntry == nullptr) return 0;
    int32_t removed = queueRemove(self->lastEntry);
    // Cleared so that a second remove before the next call fails at the check above.
    self->lastEntry = nullptr;
    return removed;
}

constexpr IteratorClass queueClass = {
    .name = "Queue",
    .hasNext = queueIteratorHasNext,
    .next = queueIteratorNext,
    .remove = queueIteratorRemove,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

constexpr IteratorClass constQueueClass = {
    .name = "ConstQueue",
    .hasNext = queueIteratorHasNext,
    .next = queueIteratorNext,
    .remove = nullptr,
    .reserved = nullptr,
    .free = iteratorDefaultFree,
};

Iterator* makeIterator(Queue* queue, const IteratorClass* iteratorClass) {
    auto* iterator = static_cast<QueueIterator*>(memAlloc(sizeof(QueueIterator)));
    if (iterator == nullptr) return nullptr;
    iterator->header = {.iteratorClass = iteratorClass, .reserved = {0, 0}};
    iterator->lastEntry = nullptr;
    iterator->nextEntry = queueFirst(queue);
    return &iterator->header;
}

}  // namespace

void queueInit(Queue* queue) {
    queue->count = 0;
    queue->sentinel.next = &queue->sentinel;
    queue->sentinel.prev = &queue->sentinel;
    queue->sentinel.owner = &queue->count;
}

// Tests the self-linked sentinel rather than count.
int32_t queueIsEmpty(const Queue* queue) { return queue->sentinel.next == &queue->sentinel; }

int32_t queueAppend(Queue* queue, QueueEntry* entry) { return queueInsertBefore(&queue->sentinel, entry); }

// Example: B is inserted before the sentinel of a queue holding only A. B.next becomes the
// sentinel and B.prev becomes A, A.next and sentinel.prev become B, and the count goes from 1 to
// 2.
int32_t queueInsertBefore(QueueEntry* position, QueueEntry* entry) {
    entry->next = position;
    entry->prev = position->prev;
    position->prev->next = entry;
    position->prev = entry;
    entry->owner = position->owner;
    return ++*entry->owner;
}

QueueEntry* queueFirst(const Queue* queue) {
    return queueIsEmpty(queue) ? nullptr : queue->sentinel.next;
}

QueueEntry* queueNextOf(const QueueEntry* entry) {
    if (entry->owner == nullptr || entry->next == sentinelOf(entry->owner)) return nullptr;
    return entry->next;
}

QueueEntry* queueRemoveFirst(Queue* queue) {
    QueueEntry* first = queueFirst(queue);
    if (first == nullptr) return nullptr;
    unlink(first);
    --queue->count;
    return first;
}

int32_t queueRemove(QueueEntry* entry) {
    if (entry->owner == nullptr) return 0;
    // The count is lowered before unlink, because unlink clears owner.
    --*entry->owner;
    unlink(entry);
    return 1;
}

int32_t queueForEach(Queue* queue, QueueVisitor visit, void* user) {
    for (QueueEntry* entry = queue->sentinel.next; entry != &queue->sentinel;) {
        QueueEntry* following = entry->next;  // noted first: the visitor may take `entry` out
        if (visit(entry, user) == 0) return 0;
        entry = following;
    }
    return 1;
}

Iterator* queueIterator(Queue* queue) { return makeIterator(queue, &queueClass); }

Iterator* queueConstIterator(Queue* queue) { return makeIterator(queue, &constQueueClass); }

}  // namespace plinth

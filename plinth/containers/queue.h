// Queue: an intrusive, circular, doubly linked list. Elements carry their own
// QueueEntry link (placed first, so a link pointer is an element pointer) and
// the queue allocates nothing. Each link points back at the count of the queue
// holding it, so an entry can be taken out, or its successor found, without
// naming the queue.
#pragma once

#include <cstdint>

#include "plinth/containers/iterator.h"

namespace plinth {

struct QueueEntry {
    QueueEntry* next;
    QueueEntry* prev;
    // The `count` of the queue holding the entry, whose sentinel follows it in
    // the Queue record; null when the entry is in no queue.
    int32_t* owner;
};

struct Queue {
    int32_t count;
    // Never an element: next is the first entry, prev the last.
    QueueEntry sentinel;
};

// Makes the queue empty; a queue holds no resources, so there is no destroy.
void queueInit(Queue* queue);
int32_t queueIsEmpty(const Queue* queue);

// The entry, which must be in no queue, becomes the last; returns the new count.
int32_t queueAppend(Queue* queue, QueueEntry* entry);
// Links the entry (in no queue) before `position`, an entry in a queue or a
// queue's sentinel; returns the new count of that queue.
int32_t queueInsertBefore(QueueEntry* position, QueueEntry* entry);

// Null when the queue is empty.
QueueEntry* queueFirst(const Queue* queue);
// Null when the entry is the last of its queue or in no queue.
QueueEntry* queueNextOf(const QueueEntry* entry);

// Takes the first entry out and returns it; null when the queue is empty.
QueueEntry* queueRemoveFirst(Queue* queue);
// Takes the entry out of its queue, leaving it linked to itself: 1, or 0 when
// it was in no queue.
int32_t queueRemove(QueueEntry* entry);

// Returns nonzero to go on, 0 to stop the walk.
using QueueVisitor = int32_t (*)(QueueEntry* entry, void* user);
// Calls `visit` on every entry in order: 1 when it accepted all, 0 when it
// stopped. The visitor may take out (or free) the entry it is given, but not
// the one after it.
int32_t queueForEach(Queue* queue, QueueVisitor visit, void* user);

// Iterators of the classes "Queue" (remove unlinks the entry) and
// "ConstQueue"; null when the iterator object cannot be allocated.
Iterator* queueIterator(Queue* queue);
Iterator* queueConstIterator(Queue* queue);

}  // namespace plinth

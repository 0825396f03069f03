// The layer's tables of windows, device contexts, bitmaps and process handles:
// a growable array of plain records, each found by a handle that is never
// handed out twice, so that a stale or made-up handle is simply not found.
// Records move when the table changes: keep handles, not record pointers.
// Each table is guarded by a mutex of its own, because handles, like those of
// the real system, may be used from any thread.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace plinth::platform::posix {

// Holds a table's mutex for the life of a scope.
class TableLock {
public:
    explicit TableLock(pthread_mutex_t* mutex) : mutex_(mutex) { pthread_mutex_lock(mutex_); }
    ~TableLock() { pthread_mutex_unlock(mutex_); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    pthread_mutex_t* mutex_;
};

// Record is a trivially copyable struct whose first field is `uintptr_t handle`.
template <typename Record>
struct RecordTable {
    Record* records;
    uint32_t count;
    uint32_t capacity;
    uintptr_t lastHandle;

    // The record with this handle, or null.
    Record* find(uintptr_t handle) {
        if (handle == 0) return nullptr;
        for (uint32_t i = 0; i < count; ++i)
            if (records[i].handle == handle) return &records[i];
        return nullptr;
    }

    // A zeroed record with a fresh handle; null when memory runs out.
    Record* add() {
        if (count == capacity && !grow()) return nullptr;
        Record* record = &records[count++];
        std::memset(record, 0, sizeof *record);
        record->handle = ++lastHandle;
        return record;
    }

    // Drops a record found in this table; the last record takes its place.
    void remove(Record* record) { *record = records[--count]; }

private:
    bool grow() {
        uint32_t grown = capacity == 0 ? 8 : capacity * 2;
        if (grown <= capacity || grown > SIZE_MAX / sizeof(Record)) return false;
        void* block = std::realloc(records, grown * sizeof(Record));
        if (block == nullptr) return false;
        records = static_cast<Record*>(block);
        capacity = grown;
        return true;
    }
};

}  // namespace plinth::platform::posix

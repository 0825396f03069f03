// Windows are records in the layer's own table: a handle, a text and the
// bookkeeping the set-up calls report.
#include "plinth/platform/platform.h"
#include "plinth/platform/posix/record_table.h"

#include <cstdlib>
#include <cstring>

namespace plinth::platform {

namespace {

// A window's record in the table; `text` holds `length` bytes plus a terminator, and `length` is 0
// exactly when `text` is null.
struct Window {
    uintptr_t handle;
    char* text;  // malloc'd, or null for an empty text
    uint32_t length;
    uint32_t readFailure;  // last error of a forced read failure, 0 for none
    WindowTextReads reads;
};

// Guards `windows`; every public call takes it before looking up a handle.
pthread_mutex_t windowMutex = PTHREAD_MUTEX_INITIALIZER;
posix::RecordTable<Window> windows;

Window* findWindow(WindowHandle window) {
    return windows.find(reinterpret_cast<uintptr_t>(window));
}

// A malloc'd copy of `text` in *copy (null for an empty text); false when
// memory runs out.
bool copyText(const char* text, char** copy, uint32_t* length) {
    size_t size = text == nullptr ? 0 : std::strlen(text);
    // Longer texts are refused so that a length always fits the int32_t count that getWindowText
    // returns.
    if (size > INT32_MAX) return false;
    *copy = nullptr;
    *length = static_cast<uint32_t>(size);
    if (size == 0) return true;
    *copy = static_cast<char*>(std::malloc(size + 1));
    if (*copy == nullptr) return false;
    std::memcpy(*copy, text, size + 1);
    return true;
}

}  // namespace

int32_t isWindow(WindowHandle window) {
    posix::TableLock lock(&windowMutex);
    return findWindow(window) != nullptr;
}

int32_t getWindowText(WindowHandle window, char* buffer, int32_t maxCount) {
    posix::TableLock lock(&windowMutex);
    Window* record = findWindow(window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowTextReads& reads = record->reads;
    // The read is recorded before the arguments are checked, so calls with a null buffer, a
    // non-positive size or a forced failure still count.
    if (reads.count++ == 0) reads.firstSize = maxCount;
    reads.lastSize = maxCount;
    if (buffer == nullptr || maxCount <= 0) return 0;
    // Terminating first means that the buffer holds an empty text on a forced failure too.
    buffer[0] = '\0';
    if (record->readFailure != 0) {
        setLastError(record->readFailure);
        return 0;
    }
    uint32_t count = record->length;
    // Leaves room for the terminator: for a 10-byte text and a maxCount of 4, 3 bytes are copied
    // and buffer[3] is set to 0.
    if (count > static_cast<uint32_t>(maxCount - 1)) count = static_cast<uint32_t>(maxCount - 1);
    if (count > 0) std::memcpy(buffer, record->text, count);
    buffer[count] = '\0';
    return static_cast<int32_t>(count);
}

WindowHandle createWindow(const char* text) {
    char* copy;
    uint32_t length;
    // Copying before the lock keeps malloc outside the locked section; if the copy fails, the
    // table is untouched.
    if (!copyText(text, &copy, &length)) return nullptr;
    posix::TableLock lock(&windowMutex);
    Window* record = windows.add();
    if (record == nullptr) {
        std::free(copy);
        return nullptr;
    }
    record->text = copy;
    record->length = length;
    return reinterpret_cast<WindowHandle>(record->handle);
}

int32_t setWindowText(WindowHandle window, const char* text) {
    char* copy;
    uint32_t length;
    if (!copyText(text, &copy, &length)) return 0;
    posix::TableLock lock(&windowMutex);
    Window* record = findWindow(window);
    if (record == nullptr) {
        std::free(copy);
        return 0;
    }
    // The old text is freed only once the handle is known to be a window, so a failed call keeps
    // it.
    std::free(record->text);
    record->text = copy;
    record->length = length;
    // Read counts restart with the new text, but a forced read failure stays.
    record->reads = {};
    return 1;
}

int32_t destroyWindow(WindowHandle window) {
    posix::TableLock lock(&windowMutex);
    Window* record = findWindow(window);
    if (record == nullptr) return 0;
    std::free(record->text);
    // The text is freed while the record is still reachable.
    windows.remove(record);
    return 1;
}

WindowTextReads windowTextReads(WindowHandle window) {
    posix::TableLock lock(&windowMutex);
    Window* record = findWindow(window);
    return record == nullptr ? WindowTextReads{} : record->reads;
}

int32_t failWindowTextReads(WindowHandle window, uint32_t code) {
    posix::TableLock lock(&windowMutex);
    Window* record = findWindow(window);
    if (record == nullptr) return 0;
    record->readFailure = code;
    return 1;
}

}  // namespace plinth::platform

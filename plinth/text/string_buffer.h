// StringBuffer: the library's growable byte string. The text is always
// NUL-terminated, may start in storage the caller supplies (a stack array, so
// short strings need no heap block) and moves to an owned block the first time
// it outgrows it. Growing operations return 1, or 0 with the buffer unchanged.
//
// Also here: the free-standing string functions and the key callbacks of the
// hash table (identity and C-string hashing and equality).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace plinth {

struct StringBuffer {
    uint32_t length;    // content bytes, terminator not counted
    int32_t capacity;   // bytes at data, terminator included; 0 without storage
    char* data;         // content + 0 byte, or null without storage
    char* storage;      // caller storage given at initialisation, never freed
};

// --- Life cycle and access ------------------------------------------------

inline StringBuffer* init(StringBuffer* buffer);
// Starts in the caller's storage when it is given with a size above 0.
inline StringBuffer* initWithStorage(StringBuffer* buffer, char* storage, uint32_t size);
// Frees an owned block; the buffer is left empty and without storage.
inline void release(StringBuffer* buffer);
uint32_t length(const StringBuffer* buffer);
// The content, or the shared empty string for a null or empty buffer.
const char* text(const StringBuffer* buffer);
// The byte at index (the terminator at index == length); 0 beyond that.
char charAt(const StringBuffer* buffer, uint32_t index);
// Compares as C strings; 0 when either is null.
int32_t equals(const StringBuffer* buffer, const char* string);

// --- Searching: byte positions, -1 when not found ---------------------------

int32_t indexOfChar(const StringBuffer* buffer, int32_t ch);
int32_t indexOf(const StringBuffer* buffer, uint32_t start, const char* pattern);
int32_t lastIndexOf(const StringBuffer* buffer, const char* pattern);

// --- Modification ---------------------------------------------------------

void clear(StringBuffer* buffer);
// Only shortens.
void truncate(StringBuffer* buffer, uint32_t newLength);
// Room for `contentLength` bytes plus the terminator.
int32_t reserve(StringBuffer* buffer, int32_t contentLength);
int32_t assign(StringBuffer* buffer, const char* string);
int32_t assignN(StringBuffer* buffer, const char* source, uint32_t count);
inline int32_t append(StringBuffer* buffer, const char* string);
// Appends up to `count` bytes, stopping early at a 0 byte of the source.
int32_t appendN(StringBuffer* buffer, const char* source, uint32_t count);
inline int32_t appendChar(StringBuffer* buffer, int32_t ch);
// Appends exactly the other buffer's length bytes, 0 bytes included.
int32_t appendBuffer(StringBuffer* buffer, const StringBuffer* other);
// 0 for an index beyond length; 1 with nothing changed for no bytes. Unlike
// the appends, the source must not lie within the buffer.
int32_t insertBytes(StringBuffer* buffer, uint32_t index, const char* source, uint32_t count);
int32_t insert(StringBuffer* buffer, const char* string, uint32_t index);
int32_t insertChar(StringBuffer* buffer, int32_t ch, uint32_t index);
// Removes [from, to), with `to` limited to length.
void erase(StringBuffer* buffer, uint32_t from, uint32_t to);
// Removes C-locale white space at both ends; 1 if anything was removed.
int32_t trim(StringBuffer* buffer);
// Number of replacements made. A failed growth stops the scan and keeps the
// replacements made before it.
int32_t replaceAll(StringBuffer* buffer, const char* pattern, const char* replacement);

// --- String functions -----------------------------------------------------

// C-locale white space: space, tab, line feed, vertical tab, form feed and
// carriage return; no byte from 0x80 up is.
constexpr bool isWhiteSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// h = h * 31 + b over the bytes taken as signed; 0 for null.
int32_t hashString(const char* string);
// A memAlloc copy; null for null or when allocation fails.
char* duplicateString(const char* string);
// printf into `buffer` (of `size` bytes) when the text fits, else into a
// memAlloc block the caller frees when it differs from `buffer`. Null only
// when no first block can be had; later failures return truncated text.
char* formatString(char* buffer, int32_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
char* formatStringV(char* buffer, int32_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// --- Key callbacks of the hash table ---------------------------------------

int32_t pointerHash(uintptr_t key);
int32_t pointerEquals(uintptr_t a, uintptr_t b);
void releaseNothing(uintptr_t key, uintptr_t value);
// Keys are C strings; stringEquals takes no null.
int32_t stringHash(uintptr_t key);
int32_t stringEquals(uintptr_t a, uintptr_t b);

// --- Inline fast paths ------------------------------------------------------
// Appends that fit the current capacity are done here, in the caller; the rest
// (growth, and every failure) goes through the out-of-line code.

namespace detail {
int32_t appendGrowing(StringBuffer* buffer, const char* source, size_t count);
void freeOwned(StringBuffer* buffer);
}

inline StringBuffer* init(StringBuffer* buffer) {
    if (buffer != nullptr) *buffer = {.length = 0, .capacity = 0, .data = nullptr, .storage = nullptr};
    return buffer;
}

inline StringBuffer* initWithStorage(StringBuffer* buffer, char* storage, uint32_t size) {
    if (buffer == nullptr) return nullptr;
    if (storage == nullptr || size == 0) return init(buffer);
    int32_t capacity = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    *buffer = {.length = 0, .capacity = capacity, .data = storage, .storage = storage};
    storage[0] = '\0';
    return buffer;
}

inline void release(StringBuffer* buffer) {
    if (buffer == nullptr) return;
    if (buffer->capacity != 0 && buffer->data != buffer->storage) detail::freeOwned(buffer);
    buffer->length = 0;
    buffer->capacity = 0;
    buffer->data = nullptr;
}

inline int32_t append(StringBuffer* buffer, const char* string) {
    if (string == nullptr) return 0;
    size_t count = std::strlen(string);
    uint32_t length = buffer->length;
    if (length + count < static_cast<uint64_t>(buffer->capacity)) {
        // Source and destination cannot overlap: the source ends at or before
        // the terminator, and the terminator is written last.
        char* data = buffer->data;
        if (count == 1)  // single bytes are common and cheaper than a call
            data[length] = string[0];
        else
            std::memcpy(data + length, string, count);
        data[length + count] = '\0';
        buffer->length = length + static_cast<uint32_t>(count);
        return 1;
    }
    return detail::appendGrowing(buffer, string, count);
}

inline int32_t appendChar(StringBuffer* buffer, int32_t ch) {
    uint32_t length = buffer->length;
    if (length + 1 < static_cast<uint64_t>(buffer->capacity)) {
        // Locals, and the length stored last: byte stores may alias the
        // record, and would otherwise force it to be read back.
        char* data = buffer->data;
        data[length] = static_cast<char>(ch);
        data[length + 1] = '\0';
        buffer->length = length + 1;
        return 1;
    }
    char byte = static_cast<char>(ch);
    return detail::appendGrowing(buffer, &byte, 1);
}

}  // namespace plinth

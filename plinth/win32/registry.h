// Registry access: test whether a value exists with a type, open a key, create
// a whole key path one component at a time, read a value of any size into a
// RingBuffer and write values by type. Keys are the registry's own handles.
// Besides the result, each call that reaches the registry leaves the code of
// its outcome as the thread's last error (platform::getLastError): 0 on
// success, the registry's code on failure, ERROR_NOT_ENOUGH_MEMORY (8) when
// the library runs out of memory, ERROR_INVALID_PARAMETER (87) for a type
// writeValue does not handle. valueExists and closeKey leave it alone.
#pragma once

#include <cstdint>

#include "plinth/platform/platform.h"
#include "plinth/streams/ring_buffer.h"

namespace plinth {

using platform::HKEY;

// A value to write: the bytes, or the NUL-terminated text of REG_SZ and
// REG_EXPAND_SZ; `length` counts the bytes of REG_BINARY and REG_MULTI_SZ only
// (a multi-string includes its closing double terminator).
struct RegistryData {
    const void* bytes;
    int32_t length;
};

// 1 when the value exists and, for an expected type other than 0, has it:
// REG_SZ accepts a REG_EXPAND_SZ value too; any other type must match exactly.
int32_t valueExists(HKEY key, const char* name, uint32_t expectedType);
// The key at `path` below `parent`, opened with `access`; null on failure.
HKEY openKey(HKEY parent, const char* path, uint32_t access);
// The key at `path` below `parent` (backslash-separated; a run of backslashes
// counts as one, and a leading or trailing one adds nothing), opened with
// KEY_ALL_ACCESS and created component by component where missing. Null on
// failure, leaving any components created before the failing one. The
// intermediate keys are closed; the parent never is.
HKEY createKeyPath(HKEY parent, const char* path);
// 1 for a null key or when closing works, else 0.
int32_t closeKey(HKEY key);
// The value's type into `type` (may be null) and, when `ring` is given, its
// bytes as the ring's whole content. 0 when the value cannot be read or the
// ring cannot hold it; the ring is then empty.
int32_t readValue(HKEY key, const char* name, uint32_t* type, RingBuffer* ring);
// readValue for a REG_BINARY value only; 0 for any other type, the ring then
// untouched when the type was seen before reading.
int32_t readBinaryValue(HKEY key, const char* name, RingBuffer* ring);
// Writes a value of type REG_SZ / REG_EXPAND_SZ (the text and its terminator),
// REG_BINARY / REG_MULTI_SZ (`length` bytes), from a RegistryData, or REG_DWORD
// from the uint32_t that `data` points at. 0 for other types, a null `data`
// or a negative length, with ERROR_INVALID_PARAMETER.
int32_t writeValue(HKEY key, const char* name, uint32_t type, const void* data);
// writeValue of REG_BINARY with these bytes.
int32_t writeBinaryValue(HKEY key, const char* name, const void* bytes, int32_t length);

}  // namespace plinth

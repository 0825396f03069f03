#include "plinth/win32/registry.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "plinth/text/string_buffer.h"

namespace plinth {

namespace {

using platform::ERROR_INVALID_PARAMETER;
using platform::ERROR_NOT_ENOUGH_MEMORY;
using platform::ERROR_SUCCESS;
using platform::KEY_ALL_ACCESS;
using platform::REG_BINARY;

// Key paths are copied into buffers that start in this much local storage.
constexpr uint32_t PATH_STORAGE = 64;

int32_t succeedIf(uint32_t error) {
    platform::setLastError(error);
    return error == ERROR_SUCCESS ? 1 : 0;
}

// The first backslash that is a character of its own, stepping over whole
// multibyte characters of the current locale (so that a trail byte 0x5C is
// not taken for a separator); a plain byte search in single-byte locales.
char* findSeparator(char* text) {
    if (MB_CUR_MAX == 1) return std::strchr(text, '\\');
    std::mbstate_t state{};
    while (*text != 0) {
        size_t length = std::mbrlen(text, MB_CUR_MAX, &state);
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
            state = std::mbstate_t{};
            length = 1;  // a stray byte stands for itself
        }
        if (length == 1 && *text == '\\') return text;
        text += length;
    }
    return nullptr;
}

// Opens or creates each component of the writable copy of a path below
// *current, closing each intermediate key but the parent. *current is the key
// reached so far, also when a component fails.
uint32_t walkKeyPath(HKEY parent, char* component, HKEY* current) {
    for (;;) {
        char* separator = findSeparator(component);
        if (separator != nullptr) *separator = 0;
        HKEY next = nullptr;
        uint32_t error = platform::regOpenKey(*current, component, KEY_ALL_ACCESS, &next);
        if (error != ERROR_SUCCESS)
            error = platform::regCreateKey(*current, component, platform::REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, &next, nullptr);
        if (error != ERROR_SUCCESS) return error;
        if (*current != parent) platform::regCloseKey(*current);
        *current = next;
        if (separator == nullptr) return ERROR_SUCCESS;
        component = separator + 1;
        while (*component == '\\') ++component;
    }
}

// The bytes writeValue stores for a supported type, or false. `data` is read
// only as the type says it is.
bool bytesToWrite(uint32_t type, const void* data, const void** bytes, uint32_t* size) {
    if (data == nullptr) return false;
    const auto* value = static_cast<const RegistryData*>(data);
    switch (type) {
    case platform::REG_DWORD:
        *bytes = data;
        *size = sizeof(uint32_t);
        return true;
    case platform::REG_SZ:
    case platform::REG_EXPAND_SZ: {
        size_t length = value->bytes == nullptr ? 0 : std::strlen(static_cast<const char*>(value->bytes)) + 1;
        if (length > INT32_MAX) return false;
        *bytes = value->bytes;
        *size = static_cast<uint32_t>(length);
        return true;
    }
    case REG_BINARY:
    case platform::REG_MULTI_SZ:
        if (value->length < 0 || (value->bytes == nullptr && value->length > 0)) return false;
        *bytes = value->bytes;
        *size = static_cast<uint32_t>(value->length);
        return true;
    default:
        return false;
    }
}

}  // namespace

int32_t valueExists(HKEY key, const char* name, uint32_t expectedType) {
    uint32_t type = platform::REG_NONE;
    uint32_t size = 0;
    if (platform::regQueryValue(key, name, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
    if (expectedType == 0 || type == expectedType) return 1;
    return expectedType == platform::REG_SZ && type == platform::REG_EXPAND_SZ;
}

HKEY openKey(HKEY parent, const char* path, uint32_t access) {
    HKEY key = nullptr;
    return succeedIf(platform::regOpenKey(parent, path, access, &key)) ? key : nullptr;
}

HKEY createKeyPath(HKEY parent, const char* path) {
    if (path == nullptr) path = "";
    HKEY key = nullptr;
    if (succeedIf(platform::regOpenKey(parent, path, KEY_ALL_ACCESS, &key))) return key;

    char storage[PATH_STORAGE];
    StringBuffer copy;
    initWithStorage(&copy, storage, sizeof storage);
    HKEY current = parent;
    uint32_t error = append(&copy, path) ? walkKeyPath(parent, copy.data, &current)
                                         : ERROR_NOT_ENOUGH_MEMORY;
    release(&copy);
    if (error != ERROR_SUCCESS && current != parent) platform::regCloseKey(current);
    return succeedIf(error) ? current : nullptr;
}

int32_t closeKey(HKEY key) {
    if (key == nullptr) return 1;
    return platform::regCloseKey(key) == ERROR_SUCCESS ? 1 : 0;
}

int32_t readValue(HKEY key, const char* name, uint32_t* type, RingBuffer* ring) {
    uint32_t localType = 0;
    if (type == nullptr) type = &localType;
    *type = 0;
    uint32_t size = 0;
    uint32_t error = platform::regQueryValue(key, name, type, nullptr, &size);
    if (error != ERROR_SUCCESS) {
        if (ring != nullptr) ringClear(ring);
        return succeedIf(error);
    }
    if (ring == nullptr) return succeedIf(ERROR_SUCCESS);
    ringClear(ring);
    if (size > INT32_MAX || !ringReserve(ring, static_cast<int32_t>(size), 0))
        return succeedIf(ERROR_NOT_ENOUGH_MEMORY);
    if (size == 0) return succeedIf(ERROR_SUCCESS);
    // The ring is empty, so its contiguous run starts at the storage.
    uint8_t* start = ringMakeContiguous(ring);
    uint32_t received = static_cast<uint32_t>(ring->size);
    error = platform::regQueryValue(key, name, type, start, &received);
    if (error != ERROR_SUCCESS) return succeedIf(error);
    ring->writePos = ring->readPos + static_cast<int32_t>(received);
    return succeedIf(ERROR_SUCCESS);
}

int32_t readBinaryValue(HKEY key, const char* name, RingBuffer* ring) {
    uint32_t type = 0;
    if (!readValue(key, name, &type, nullptr) || type != REG_BINARY) return 0;
    if (ring == nullptr) return 1;
    if (!readValue(key, name, &type, ring)) return 0;
    if (type == REG_BINARY) return 1;
    ringClear(ring);
    return 0;
}

int32_t writeValue(HKEY key, const char* name, uint32_t type, const void* data) {
    const void* bytes = nullptr;
    uint32_t size = 0;
    if (!bytesToWrite(type, data, &bytes, &size)) return succeedIf(ERROR_INVALID_PARAMETER);
    return succeedIf(
        platform::regSetValue(key, name, type, static_cast<const uint8_t*>(bytes), size));
}

int32_t writeBinaryValue(HKEY key, const char* name, const void* bytes, int32_t length) {
    RegistryData data = {bytes, length};
    return writeValue(key, name, REG_BINARY, &data);
}

}  // namespace plinth

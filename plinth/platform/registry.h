// Platform layer: the registry, a tree of keys below four predefined roots,
// each key holding typed values. Key and value names compare without regard
// to ASCII case; a value with the empty name is the key's default value.
// Every call returns the registry's error code (ERROR_SUCCESS, 0, when it
// worked) and leaves the thread's last error alone, as the real registry does.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

// An open key. The predefined roots are always open and need no closing.
struct RegistryKeyObject;
using HKEY = RegistryKeyObject*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000u});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t{0x80000003u});

// Value types.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr uint32_t REG_LINK = 6;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// Access rights of a key handle, checked by every call that uses the handle.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr uint32_t KEY_NOTIFY = 0x0010;
inline constexpr uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Options of regCreateKey.
inline constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;
// What regCreateKey did.
inline constexpr uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// --- Keys ---------------------------------------------------------------------
// A sub-key path is one or more key names joined by backslashes; null or the
// empty path names the key itself (for a predefined root, the root handle comes
// back; otherwise a new handle). An empty component anywhere else gives
// ERROR_BAD_PATHNAME.

// ERROR_FILE_NOT_FOUND for a missing key; ERROR_ACCESS_DENIED when `access`
// asks for more than reading of a key that refuses writes.
uint32_t regOpenKey(HKEY parent, const char* subKey, uint32_t access, HKEY* result);
// Opens the key, creating the missing keys on the way. Creating needs
// KEY_CREATE_SUB_KEY on the handle and a parent that accepts writes
// (ERROR_ACCESS_DENIED otherwise). `disposition` may be null.
uint32_t regCreateKey(HKEY parent, const char* subKey, uint32_t options, uint32_t access,
                      HKEY* result, uint32_t* disposition);
// ERROR_INVALID_HANDLE for a handle that is not open. Closing a root is a no-op.
uint32_t regCloseKey(HKEY key);
// Deletes a key that has no sub-keys, with its values; ERROR_ACCESS_DENIED when
// it has sub-keys or refuses writes.
uint32_t regDeleteKey(HKEY parent, const char* subKey);
// The name of the index-th sub-key (in name order) into `name` of `*nameSize`
// bytes; `*nameSize` becomes the length without terminator. ERROR_NO_MORE_ITEMS
// past the last; ERROR_MORE_DATA, with `*nameSize` the length, when the name
// and its terminator do not fit.
uint32_t regEnumKey(HKEY key, uint32_t index, char* name, uint32_t* nameSize);

// --- Values -------------------------------------------------------------------
// A null or empty value name is the default value.

// The value's type (when `type` is given) and bytes. With `data` null only
// `*size` is set, to the byte count. With `data`, `*size` is the room there and
// becomes the count; ERROR_MORE_DATA (with `*size` the count needed) when the
// value does not fit. ERROR_FILE_NOT_FOUND for a missing value.
uint32_t regQueryValue(HKEY key, const char* name, uint32_t* type, uint8_t* data,
                       uint32_t* size);
// The default value of the key at `subKey` (null or empty: of `key` itself) as
// text: its bytes as stored (a text stored without its terminator comes back
// without it); a key without a default value gives the empty text, one 0 byte.
// `*size` is the room at `data` and becomes the byte count; with `data` null
// only the count is reported. ERROR_MORE_DATA (with `*size` the count needed)
// when the text does not fit, ERROR_INVALID_DATA when the value is not text.
uint32_t regQueryDefaultValue(HKEY key, const char* subKey, char* data, int32_t* size);
// Stores the value, replacing any of the same name. Any type code is kept as
// given. Needs KEY_SET_VALUE and a key that accepts writes.
uint32_t regSetValue(HKEY key, const char* name, uint32_t type, const uint8_t* data,
                     uint32_t size);
uint32_t regDeleteValue(HKEY key, const char* name);
// The index-th value (in name order): its name into `name` of `*nameSize` bytes
// and, where given, its type and (as regQueryValue) its bytes.
uint32_t regEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type,
                      uint8_t* data, uint32_t* dataSize);

// --- Set-up -------------------------------------------------------------------

// Makes the key at `subKey` refuse (readOnly 1) or accept (0) writes: opening it
// for more than reading, creating keys below it, deleting it and changing its
// values then fail with ERROR_ACCESS_DENIED, whatever handle is used.
uint32_t regSetKeyReadOnly(HKEY key, const char* subKey, int32_t readOnly);
// Moves the process's registry into the database file at `path`, created when
// missing. Every change is one committed transaction, so a crash never loses
// or half-writes a value, and processes that open the same file see each
// other's changes. Handles opened before the move become invalid.
uint32_t regOpenStore(const char* path);
// Back to a fresh, empty store in memory (the state at start-up).
uint32_t regResetStore();

}  // namespace plinth::platform

// plinth reg: reads and edits registry keys and values kept in a database
// file (the registry's persistent store), so that they outlive the process.
//   reg get  --store FILE KEYPATH [NAME]            the value (default: the key's default value)
//   reg set  --store FILE KEYPATH NAME TYPE VALUE... creates the key path as needed
//   reg del  --store FILE KEYPATH [NAME]            the value, or the key with all below it
//   reg list --store FILE KEYPATH                   sub-keys, then values, one a line
// get prints each string of a multi-string on a line of its own; list joins
// them with "\0".
// KEYPATH starts with a root (HKEY_CURRENT_USER or HKCU, ...) and uses '\'.
#include <strings.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plinth/win32/registry.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

using namespace platform;

struct Root {
    const char* name;
    const char* shortName;
    HKEY key;
};

const Root ROOTS[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", HKEY_USERS},
};

struct TypeName {
    const char* name;
    uint32_t type;
};

const TypeName TYPES[] = {
    {"REG_NONE", REG_NONE},   {"REG_SZ", REG_SZ},
    {"REG_EXPAND_SZ", REG_EXPAND_SZ}, {"REG_BINARY", REG_BINARY},
    {"REG_DWORD", REG_DWORD}, {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN},
    {"REG_LINK", REG_LINK},   {"REG_MULTI_SZ", REG_MULTI_SZ},
};

std::string typeName(uint32_t type) {
    for (const TypeName& entry : TYPES)
        if (entry.type == type) return entry.name;
    return "type " + std::to_string(type);
}

// The type for "REG_SZ" or "sz" (any case); false when unknown.
bool parseType(const char* text, uint32_t* type) {
    for (const TypeName& entry : TYPES) {
        if (strcasecmp(text, entry.name) == 0 || strcasecmp(text, entry.name + 4) == 0) {
            *type = entry.type;
            return true;
        }
    }
    return false;
}

std::string describe(uint32_t error) {
    if (error == ERROR_FILE_NOT_FOUND) return "not found";
    if (error == ERROR_ACCESS_DENIED) return "access denied";
    return "error " + std::to_string(error);
}

// Splits "ROOT\sub\path" into the root key and the rest.
bool parseKeyPath(const char* keyPath, HKEY* root, const char** subKey) {
    const char* separator = std::strchr(keyPath, '\\');
    size_t length = separator == nullptr ? std::strlen(keyPath) : static_cast<size_t>(separator - keyPath);
    for (const Root& candidate : ROOTS) {
        for (const char* name : {candidate.name, candidate.shortName}) {
            if (std::strlen(name) == length && strncasecmp(keyPath, name, length) == 0) {
                *root = candidate.key;
                *subKey = separator == nullptr ? "" : separator + 1;
                return true;
            }
        }
    }
    return false;
}

// The value's bytes as text: strings as they are (the strings of a
// multi-string joined by `separator`), a double word in decimal, anything else
// in hex.
std::string formatValue(uint32_t type, const std::vector<uint8_t>& bytes, const char* separator) {
    const char* text = reinterpret_cast<const char*>(bytes.data());
    if (type == REG_SZ || type == REG_EXPAND_SZ) return std::string(text, strnlen(text, bytes.size()));
    if (type == REG_DWORD && bytes.size() == 4) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data(), 4);
        return std::to_string(value);
    }
    if (type == REG_MULTI_SZ) {
        std::string joined;
        for (size_t at = 0; at < bytes.size() && text[at] != 0;) {
            size_t length = strnlen(text + at, bytes.size() - at);
            if (at > 0) joined += separator;
            joined.append(text + at, length);
            at += length + 1;
        }
        return joined;
    }
    std::string hex;
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

bool parseHex(const char* text, std::vector<uint8_t>* bytes) {
    size_t length = std::strlen(text);
    if (length % 2 != 0) return false;
    for (size_t i = 0; i < length; i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        unsigned long byte = std::strtoul(pair, &end, 16);
        if (end != pair + 2 || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
        bytes->push_back(static_cast<uint8_t>(byte));
    }
    return true;
}

// Reads a value into `bytes` through a ring buffer; the library's last error on failure.
uint32_t readInto(HKEY key, const char* name, uint32_t* type, std::vector<uint8_t>* bytes) {
    RingBuffer ring;
    ringInit(&ring);
    uint32_t error = ERROR_SUCCESS;
    if (readValue(key, name, type, &ring)) {
        bytes->resize(static_cast<size_t>(ringCount(&ring)));
        ringGet(&ring, bytes->data(), static_cast<int32_t>(bytes->size()));
    } else {
        error = getLastError();
    }
    ringRelease(&ring);
    return error;
}

struct Request {
    HKEY root;
    const char* keyPath;
    const char* subKey;
    int count;  // arguments after KEYPATH
    char** arguments;
};

int runGet(const Request& request) {
    if (request.count > 1) return usageError(regCommand);
    const char* name = request.count == 1 ? request.arguments[0] : "";
    HKEY key = openKey(request.root, request.subKey, KEY_READ);
    if (key == nullptr)
        return fail("cannot open '%s': %s", request.keyPath, describe(getLastError()).c_str());
    uint32_t type = REG_NONE;
    std::vector<uint8_t> bytes;
    uint32_t error = readInto(key, name, &type, &bytes);
    closeKey(key);
    if (error != ERROR_SUCCESS)
        return fail("cannot read '%s' in '%s': %s", name, request.keyPath, describe(error).c_str());
    std::printf("%s\n", formatValue(type, bytes, "\n").c_str());
    return 0;
}

// The bytes to store for TYPE and its VALUE arguments, into a RegistryData
// (or the double word) that writeValue takes.
bool buildValue(uint32_t type, int count, char** values, std::vector<uint8_t>* bytes, uint32_t* dword) {
    if (type == REG_MULTI_SZ) {
        for (int i = 0; i < count; ++i) {
            if (values[i][0] == 0) return false;  // an empty string would end the list
            bytes->insert(bytes->end(), values[i], values[i] + std::strlen(values[i]) + 1);
        }
        bytes->push_back(0);
        return true;
    }
    if (count != 1) return false;
    if (type == REG_DWORD) {
        char* end = nullptr;
        errno = 0;
        unsigned long long value = std::strtoull(values[0], &end, 0);
        if (errno != 0 || *end != 0 || end == values[0] || values[0][0] == '-' || value > UINT32_MAX)
            return false;
        *dword = static_cast<uint32_t>(value);
        return true;
    }
    if (type == REG_BINARY) return parseHex(values[0], bytes);
    bytes->assign(values[0], values[0] + std::strlen(values[0]) + 1);
    return true;
}

int runSet(const Request& request) {
    if (request.count < 3) return usageError(regCommand);
    const char* name = request.arguments[0];
    uint32_t type = 0;
    if (!parseType(request.arguments[1], &type)) return fail("unknown type '%s'", request.arguments[1]);
    std::vector<uint8_t> bytes;
    uint32_t dword = 0;
    if (!buildValue(type, request.count - 2, request.arguments + 2, &bytes, &dword))
        return fail("bad value for %s", typeName(type).c_str());
    HKEY key = createKeyPath(request.root, request.subKey);
    if (key == nullptr)
        return fail("cannot create '%s': %s", request.keyPath, describe(getLastError()).c_str());
    RegistryData data = {bytes.data(), static_cast<int32_t>(bytes.size())};
    int32_t written = writeValue(key, name, type, type == REG_DWORD ? static_cast<const void*>(&dword) : &data);
    uint32_t error = getLastError();
    closeKey(key);
    if (!written) return fail("cannot write '%s' in '%s': %s", name, request.keyPath, describe(error).c_str());
    return 0;
}

// Deletes the key `subKey` below `parent` with all its sub-keys.
uint32_t deleteTree(HKEY parent, const char* subKey) {
    HKEY key = nullptr;
    uint32_t error = regOpenKey(parent, subKey, KEY_READ, &key);
    char name[256];
    uint32_t size = sizeof name;
    while (error == ERROR_SUCCESS && regEnumKey(key, 0, name, &size) == ERROR_SUCCESS) {
        error = deleteTree(key, name);
        size = sizeof name;
    }
    if (key != nullptr) regCloseKey(key);
    return error == ERROR_SUCCESS ? regDeleteKey(parent, subKey) : error;
}

int runDel(const Request& request) {
    if (request.count > 1) return usageError(regCommand);
    if (request.count == 1) {
        HKEY key = openKey(request.root, request.subKey, KEY_SET_VALUE);
        if (key == nullptr)
            return fail("cannot open '%s': %s", request.keyPath, describe(getLastError()).c_str());
        uint32_t error = regDeleteValue(key, request.arguments[0]);
        closeKey(key);
        if (error != ERROR_SUCCESS)
            return fail("cannot delete '%s' in '%s': %s", request.arguments[0], request.keyPath,
                        describe(error).c_str());
        return 0;
    }
    if (request.subKey[0] == 0) return fail("a root key cannot be deleted");
    uint32_t error = deleteTree(request.root, request.subKey);
    if (error != ERROR_SUCCESS) return fail("cannot delete '%s': %s", request.keyPath, describe(error).c_str());
    return 0;
}

int runList(const Request& request) {
    if (request.count != 0) return usageError(regCommand);
    HKEY key = openKey(request.root, request.subKey, KEY_READ);
    if (key == nullptr)
        return fail("cannot open '%s': %s", request.keyPath, describe(getLastError()).c_str());
    char name[256];
    uint32_t size = sizeof name;
    for (uint32_t i = 0; regEnumKey(key, i, name, &size) == ERROR_SUCCESS; ++i, size = sizeof name)
        std::printf("key\t%s\n", name);
    std::vector<std::string> names;
    std::vector<char> valueName(16384);
    for (uint32_t i = 0;; ++i) {
        size = static_cast<uint32_t>(valueName.size());
        if (regEnumValue(key, i, valueName.data(), &size, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(valueName.data());
    }
    int status = 0;
    for (const std::string& value : names) {
        uint32_t type = REG_NONE;
        std::vector<uint8_t> bytes;
        uint32_t error = readInto(key, value.c_str(), &type, &bytes);
        if (error != ERROR_SUCCESS) {
            status = fail("cannot read '%s': %s", value.c_str(), describe(error).c_str());
            continue;
        }
        std::printf("value\t%s\t%s\t%s\n", value.empty() ? "(default)" : value.c_str(),
                    typeName(type).c_str(), formatValue(type, bytes, "\\0").c_str());
    }
    closeKey(key);
    return status;
}

int runReg(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[2], "--store") != 0) return usageError(regCommand);
    const char* action = argv[1];
    Request request = {nullptr, argv[4], nullptr, argc - 5, argv + 5};
    if (!parseKeyPath(request.keyPath, &request.root, &request.subKey))
        return fail("'%s' does not start with a root key such as HKEY_CURRENT_USER", request.keyPath);
    int (*run)(const Request&) = nullptr;
    if (std::strcmp(action, "get") == 0) run = runGet;
    if (std::strcmp(action, "set") == 0) run = runSet;
    if (std::strcmp(action, "del") == 0) run = runDel;
    if (std::strcmp(action, "list") == 0) run = runList;
    if (run == nullptr) return usageError(regCommand);
    // Only set may bring a store into being; elsewhere a missing file is a mistake.
    if (run != runSet) {
        FILE* existing = std::fopen(argv[3], "rb");
        if (existing == nullptr) return fail("no store '%s'", argv[3]);
        std::fclose(existing);
    }
    uint32_t error = regOpenStore(argv[3]);
    if (error != ERROR_SUCCESS) return fail("cannot open the store '%s': %s", argv[3], describe(error).c_str());
    return run(request);
}

}  // namespace

extern const Command regCommand = {
    .name = "reg",
    .usage = "get|set|del|list --store FILE KEYPATH [NAME [TYPE VALUE]]",
    .summary = "read or edit registry values kept in FILE",
    .run = runReg,
};

}  // namespace plinth::tool

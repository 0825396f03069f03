// Registry access: key paths, reading values into ring buffers, writing by
// type, and the last error each call leaves.
#include "plinth/win32/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/failing_allocator.h"

namespace plinth {
namespace {

using namespace platform;

// A marker no call of these tests sets, to see whether a call set the error.
constexpr uint32_t UNTOUCHED = 0xDEAD;

// Every test starts from an empty store and an initialized ring, and teardown fails the test if it
// left more or fewer key handles open than it found.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test, and each case that calls this again, sees only the keys it creates itself.
        ASSERT_EQ(ERROR_SUCCESS, regResetStore());
        ringInit(&ring);
        // Open-key counts are compared against this baseline rather than against zero, so handles
        // held outside the test do not matter.
        openAtStart = regOpenKeyCount();
    }
    void TearDown() override {
        ringRelease(&ring);
        EXPECT_EQ(openAtStart, regOpenKeyCount()) << "a key handle was left open";
        // Resets after the check so the next test's start does not depend on this one.
        regResetStore();
    }

    // Whether the key at `path` below HKEY_CURRENT_USER exists.
    static bool exists(const char* path) {
        HKEY key = nullptr;
        // Any failure to open, not only a missing key, counts as absent; the key is closed on
        // success to keep the open-key count balanced.
        if (regOpenKey(HKEY_CURRENT_USER, path, KEY_READ, &key) != ERROR_SUCCESS) return false;
        regCloseKey(key);
        return true;
    }

    // The names of the sub-keys of `path`.
    static std::vector<std::string> subKeys(const char* path) {
        HKEY key = nullptr;
        std::vector<std::string> names;
        if (regOpenKey(HKEY_CURRENT_USER, path, KEY_READ, &key) != ERROR_SUCCESS) return names;
        char name[64];
        // The size is reset before each index because the loop passes it to regEnumKey as an
        // in-out value; enumeration stops at the first index that does not succeed.
        uint32_t size = sizeof name;
        for (uint32_t i = 0; regEnumKey(key, i, name, &size) == ERROR_SUCCESS; ++i, size = sizeof name)
            names.push_back(name);
        regCloseKey(key);
        return names;
    }

    // The ring's content.
    std::string content() {
        std::string bytes(static_cast<size_t>(ringCount(&ring)), '\0');
        // Reading from a copy of the ring struct consumes only the copy's count, so the fixture's
        // ring keeps its content and can be read again.
        RingBuffer copy = ring;
        ringGet(&copy, bytes.data(), static_cast<int32_t>(bytes.size()));
        return bytes;
    }

    void fill(const char* text) {
        ringClear(&ring);
        // Fails the test unless every byte of the text was accepted.
        ASSERT_EQ(static_cast<int32_t>(std::strlen(text)),
                  ringPut(&ring, text, static_cast<int32_t>(std::strlen(text)), 0));
    }

    RingBuffer ring;
    uint32_t openAtStart = 0;
};

// --- Keys ----------------------------------------------------------------------

TEST_F(Registry, CreateKeyPathMakesTheMissingComponents) {
    HKEY a = createKeyPath(HKEY_CURRENT_USER, "a");
    ASSERT_NE(nullptr, a);
    // The marker shows whether success itself sets the last error to ERROR_SUCCESS.
    setLastError(UNTOUCHED);
    HKEY c = createKeyPath(HKEY_CURRENT_USER, "a\\b\\c");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(ERROR_SUCCESS, getLastError());
    EXPECT_EQ(openAtStart + 2, regOpenKeyCount());  // a and c only: b was closed
    ASSERT_EQ(1, writeBinaryValue(c, "here", "c", 1));
    // Opening with upper-case names finds the value written through the lower-case path, so key
    // names match without regard to case.
    HKEY check = openKey(HKEY_CURRENT_USER, "A\\B\\C", KEY_READ);
    EXPECT_EQ(1, valueExists(check, "here", REG_BINARY));
    EXPECT_EQ(1, closeKey(check));
    EXPECT_EQ(1, closeKey(c));
    EXPECT_EQ(1, closeKey(a));
}

TEST_F(Registry, SeparatorsInKeyPaths) {
    struct Case {
        const char* path;
        const char* reaches;  // where a value written through the result is found
        std::vector<std::string> topKeys;
    };
    // Leading, trailing and repeated separators create no empty components; each path yields
    // exactly one top-level key.
    const Case cases[] = {
        {"a", "a", {"a"}},
        {"\\a", "a", {"a"}},
        {"a\\", "a", {"a"}},
        {"a\\\\b", "a\\b", {"a"}},
        {"\\\\a\\\\\\b\\\\", "a\\b", {"a"}},
        // In the C locale the search for the separator is a plain byte search.
        {"\x81\\b", "\x81\\b", {"\x81"}},
    };
    for (const Case& c : cases) {
        // Several cases create "a", so the store is emptied before each one.
        ASSERT_EQ(ERROR_SUCCESS, regResetStore());
        HKEY key = createKeyPath(HKEY_CURRENT_USER, c.path);
        ASSERT_NE(nullptr, key) << c.path;
        EXPECT_EQ(ERROR_SUCCESS, getLastError());
        ASSERT_EQ(1, writeBinaryValue(key, "mark", "m", 1));
        EXPECT_EQ(1, closeKey(key));
        HKEY reached = openKey(HKEY_CURRENT_USER, c.reaches, KEY_READ);
        EXPECT_EQ(1, valueExists(reached, "mark", REG_BINARY)) << c.path;
        closeKey(reached);
        // An empty path lists the sub-keys directly below HKEY_CURRENT_USER.
        EXPECT_EQ(c.topKeys, subKeys("")) << c.path;
        EXPECT_EQ(openAtStart, regOpenKeyCount()) << c.path;
    }
    // The store still holds the last case, so this checks that "\x81" became a key of its own with
    // "b" below it.
    EXPECT_EQ(std::vector<std::string>{"b"}, subKeys("\x81"));
}

TEST_F(Registry, CreateKeyPathOnAnExistingPathDoesNotWalk) {
    HKEY key = createKeyPath(HKEY_CURRENT_USER, "locked\\open");
    ASSERT_NE(nullptr, key);
    closeKey(key);
    // The walk would have to open "locked" for writing, which it refuses now.
    ASSERT_EQ(ERROR_SUCCESS, regSetKeyReadOnly(HKEY_CURRENT_USER, "locked", 1));
    // This succeeds although "locked" is now read-only, so an existing full path is opened as a
    // whole and not component by component.
    key = createKeyPath(HKEY_CURRENT_USER, "locked\\open");
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(ERROR_SUCCESS, getLastError());
    closeKey(key);
}

TEST_F(Registry, ComponentThatCannotBeCreated) {
    closeKey(createKeyPath(HKEY_CURRENT_USER, "p\\locked"));
    ASSERT_EQ(ERROR_SUCCESS, regSetKeyReadOnly(HKEY_CURRENT_USER, "p\\locked", 1));
    // Creation stops at the first component it cannot make: "child" is missing afterwards, while
    // the existing ancestor stays.
    EXPECT_EQ(nullptr, createKeyPath(HKEY_CURRENT_USER, "p\\locked\\child\\deeper"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, getLastError());
    EXPECT_FALSE(exists("p\\locked\\child"));
    EXPECT_TRUE(exists("p\\locked"));
    // Created and closed in one step so the open-key count is unchanged.
    closeKey(createKeyPath(HKEY_CURRENT_USER, "q"));

    // Below a handle without the right to create, the registry's code comes back.
    HKEY reader = openKey(HKEY_CURRENT_USER, "q", KEY_READ);
    ASSERT_NE(nullptr, reader);
    // The handle was opened with KEY_READ only, so the create below it is refused.
    EXPECT_EQ(nullptr, createKeyPath(reader, "new"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, getLastError());
    closeKey(reader);
}

TEST_F(Registry, CreateKeyPathOutOfMemory) {
    // The path is 70 + 1 + 10 = 81 bytes long, split into two components.
    const std::string path = std::string(70, 'k') + "\\" + std::string(10, 'l');
    test::FailingAllocator allocator;
    // With failAt(1) an allocation fails; the call must then return null, free all it allocated
    // and leave no key behind.
    allocator.failAt(1);
    EXPECT_EQ(nullptr, createKeyPath(HKEY_CURRENT_USER, path.c_str()));
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, getLastError());
    EXPECT_EQ(0, allocator.liveBlocks());
    EXPECT_TRUE(subKeys("").empty());
    // With failAt(0) allocations succeed again, and the same path is created.
    allocator.failAt(0);
    HKEY key = createKeyPath(HKEY_CURRENT_USER, path.c_str());
    EXPECT_NE(nullptr, key);
    closeKey(key);
    EXPECT_EQ(0, allocator.liveBlocks());
}

TEST_F(Registry, OpenAndCloseKeysWithTheirLastErrors) {
    setLastError(UNTOUCHED);
    EXPECT_EQ(nullptr, openKey(HKEY_CURRENT_USER, "missing", KEY_READ));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, getLastError());
    closeKey(createKeyPath(HKEY_CURRENT_USER, "present"));
    ASSERT_EQ(ERROR_SUCCESS, regSetKeyReadOnly(HKEY_CURRENT_USER, "present", 1));
    // A write open of a read-only key fails with ERROR_ACCESS_DENIED, while the read open below
    // succeeds and sets ERROR_SUCCESS.
    EXPECT_EQ(nullptr, openKey(HKEY_CURRENT_USER, "present", KEY_WRITE));
    EXPECT_EQ(ERROR_ACCESS_DENIED, getLastError());
    HKEY key = openKey(HKEY_CURRENT_USER, "present", KEY_READ);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(ERROR_SUCCESS, getLastError());

    setLastError(UNTOUCHED);
    // Closing null counts as success; closing an already closed handle returns 0; none of these
    // three closes changes the last error.
    EXPECT_EQ(1, closeKey(nullptr));
    EXPECT_EQ(1, closeKey(key));
    EXPECT_EQ(0, closeKey(key));
    EXPECT_EQ(UNTOUCHED, getLastError());
}

// --- Values --------------------------------------------------------------------

TEST_F(Registry, ValueExistsByType) {
    HKEY key = createKeyPath(HKEY_CURRENT_USER, "types");
    // The length is ignored for text types, so 0 is used here.
    RegistryData text = {"x", 0};
    ASSERT_EQ(1, writeValue(key, "sz", REG_SZ, &text));
    ASSERT_EQ(1, writeValue(key, "expand", REG_EXPAND_SZ, &text));
    ASSERT_EQ(1, writeBinaryValue(key, "binary", "b", 1));
    struct Case {
        const char* name;
        uint32_t expected;
        int32_t result;
    };
    // An expected type of 0 matches any type; REG_SZ also matches REG_EXPAND_SZ values, but not
    // the reverse; "SZ" finds "sz".
    const Case cases[] = {
        {"sz", 0, 1},         {"sz", REG_SZ, 1},         {"sz", REG_EXPAND_SZ, 0},
        {"expand", REG_SZ, 1}, {"expand", REG_EXPAND_SZ, 1}, {"expand", REG_BINARY, 0},
        {"binary", REG_BINARY, 1}, {"binary", REG_DWORD, 0}, {"binary", REG_SZ, 0},
        {"missing", 0, 0},    {"SZ", REG_SZ, 1},
    };
    setLastError(UNTOUCHED);
    for (const Case& c : cases)
        EXPECT_EQ(c.result, valueExists(key, c.name, c.expected)) << c.name << " " << c.expected;
    // valueExists leaves the last error as it was, even for the missing value.
    EXPECT_EQ(UNTOUCHED, getLastError());
    closeKey(key);
}

TEST_F(Registry, WriteValueByType) {
    HKEY key = createKeyPath(HKEY_CURRENT_USER, "write");
    const char multi[] = "one\0two\0";
    // For REG_DWORD the data pointer points at the number itself rather than at a RegistryData.
    const uint32_t dword = 0x01020304;
    RegistryData text = {"text", 99};  // the length is not used for text
    RegistryData noText = {nullptr, 0};
    // sizeof multi is 9: eight written bytes plus the literal's own terminator, and all nine are
    // stored.
    RegistryData multiData = {multi, sizeof multi};
    RegistryData binaryData = {"\0\1\2", 3};
    struct Case {
        const char* name;
        uint32_t type;
        const void* data;
        std::string stored;
    };
    // Text is stored with its terminating NUL, so "text" becomes 5 bytes; a RegistryData with null
    // text stores an empty value.
    const Case cases[] = {
        {"sz", REG_SZ, &text, std::string("text", 5)},
        {"expand", REG_EXPAND_SZ, &text, std::string("text", 5)},
        {"no text", REG_SZ, &noText, ""},
        {"multi", REG_MULTI_SZ, &multiData, std::string(multi, sizeof multi)},
        {"binary", REG_BINARY, &binaryData, std::string("\0\1\2", 3)},
        {"dword", REG_DWORD, &dword, std::string(reinterpret_cast<const char*>(&dword), 4)},
    };
    for (const Case& c : cases) {
        setLastError(UNTOUCHED);
        ASSERT_EQ(1, writeValue(key, c.name, c.type, c.data)) << c.name;
        EXPECT_EQ(ERROR_SUCCESS, getLastError());
        uint32_t type = 0;
        // readValue reports the stored type and replaces the ring's content with the value's
        // bytes.
        ASSERT_EQ(1, readValue(key, c.name, &type, &ring)) << c.name;
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.stored, content()) << c.name;
    }

    RegistryData negative = {"x", -1};
    const struct {
        uint32_t type;
        const void* data;
    } refused[] = {{REG_DWORD_BIG_ENDIAN, &dword}, {REG_NONE, &binaryData}, {REG_LINK, &text},
                   {8, &binaryData},               {REG_SZ, nullptr},      {REG_BINARY, &negative}};
    for (const auto& r : refused) {
        setLastError(UNTOUCHED);
        EXPECT_EQ(0, writeValue(key, "refused", r.type, r.data)) << r.type;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, getLastError());
        // A refused write creates no value under that name.
        EXPECT_EQ(0, valueExists(key, "refused", 0));
    }
    closeKey(key);

    // The registry's own refusal comes back as the last error.
    ASSERT_EQ(ERROR_SUCCESS, regSetKeyReadOnly(HKEY_CURRENT_USER, "write", 1));
    // The handle is opened with KEY_READ only, so the write below is refused with
    // ERROR_ACCESS_DENIED.
    key = openKey(HKEY_CURRENT_USER, "write", KEY_READ);
    EXPECT_EQ(0, writeBinaryValue(key, "sz", "x", 1));
    EXPECT_EQ(ERROR_ACCESS_DENIED, getLastError());
    closeKey(key);
}

TEST_F(Registry, ReadValueReplacesTheRingContent) {
    HKEY key = createKeyPath(HKEY_CURRENT_USER, "read");
    const std::string big(5000, 'z');
    ASSERT_EQ(1, writeBinaryValue(key, "big", big.data(), static_cast<int32_t>(big.size())));
    // A binary value of length 0 may be written from null data.
    ASSERT_EQ(1, writeBinaryValue(key, "empty", nullptr, 0));

    fill("old content");
    uint32_t type = 77;
    setLastError(UNTOUCHED);
    // The ring grows to hold 5000 bytes, and the old content is discarded, not kept in front of
    // the value.
    ASSERT_EQ(1, readValue(key, "big", &type, &ring));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(big, content());
    EXPECT_EQ(ERROR_SUCCESS, getLastError());

    fill("old");
    // A null type pointer is allowed; reading an empty value leaves the ring empty.
    ASSERT_EQ(1, readValue(key, "empty", nullptr, &ring));
    EXPECT_EQ(0, ringCount(&ring));

    // No ring: only the type.
    type = 77;
    setLastError(UNTOUCHED);
    EXPECT_EQ(1, readValue(key, "big", &type, nullptr));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(ERROR_SUCCESS, getLastError());

    fill("old");
    type = 77;
    // On a missing value the type is set to 0 and the ring is emptied, not left with "old".
    EXPECT_EQ(0, readValue(key, "missing", &type, &ring));
    EXPECT_EQ(0u, type);
    EXPECT_EQ(0, ringCount(&ring));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, getLastError());
    closeKey(key);
}

TEST_F(Registry, ReadValueIntoAWrappedCallerRing) {
    HKEY key = createKeyPath(HKEY_CURRENT_USER, "read");
    ASSERT_EQ(1, writeBinaryValue(key, "six", "abcdef", 6));
    uint8_t storage[8];
    // The ring uses eight bytes of caller storage instead of allocating its own.
    ringInitEmpty(&ring, storage, sizeof storage, 0);
    // After 7 bytes in and 5 out, the content is "67" at positions 5 and 6; "89" then goes to
    // position 7 and wraps to position 0.
    ringPut(&ring, "1234567", 7, 0);
    ringGet(&ring, nullptr, 5);
    ringPut(&ring, "89", 2, 0);  // the content now wraps
    ASSERT_EQ(1, readValue(key, "six", nullptr, &ring));
    EXPECT_EQ("abcdef", content());

    // A value larger than a ring that cannot grow: out of memory, ring empty.
    ASSERT_EQ(1, writeBinaryValue(key, "nine", "123456789", 9));
    // Capping the maximum size at the storage's 8 bytes means the 9-byte value cannot fit.
    ring.maxSize = 8;
    EXPECT_EQ(0, readValue(key, "nine", nullptr, &ring));
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, getLastError());
    EXPECT_EQ(0, ringCount(&ring));
    closeKey(key);
}

TEST_F(Registry, ReadValueOutOfMemory) {
    HKEY key = createKeyPath(HKEY_CURRENT_USER, "read");
    ASSERT_EQ(1, writeBinaryValue(key, "v", "value", 5));
    test::FailingAllocator allocator;
    fill("x");
    // fill allocated the ring's own storage through the allocator; that block is expected to
    // survive the failed read.
    const int32_t storageBlocks = allocator.liveBlocks();
    allocator.failAt(1);
    // The failed read empties the ring and frees only what it allocated itself.
    EXPECT_EQ(0, readValue(key, "v", nullptr, &ring));
    EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, getLastError());
    EXPECT_EQ(0, ringCount(&ring));
    EXPECT_EQ(storageBlocks, allocator.liveBlocks());
    // The failure is not repeated, so the same read now succeeds.
    EXPECT_EQ(1, readValue(key, "v", nullptr, &ring));
    EXPECT_EQ("value", content());
    // The ring is released here so the allocator can confirm that no block is left before it goes
    // out of scope.
    ringRelease(&ring);
    EXPECT_EQ(0, allocator.liveBlocks());
    closeKey(key);
}

TEST_F(Registry, ReadBinaryValueOnlyForBinaryValues) {
    HKEY key = createKeyPath(HKEY_CURRENT_USER, "read");
    ASSERT_EQ(1, writeBinaryValue(key, "bin", "\1\2", 2));
    RegistryData text = {"text", 0};
    ASSERT_EQ(1, writeValue(key, "sz", REG_SZ, &text));

    fill("keep me");
    // A value of another type returns 0 and leaves the ring's content as it was.
    EXPECT_EQ(0, readBinaryValue(key, "sz", &ring));
    EXPECT_EQ("keep me", content());  // the first read had no ring
    EXPECT_EQ(0, readBinaryValue(key, "missing", &ring));
    EXPECT_EQ("keep me", content());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, getLastError());

    // A null ring is allowed and reports only that a binary value exists.
    EXPECT_EQ(1, readBinaryValue(key, "bin", nullptr));
    EXPECT_EQ(1, readBinaryValue(key, "bin", &ring));
    EXPECT_EQ(std::string("\1\2"), content());
    closeKey(key);
}

}  // namespace
}  // namespace plinth

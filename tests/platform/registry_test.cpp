// The platform layer's registry: keys, values, access rights, the set-up calls
// and the persistent store shared between processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "plinth/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace plinth::platform {
namespace {

// Every test starts and ends with regResetStore, so keys and values never carry over between
// tests. The SetUp assertion stops a test whose reset failed.
class RegistryLayer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ERROR_SUCCESS, regResetStore()); }
    void TearDown() override { regResetStore(); }

    // Opens or creates path under parent, which defaults to HKEY_CURRENT_USER, with the given
    // rights. A failure is reported with the path, and the returned key may then be null while the
    // test continues.
    HKEY create(const char* path, uint32_t access = KEY_ALL_ACCESS, HKEY parent = HKEY_CURRENT_USER) {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, regCreateKey(parent, path, 0, access, &key, nullptr)) << path;
        return key;
    }

    // Stores the text with its terminator, so "value" takes six bytes. That is why expectations
    // build std::string with a length one past the visible text.
    static void setText(HKEY key, const char* name, const char* text, uint32_t type = REG_SZ) {
        ASSERT_EQ(ERROR_SUCCESS, regSetValue(key, name, type, reinterpret_cast<const uint8_t*>(text),
                                             static_cast<uint32_t>(std::strlen(text) + 1)));
    }

    // The value's bytes, or the error code as text when the query fails.
    static std::string query(HKEY key, const char* name, uint32_t* type = nullptr) {
        // Values longer than 256 bytes do not fit and come back as error text, as the small-buffer
        // refusal below shows.
        uint8_t data[256];
        // Goes in as the buffer's capacity and comes back as the stored byte count, which sets the
        // returned string's length.
        uint32_t size = sizeof data;
        uint32_t error = regQueryValue(key, name, type, data, &size);
        if (error != ERROR_SUCCESS) return "error " + std::to_string(error);
        return std::string(reinterpret_cast<char*>(data), size);
    }
};

// Key and value names match in any letter case. The disposition tells whether regCreateKey made
// the key or opened one that already existed.
TEST_F(RegistryLayer, CreateOpensExistingKeysAndComparesNamesWithoutCase) {
    HKEY key = nullptr;
    uint32_t disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, regCreateKey(HKEY_CURRENT_USER, "Software\\Plinth", 0, KEY_ALL_ACCESS,
                                          &key, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    setText(key, "Name", "value");
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(key));

    ASSERT_EQ(ERROR_SUCCESS, regCreateKey(HKEY_CURRENT_USER, "SOFTWARE\\plinth", 0, KEY_READ, &key,
                                          &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    // Six bytes: the five letters plus the terminator written by setText.
    EXPECT_EQ(std::string("value", 6), query(key, "NAME"));
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(key));

    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CURRENT_USER, "software\\PLINTH", KEY_READ, &key));
    EXPECT_EQ(std::string("value", 6), query(key, "name"));
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(key));

    // The roots are separate trees.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, regOpenKey(HKEY_LOCAL_MACHINE, "Software\\Plinth", KEY_READ, &key));
}

TEST_F(RegistryLayer, EmptyPathNamesTheKeyItself) {
    HKEY root = nullptr;
    // An empty or null path opens the parent itself. For a root, that returns the root handle, and
    // closing it succeeds.
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CLASSES_ROOT, "", KEY_READ, &root));
    EXPECT_EQ(HKEY_CLASSES_ROOT, root);
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CLASSES_ROOT, nullptr, KEY_READ, &root));
    EXPECT_EQ(HKEY_CLASSES_ROOT, root);
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(root));

    HKEY key = create("a");
    // The empty name addresses the key's default value, which a null name reads back.
    setText(key, "", "default");
    HKEY again = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(key, "", KEY_READ, &again));
    EXPECT_NE(key, again);  // a new handle that outlives the first
    // Closing the first handle leaves the second, opened from it, usable.
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(key));
    EXPECT_EQ(std::string("default", 8), query(again, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(again));
}

TEST_F(RegistryLayer, EmptyComponentsAreBadPaths) {
    regCloseKey(create("a\\b"));
    // Leading, doubled and trailing backslashes make empty components, and both open and create
    // refuse them.
    for (const char* path : {"\\a", "a\\\\b", "a\\", "a\\b\\"}) {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_BAD_PATHNAME, regOpenKey(HKEY_CURRENT_USER, path, KEY_READ, &key)) << path;
        EXPECT_EQ(ERROR_BAD_PATHNAME, regCreateKey(HKEY_CURRENT_USER, path, 0, KEY_READ, &key, nullptr))
            << path;
    }
    // Nothing was created by the refused paths.
    char name[16];
    uint32_t size = sizeof name;
    HKEY a = create("a", KEY_READ);
    // After the refused paths, a still holds only its child b, so index 1 reports
    // ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(ERROR_SUCCESS, regEnumKey(a, 0, name, &size));
    EXPECT_STREQ("b", name);
    size = sizeof name;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, regEnumKey(a, 1, name, &size));
    regCloseKey(a);
}

TEST_F(RegistryLayer, QueryReportsTypeAndSizeAndRefusesSmallBuffers) {
    HKEY key = create("values");
    const uint8_t binary[] = {0, 1, 2, 0xFF};
    ASSERT_EQ(ERROR_SUCCESS, regSetValue(key, "bin", REG_BINARY, binary, sizeof binary));
    ASSERT_EQ(ERROR_SUCCESS, regSetValue(key, "empty", REG_NONE, nullptr, 0));

    uint32_t type = 99;
    uint32_t size = 0;
    // A null buffer reports only the type and byte count, and the name matches in any case.
    EXPECT_EQ(ERROR_SUCCESS, regQueryValue(key, "Bin", &type, nullptr, &size));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(4u, size);

    uint8_t data[4] = {9, 9, 9, 9};
    // Three bytes for a four-byte value: the call fails with ERROR_MORE_DATA and raises size to
    // the 4 needed.
    size = 3;
    EXPECT_EQ(ERROR_MORE_DATA, regQueryValue(key, "bin", &type, data, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary), 4), query(key, "bin"));

    // A zero-length REG_NONE value exists and reads as empty, unlike a missing name, which fails.
    EXPECT_EQ("", query(key, "empty", &type));
    EXPECT_EQ(REG_NONE, type);
    EXPECT_EQ("error 2", query(key, "missing"));
    EXPECT_EQ("error 2", query(key, ""));  // no default value yet
    // Without a size pointer the call is refused even though the buffer is large enough.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, regQueryValue(key, "bin", &type, data, nullptr));

    // Writing replaces the type and the bytes.
    setText(key, "BIN", "text", REG_EXPAND_SZ);
    // "BIN" replaced "bin" rather than adding a second value, and both type and bytes changed.
    EXPECT_EQ(std::string("text", 5), query(key, "bin", &type));
    EXPECT_EQ(REG_EXPAND_SZ, type);
    regCloseKey(key);
}

// Each handle keeps the rights it was opened with. A KEY_READ handle cannot set or delete values
// or create keys, and a KEY_WRITE handle cannot read values or enumerate sub-keys.
TEST_F(RegistryLayer, AccessMaskOfTheHandleIsChecked) {
    regCloseKey(create("k\\existing"));
    HKEY reader = nullptr;
    HKEY writer = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CURRENT_USER, "k", KEY_READ, &reader));
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CURRENT_USER, "k", KEY_WRITE, &writer));

    const uint8_t byte = 1;
    EXPECT_EQ(ERROR_ACCESS_DENIED, regSetValue(reader, "v", REG_BINARY, &byte, 1));
    EXPECT_EQ(ERROR_ACCESS_DENIED, regDeleteValue(reader, "v"));
    HKEY child = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED, regCreateKey(reader, "new", 0, KEY_READ, &child, nullptr));
    // Opening an existing key through create needs no right to create.
    ASSERT_EQ(ERROR_SUCCESS, regCreateKey(reader, "existing", 0, KEY_READ, &child, nullptr));
    regCloseKey(child);

    EXPECT_EQ(ERROR_SUCCESS, regSetValue(writer, "v", REG_BINARY, &byte, 1));
    // The write through writer succeeded, yet writer may not read it back; only reader sees the
    // single byte.
    EXPECT_EQ("error 5", query(writer, "v"));
    EXPECT_EQ(std::string(1, '\1'), query(reader, "v"));
    char name[8];
    uint32_t size = sizeof name;
    EXPECT_EQ(ERROR_ACCESS_DENIED, regEnumKey(writer, 0, name, &size));
    regCloseKey(reader);
    regCloseKey(writer);
}

TEST_F(RegistryLayer, ReadOnlyKeyRefusesEveryWrite) {
    HKEY early = create("locked");
    setText(early, "v", "before");
    // The lock is set by path. Afterwards any open or create asking for write rights fails, even
    // KEY_SET_VALUE alone, as do creating a child and deleting the key, while KEY_READ opens still
    // succeed.
    ASSERT_EQ(ERROR_SUCCESS, regSetKeyReadOnly(HKEY_CURRENT_USER, "locked", 1));

    HKEY key = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED, regOpenKey(HKEY_CURRENT_USER, "locked", KEY_ALL_ACCESS, &key));
    EXPECT_EQ(ERROR_ACCESS_DENIED, regOpenKey(HKEY_CURRENT_USER, "locked", KEY_SET_VALUE, &key));
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              regCreateKey(HKEY_CURRENT_USER, "locked", 0, KEY_ALL_ACCESS, &key, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              regCreateKey(HKEY_CURRENT_USER, "locked\\child", 0, KEY_ALL_ACCESS, &key, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, regDeleteKey(HKEY_CURRENT_USER, "locked"));
    // A handle opened for writing before the key was locked is refused too.
    const uint8_t byte = 1;
    EXPECT_EQ(ERROR_ACCESS_DENIED, regSetValue(early, "v", REG_BINARY, &byte, 1));
    EXPECT_EQ(ERROR_ACCESS_DENIED, regDeleteValue(early, "v"));

    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CURRENT_USER, "locked", KEY_READ, &key));
    EXPECT_EQ(std::string("before", 7), query(key, "v"));
    regCloseKey(key);

    // Unlocking lets the early handle write again, so the lock is checked at each write rather
    // than fixed when the handle was opened.
    ASSERT_EQ(ERROR_SUCCESS, regSetKeyReadOnly(HKEY_CURRENT_USER, "locked", 0));
    EXPECT_EQ(ERROR_SUCCESS, regSetValue(early, "v", REG_BINARY, &byte, 1));
    regCloseKey(early);
    // Locking a path that does not exist fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, regSetKeyReadOnly(HKEY_CURRENT_USER, "nothing", 1));
}

TEST_F(RegistryLayer, ClosingAndDeletingKeys) {
    HKEY key = create("parent\\child");
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(key));
    // A handle closes only once. A second close or a null handle gives ERROR_INVALID_HANDLE, while
    // closing a root such as HKEY_USERS succeeds.
    EXPECT_EQ(ERROR_INVALID_HANDLE, regCloseKey(key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, regCloseKey(nullptr));
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(HKEY_USERS));
    // Queries through the closed handle fail as well.
    EXPECT_EQ("error 6", query(key, "v"));

    key = create("parent\\child");
    setText(key, "v", "x");
    EXPECT_EQ(ERROR_ACCESS_DENIED, regDeleteKey(HKEY_CURRENT_USER, "parent"));  // has a sub-key
    EXPECT_EQ(ERROR_SUCCESS, regDeleteKey(HKEY_CURRENT_USER, "parent\\child"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, regDeleteKey(HKEY_CURRENT_USER, "parent\\child"));
    // The handle to the deleted key stays open, but every query and write through it fails. Writes
    // report ERROR_KEY_DELETED.
    EXPECT_EQ("error 1018", query(key, "v"));
    EXPECT_EQ(ERROR_KEY_DELETED, regSetValue(key, "v", REG_NONE, nullptr, 0));
    regCloseKey(key);
    // Its values went with it: a key made again under the name starts empty.
    key = create("parent\\child");
    EXPECT_EQ("error 2", query(key, "v"));
    regCloseKey(key);
    EXPECT_EQ(ERROR_SUCCESS, regDeleteKey(HKEY_CURRENT_USER, "parent\\child"));
    // Once its child is gone the parent can be deleted, again with the name matched in any case.
    EXPECT_EQ(ERROR_SUCCESS, regDeleteKey(HKEY_CURRENT_USER, "PARENT"));
}

TEST_F(RegistryLayer, EnumerationIsInNameOrder) {
    HKEY key = create("list");
    // Each name is used twice: as a sub-key and as a value whose text is the name itself. They are
    // created out of order so sorting shows.
    for (const char* name : {"b", "C", "a"}) {
        regCloseKey(create(name, KEY_READ, key));
        setText(key, name, name);
    }
    std::vector<std::string> keys;
    std::vector<std::string> values;
    char name[8];
    char data[8];
    for (uint32_t i = 0;; ++i) {
        uint32_t size = sizeof name;
        uint32_t error = regEnumKey(key, i, name, &size);
        if (error == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(ERROR_SUCCESS, error);
        // The reported size is the name's length without terminator, 1 for these single-letter
        // names.
        EXPECT_EQ(1u, size);
        keys.push_back(name);
    }
    for (uint32_t i = 0;; ++i) {
        uint32_t size = sizeof name;
        uint32_t dataSize = sizeof data;
        uint32_t type = 0;
        uint32_t error = regEnumValue(key, i, name, &size, &type,
                                      reinterpret_cast<uint8_t*>(data), &dataSize);
        if (error == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(ERROR_SUCCESS, error);
        EXPECT_EQ(REG_SZ, type);
        // Value data counts the terminator: one letter plus the zero byte is 2.
        EXPECT_EQ(2u, dataSize);
        values.push_back(std::string(name) + "=" + data);
    }
    // Sorting ignores case: "C" comes after "b" even though an uppercase letter has a smaller
    // code.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "C"}), keys);
    EXPECT_EQ((std::vector<std::string>{"a=a", "b=b", "C=C"}), values);

    uint32_t size = 1;  // no room for the terminator
    EXPECT_EQ(ERROR_MORE_DATA, regEnumKey(key, 0, name, &size));
    EXPECT_EQ(1u, size);
    regCloseKey(key);
}

TEST_F(RegistryLayer, DefaultValueAsText) {
    struct Case {
        const char* stored;  // null: no default value
        uint32_t type;
        uint32_t error;
        std::string text;
    };
    const Case cases[] = {
        {"xdg-open \"%1\"", REG_SZ, ERROR_SUCCESS, std::string("xdg-open \"%1\"", 14)},
        {"%ProgramFiles%", REG_EXPAND_SZ, ERROR_SUCCESS, std::string("%ProgramFiles%", 15)},
        {nullptr, REG_SZ, ERROR_SUCCESS, std::string(1, '\0')},
        {"1234", REG_BINARY, ERROR_INVALID_DATA, ""},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a default stored by one case cannot leak into the next.
        ASSERT_EQ(ERROR_SUCCESS, regResetStore());
        HKEY key = create("http\\shell\\open\\command", KEY_ALL_ACCESS, HKEY_CLASSES_ROOT);
        if (c.stored != nullptr) setText(key, "", c.stored, c.type);
        regCloseKey(key);

        char data[260];
        int32_t size = sizeof data;
        // String types come back with their terminator, a missing default reads as a single zero
        // byte, and a binary default fails with ERROR_INVALID_DATA.
        EXPECT_EQ(c.error, regQueryDefaultValue(HKEY_CLASSES_ROOT, "http\\shell\\open\\command",
                                                data, &size));
        if (c.error != ERROR_SUCCESS) continue;
        EXPECT_EQ(c.text, std::string(data, static_cast<size_t>(size)));
        // A null buffer reports the size a full read needs. For the first case that is 13
        // characters plus terminator, 14, so a size of 13 is refused and set back to 14.
        int32_t needed = 0;
        EXPECT_EQ(ERROR_SUCCESS, regQueryDefaultValue(HKEY_CLASSES_ROOT,
                                                      "http\\shell\\open\\command", nullptr, &needed));
        EXPECT_EQ(size, needed);
        size = needed - 1;
        EXPECT_EQ(ERROR_MORE_DATA, regQueryDefaultValue(HKEY_CLASSES_ROOT,
                                                        "http\\shell\\open\\command", data, &size));
        EXPECT_EQ(needed, size);
    }
    // A text stored without its terminator comes back as stored.
    HKEY key = create("bare", KEY_ALL_ACCESS, HKEY_CLASSES_ROOT);
    ASSERT_EQ(ERROR_SUCCESS, regSetValue(key, "", REG_SZ, reinterpret_cast<const uint8_t*>("ab"), 2));
    // Only the two stored bytes are written and no terminator is added. The x's behind them and
    // the array's own terminator remain, so the string reads "abxxxxx".
    char data[8] = "xxxxxxx";
    int32_t size = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, regQueryDefaultValue(key, nullptr, data, &size));
    EXPECT_EQ(2, size);
    EXPECT_EQ(std::string("abxxxxx"), std::string(data));
    regCloseKey(key);
    size = sizeof data;
    // A path naming no key fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, regQueryDefaultValue(HKEY_CLASSES_ROOT, "missing", data, &size));
}

TEST_F(RegistryLayer, CallsLeaveTheLastErrorAlone) {
    // Registry calls return their error directly. The last-error value set here survives a failed
    // open, a successful create and a failed query.
    setLastError(1234);
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, regOpenKey(HKEY_CURRENT_USER, "missing", KEY_READ, &key));
    key = create("present");
    EXPECT_EQ("error 2", query(key, "missing"));
    regCloseKey(key);
    EXPECT_EQ(1234u, getLastError());
}

// --- The persistent store --------------------------------------------------------

// Runs `body` in a child process and returns its exit status (-1 if it did not
// exit normally).
template <typename Body>
pid_t startChild(Body body) {
    // The child runs body and leaves with _exit, skipping atexit handlers and the test framework's
    // shutdown inherited from the parent.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    // -1 covers a failed wait and any child that did not exit normally, such as one killed by a
    // signal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(RegistryLayer, PersistentStoreKeepsValuesAndInvalidatesOldHandles) {
    test::TempDir dir;
    const std::string path = dir.file("registry.db");
    HKEY memoryKey = create("memory");
    // Opening a file store invalidates handles from the in-memory store and hides its keys.
    // Queries through memoryKey fail, though closing it still succeeds.
    ASSERT_EQ(ERROR_SUCCESS, regOpenStore(path.c_str()));
    EXPECT_EQ("error 6", query(memoryKey, "v"));
    EXPECT_EQ(ERROR_SUCCESS, regCloseKey(memoryKey));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, regOpenKey(HKEY_CURRENT_USER, "memory", KEY_READ, &key));

    key = create("Saved\\Key");
    setText(key, "name", "kept");
    regCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, regSetKeyReadOnly(HKEY_CURRENT_USER, "Saved", 1));

    // Reset returns to an empty store in which Saved does not exist.
    ASSERT_EQ(ERROR_SUCCESS, regResetStore());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, regOpenKey(HKEY_CURRENT_USER, "Saved", KEY_READ, &key));

    ASSERT_EQ(ERROR_SUCCESS, regOpenStore(path.c_str()));
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CURRENT_USER, "saved\\key", KEY_READ, &key));
    EXPECT_EQ(std::string("kept", 5), query(key, "NAME"));
    regCloseKey(key);
    // The read-only flag persisted along with the values.
    EXPECT_EQ(ERROR_ACCESS_DENIED, regOpenKey(HKEY_CURRENT_USER, "Saved", KEY_WRITE, &key));

    test::writeFile(dir.file("junk.db"), std::string(4096, 'j'));
    // 4096 bytes of filler are not a valid store, and a path in a missing directory cannot be
    // opened. Both give ERROR_REGISTRY_IO_FAILED.
    EXPECT_EQ(ERROR_REGISTRY_IO_FAILED, regOpenStore(dir.file("junk.db").c_str()));
    EXPECT_EQ(ERROR_REGISTRY_IO_FAILED, regOpenStore(dir.file("no/such/dir.db").c_str()));
    // A failed move keeps the store that was open.
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CURRENT_USER, "saved\\key", KEY_READ, &key));
    regCloseKey(key);
}

// Polls `name` under HKEY_CURRENT_USER\shared until it holds `text`.
bool waitForValue(const char* name, const char* text) {
    // Up to 500 tries 10 ms apart, about five seconds. Each try opens the key afresh.
    for (int attempt = 0; attempt < 500; ++attempt) {
        HKEY key = nullptr;
        char data[32] = {};
        // One byte short of the zero-filled buffer, so strcmp always finds a terminator even if
        // the stored value lacks one.
        uint32_t size = sizeof data - 1;
        if (regOpenKey(HKEY_CURRENT_USER, "shared", KEY_READ, &key) == ERROR_SUCCESS) {
            uint32_t error = regQueryValue(key, name, nullptr, reinterpret_cast<uint8_t*>(data), &size);
            regCloseKey(key);
            if (error == ERROR_SUCCESS && std::strcmp(data, text) == 0) return true;
        }
        usleep(10000);
    }
    return false;
}

TEST_F(RegistryLayer, ProcessesSharingAStoreSeeEachOthersWrites) {
    test::TempDir dir;
    const std::string path = dir.file("shared.db");
    ASSERT_EQ(ERROR_SUCCESS, regOpenStore(path.c_str()));
    // The child writes fromChild and then waits for fromParent, while the parent waits for
    // fromChild and then writes fromParent. Each side thus proves it read the other's write. Exit
    // codes 10 to 13 name the failing step.
    pid_t child = startChild([&] {
        if (regOpenStore(path.c_str()) != ERROR_SUCCESS) return 10;
        HKEY key = nullptr;
        if (regCreateKey(HKEY_CURRENT_USER, "shared", 0, KEY_ALL_ACCESS, &key, nullptr) != 0) return 11;
        if (regSetValue(key, "fromChild", REG_SZ, reinterpret_cast<const uint8_t*>("hello"), 6) != 0)
            return 12;
        return waitForValue("fromParent", "welcome") ? 0 : 13;
    });
    ASSERT_GT(child, 0);
    bool seen = waitForValue("fromChild", "hello");
    HKEY key = create("shared");
    setText(key, "fromParent", "welcome");
    regCloseKey(key);
    // Checked only after writing fromParent, so the child can finish and be reaped even when the
    // parent saw nothing.
    EXPECT_TRUE(seen);
    EXPECT_EQ(0, waitExit(child));
}

TEST_F(RegistryLayer, WriterKilledMidwayLeavesEveryValueWhole) {
    test::TempDir dir;
    const std::string path = dir.file("killed.db");
    constexpr uint32_t VALUE_SIZE = 8192;
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    // The child writes 8192-byte values v0, v1, ... without end and signals through the pipe once
    // v20 is stored. It is killed 20 ms later.
    pid_t child = startChild([&] {
        if (regOpenStore(path.c_str()) != ERROR_SUCCESS) return 10;
        HKEY key = nullptr;
        if (regCreateKey(HKEY_CURRENT_USER, "log", 0, KEY_ALL_ACCESS, &key, nullptr) != 0) return 11;
        std::vector<uint8_t> bytes(VALUE_SIZE);
        for (uint32_t i = 0;; ++i) {
            std::memset(bytes.data(), static_cast<int>(i & 0xFF), bytes.size());
            std::string name = "v" + std::to_string(i);
            if (regSetValue(key, name.c_str(), REG_BINARY, bytes.data(), VALUE_SIZE) != 0) return 12;
            if (i == 20 && write(ready[1], "r", 1) != 1) return 13;
        }
    });
    ASSERT_GT(child, 0);
    // With its write end closed here, the parent's read returns 0 instead of blocking if the child
    // dies before signalling.
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(1, read(ready[0], &signal, 1));
    close(ready[0]);
    // Gives the child time to be partway through further writes when it is killed.
    usleep(20000);
    kill(child, SIGKILL);
    EXPECT_EQ(-1, waitExit(child));

    ASSERT_EQ(ERROR_SUCCESS, regOpenStore(path.c_str()));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, regOpenKey(HKEY_CURRENT_USER, "log", KEY_ALL_ACCESS, &key));
    uint32_t count = 0;
    std::vector<uint8_t> data(VALUE_SIZE + 1);
    for (;; ++count) {
        std::string name = "v" + std::to_string(count);
        uint32_t size = static_cast<uint32_t>(data.size());
        uint32_t error = regQueryValue(key, name.c_str(), nullptr, data.data(), &size);
        if (error == ERROR_FILE_NOT_FOUND) break;
        ASSERT_EQ(ERROR_SUCCESS, error);
        ASSERT_EQ(VALUE_SIZE, size) << name;
        // Every byte of vN must equal N & 0xFF, as the child wrote it. Mixed bytes would mean a
        // value torn by the kill.
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(count & 0xFF, data[i]) << name;
    }
    // More than 20, because the child had stored v20 before signalling.
    EXPECT_GT(count, 20u);
    // Nothing beyond the first missing value: no write was lost before a later one.
    char name[16];
    uint32_t nameSize = sizeof name;
    // Enumeration at index count finds nothing, so no value exists beyond the first missing name.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, regEnumValue(key, count, name, &nameSize, nullptr, nullptr, nullptr));
    // The store takes writes again.
    EXPECT_EQ(ERROR_SUCCESS, regSetValue(key, "after", REG_NONE, nullptr, 0));
    regCloseKey(key);
}

}  // namespace
}  // namespace plinth::platform

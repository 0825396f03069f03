// The registry of the POSIX layer: keys and values live in an SQLite database,
// in memory until regOpenStore moves them to a file. Keys are rows with a
// parent id (the four roots have the ids 1 to 4); values are rows keyed by
// their key id and name. Names use SQLite's NOCASE collation, which folds
// ASCII letters only, exactly the comparison the registry makes.
//
// One lock serialises the calls of this process; SQLite's own locking
// serialises processes sharing a file. A call that changes anything runs in
// one transaction, opened IMMEDIATE so that two processes never deadlock on
// upgrading a read lock. Like the operating system it stands in for, the
// layer takes its memory from the C library, not from the library allocator.
#include <pthread.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

#include "plinth/platform/platform.h"

struct plinth::platform::RegistryKeyObject {
    int64_t id;
    uint32_t access;
    uint32_t generation;      // of the store the key was opened in
    RegistryKeyObject* next;  // in the list of open handles
};

namespace plinth::platform {

namespace {

constexpr int64_t ROOT_ID_FIRST = 1;
constexpr int64_t ROOT_ID_LAST = 4;
constexpr uintptr_t ROOT_HANDLE_FIRST = 0x80000000u;
constexpr int BUSY_TIMEOUT_MS = 10000;
// Rights beyond reading; a key that refuses writes refuses any of them.
constexpr uint32_t READ_RIGHTS = KEY_READ | 0x0300u;  // 0x0300: the WOW64 view bits

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  read_only INTEGER NOT NULL DEFAULT 0,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS registry_values("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, name)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO registry_keys(id, parent, name) VALUES"
    "  (1, 0, 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER'),"
    "  (3, 0, 'HKEY_LOCAL_MACHINE'), (4, 0, 'HKEY_USERS');";

// The statements, prepared once per store.
enum Statement {
    FIND_CHILD,
    KEY_INFO,
    INSERT_KEY,
    HAS_CHILD,
    DELETE_KEY,
    DELETE_KEY_VALUES,
    SET_READ_ONLY,
    ENUM_KEY,
    GET_VALUE,
    SET_VALUE,
    DELETE_VALUE,
    ENUM_VALUE,
    BEGIN,
    COMMIT,
    ROLLBACK,
    STATEMENT_COUNT
};

constexpr const char* STATEMENT_SQL[STATEMENT_COUNT] = {
    /* FIND_CHILD */ "SELECT id FROM registry_keys WHERE parent = ?1 AND name = ?2",
    /* KEY_INFO */ "SELECT read_only FROM registry_keys WHERE id = ?1",
    /* INSERT_KEY */ "INSERT INTO registry_keys(parent, name) VALUES(?1, ?2)",
    /* HAS_CHILD */ "SELECT 1 FROM registry_keys WHERE parent = ?1 LIMIT 1",
    /* DELETE_KEY */ "DELETE FROM registry_keys WHERE id = ?1",
    /* DELETE_KEY_VALUES */ "DELETE FROM registry_values WHERE key = ?1",
    /* SET_READ_ONLY */ "UPDATE registry_keys SET read_only = ?2 WHERE id = ?1",
    /* ENUM_KEY */
    "SELECT name FROM registry_keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2",
    /* GET_VALUE */ "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2",
    /* SET_VALUE */
    "INSERT INTO registry_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data",
    /* DELETE_VALUE */ "DELETE FROM registry_values WHERE key = ?1 AND name = ?2",
    /* ENUM_VALUE */
    "SELECT name, type, data FROM registry_values WHERE key = ?1"
    " ORDER BY name LIMIT 1 OFFSET ?2",
    /* BEGIN */ "BEGIN IMMEDIATE",
    /* COMMIT */ "COMMIT",
    /* ROLLBACK */ "ROLLBACK",
};

struct Store {
    sqlite3* database;
    sqlite3_stmt* statements[STATEMENT_COUNT];
    uint32_t generation;
    RegistryKeyObject* openKeys;
};

pthread_mutex_t storeLock = PTHREAD_MUTEX_INITIALIZER;
Store store;

class LockedStore {
public:
    LockedStore() { pthread_mutex_lock(&storeLock); }
    ~LockedStore() { pthread_mutex_unlock(&storeLock); }
    LockedStore(const LockedStore&) = delete;
    LockedStore& operator=(const LockedStore&) = delete;
};

uint32_t errorFromSqlite(int rc) {
    if (rc == SQLITE_NOMEM) return ERROR_NOT_ENOUGH_MEMORY;
    if (rc == SQLITE_NOTFOUND) return ERROR_FILE_NOT_FOUND;
    return ERROR_REGISTRY_IO_FAILED;
}

// --- The store ------------------------------------------------------------------

void closeDatabase() {
    for (sqlite3_stmt*& statement : store.statements) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    sqlite3_close_v2(store.database);
    store.database = nullptr;
    // Handles of the old store stay in the list until closed but no longer
    // resolve: their generation is behind.
    ++store.generation;
}

// Opens `path` (":memory:" for the store in memory) with its tables in place.
uint32_t openDatabase(const char* path) {
    sqlite3* database = nullptr;
    int rc = sqlite3_open_v2(path, &database,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(database, BUSY_TIMEOUT_MS);
    // Write-ahead logging lets readers of other processes go on during a
    // write; FULL makes each commit durable before the call returns.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(database, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr,
                          nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(database, SCHEMA, nullptr, nullptr, nullptr);
        int end = sqlite3_exec(database, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr,
                               nullptr, nullptr);
        if (rc == SQLITE_OK) rc = end;
    }
    sqlite3_stmt* statements[STATEMENT_COUNT] = {};
    for (int i = 0; rc == SQLITE_OK && i < STATEMENT_COUNT; ++i)
        rc = sqlite3_prepare_v3(database, STATEMENT_SQL[i], -1, SQLITE_PREPARE_PERSISTENT,
                                &statements[i], nullptr);
    if (rc != SQLITE_OK) {
        for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
        sqlite3_close_v2(database);
        return errorFromSqlite(rc);
    }
    closeDatabase();
    store.database = database;
    std::memcpy(store.statements, statements, sizeof statements);
    return ERROR_SUCCESS;
}

// The store every call works on, opened in memory on first use.
uint32_t ensureStore() {
    if (store.database != nullptr) return ERROR_SUCCESS;
    return openDatabase(":memory:");
}

// --- Statements -----------------------------------------------------------------

// The statement, reset and with the integer first parameter bound.
sqlite3_stmt* statementFor(Statement which, int64_t first) {
    sqlite3_stmt* statement = store.statements[which];
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (sqlite3_bind_parameter_count(statement) > 0) sqlite3_bind_int64(statement, 1, first);
    return statement;
}

int bindName(sqlite3_stmt* statement, int index, const char* name) {
    return sqlite3_bind_text(statement, index, name == nullptr ? "" : name, -1, SQLITE_STATIC);
}

// Steps a statement that returns no row: SQLITE_OK or the failure.
int runToEnd(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// One transaction around the calls that change the store.
class Transaction {
public:
    Transaction() : rc_(runToEnd(statementFor(BEGIN, 0))) {}
    ~Transaction() {
        if (rc_ == SQLITE_OK && !committed_) runToEnd(statementFor(ROLLBACK, 0));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // SQLITE_OK when the transaction could start.
    int started() const { return rc_; }
    int commit() {
        int rc = runToEnd(statementFor(COMMIT, 0));
        committed_ = rc == SQLITE_OK;
        return rc;
    }

private:
    int rc_;
    bool committed_ = false;
};

// --- Keys -----------------------------------------------------------------------

struct ResolvedKey {
    int64_t id;
    uint32_t access;
};

bool isRootHandle(HKEY key) {
    uintptr_t value = reinterpret_cast<uintptr_t>(key);
    return value >= ROOT_HANDLE_FIRST &&
           value <= ROOT_HANDLE_FIRST + static_cast<uintptr_t>(ROOT_ID_LAST - ROOT_ID_FIRST);
}

bool isOpenHandle(HKEY key) {
    for (RegistryKeyObject* open = store.openKeys; open != nullptr; open = open->next)
        if (open == key) return true;
    return false;
}

uint32_t resolve(HKEY key, ResolvedKey* resolved) {
    if (isRootHandle(key)) {
        resolved->id = ROOT_ID_FIRST + static_cast<int64_t>(reinterpret_cast<uintptr_t>(key) -
                                                            ROOT_HANDLE_FIRST);
        resolved->access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    if (key == nullptr || !isOpenHandle(key) || key->generation != store.generation)
        return ERROR_INVALID_HANDLE;
    resolved->id = key->id;
    resolved->access = key->access;
    return ERROR_SUCCESS;
}

uint32_t newHandle(int64_t id, uint32_t access, HKEY* result) {
    auto* key = static_cast<RegistryKeyObject*>(std::malloc(sizeof(RegistryKeyObject)));
    if (key == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    *key = {id, access, store.generation, store.openKeys};
    store.openKeys = key;
    *result = key;
    return ERROR_SUCCESS;
}

// Whether the key exists (ERROR_KEY_DELETED if not) and refuses writes.
uint32_t keyInfo(int64_t id, bool* readOnly) {
    sqlite3_stmt* statement = statementFor(KEY_INFO, id);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        *readOnly = sqlite3_column_int(statement, 0) != 0;
        sqlite3_reset(statement);
        return ERROR_SUCCESS;
    }
    sqlite3_reset(statement);
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : errorFromSqlite(rc);
}

// The id of the child called name[0, length) below parent: SQLITE_ROW with
// *child set, SQLITE_DONE when missing, or the failure.
int findChild(int64_t parent, const char* name, size_t length, int64_t* child) {
    sqlite3_stmt* statement = statementFor(FIND_CHILD, parent);
    sqlite3_bind_text(statement, 2, name, static_cast<int>(length), SQLITE_STATIC);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) *child = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return rc;
}

int insertChild(int64_t parent, const char* name, size_t length, int64_t* child) {
    sqlite3_stmt* statement = statementFor(INSERT_KEY, parent);
    sqlite3_bind_text(statement, 2, name, static_cast<int>(length), SQLITE_STATIC);
    int rc = runToEnd(statement);
    if (rc == SQLITE_OK) *child = sqlite3_last_insert_rowid(store.database);
    return rc;
}

// The length of the first component of path, or 0 when it is empty.
size_t componentLength(const char* path) {
    const char* end = std::strchr(path, '\\');
    return end == nullptr ? std::strlen(path) : static_cast<size_t>(end - path);
}

// Walks `path` below `start`. With `create`, missing keys are made (below keys
// that accept writes only) and *created tells whether any was.
uint32_t walkPath(int64_t start, const char* path, bool create, int64_t* found, bool* created) {
    int64_t current = start;
    if (path == nullptr) path = "";
    while (*path != 0) {
        size_t length = componentLength(path);
        if (length == 0) return ERROR_BAD_PATHNAME;
        int64_t child = 0;
        int rc = findChild(current, path, length, &child);
        if (rc == SQLITE_DONE) {
            if (!create) return ERROR_FILE_NOT_FOUND;
            bool readOnly = false;
            uint32_t error = keyInfo(current, &readOnly);
            if (error != ERROR_SUCCESS) return error;
            if (readOnly) return ERROR_ACCESS_DENIED;
            rc = insertChild(current, path, length, &child);
            if (rc != SQLITE_OK) return errorFromSqlite(rc);
            *created = true;
        } else if (rc != SQLITE_ROW) {
            return errorFromSqlite(rc);
        }
        current = child;
        path += length;
        if (*path == '\\' && *++path == 0) return ERROR_BAD_PATHNAME;  // trailing separator
    }
    *found = current;
    return ERROR_SUCCESS;
}

// Hands out the key found at the end of a walk: the root handle itself for an
// empty path on a root, else a new handle with `access`, checked against a key
// that refuses writes.
uint32_t handOut(HKEY parent, const char* path, int64_t id, uint32_t access, HKEY* result) {
    if (isRootHandle(parent) && (path == nullptr || *path == 0)) {
        *result = parent;
        return ERROR_SUCCESS;
    }
    bool readOnly = false;
    uint32_t error = keyInfo(id, &readOnly);
    if (error != ERROR_SUCCESS) return error;
    if (readOnly && (access & ~READ_RIGHTS) != 0) return ERROR_ACCESS_DENIED;
    return newHandle(id, access, result);
}

// Resolves `key` and checks that it grants `rights`.
uint32_t checkKey(HKEY key, uint32_t rights, ResolvedKey* resolved) {
    uint32_t error = ensureStore();
    if (error == ERROR_SUCCESS) error = resolve(key, resolved);
    if (error != ERROR_SUCCESS) return error;
    return (resolved->access & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Checks, inside the change's transaction, that the key still exists and
// accepts writes.
uint32_t checkWritable(int64_t id) {
    bool readOnly = false;
    uint32_t error = keyInfo(id, &readOnly);
    if (error != ERROR_SUCCESS) return error;
    return readOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// --- Values ---------------------------------------------------------------------

// Copies `count` bytes to `data` of `*size` room under the query rules.
uint32_t deliver(const void* bytes, uint32_t count, uint8_t* data, uint32_t* size) {
    if (data == nullptr) {
        if (size != nullptr) *size = count;
        return ERROR_SUCCESS;
    }
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    uint32_t room = *size;
    *size = count;
    if (count > room) return ERROR_MORE_DATA;
    if (count > 0) std::memcpy(data, bytes, count);
    return ERROR_SUCCESS;
}

// Delivers the row's name (column 0) the way the enumerations do.
uint32_t deliverName(sqlite3_stmt* row, char* name, uint32_t* nameSize) {
    if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
    const unsigned char* text = sqlite3_column_text(row, 0);
    if (text == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    auto length = static_cast<uint32_t>(sqlite3_column_bytes(row, 0));
    uint32_t room = *nameSize;
    *nameSize = length;
    if (length >= room) return ERROR_MORE_DATA;
    std::memcpy(name, text, length + 1);
    return ERROR_SUCCESS;
}

uint32_t deliverData(sqlite3_stmt* row, int column, uint8_t* data, uint32_t* size) {
    const void* bytes = sqlite3_column_blob(row, column);
    auto count = static_cast<uint32_t>(sqlite3_column_bytes(row, column));
    if (bytes == nullptr && count > 0) return ERROR_NOT_ENOUGH_MEMORY;
    return deliver(bytes, count, data, size);
}

// After a query found no row: the value is missing, or its key was deleted.
uint32_t missingValueError(int64_t key) {
    bool readOnly = false;
    uint32_t error = keyInfo(key, &readOnly);
    return error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error;
}

// Runs the rows of GET_VALUE / ENUM_VALUE through `use`.
template <typename Use>
uint32_t withValueRow(sqlite3_stmt* statement, int64_t key, Use use) {
    int rc = sqlite3_step(statement);
    uint32_t error = ERROR_SUCCESS;
    if (rc == SQLITE_ROW) {
        error = use(statement);
    } else if (rc != SQLITE_DONE) {
        error = errorFromSqlite(rc);
    }
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE) error = missingValueError(key);
    return error;
}

}  // namespace

// --- Keys -----------------------------------------------------------------------

uint32_t regOpenKey(HKEY parent, const char* subKey, uint32_t access, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(parent, 0, &resolved);
    int64_t id = 0;
    bool created = false;
    if (error == ERROR_SUCCESS) error = walkPath(resolved.id, subKey, false, &id, &created);
    if (error == ERROR_SUCCESS) error = handOut(parent, subKey, id, access, result);
    return error;
}

uint32_t regCreateKey(HKEY parent, const char* subKey, uint32_t options, uint32_t access,
                      HKEY* result, uint32_t* disposition) {
    if (result == nullptr || options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(parent, 0, &resolved);
    if (error != ERROR_SUCCESS) return error;
    Transaction transaction;
    if (transaction.started() != SQLITE_OK) return errorFromSqlite(transaction.started());
    int64_t id = 0;
    bool created = false;
    error = walkPath(resolved.id, subKey, true, &id, &created);
    if (error == ERROR_SUCCESS && created && (resolved.access & KEY_CREATE_SUB_KEY) == 0)
        error = ERROR_ACCESS_DENIED;
    if (error == ERROR_SUCCESS) error = handOut(parent, subKey, id, access, result);
    if (error == ERROR_SUCCESS && transaction.commit() != SQLITE_OK) {
        regCloseKey(*result);
        error = ERROR_REGISTRY_IO_FAILED;
    }
    if (error == ERROR_SUCCESS && disposition != nullptr)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return error;
}

uint32_t regCloseKey(HKEY key) {
    if (isRootHandle(key)) return ERROR_SUCCESS;
    LockedStore locked;
    for (RegistryKeyObject** link = &store.openKeys; *link != nullptr; link = &(*link)->next) {
        if (*link == key) {
            *link = key->next;
            std::free(key);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INVALID_HANDLE;
}

uint32_t regDeleteKey(HKEY parent, const char* subKey) {
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(parent, 0, &resolved);
    if (error != ERROR_SUCCESS) return error;
    if (subKey == nullptr || *subKey == 0) return ERROR_ACCESS_DENIED;  // a key never deletes itself
    Transaction transaction;
    if (transaction.started() != SQLITE_OK) return errorFromSqlite(transaction.started());
    int64_t id = 0;
    bool created = false;
    bool readOnly = false;
    error = walkPath(resolved.id, subKey, false, &id, &created);
    if (error == ERROR_SUCCESS) error = keyInfo(id, &readOnly);
    if (error != ERROR_SUCCESS) return error;
    sqlite3_stmt* hasChild = statementFor(HAS_CHILD, id);
    int rc = sqlite3_step(hasChild);
    sqlite3_reset(hasChild);
    if (rc == SQLITE_ROW || readOnly) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return errorFromSqlite(rc);
    rc = runToEnd(statementFor(DELETE_KEY_VALUES, id));
    if (rc == SQLITE_OK) rc = runToEnd(statementFor(DELETE_KEY, id));
    if (rc == SQLITE_OK) rc = transaction.commit();
    return rc == SQLITE_OK ? ERROR_SUCCESS : errorFromSqlite(rc);
}

uint32_t regEnumKey(HKEY key, uint32_t index, char* name, uint32_t* nameSize) {
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(key, KEY_ENUMERATE_SUB_KEYS, &resolved);
    if (error != ERROR_SUCCESS) return error;
    sqlite3_stmt* statement = statementFor(ENUM_KEY, resolved.id);
    sqlite3_bind_int64(statement, 2, index);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) error = deliverName(statement, name, nameSize);
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    return rc == SQLITE_ROW ? error : errorFromSqlite(rc);
}

// --- Values ---------------------------------------------------------------------

uint32_t regQueryValue(HKEY key, const char* name, uint32_t* type, uint8_t* data,
                       uint32_t* size) {
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(key, KEY_QUERY_VALUE, &resolved);
    if (error != ERROR_SUCCESS) return error;
    sqlite3_stmt* statement = statementFor(GET_VALUE, resolved.id);
    bindName(statement, 2, name);
    return withValueRow(statement, resolved.id, [&](sqlite3_stmt* row) {
        if (type != nullptr) *type = static_cast<uint32_t>(sqlite3_column_int64(row, 0));
        return deliverData(row, 1, data, size);
    });
}

uint32_t regQueryDefaultValue(HKEY key, const char* subKey, char* data, int32_t* size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    HKEY opened = key;
    if (subKey != nullptr && *subKey != 0) {
        uint32_t error = regOpenKey(key, subKey, KEY_QUERY_VALUE, &opened);
        if (error != ERROR_SUCCESS) return error;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    uint32_t count = *size < 0 ? 0 : static_cast<uint32_t>(*size);
    uint32_t type = REG_NONE;
    uint32_t error = regQueryValue(opened, "", &type, nullptr, nullptr);
    if (error == ERROR_FILE_NOT_FOUND)
        error = deliver("", 1, bytes, &count);
    else if (error == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ)
        error = ERROR_INVALID_DATA;
    else if (error == ERROR_SUCCESS)
        error = regQueryValue(opened, "", nullptr, bytes, &count);
    if (opened != key) regCloseKey(opened);
    if (error == ERROR_SUCCESS || error == ERROR_MORE_DATA) *size = static_cast<int32_t>(count);
    return error;
}

uint32_t regSetValue(HKEY key, const char* name, uint32_t type, const uint8_t* data,
                     uint32_t size) {
    if (data == nullptr && size > 0) return ERROR_INVALID_PARAMETER;
    if (size > INT32_MAX) return ERROR_NOT_ENOUGH_MEMORY;
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(key, KEY_SET_VALUE, &resolved);
    if (error != ERROR_SUCCESS) return error;
    Transaction transaction;
    if (transaction.started() != SQLITE_OK) return errorFromSqlite(transaction.started());
    error = checkWritable(resolved.id);
    if (error != ERROR_SUCCESS) return error;
    sqlite3_stmt* statement = statementFor(SET_VALUE, resolved.id);
    bindName(statement, 2, name);
    sqlite3_bind_int64(statement, 3, type);
    // A null blob would store SQL NULL; the empty value is a zero-length blob.
    if (size == 0)
        sqlite3_bind_zeroblob(statement, 4, 0);
    else
        sqlite3_bind_blob(statement, 4, data, static_cast<int>(size), SQLITE_STATIC);
    int rc = runToEnd(statement);
    if (rc == SQLITE_OK) rc = transaction.commit();
    return rc == SQLITE_OK ? ERROR_SUCCESS : errorFromSqlite(rc);
}

uint32_t regDeleteValue(HKEY key, const char* name) {
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(key, KEY_SET_VALUE, &resolved);
    if (error != ERROR_SUCCESS) return error;
    Transaction transaction;
    if (transaction.started() != SQLITE_OK) return errorFromSqlite(transaction.started());
    error = checkWritable(resolved.id);
    if (error != ERROR_SUCCESS) return error;
    sqlite3_stmt* statement = statementFor(DELETE_VALUE, resolved.id);
    bindName(statement, 2, name);
    int rc = runToEnd(statement);
    if (rc != SQLITE_OK) return errorFromSqlite(rc);
    if (sqlite3_changes(store.database) == 0) return ERROR_FILE_NOT_FOUND;
    rc = transaction.commit();
    return rc == SQLITE_OK ? ERROR_SUCCESS : errorFromSqlite(rc);
}

uint32_t regEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type,
                      uint8_t* data, uint32_t* dataSize) {
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(key, KEY_QUERY_VALUE, &resolved);
    if (error != ERROR_SUCCESS) return error;
    sqlite3_stmt* statement = statementFor(ENUM_VALUE, resolved.id);
    sqlite3_bind_int64(statement, 2, index);
    error = withValueRow(statement, resolved.id, [&](sqlite3_stmt* row) {
        uint32_t nameError = deliverName(row, name, nameSize);
        if (nameError != ERROR_SUCCESS) return nameError;
        if (type != nullptr) *type = static_cast<uint32_t>(sqlite3_column_int64(row, 1));
        return deliverData(row, 2, data, dataSize);
    });
    return error == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : error;
}

// --- Set-up ---------------------------------------------------------------------

uint32_t regSetKeyReadOnly(HKEY key, const char* subKey, int32_t readOnly) {
    LockedStore locked;
    ResolvedKey resolved;
    uint32_t error = checkKey(key, 0, &resolved);
    int64_t id = 0;
    bool created = false;
    if (error == ERROR_SUCCESS) error = walkPath(resolved.id, subKey, false, &id, &created);
    if (error != ERROR_SUCCESS) return error;
    sqlite3_stmt* statement = statementFor(SET_READ_ONLY, id);
    sqlite3_bind_int(statement, 2, readOnly != 0);
    int rc = runToEnd(statement);
    return rc == SQLITE_OK ? ERROR_SUCCESS : errorFromSqlite(rc);
}

uint32_t regOpenKeyCount() {
    LockedStore locked;
    uint32_t count = 0;
    for (RegistryKeyObject* open = store.openKeys; open != nullptr; open = open->next) ++count;
    return count;
}

uint32_t regOpenStore(const char* path) {
    if (path == nullptr || *path == 0) return ERROR_INVALID_PARAMETER;
    LockedStore locked;
    return openDatabase(path);
}

uint32_t regResetStore() {
    LockedStore locked;
    closeDatabase();
    return ensureStore();
}

}  // namespace plinth::platform

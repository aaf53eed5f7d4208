// The registry over SQLite.
//
// Store layout (registry.sqlite3 in the machine root, journal in WAL mode):
//
//   keys(id INTEGER PRIMARY KEY, parent INTEGER NULL REFERENCES keys(id) ON DELETE CASCADE,
//        name TEXT, lname TEXT, UNIQUE(parent, lname))
//     One row per key. The five roots have fixed ids 1..5 and no parent; name keeps the
//     spelling given when the key was created, lname is its ASCII lower-case form, which
//     makes names case-insensitive.
//   vals(id INTEGER PRIMARY KEY, key INTEGER REFERENCES keys(id) ON DELETE CASCADE,
//        name TEXT, lname TEXT, type INTEGER, data BLOB, UNIQUE(key, lname))
//     One row per value; data holds the bytes as Windows keeps them. Values enumerate in
//     the order they were first set (id).
//
// Deleting a key deletes the keys below it and all their values through the cascades.
// Every write is one transaction (single statements, or BEGIN IMMEDIATE ... COMMIT when a
// write takes several), so a process ending at any moment leaves the old or the new state.
//
// One connection per process, guarded by a mutex, with its prepared statements cached. It
// is reopened when the machine root changes and in a child after fork().
#include "platform/Registry.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <pthread.h>

#include "platform/MachineRoot.h"

namespace platform {

namespace {

constexpr int kBusyTimeoutMs = 5000;

struct RootKey {
    RegKey handle;
    sqlite3_int64 id;
    const char* name;
};

constexpr RootKey kRoots[] = {
    {HKEY_CLASSES_ROOT, 1, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, 2, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, 3, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, 4, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, 5, "HKEY_CURRENT_CONFIG"},
};

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " UNIQUE(parent, lname));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL,"
    " lname TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, lname));"
    "INSERT OR IGNORE INTO keys(id, parent, name, lname) VALUES"
    " (1, NULL, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),"
    " (2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user'),"
    " (3, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),"
    " (4, NULL, 'HKEY_USERS', 'hkey_users'),"
    " (5, NULL, 'HKEY_CURRENT_CONFIG', 'hkey_current_config');"
    "PRAGMA user_version = 1;";

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// The components of a sub key path; empty components (doubled or trailing "\") are skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

enum Stmt {
    kFindChild,
    kInsertKey,
    kKeyExists,
    kSetValue,
    kQueryValue,
    kDeleteValue,
    kCountChildren,
    kCountValues,
    kDeleteKeyRow,
    kDeleteChildren,
    kDeleteValues,
    kEnumKey,
    kEnumValue,
    kBegin,
    kBeginRead,
    kCommit,
    kRollback,
    kStmtCount
};

const char* const kStmtSql[kStmtCount] = {
    "SELECT id FROM keys WHERE parent = ?1 AND lname = ?2",
    "INSERT INTO keys(parent, name, lname) VALUES(?1, ?2, ?3)",
    "SELECT 1 FROM keys WHERE id = ?1",
    "INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type, data = excluded.data",
    "SELECT type, data FROM vals WHERE key = ?1 AND lname = ?2",
    "DELETE FROM vals WHERE key = ?1 AND lname = ?2",
    "SELECT count(*) FROM keys WHERE parent = ?1",
    "SELECT count(*) FROM vals WHERE key = ?1",
    "DELETE FROM keys WHERE id = ?1",
    "DELETE FROM keys WHERE parent = ?1",
    "DELETE FROM vals WHERE key = ?1",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY lname, id LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "BEGIN IMMEDIATE",
    "BEGIN",
    "COMMIT",
    "ROLLBACK",
};

// Set in a child process by fork().
bool g_forked = false;

struct OpenKey {
    sqlite3_int64 id;
    uint64 generation;
};

std::mutex& TheStoreMutex();

class Store {
public:
    std::mutex& mutex = TheStoreMutex();

    Store()
    {
        // fork() waits for a registry call in progress, so the child's copy of the mutex
        // is never left locked by a thread the child does not have.
        pthread_atfork([] { TheStoreMutex().lock(); }, [] { TheStoreMutex().unlock(); },
                       [] {
                           g_forked = true;
                           TheStoreMutex().unlock();
                       });
    }

    // Makes sure the connection for the current machine root is open. Caller holds mutex.
    bool Ensure()
    {
        if (g_forked) {
            // A connection must not be used across fork(); the child drops (never closes)
            // the parent's and opens its own.
            g_forked = false;
            db_ = nullptr;
            for (auto& s : stmts_) s = nullptr;
            file_.clear();
            rootVars_.clear();
        }
        // The variables that choose the machine root, compared as they stand: cheaper than
        // working out the root on every call.
        std::string vars;
        for (const char* name : {"TARNHOLT_ROOT", "XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            vars += v ? v : "";
            vars += '\n';
        }
        if (db_ && vars == rootVars_) return true;
        const std::filesystem::path file = MachineRoot() / "registry.sqlite3";
        if (db_ && file == file_) {
            rootVars_ = std::move(vars);
            return true;
        }
        Close();
        if (!Open(file)) return false;
        rootVars_ = std::move(vars);
        return true;
    }

    void Close()
    {
        if (!db_) return;
        for (auto& s : stmts_) {
            if (s) sqlite3_finalize(s);
            s = nullptr;
        }
        sqlite3_close(db_);
        db_ = nullptr;
        file_.clear();
        rootVars_.clear();
    }

    sqlite3_stmt* Get(Stmt which)
    {
        sqlite3_stmt*& s = stmts_[which];
        if (!s && sqlite3_prepare_v3(db_, kStmtSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            s = nullptr;
        return s;
    }

    uint64 generation = 0;
    std::unordered_map<RegKey, OpenKey> handles;
    RegKey nextHandle = 0x100;

private:
    bool Open(const std::filesystem::path& file)
    {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            if (db) sqlite3_close(db);
            return false;
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db, 1);
        // WAL: readers and one writer at once across processes. synchronous=NORMAL keeps the
        // store consistent at any crash; a power cut may lose the last writes, never more.
        bool ok = Exec(db, "PRAGMA journal_mode = WAL") && Exec(db, "PRAGMA synchronous = NORMAL") &&
                  Exec(db, "PRAGMA foreign_keys = ON");
        if (ok) {
            ok = Exec(db, "BEGIN IMMEDIATE");
            if (ok) {
                if (Exec(db, kSchema))
                    ok = Exec(db, "COMMIT");
                else {
                    Exec(db, "ROLLBACK");
                    ok = false;
                }
            }
        }
        if (!ok) {
            sqlite3_close(db);
            return false;
        }
        db_ = db;
        file_ = file;
        // Handles stay valid while the store is the same file (as when a child process
        // reopens it after fork()); a store of another root makes them stale.
        if (file != generationFile_) {
            ++generation;
            generationFile_ = file;
        }
        return true;
    }

    static bool Exec(sqlite3* db, const char* sql)
    {
        // PRAGMA journal_mode answers a row; sqlite3_exec steps through it.
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::string rootVars_;
    std::filesystem::path generationFile_;
    sqlite3_stmt* stmts_[kStmtCount] = {};
};

std::mutex& TheStoreMutex()
{
    static std::mutex* mutex = new std::mutex;  // never destroyed, like the store
    return *mutex;
}

Store& TheStore()
{
    static Store* store = new Store;  // never destroyed: usable from other static destructors
    return *store;
}

// Resets a cached statement when it goes out of scope, so it holds no read lock.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use()
    {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* operator*() const { return s_; }

private:
    sqlite3_stmt* s_;
};

void BindText(sqlite3_stmt* s, int index, std::string_view text)
{
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// A cached statement with a key id bound to its first parameter; false when it cannot be had.
Use Bound(Store& store, Stmt which, sqlite3_int64 id)
{
    sqlite3_stmt* s = store.Get(which);
    if (s) sqlite3_bind_int64(s, 1, id);
    return Use(s);
}

// Runs a statement that answers no rows; true when it ran to the end.
bool StepDone(const Use& s)
{
    return s && sqlite3_step(*s) == SQLITE_DONE;
}

bool Run(Store& store, Stmt which)
{
    return StepDone(Use(store.Get(which)));
}

bool Run(Store& store, Stmt which, sqlite3_int64 id)
{
    return StepDone(Bound(store, which, id));
}

// A text column as a string (empty for NULL).
std::string ColumnText(sqlite3_stmt* s, int column)
{
    const unsigned char* text = sqlite3_column_text(s, column);
    return std::string(text ? reinterpret_cast<const char*>(text) : "", size_t(sqlite3_column_bytes(s, column)));
}

// A write transaction of several statements; rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Store& store) : Transaction(store, kBegin, kRollback) {}
    ~Transaction()
    {
        if (active_) Run(store_, end_);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Active() const { return active_; }
    bool Commit()
    {
        if (!active_ || !Run(store_, kCommit)) return false;
        active_ = false;
        return true;
    }

protected:
    // Runs begin; end runs when the transaction goes out of scope still active.
    Transaction(Store& store, Stmt begin, Stmt end) : store_(store), end_(end), active_(Run(store, begin)) {}

private:
    Store& store_;
    Stmt end_;
    bool active_;
};

// A read transaction over several statements: one snapshot, and one lock instead of one
// per statement. Ends when it goes out of scope.
class ReadTransaction : private Transaction {
public:
    explicit ReadTransaction(Store& store) : Transaction(store, kBeginRead, kCommit) {}
};

// Everything below runs with the store's mutex held and the connection open.

// The key id behind a handle; 0 when the handle is not valid for this connection.
sqlite3_int64 KeyIdOf(Store& store, RegKey key)
{
    for (const RootKey& root : kRoots)
        if (root.handle == key) return root.id;
    auto it = store.handles.find(key);
    if (it == store.handles.end() || it->second.generation != store.generation) return 0;
    return it->second.id;
}

bool KeyExists(Store& store, sqlite3_int64 id)
{
    Use s = Bound(store, kKeyExists, id);
    return s && sqlite3_step(*s) == SQLITE_ROW;
}

// The id of the child; 0 when there is none, -1 on a failure of the store.
sqlite3_int64 FindChild(Store& store, sqlite3_int64 parent, std::string_view name)
{
    Use s = Bound(store, kFindChild, parent);
    if (!s) return -1;
    BindText(*s, 2, Lower(name));
    const int rc = sqlite3_step(*s);
    if (rc == SQLITE_ROW) return sqlite3_column_int64(*s, 0);
    return rc == SQLITE_DONE ? 0 : -1;
}

// Walks a sub key path; 0 when a component is missing, -1 on a failure.
sqlite3_int64 Walk(Store& store, sqlite3_int64 id, std::string_view path)
{
    for (std::string_view part : SplitKeyPath(path)) {
        id = FindChild(store, id, part);
        if (id <= 0) return id;
    }
    return id;
}

RegKey NewHandle(Store& store, sqlite3_int64 id)
{
    RegKey h = store.nextHandle++;
    // Handles never collide with the roots' fixed values or with 0.
    if (store.nextHandle >= 0x80000000u) store.nextHandle = 0x100;
    while (store.handles.count(h)) h = store.nextHandle++;
    store.handles[h] = OpenKey{id, store.generation};
    return h;
}

// Deletes the key's sub keys (recursively, through the cascade) and its values.
bool ClearKey(Store& store, sqlite3_int64 id)
{
    return Run(store, kDeleteChildren, id) && Run(store, kDeleteValues, id);
}

int64 Count(Store& store, Stmt which, sqlite3_int64 id)
{
    Use s = Bound(store, which, id);
    if (!s || sqlite3_step(*s) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(*s, 0);
}

void CopyBlob(sqlite3_stmt* s, int column, std::vector<uint8>& data)
{
    const void* bytes = sqlite3_column_blob(s, column);
    const int size = sqlite3_column_bytes(s, column);
    if (bytes && size > 0)
        data.assign(static_cast<const uint8*>(bytes), static_cast<const uint8*>(bytes) + size);
    else
        data.clear();
}

// Locks the store and opens its connection (kXErrFailed when it cannot be opened), then
// finds the id of the key behind a handle (kXErrMissing when the handle is not valid).
#define TH_REG_KEY(store, id, key)                         \
    Store& store = TheStore();                             \
    std::lock_guard<std::mutex> regLock(store.mutex);      \
    if (!store.Ensure()) return kXErrFailed;               \
    sqlite3_int64 id = KeyIdOf(store, key);                \
    if (id == 0) return kXErrMissing

}  // namespace

XResult RegCreateKey(RegKey parent, std::string_view subKey, RegKey& out)
{
    out = 0;
    TH_REG_KEY(store, id, parent);
    // Try without writing first: opening an existing key is the common case.
    sqlite3_int64 found;
    {
        ReadTransaction read(store);
        found = Walk(store, id, subKey);
    }
    if (found < 0) return kXErrFailed;
    if (found > 0) {
        out = NewHandle(store, found);
        return kXOk;
    }
    Transaction tx(store);
    if (!tx.Active()) return kXErrFailed;
    if (!KeyExists(store, id)) return kXErrFailed;  // the parent was deleted meanwhile
    for (std::string_view part : SplitKeyPath(subKey)) {
        sqlite3_int64 child = FindChild(store, id, part);
        if (child < 0) return kXErrFailed;
        if (child == 0) {
            Use s = Bound(store, kInsertKey, id);
            if (!s) return kXErrFailed;
            BindText(*s, 2, part);
            BindText(*s, 3, Lower(part));
            if (sqlite3_step(*s) != SQLITE_DONE) return kXErrFailed;
            child = sqlite3_last_insert_rowid(sqlite3_db_handle(*s));
        }
        id = child;
    }
    if (!tx.Commit()) return kXErrFailed;
    out = NewHandle(store, id);
    return kXOk;
}

XResult RegOpenKey(RegKey parent, std::string_view subKey, RegKey& out)
{
    out = 0;
    TH_REG_KEY(store, id, parent);
    ReadTransaction read(store);
    if (!KeyExists(store, id)) return kXErrFailed;
    id = Walk(store, id, subKey);
    if (id <= 0) return kXErrFailed;
    out = NewHandle(store, id);
    return kXOk;
}

XResult RegCloseKey(RegKey key)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    for (const RootKey& root : kRoots)
        if (root.handle == key) return kXOk;
    return store.handles.erase(key) ? kXOk : kXErrMissing;
}

XResult RegSetValue(RegKey key, std::string_view name, uint32 type, const void* data, size_t size)
{
    if (size > 0 && !data) return kXErrMissing;
    if (size > 0x7FFFFFFF) return kXErrFailed;
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kSetValue, id);
    if (!s) return kXErrFailed;
    BindText(*s, 2, name);
    BindText(*s, 3, Lower(name));
    sqlite3_bind_int64(*s, 4, type);
    sqlite3_bind_blob(*s, 5, size ? data : "", int(size), SQLITE_TRANSIENT);
    // Fails with a foreign key error when the key has been deleted.
    return sqlite3_step(*s) == SQLITE_DONE ? kXOk : kXErrFailed;
}

XResult RegQueryValue(RegKey key, std::string_view name, uint32& type, std::vector<uint8>& data)
{
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kQueryValue, id);
    if (!s) return kXErrFailed;
    BindText(*s, 2, Lower(name));
    if (sqlite3_step(*s) != SQLITE_ROW) return kXErrFailed;
    type = uint32(sqlite3_column_int64(*s, 0));
    CopyBlob(*s, 1, data);
    return kXOk;
}

XResult RegDeleteValue(RegKey key, std::string_view name)
{
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kDeleteValue, id);
    if (!s) return kXErrFailed;
    BindText(*s, 2, Lower(name));
    if (sqlite3_step(*s) != SQLITE_DONE) return kXErrFailed;
    return sqlite3_changes(sqlite3_db_handle(*s)) > 0 ? kXOk : kXErrFailed;
}

XResult RegDeleteKey(RegKey parent, std::string_view subKey)
{
    if (SplitKeyPath(subKey).empty()) return kXErrFailed;
    TH_REG_KEY(store, parentId, parent);
    Transaction tx(store);
    if (!tx.Active()) return kXErrFailed;
    const sqlite3_int64 id = Walk(store, parentId, subKey);
    if (id <= 0) return kXErrFailed;
    if (Count(store, kCountChildren, id) != 0) return kXErrFailed;
    if (!Run(store, kDeleteKeyRow, id)) return kXErrFailed;
    return tx.Commit() ? kXOk : kXErrFailed;
}

XResult RegDeleteTree(RegKey parent, std::string_view subKey)
{
    TH_REG_KEY(store, parentId, parent);
    Transaction tx(store);
    if (!tx.Active()) return kXErrFailed;
    if (!KeyExists(store, parentId)) return kXErrFailed;
    if (SplitKeyPath(subKey).empty()) {
        if (!ClearKey(store, parentId)) return kXErrFailed;
    } else {
        const sqlite3_int64 id = Walk(store, parentId, subKey);
        if (id <= 0) return kXErrFailed;
        if (!Run(store, kDeleteKeyRow, id)) return kXErrFailed;
    }
    return tx.Commit() ? kXOk : kXErrFailed;
}

XResult RegEnumKey(RegKey key, uint32 index, std::string& name)
{
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kEnumKey, id);
    if (!s) return kXErrFailed;
    sqlite3_bind_int64(*s, 2, index);
    if (sqlite3_step(*s) != SQLITE_ROW) return kXErrFailed;
    name = ColumnText(*s, 0);
    return kXOk;
}

XResult RegEnumValue(RegKey key, uint32 index, std::string& name, uint32& type, std::vector<uint8>& data)
{
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kEnumValue, id);
    if (!s) return kXErrFailed;
    sqlite3_bind_int64(*s, 2, index);
    if (sqlite3_step(*s) != SQLITE_ROW) return kXErrFailed;
    name = ColumnText(*s, 0);
    type = uint32(sqlite3_column_int64(*s, 1));
    CopyBlob(*s, 2, data);
    return kXOk;
}

XResult RegQueryInfoKey(RegKey key, uint32& subKeys, uint32& values)
{
    TH_REG_KEY(store, id, key);
    ReadTransaction read(store);
    if (!KeyExists(store, id)) return kXErrFailed;
    const int64 k = Count(store, kCountChildren, id);
    const int64 v = Count(store, kCountValues, id);
    if (k < 0 || v < 0) return kXErrFailed;
    subKeys = uint32(k);
    values = uint32(v);
    return kXOk;
}

XResult RegSetString(RegKey key, std::string_view name, std::string_view value, uint32 type)
{
    std::string bytes(value);
    bytes.push_back('\0');
    return RegSetValue(key, name, type, bytes.data(), bytes.size());
}

XResult RegSetDword(RegKey key, std::string_view name, uint32 value)
{
    const uint8 bytes[4] = {uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24)};
    return RegSetValue(key, name, REG_DWORD, bytes, sizeof(bytes));
}

XResult RegSetMultiString(RegKey key, std::string_view name, const std::vector<std::string>& values)
{
    std::string bytes;
    for (const std::string& v : values) {
        // A string cannot hold a NUL here: it would end the string early.
        bytes.append(v.data(), strnlen(v.data(), v.size()));
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    if (values.empty()) bytes.assign(1, '\0');
    return RegSetValue(key, name, REG_MULTI_SZ, bytes.data(), bytes.size());
}

XResult RegQueryString(RegKey key, std::string_view name, std::string& value)
{
    uint32 type = REG_NONE;
    std::vector<uint8> data;
    if (XResult r = RegQueryValue(key, name, type, data); r != kXOk) return r;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return kXErrFailed;
    const char* text = reinterpret_cast<const char*>(data.data());
    value.assign(text ? text : "", data.empty() ? 0 : strnlen(text, data.size()));
    return kXOk;
}

XResult RegQueryDword(RegKey key, std::string_view name, uint32& value)
{
    uint32 type = REG_NONE;
    std::vector<uint8> data;
    if (XResult r = RegQueryValue(key, name, type, data); r != kXOk) return r;
    if (type != REG_DWORD || data.size() != 4) return kXErrFailed;
    value = uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
    return kXOk;
}

XResult RegQueryMultiString(RegKey key, std::string_view name, std::vector<std::string>& values)
{
    uint32 type = REG_NONE;
    std::vector<uint8> data;
    if (XResult r = RegQueryValue(key, name, type, data); r != kXOk) return r;
    if (type != REG_MULTI_SZ) return kXErrFailed;
    values.clear();
    size_t pos = 0;
    while (pos < data.size()) {
        const char* start = reinterpret_cast<const char*>(data.data()) + pos;
        const size_t len = strnlen(start, data.size() - pos);
        if (len == 0) break;  // the empty string that ends the list
        values.emplace_back(start, len);
        pos += len + 1;
    }
    return kXOk;
}

void RegShutdown()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.Close();
    store.handles.clear();
}

}  // namespace platform

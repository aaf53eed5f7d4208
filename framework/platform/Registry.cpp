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

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pthread.h>

#include "platform/CaseMatch.h"
#include "platform/Log.h"
#include "platform/MachineRoot.h"
#include "platform/RegistryVfs.h"

namespace platform {

namespace {

using registry_detail::FileProblem;
using registry_detail::kStoreVfsName;
using registry_detail::OpenRefusal;
using registry_detail::RegisterStoreVfs;

constexpr int kBusyTimeoutMs = 5000;

struct RootKey {
    RegKey handle;
    sqlite3_int64 id;
    const char* name;
};

constexpr RootKey kRoots[] = {
    {HKEY_CLASSES_ROOT, 1, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, 2, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, 3, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, 4, "HKEY_USERS"},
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
// The user_version of a store whose schema is complete; opening such a store writes nothing.
constexpr int kSchemaVersion = 1;

// Set by RegForceReadOnlyOpen: the store is opened as if it could not be written.
bool g_forceReadOnly = false;
// Set by RegSetStoreOpenHook: run between the check of the store's names and their open.
std::function<void()> g_beforeStoreOpen;

// The codes of a damaged store file.
bool IsDamage(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// The reason the calling thread's last registry call failed ("" when it did not, or only
// found nothing).
thread_local std::string t_failureText;

// The store file of the machine root: the root folder itself may be reached through links
// (it is the user's choice), the file is named below its real path so that SQLite can refuse
// a link in place of the file or its companions.
std::filesystem::path StoreFileOf(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(root, ec);
    return (ec ? root : real) / "registry.sqlite3";
}

// Why the store and its companions (-wal, -shm, -journal) may not be opened; "" when they
// may.
std::string StoreProblem(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::string why = FileProblem(file.string() + suffix);
        if (!why.empty()) return why;
    }
    return std::string();
}

// A file path as an SQLite URI path ("%", "?" and "#" escaped).
std::string UriPath(const std::filesystem::path& file) {
    std::string out = "file:";
    for (char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[(unsigned char)c >> 4];
            out += hex[(unsigned char)c & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The components of a sub key path; empty components (doubled or trailing "\") are skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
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
    kSavepoint,
    kRelease,
    kRollbackTo,
    kStmtCount
};

const char* const kStmtSql[kStmtCount] = {
    "SELECT id FROM keys WHERE parent = ?1 AND lname = ?2",
    "INSERT INTO keys(parent, name, lname) VALUES(?1, ?2, ?3)",
    "SELECT 1 FROM keys WHERE id = ?1",
    ("INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, lname) DO UPDATE "
     "SET type = excluded.type, data = excluded.data"),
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
    "SAVEPOINT reg",
    "RELEASE reg",
    "ROLLBACK TO reg",
};

// Set in a child process by fork().
bool g_forked = false;

struct OpenKey {
    sqlite3_int64 id;
    uint64 generation;
};

std::mutex& TheStoreMutex();
class Store;
Store& TheStore();

class Store {
public:
    std::mutex& mutex = TheStoreMutex();
    // The open store failed its check or answered a damage code: reads that find nothing
    // and every write answer kXErrCorrupt (never "missing").
    bool corrupt = false;
    // The store could be opened for reading only: writes fail.
    bool readOnly = false;
    // Why the last open refused the store or a companion as no regular file (or a link);
    // "" when it did not.
    std::string refused;
    // The process is exiting: the connection is closed after each call, so that the store
    // file alone holds every committed value.
    bool exiting = false;

    Store() {
        // fork() waits for a registry call in progress, so the child's copy of the mutex
        // is never left locked by a thread the child does not have.
        pthread_atfork([] { TheStoreMutex().lock(); }, [] { TheStoreMutex().unlock(); },
                       [] {
                           g_forked = true;
                           TheStoreMutex().unlock();
                       });
        std::atexit(&Store::CloseAtExit);
    }

    // Notes damage found by a statement (once per connection in the log).
    void MarkDamaged(int rc) {
        if (corrupt) return;
        corrupt = true;
        LogLine("Registry: the store %s is damaged (%s)", file_.c_str(), sqlite3_errstr(rc));
    }

    // Keeps the connection's last error as the calling thread's failure text, unless that
    // call only found nothing.
    void NoteFailure() const {
        if (!db_) return;
        const int rc = sqlite3_errcode(db_);
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            t_failureText = OpenRefusal().empty() ? std::string(sqlite3_errmsg(db_)) : OpenRefusal();
    }

    // Closes the connection once no transaction is open, when the process is exiting.
    void CloseIfExiting() {
        if (exiting && db_ && sqlite3_get_autocommit(db_)) Close();
    }

    // Waits until no other thread's RegTransaction is open, then makes sure the connection
    // is open; false when it cannot be, or when this thread's transaction has been ended
    // by a failure (its next writes would land one by one). Caller holds mutex.
    bool Ensure() {
        txEnded.wait(mutex, [this] { return txDepth == 0 || txOwner == std::this_thread::get_id() || g_forked; });
        if (!EnsureOpen()) return false;
        return txDepth == 0 || !sqlite3_get_autocommit(db_);
    }

    // Makes sure the connection for the current machine root is open. Caller holds mutex.
    bool EnsureOpen() {
        if (g_forked) {
            // A connection must not be used across fork(); the child drops (never closes)
            // the parent's and opens its own. A transaction of the parent's other threads
            // does not exist here.
            g_forked = false;
            if (txOwner != std::this_thread::get_id()) txDepth = 0;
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
        const std::filesystem::path file = StoreFileOf(MachineRoot());
        if (db_ && file == file_) {
            rootVars_ = std::move(vars);
            return true;
        }
        Close();
        if (!Open(file)) return false;
        rootVars_ = std::move(vars);
        return true;
    }

    void Close() {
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

    sqlite3_stmt* Get(Stmt which) {
        sqlite3_stmt*& s = stmts_[which];
        if (!s) {
            const int rc = sqlite3_prepare_v3(db_, kStmtSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            if (rc != SQLITE_OK) {
                s = nullptr;
                if (IsDamage(rc)) MarkDamaged(rc);
            }
        }
        return s;
    }

    uint64 generation = 0;
    std::unordered_map<RegKey, OpenKey> handles;
    RegKey nextHandle = 0x100;

    // The open RegTransaction: its thread and nesting depth (0: none). Other threads'
    // calls wait on txEnded until it ends.
    std::thread::id txOwner;
    int txDepth = 0;
    std::condition_variable_any txEnded;

private:
    // Opens the store for reading and writing, or for reading only when it cannot be
    // written (a read-only or immutable file or folder). The schema is written only when
    // the store is not at the current version, so reading never writes and never waits
    // for another process's writer. A damaged store opens all the same, marked corrupt.
    bool Open(const std::filesystem::path& file) {
        corrupt = false;
        readOnly = false;
        refused.clear();
        if (std::string why = StoreProblem(file); !why.empty()) {
            refused = why;
            t_failureText = std::move(why);
            return false;
        }
        if (g_beforeStoreOpen) g_beforeStoreOpen();
        if (!RegisterStoreVfs()) {
            t_failureText = file.string() + ": SQLite has no unix VFS to open it with";
            return false;
        }
        OpenRefusal().clear();
        file_ = file;
        sqlite3* db = OpenConnection(file, !g_forceReadOnly);
        if (!db) {
            file_.clear();
            return false;
        }
        // WAL: readers and one writer at once across processes. synchronous=NORMAL keeps the
        // store consistent at any crash; a power cut may lose the last writes, never more.
        Exec(db, "PRAGMA synchronous = NORMAL");
        Exec(db, "PRAGMA foreign_keys = ON");
        int rc = SQLITE_OK;
        int version = UserVersion(db, rc);
        if (!IsDamage(rc) && rc != SQLITE_OK && !readOnly && !Refused()) {
            // Readable only without writing (no -wal or -shm can be made beside the file).
            sqlite3_close(db);
            db = OpenConnection(file, false);
            if (!db) {
                file_.clear();
                return false;
            }
            Exec(db, "PRAGMA foreign_keys = ON");
            version = UserVersion(db, rc);
        }
        if (Refused()) {
            // A companion that is no regular file: nothing of the store is used.
            sqlite3_close(db);
            file_.clear();
            return false;
        }
        if (IsDamage(rc)) {
            MarkDamaged(rc);
        } else if (version != kSchemaVersion && !readOnly) {
            bool ok = Exec(db, "PRAGMA journal_mode = WAL") && Exec(db, "BEGIN IMMEDIATE");
            if (ok) {
                if (Exec(db, kSchema))
                    ok = Exec(db, "COMMIT");
                else {
                    Exec(db, "ROLLBACK");
                    ok = false;
                }
            }
            if (!ok) {
                const int err = sqlite3_extended_errcode(db);
                if (IsDamage(err)) {
                    MarkDamaged(err);
                } else if (version == 0) {
                    // A new store that cannot be made.
                    t_failureText = file.string() + ": " + sqlite3_errmsg(db);
                    sqlite3_close(db);
                    file_.clear();
                    return false;
                }
            }
        }
        if (!corrupt) {
            // A damaged page may lie where no read of today goes: the whole file is checked.
            sqlite3_stmt* check = nullptr;
            rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(check);
                const unsigned char* answer = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
                if (rc == SQLITE_ROW && (!answer || std::strcmp(reinterpret_cast<const char*>(answer), "ok") != 0))
                    rc = SQLITE_CORRUPT;
            }
            sqlite3_finalize(check);
            if (IsDamage(rc)) MarkDamaged(rc);
        }
        if (Refused()) {
            sqlite3_close(db);
            file_.clear();
            return false;
        }
        db_ = db;
        // Handles stay valid while the store is the same file (as when a child process
        // reopens it after fork()); a store of another root makes them stale.
        if (file != generationFile_) {
            ++generation;
            generationFile_ = file;
        }
        return true;
    }

    // Whether an open of the connection refused a file that is no regular file (then the
    // failure text and refused say which); the connection is then not to be used.
    bool Refused(sqlite3* db = nullptr, const std::filesystem::path& file = {}) {
        // SQLite looks for a link at the store's name itself before it opens it.
        if (OpenRefusal().empty() && db && sqlite3_extended_errcode(db) == SQLITE_CANTOPEN_SYMLINK)
            OpenRefusal() = FileProblem(file.string());
        if (OpenRefusal().empty()) return false;
        refused = OpenRefusal();
        t_failureText = OpenRefusal();
        return true;
    }

    // A connection to the file: for reading and writing when writable and possible, else
    // for reading only (sets readOnly); null when the file cannot be opened at all. Every
    // file is opened through the store's VFS.
    sqlite3* OpenConnection(const std::filesystem::path& file, bool writable) {
        sqlite3* db = nullptr;
        // Why the file could not be opened for writing: the failure text when nothing works.
        std::string writeFailure;
        if (writable) {
            const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
            if (sqlite3_open_v2(file.c_str(), &db, flags, kStoreVfsName) == SQLITE_OK &&
                !sqlite3_db_readonly(db, "main")) {
                Configure(db);
                return db;
            }
            writeFailure = OpenFailure(db, file);
            const bool wasRefused = Refused(db, file);
            sqlite3_close(db);
            db = nullptr;
            if (wasRefused) return nullptr;
        }
        readOnly = true;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            t_failureText = writeFailure.empty() ? file.string() + ": " + std::strerror(ENOENT) : writeFailure;
            return nullptr;
        }
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
        if (sqlite3_open_v2(file.c_str(), &db, flags, kStoreVfsName) == SQLITE_OK) {
            Configure(db);
            int rc = SQLITE_OK;
            UserVersion(db, rc);
            if (rc == SQLITE_OK || IsDamage(rc)) return db;
        }
        sqlite3_close(db);
        db = nullptr;
        if (Refused()) return nullptr;
        // Nothing can be made beside the file (a read-only folder): it is read as it
        // stands, without the write-ahead log. Nobody can be writing where no log can be.
        const int uriFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW;
        if (sqlite3_open_v2((UriPath(file) + "?immutable=1").c_str(), &db, uriFlags, kStoreVfsName) == SQLITE_OK) {
            Configure(db);
            return db;
        }
        t_failureText = OpenFailure(db, file);
        sqlite3_close(db);
        Refused();
        return nullptr;
    }

    // Why a connection could not be opened, as SQLite and the system say it.
    static std::string OpenFailure(sqlite3* db, const std::filesystem::path& file) {
        if (!db) return file.string() + ": " + std::strerror(ENOMEM);
        std::string text = file.string() + ": ";
        text += sqlite3_db_readonly(db, "main") == 1 ? "it can only be read" : sqlite3_errmsg(db);
        if (const int err = sqlite3_system_errno(db); err != 0) text += std::string(" (") + std::strerror(err) + ")";
        return text;
    }

    static void Configure(sqlite3* db) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db, 1);
    }

    // The store's user_version; rc receives the result of reading it.
    static int UserVersion(sqlite3* db, int& rc) {
        sqlite3_stmt* s = nullptr;
        int version = 0;
        rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                version = sqlite3_column_int(s, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return version;
    }

    static void CloseAtExit() {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        store.exiting = true;
        if (g_forked) return;  // the parent's connection is not this process's to close
        store.CloseIfExiting();
    }

    static bool Exec(sqlite3* db, const char* sql) {
        // PRAGMA journal_mode answers a row; sqlite3_exec steps through it.
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::string rootVars_;
    std::filesystem::path generationFile_;
    sqlite3_stmt* stmts_[kStmtCount] = {};
};

std::mutex& TheStoreMutex() {
    static std::mutex* mutex = new std::mutex;  // never destroyed, like the store
    return *mutex;
}

Store& TheStore() {
    static Store* store = new Store;  // never destroyed: usable from other static destructors
    return *store;
}

// sqlite3_step, noting a damaged store.
int Step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    if (IsDamage(rc)) TheStore().MarkDamaged(rc);
    return rc;
}

// The answer of a failed call: a damaged store is not a missing value.
XResult Failure(const Store& store) {
    store.NoteFailure();
    return store.corrupt ? kXErrCorrupt : kXErrFailed;
}

// Closes the connection after a call made while the process exits.
struct CloseIfExiting {
    Store& store;
    ~CloseIfExiting() { store.CloseIfExiting(); }
};

// Resets a cached statement when it goes out of scope, so it holds no read lock.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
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

void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// A cached statement with a key id bound to its first parameter; false when it cannot be had.
Use Bound(Store& store, Stmt which, sqlite3_int64 id) {
    sqlite3_stmt* s = store.Get(which);
    if (s) sqlite3_bind_int64(s, 1, id);
    return Use(s);
}

// Runs a statement that answers no rows; true when it ran to the end.
bool StepDone(const Use& s) {
    return s && Step(*s) == SQLITE_DONE;
}

bool Run(Store& store, Stmt which) {
    return StepDone(Use(store.Get(which)));
}

bool Run(Store& store, Stmt which, sqlite3_int64 id) {
    return StepDone(Bound(store, which, id));
}

// A text column as a string (empty for NULL).
std::string ColumnText(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return std::string(text ? reinterpret_cast<const char*>(text) : "", size_t(sqlite3_column_bytes(s, column)));
}

// A write transaction of several statements; rolled back unless committed. Inside a
// RegTransaction it is a savepoint of that one.
class Transaction {
public:
    explicit Transaction(Store& store) : Transaction(store, kBegin, kRollback) {}
    ~Transaction() {
        if (!active_) return;
        Run(store_, end_);
        if (end_ == kRollbackTo) Run(store_, kRelease);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Active() const { return active_; }
    bool Commit() {
        if (!active_ || !Run(store_, end_ == kRollbackTo ? kRelease : kCommit)) return false;
        active_ = false;
        return true;
    }

protected:
    // Runs begin; end runs when the transaction goes out of scope still active.
    Transaction(Store& store, Stmt begin, Stmt end)
        : store_(store),
          end_(store.txDepth > 0 ? kRollbackTo : end),
          active_(Run(store, store.txDepth > 0 ? kSavepoint : begin)) {}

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
sqlite3_int64 KeyIdOf(Store& store, RegKey key) {
    for (const RootKey& root : kRoots)
        if (root.handle == key) return root.id;
    auto it = store.handles.find(key);
    if (it == store.handles.end() || it->second.generation != store.generation) return 0;
    return it->second.id;
}

bool KeyExists(Store& store, sqlite3_int64 id) {
    Use s = Bound(store, kKeyExists, id);
    return s && Step(*s) == SQLITE_ROW;
}

// The id of the child; 0 when there is none, -1 on a failure of the store.
sqlite3_int64 FindChild(Store& store, sqlite3_int64 parent, std::string_view name) {
    Use s = Bound(store, kFindChild, parent);
    if (!s) return -1;
    BindText(*s, 2, LoweredCase(name));
    const int rc = Step(*s);
    if (rc == SQLITE_ROW) return sqlite3_column_int64(*s, 0);
    return rc == SQLITE_DONE ? 0 : -1;
}

// Walks a sub key path; 0 when a component is missing, -1 on a failure.
sqlite3_int64 Walk(Store& store, sqlite3_int64 id, std::string_view path) {
    for (std::string_view part : SplitKeyPath(path)) {
        id = FindChild(store, id, part);
        if (id <= 0) return id;
    }
    return id;
}

RegKey NewHandle(Store& store, sqlite3_int64 id) {
    RegKey h = store.nextHandle++;
    // Handles never collide with the roots' fixed values or with 0.
    if (store.nextHandle >= 0x80000000u) store.nextHandle = 0x100;
    while (store.handles.count(h)) h = store.nextHandle++;
    store.handles[h] = OpenKey{id, store.generation};
    return h;
}

// Deletes the key's sub keys (recursively, through the cascade) and its values.
bool ClearKey(Store& store, sqlite3_int64 id) {
    return Run(store, kDeleteChildren, id) && Run(store, kDeleteValues, id);
}

int64 Count(Store& store, Stmt which, sqlite3_int64 id) {
    Use s = Bound(store, which, id);
    if (!s || Step(*s) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(*s, 0);
}

void CopyBlob(sqlite3_stmt* s, int column, std::vector<uint8>& data) {
    const void* bytes = sqlite3_column_blob(s, column);
    const int size = sqlite3_column_bytes(s, column);
    if (bytes && size > 0)
        data.assign(static_cast<const uint8*>(bytes), static_cast<const uint8*>(bytes) + size);
    else
        data.clear();
}

// Locks the store and opens its connection (kXErrFailed when it cannot be opened), then
// finds the id of the key behind a handle (kXErrMissing when the handle is not valid).
#define TH_REG_KEY(store, id, key)                    \
    t_failureText.clear();                            \
    OpenRefusal().clear();                            \
    Store& store = TheStore();                        \
    std::lock_guard<std::mutex> regLock(store.mutex); \
    CloseIfExiting closeIfExiting{store};             \
    if (!store.Ensure()) return kXErrFailed;          \
    sqlite3_int64 id = KeyIdOf(store, key);           \
    if (id == 0) return kXErrMissing

}  // namespace

XResult RegCreateKey(RegKey parent, std::string_view subKey, RegKey& out) {
    out = 0;
    TH_REG_KEY(store, id, parent);
    // Try without writing first: opening an existing key is the common case.
    sqlite3_int64 found;
    {
        ReadTransaction read(store);
        found = Walk(store, id, subKey);
    }
    if (found < 0) return Failure(store);
    if (found > 0) {
        out = NewHandle(store, found);
        return kXOk;
    }
    if (store.corrupt) return kXErrCorrupt;  // nothing is written over damage
    Transaction tx(store);
    if (!tx.Active()) return Failure(store);
    if (!KeyExists(store, id)) return Failure(store);  // the parent was deleted meanwhile
    for (std::string_view part : SplitKeyPath(subKey)) {
        sqlite3_int64 child = FindChild(store, id, part);
        if (child < 0) return Failure(store);
        if (child == 0) {
            Use s = Bound(store, kInsertKey, id);
            if (!s) return Failure(store);
            BindText(*s, 2, part);
            BindText(*s, 3, LoweredCase(part));
            if (Step(*s) != SQLITE_DONE) return Failure(store);
            child = sqlite3_last_insert_rowid(sqlite3_db_handle(*s));
        }
        id = child;
    }
    if (!tx.Commit()) return Failure(store);
    out = NewHandle(store, id);
    return kXOk;
}

XResult RegOpenKey(RegKey parent, std::string_view subKey, RegKey& out) {
    out = 0;
    TH_REG_KEY(store, id, parent);
    ReadTransaction read(store);
    if (!KeyExists(store, id)) return Failure(store);
    id = Walk(store, id, subKey);
    if (id <= 0) return Failure(store);
    out = NewHandle(store, id);
    return kXOk;
}

XResult RegCloseKey(RegKey key) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    for (const RootKey& root : kRoots)
        if (root.handle == key) return kXOk;
    return store.handles.erase(key) ? kXOk : kXErrMissing;
}

XResult RegSetValue(RegKey key, std::string_view name, uint32 type, const void* data, size_t size) {
    if (size > 0 && !data) return kXErrMissing;
    if (size > 0x7FFFFFFF) return kXErrFailed;
    TH_REG_KEY(store, id, key);
    if (store.corrupt) return kXErrCorrupt;  // nothing is written over damage
    Use s = Bound(store, kSetValue, id);
    if (!s) return Failure(store);
    BindText(*s, 2, name);
    BindText(*s, 3, LoweredCase(name));
    sqlite3_bind_int64(*s, 4, type);
    sqlite3_bind_blob(*s, 5, size ? data : "", int(size), SQLITE_TRANSIENT);
    // Fails with a foreign key error when the key has been deleted.
    return Step(*s) == SQLITE_DONE ? kXOk : Failure(store);
}

XResult RegQueryValue(RegKey key, std::string_view name, uint32& type, std::vector<uint8>& data) {
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kQueryValue, id);
    if (!s) return Failure(store);
    BindText(*s, 2, LoweredCase(name));
    if (Step(*s) != SQLITE_ROW) return Failure(store);
    type = uint32(sqlite3_column_int64(*s, 0));
    CopyBlob(*s, 1, data);
    return kXOk;
}

XResult RegDeleteValue(RegKey key, std::string_view name) {
    TH_REG_KEY(store, id, key);
    if (store.corrupt) return kXErrCorrupt;  // nothing is written over damage
    Use s = Bound(store, kDeleteValue, id);
    if (!s) return Failure(store);
    BindText(*s, 2, LoweredCase(name));
    if (Step(*s) != SQLITE_DONE) return Failure(store);
    return sqlite3_changes(sqlite3_db_handle(*s)) > 0 ? kXOk : Failure(store);
}

XResult RegDeleteKey(RegKey parent, std::string_view subKey) {
    if (SplitKeyPath(subKey).empty()) return kXErrFailed;
    TH_REG_KEY(store, parentId, parent);
    if (store.corrupt) return kXErrCorrupt;  // nothing is written over damage
    Transaction tx(store);
    if (!tx.Active()) return Failure(store);
    const sqlite3_int64 id = Walk(store, parentId, subKey);
    if (id <= 0) return Failure(store);
    if (Count(store, kCountChildren, id) != 0) return Failure(store);
    if (!Run(store, kDeleteKeyRow, id)) return Failure(store);
    return tx.Commit() ? kXOk : Failure(store);
}

XResult RegDeleteTree(RegKey parent, std::string_view subKey) {
    TH_REG_KEY(store, parentId, parent);
    if (store.corrupt) return kXErrCorrupt;  // nothing is written over damage
    Transaction tx(store);
    if (!tx.Active()) return Failure(store);
    if (!KeyExists(store, parentId)) return Failure(store);
    if (SplitKeyPath(subKey).empty()) {
        if (!ClearKey(store, parentId)) return Failure(store);
    } else {
        const sqlite3_int64 id = Walk(store, parentId, subKey);
        if (id <= 0) return Failure(store);
        if (!Run(store, kDeleteKeyRow, id)) return Failure(store);
    }
    return tx.Commit() ? kXOk : Failure(store);
}

XResult RegEnumKey(RegKey key, uint32 index, std::string& name) {
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kEnumKey, id);
    if (!s) return Failure(store);
    sqlite3_bind_int64(*s, 2, index);
    if (Step(*s) != SQLITE_ROW) return Failure(store);
    name = ColumnText(*s, 0);
    return kXOk;
}

XResult RegEnumValue(RegKey key, uint32 index, std::string& name, uint32& type, std::vector<uint8>& data) {
    TH_REG_KEY(store, id, key);
    Use s = Bound(store, kEnumValue, id);
    if (!s) return Failure(store);
    sqlite3_bind_int64(*s, 2, index);
    if (Step(*s) != SQLITE_ROW) return Failure(store);
    name = ColumnText(*s, 0);
    type = uint32(sqlite3_column_int64(*s, 1));
    CopyBlob(*s, 2, data);
    return kXOk;
}

XResult RegQueryInfoKey(RegKey key, uint32& subKeys, uint32& values) {
    TH_REG_KEY(store, id, key);
    ReadTransaction read(store);
    if (!KeyExists(store, id)) return Failure(store);
    const int64 k = Count(store, kCountChildren, id);
    const int64 v = Count(store, kCountValues, id);
    if (k < 0 || v < 0) return Failure(store);
    subKeys = uint32(k);
    values = uint32(v);
    return kXOk;
}

XResult RegSetString(RegKey key, std::string_view name, std::string_view value, uint32 type) {
    std::string bytes(value);
    bytes.push_back('\0');
    return RegSetValue(key, name, type, bytes.data(), bytes.size());
}

XResult RegSetDword(RegKey key, std::string_view name, uint32 value) {
    const uint8 bytes[4] = {uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24)};
    return RegSetValue(key, name, REG_DWORD, bytes, sizeof(bytes));
}

XResult RegSetMultiString(RegKey key, std::string_view name, const std::vector<std::string>& values) {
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

XResult RegQueryString(RegKey key, std::string_view name, std::string& value) {
    uint32 type = REG_NONE;
    std::vector<uint8> data;
    if (XResult r = RegQueryValue(key, name, type, data); r != kXOk) return r;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return kXErrFailed;
    const char* text = reinterpret_cast<const char*>(data.data());
    value.assign(text ? text : "", data.empty() ? 0 : strnlen(text, data.size()));
    return kXOk;
}

XResult RegQueryDword(RegKey key, std::string_view name, uint32& value) {
    uint32 type = REG_NONE;
    std::vector<uint8> data;
    if (XResult r = RegQueryValue(key, name, type, data); r != kXOk) return r;
    if (type != REG_DWORD || data.size() != 4) return kXErrFailed;
    value = uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
    return kXOk;
}

XResult RegQueryMultiString(RegKey key, std::string_view name, std::vector<std::string>& values) {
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

RegTransaction::~RegTransaction() {
    Rollback();
}

XResult RegTransaction::Begin(bool write) {
    if (active_) return kXErrFailed;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    if (!store.Ensure()) return kXErrFailed;
    if (!Run(store, store.txDepth > 0 ? kSavepoint : write ? kBegin : kBeginRead)) return kXErrFailed;
    if (store.txDepth++ == 0) store.txOwner = std::this_thread::get_id();
    active_ = true;
    return kXOk;
}

namespace {

// Ends this thread's innermost RegTransaction; false when commit was asked and failed, in
// which case its writes are rolled back.
bool EndTransaction(bool commit) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    if (store.txDepth == 0 || store.txOwner != std::this_thread::get_id()) return false;  // ended by fork()
    // False when the connection is gone or the transaction was ended by a failure.
    bool ok = store.Ensure();
    if (store.txDepth > 1) {
        if (commit && ok) ok = Run(store, kRelease);
        if (!commit || !ok) {
            Run(store, kRollbackTo);
            Run(store, kRelease);
        }
    } else {
        if (commit && ok) ok = Run(store, kCommit);
        // A commit that fails (the store busy) leaves the transaction open: end it here.
        if (!commit || !ok) Run(store, kRollback);
        store.txOwner = std::thread::id();
    }
    --store.txDepth;
    store.txEnded.notify_all();
    return commit && ok;
}

}  // namespace

XResult RegTransaction::Commit() {
    if (!active_) return kXErrFailed;
    active_ = false;
    return EndTransaction(true) ? kXOk : kXErrFailed;
}

void RegTransaction::Rollback() {
    if (!active_) return;
    active_ = false;
    EndTransaction(false);
}

void RegForceReadOnlyOpen(bool readOnly) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    g_forceReadOnly = readOnly;
    store.Close();
}

std::string RegStoreProblem() {
    return StoreProblem(StoreFileOf(MachineRoot()));
}

std::string RegOpenStore() {
    t_failureText.clear();
    OpenRefusal().clear();
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    CloseIfExiting closeIfExiting{store};
    if (store.Ensure()) return std::string();
    return store.refused;
}

void RegSetStoreOpenHook(std::function<void()> hook) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    g_beforeStoreOpen = std::move(hook);
}

std::string RegFailureText() {
    return t_failureText;
}

void RegShutdown() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.Close();
    store.handles.clear();
}

}  // namespace platform

// The registry: a Windows-shaped store of keys and typed values kept in an SQLite
// database, "<machine root>/registry.sqlite3". Several processes may use it at once; every
// write is one transaction (or part of a RegTransaction), so a crash leaves either the old
// or the new values.
//
// Key and value names are case-insensitive and case-preserving. They are data, never file
// names. Sub key paths separate components with "\" ("SOFTWARE\Tarnholt\Packages"). Data
// is kept as the bytes Windows keeps: REG_SZ and REG_EXPAND_SZ with a terminating NUL,
// REG_MULTI_SZ as NUL-separated strings ending in an empty one, REG_DWORD as 4 bytes,
// little endian.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace platform {

// An opaque handle to an open key; 0 is invalid. The five roots are fixed values and need
// no closing; other handles come from RegCreateKey or RegOpenKey and are closed with
// RegCloseKey.
using RegKey = uintptr_t;

constexpr RegKey HKEY_CLASSES_ROOT = 0x80000000u;
constexpr RegKey HKEY_CURRENT_USER = 0x80000001u;
constexpr RegKey HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr RegKey HKEY_USERS = 0x80000003u;
constexpr RegKey HKEY_CURRENT_CONFIG = 0x80000005u;

enum : uint32 { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };

// Invalid or stale handles answer kXErrMissing; missing keys and values, and failures of
// the store, answer kXErrFailed. A damaged store (one that fails its check when opened, or
// whose file reads as damaged) answers kXErrCorrupt for every write and for reads that do
// not find their value, and is named once in the log.
//
// A store that cannot be written (a read-only or immutable file or folder, a full disk)
// still answers reads; its writes fail. Opening a store at the current schema writes
// nothing. The connection is closed when the process exits, so that the store file alone
// holds every committed value.

// The store is opened only as a regular file of one name (or made where none is), reached
// without a symbolic link, and so are its companions ("-wal", "-shm", "-journal"): a FIFO, a
// device, a folder, a link or a file with a second name (a hard link, which may be a file
// anywhere on the same file system) in their place is never opened, and every call answers
// kXErrFailed.
//
// The files are judged as they are opened, not only by their names beforehand: each is
// opened once, never waiting for a FIFO's other end and never through a link, and used only
// when that descriptor is a regular file, so a file swapped in after a check is refused the
// same way and no call ever blocks on it.
//
// Why the store of the current machine root cannot be used: "" when it and its companions
// are regular files or absent, else a text naming the file and what it is
// ("<root>/registry.sqlite3 is a FIFO, not a regular file"). Looks at the names only and
// opens nothing.
std::string RegStoreProblem();
// Opens the store of the current machine root for the calls that follow (making it where
// none is) and answers why it cannot be used, as RegStoreProblem does, when it or a
// companion is no regular file, at its name or as opened; "" otherwise, also when it cannot
// be opened for another reason (the calls then fail and say why). A program calls it at
// start, before its first registry call, and ends when it is not "".
std::string RegOpenStore();
// For tests: a hook run inside the store's open, after the names of its files were looked
// at and before they are opened (null: none). It must not call the registry.
void RegSetStoreOpenHook(std::function<void()> hook);
// Why the calling thread's last registry call failed, as the system or the store said it
// ("<root>/registry.sqlite3 is a folder, not a regular file (Is a directory)", "attempt to
// write a readonly database"); "" when it succeeded or only found no such key or value.
std::string RegFailureText();

// For tests: from the next connection on, the store is opened as if it could not be
// written (as for a read-only file).
void RegForceReadOnlyOpen(bool readOnly);

// Opens the sub key, creating it and any missing keys on its path. An empty sub key opens
// the parent itself (a new handle).
XResult RegCreateKey(RegKey parent, std::string_view subKey, RegKey& out);
// Opens an existing sub key; kXErrFailed when it is missing.
XResult RegOpenKey(RegKey parent, std::string_view subKey, RegKey& out);
XResult RegCloseKey(RegKey key);

XResult RegSetValue(RegKey key, std::string_view name, uint32 type, const void* data, size_t size);
// kXErrFailed when the value does not exist.
XResult RegQueryValue(RegKey key, std::string_view name, uint32& type, std::vector<uint8>& data);
XResult RegDeleteValue(RegKey key, std::string_view name);
// Deletes a key that has no sub keys (its values go with it); kXErrFailed otherwise.
XResult RegDeleteKey(RegKey parent, std::string_view subKey);
// Deletes a key with everything below it. An empty sub key deletes everything below the
// key and its values, but keeps the key. Root keys cannot be deleted.
XResult RegDeleteTree(RegKey parent, std::string_view subKey);
// The index-th sub key's name (sub keys in alphabetical order, ignoring case);
// kXErrFailed past the end.
XResult RegEnumKey(RegKey key, uint32 index, std::string& name);
// The index-th value (in the order of creation); kXErrFailed past the end.
XResult RegEnumValue(RegKey key, uint32 index, std::string& name, uint32& type, std::vector<uint8>& data);
// Numbers of sub keys and values of a key.
XResult RegQueryInfoKey(RegKey key, uint32& subKeys, uint32& values);

// Typed conveniences.
XResult RegSetString(RegKey key, std::string_view name, std::string_view value, uint32 type = REG_SZ);
XResult RegSetDword(RegKey key, std::string_view name, uint32 value);
XResult RegSetMultiString(RegKey key, std::string_view name, const std::vector<std::string>& values);
// REG_SZ or REG_EXPAND_SZ only (the text up to the first NUL); kXErrFailed for others.
XResult RegQueryString(RegKey key, std::string_view name, std::string& value);
// REG_DWORD only; kXErrFailed for others.
XResult RegQueryDword(RegKey key, std::string_view name, uint32& value);
XResult RegQueryMultiString(RegKey key, std::string_view name, std::vector<std::string>& values);

// One transaction over many registry calls of the calling thread: its writes land together
// at Commit or not at all, its reads see one snapshot, and the per-call transactions are
// spared. Other threads' registry calls wait until it ends. Transactions nest: an inner
// one commits into the outer one or rolls back only its own writes. A call that fails
// inside it may have ended it; Commit then fails and nothing is written.
class RegTransaction {
public:
    RegTransaction() = default;
    // Rolls back when begun and not committed.
    ~RegTransaction();
    RegTransaction(const RegTransaction&) = delete;
    RegTransaction& operator=(const RegTransaction&) = delete;

    // Begins it: write reserves the store for writing at once (other processes' writers
    // wait); a read transaction (write false) lets them go on and should not write.
    // kXErrFailed when the store cannot be had or it is already begun.
    XResult Begin(bool write = true);
    XResult Commit();
    void Rollback();
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

// Closes the process's connection to the store (the next call reopens it).
void RegShutdown();

}  // namespace platform

// Internal to the registry: the VFS its store is opened through, which judges each of the
// store's files as it is opened (see RegistryVfs.cpp).
#pragma once

#include <string>

namespace platform::registry_detail {

// The name the store's VFS is registered under, for sqlite3_open_v2.
inline constexpr const char* kStoreVfsName = "tarnholt-store";

// Registers the store's VFS (not as the default) once for the process; false when SQLite
// has no unix VFS to build it on.
bool RegisterStoreVfs();

// Why the file may not be opened as (a companion of) the store: "" when it is a regular file
// of one name, or absent. Only the name is looked at (lstat): a FIFO or a device is never
// opened, since opening one can block or act; a link is never followed, and a file with
// another name (a hard link) is never written through.
std::string FileProblem(const std::string& file);

// Why the store's VFS last refused a file on the calling thread; "" when it did not. The
// registry clears it before an open and reads it after.
std::string& OpenRefusal();

// For tests: the number of io method tables of the unix VFS the store's VFS has made a
// checked copy of, and the most it keeps. An open that would need one more is refused.
size_t CheckedMethodTables();
constexpr size_t kMaxCheckedMethodTables = 8;
// For tests: takes one table's place as if a file of another kind had been opened; false
// when every place is taken.
bool FillCheckedMethodTable();

}  // namespace platform::registry_detail

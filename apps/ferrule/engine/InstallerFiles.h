// The installer's file and folder helpers on Windows paths, mapped into the machine root by
// the platform layer: existence tests, folder creation and recursive deletion, folder
// listings as text and a file copy that reports its progress. None of them logs.
#pragma once

#include <filesystem>

#include "core/XString.h"
#include "core/XTypes.h"

namespace ferrule {

// The host path of a Windows path (drive letters, "\", case-insensitive components).
std::filesystem::path HostPath(const char* path);

// The path names an existing folder (a file answers false).
bool FolderExists(const char* path);
// The path names an existing file (a folder answers false).
bool FileExists(const char* path);
// Creates the folder with its missing parents: 0, or 0x80000001.
XResult CreateDirectory(const char* path);
// 0 when the folder exists, else CreateDirectory.
XResult EnsureDirectory(const char* path);
// Deletes a folder with everything in it: null 0x80000002; 0, or 0x80000001 when something
// could not be deleted.
XResult DeleteDirectoryRecursive(const char* path);

// The names of the folder's files (folders excluded), each followed by "\r\n", sorted by
// name. With an extension ("pkg"), only the names ending "." and that extension (in any
// letter case) are listed, without that ending. Always 0; an unreadable folder lists nothing.
XResult ListFilesAsText(const char* folder, XString& out, const char* extension = nullptr);
// The names of the folder's sub-folders, each followed by "\r\n", sorted by name. Links to
// folders are left out, so a listing walk never loops.
XResult ListFoldersAsText(const char* folder, XString& out);

// Copies one file in chunks, calling progress (0 to 100) after each chunk. Null argument
// 0x80000002; a source that is not an existing file, an existing target with noReplace, or
// a failed read or write 0x80000001; else 0. A read-only target is made writable first.
typedef void (*CopyProgressFunc)(float percent, void* user);
XResult CopyFileWithProgress(const char* source, const char* target, bool noReplace, CopyProgressFunc progress,
                             void* user);

// Joins a folder and a name: the folder, a backslash unless it already ends with one (or is
// empty), and the name.
XString JoinPath(const XString& folder, const char* name);
// The path without its last component ("C:\a\b.txt" gives "C:\a"); "" when the path has no
// backslash.
XString ParentFolder(const char* path);
// The last component of a path ("/" counts as "\").
XString LastComponent(const char* path);
// True when the path contains ":\" (an absolute Windows path).
bool IsAbsoluteScriptPath(const char* path);

}  // namespace ferrule

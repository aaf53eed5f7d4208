// The installer's file and folder helpers, on the platform layer (no toolkit): the engine
// runs them headless. Paths are Windows paths ("C:\Program Files\x", relative ones against
// the current folder), mapped to host paths by the platform layer. An empty path is refused
// as a null one is: it never stands for the current folder. Nothing here logs.
#pragma once

#include "core/XFileUtils.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XFolderEntry;

inline namespace juce_edition {

// The path names an existing folder.
bool XFolderExists(const char* path);
// The path names an existing file (a folder answers false). The core's two-argument
// XFileExists (XString, allowFolders) stays for its own callers.
bool XFileExists(const char* path);
// The path itself is a symbolic link (to a file or a folder). Recursive walks over the
// listings below skip such folders, so that they never follow a link.
bool XIsLink(const char* path);
// A bare drive ("C:" or "C:\", either case) that exists; any other text answers false.
bool XIsDrivePath(const char* text);

// Why the last copy, move, folder creation or deletion of this thread that failed did so, as the
// system says it ("No space left on device"); "" when it gave no reason.
const char* XLastFileError();
// Creates the folder and its missing parents: 0 or kXErrFailed (also for an empty path).
XResult XCreateDirectory(const char* path);
// 0 when the folder exists, else XCreateDirectory.
XResult XEnsureDirectory(const char* path);
// Deletes a folder with everything in it (links are removed, never followed); a missing
// path counts as deleted. kXErrMissing for null or empty, kXErrFailed on failure.
XResult XDeleteDirectoryRecursive(const char* path);
// Renames or moves a folder: kXErrFailed when oldPath is no folder (a file moves nothing)
// or the move fails, or either path is empty; replace lets an existing empty folder be
// replaced.
XResult XRenameDirectory(const char* oldPath, const char* newPath, bool replace, bool writeThrough);

// Told the percentage done (0 to 100) while a file is copied or moved.
typedef void (*XCopyProgressFn)(float percent, void* user);
// Copies (copy) or moves one file, calling back after every chunk. kXErrMissing for a null
// or empty path; kXErrFailed when the source is no file, the target exists and noReplace is
// set, the target is the source itself (a move there answers 0), or the copy fails. A copy goes to a temporary file beside the target that replaces it only
// when complete, so a failed copy leaves the old target as it was.
XResult XCopyFileWithProgress(const char* source, const char* target, bool copy, bool noReplace,
                              XCopyProgressFn callback, void* user);

// The names of the folder's files matching "*.<extension>" (every "." of the extension
// removed; "*.*" when it is empty), case ignored, each followed by "\r\n", sorted by name.
// An extension that does not begin with "*" is cut off the names longer than it (a file
// named ".pkg" lists as an empty line). A link counts as what it points to. Answers 0.
XResult XListFilesAsText(const char* folder, XString& out, const char* extension);
// The names of the folder's sub folders (links to folders too), each followed by "\r\n",
// sorted by name. 0.
XResult XListFoldersAsText(const char* folder, XString& out);

// A date text of the folder scan: "Mar 05, 2026 01:15 PM" (local time) for the seconds
// since 1970.
XString XFolderDateText(int64 secondsSince1970);

// The folder scan's listing of one folder (XCoreEdition::listFolder): entries with the date
// texts above, appended through add.
XResult XListFolderForScan(const char* path, bool keepFolders, const char* filter, bool withDates,
                           void (*add)(void* out, XFolderEntry* entry), void* out);

}  // namespace juce_edition

// File-system operations on Windows paths: existence and attribute tests, folder trees,
// deleting, copying, moving and renaming, shell copy and delete, file-name validation and
// drive types. Paths are mapped to the host at this layer; "hidden" is a leading '.' and a
// read-only file is one without a write bit.
#pragma once

#include <string>

#include "core/XString.h"
#include "core/XTypes.h"

// The path exists and is a folder; false for null.
bool XIsDirectory(const char* path);
// Missing paths answer false; any other failure to read the path's attributes answers
// true. An existing folder counts only with allowFolders. The whole path is looked at,
// however long.
bool XFileExists(const XString& path, bool allowFolders);
// The path exists and is hidden.
bool XIsHidden(const char* path);
// The path, looked at whole, exists and is not a folder (a file whose attributes cannot be
// read counts); false for null.
bool XIsExistingFile(const char* path);
// Creates every missing folder of an absolute path ("C:\a\b\c") in turn, with the
// process's normal permissions; 0, or kXErrFailed for a path without a drive part or when
// a folder cannot be made.
XResult XCreateDirectoryTree(const char* path);
// Deletes a file: null or empty kXErrMissing; missing kXErrFailed; a folder kXErrFailed (nothing
// deleted); otherwise deletes it, a read-only one too, leaving the mode of the file (which
// other hard links share) as it was: 0 or kXErrFailed.
XResult XDeleteFile(const char* path);
// Copies or moves a file: null or empty argument kXErrMissing; from not an existing file kXErrFailed.
// A copy with noOverwrite fails when the target exists; without it an existing target (a
// read-only one too) is replaced whole: a copy that fails part-way leaves it as it was. A
// move replaces the target unless noOverwrite. 0 or kXErrFailed.
XResult XCopyOrMoveFile(const char* from, const char* to, bool copy, bool noOverwrite);
// Copies (copy) or moves a file onto to, replacing whatever file or link is there as a
// whole: the copy is written beside it under a temporary name and renamed over it, so a
// failure leaves the old one as it was. A link at to is itself replaced, never the file it
// names; a folder at to is never replaced. Null or empty argument kXErrMissing; from not an
// existing file, or any failure, kXErrFailed.
XResult XReplaceFile(const char* from, const char* to, bool copy);
// The name of the temporary file that stands beside the file `name` while a copy replaces
// it, for the attempt'th try: "." + name + ".copyN.tmp", with the name cut short (at a
// character boundary) when the whole would pass the file system's 255 bytes.
std::string XTempNameBeside(const std::string& name, int attempt);
// from a file: XCopyOrMoveFile(from, to, move, !replace); from a folder: renamed or moved
// (replacing an empty target folder only with replace); from missing: kXErrFailed.
XResult XMoveFile(const char* from, const char* to, bool replace);
// Copies (copy) or moves from to to, folders with everything in them; a '*' pattern in
// the last component of from names the matching entries of its folder. No dialog is
// shown. A folder is never copied or moved into itself or below itself: such a call
// answers kXErrFailed before anything is touched. A move that cannot rename copies
// everything first and deletes the source only after the whole copy succeeded; a failed
// copy leaves the source as it was and removes a target it made itself. Null or empty
// argument kXErrMissing; failure kXErrFailed.
XResult XShellCopy(const char* from, const char* to, bool copy, bool confirm);
// XShellCopy of the one file or folder from names, taken literally: '*' and '?' in its
// last component are part of the name (a host name may hold them).
XResult XShellCopyItem(const char* from, const char* to, bool copy);
// True when the path inner is the folder outer or lies inside it: host paths compared
// component by component as the file system resolves them (links followed, case as
// stored). False for a null or empty path.
bool XPathLiesWithin(const char* inner, const char* outer);
// Deletes a file or a whole folder tree; a '*' pattern in the last component names the
// matching entries of its folder, as in XShellCopy. Null or empty kXErrMissing; failure
// kXErrFailed.
XResult XShellDelete(const char* path);
// XShellDelete of the one file or folder the path names, taken literally as XShellCopyItem.
XResult XShellDeleteItem(const char* path);
// True when both paths name the same existing file or folder once resolved on the host
// (components matched ignoring case, links followed); false for a missing or null path.
bool XIsSamePath(const char* a, const char* b);
// 0 valid; 1 empty; 2 longer than 255 characters; 3 contains one of " * / : < > ? \ |
int32 XValidateFileName(const char* name);
// Matches a name against a pattern of '*' (any run) and '?' (one character) without
// regard to case; "*.*" matches every name, with or without a dot, as on Windows.
bool XWildcardMatch(const char* pattern, const char* name);
// The drive exists (letter of either case).
bool XDriveExists(char letter);
// 0 when the drive does not exist; removable 5, fixed 1, remote 2, CD-ROM 3.
int32 XDriveType(char letter);
// XDriveType of the path's drive letter (0 for a path not starting "X:\").
int32 XPathDriveType(const char* path);

// Drive type codes.
enum : int32 {
    kXDriveOther = 0,
    kXDriveFixed = 1,
    kXDriveRemote = 2,
    kXDriveCdRom = 3,
    kXDriveRemovable = 5,
};

// The decisions behind the file browsers' operations, free of any toolkit: what lies in
// the way of a copy, which refusal each case shows, the two passes of a copy of several
// items, the checks before a rename and the texts of the file error box. Texts are
// returned untranslated, as the "FileDialogs" context knows them ("%1" the item's name,
// "%2" the target); each edition translates and shows them in its own dialogs.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "core/XString.h"
#include "core/XTypes.h"

// What lies in the way of copying `source` to `dest`, tested in this order (a link at dest
// that leads nowhere counts as an existing file):
//   5 either path, or its last component, is empty
//   2 dest is an existing file and source a folder
//   4 dest and source are existing files, the paths reach different files and their names
//     are equal
//   1 dest is a folder and source an existing file
//   3 dest and source are folders
//   0 nothing is in the way
int32 XCheckCopyTarget(const XString& source, const XString& dest);

// False for a listed name that holds a backslash (a host name may): joined to its folder it
// would name another path, so no operation can reach the item it stands for.
bool XIsReachableName(const XString& name);
// Shown when a row whose name is not reachable is opened ("%1" the name).
extern const char* const kXOpenRefusal;  // "Cannot open \"%1\" because its name contains a backslash."

// Two paths that reach one file or folder, spelled alike or not.
bool XIsSamePlace(const XString& a, const XString& b);

// Copies or moves one item, a file or a whole folder, to `dest`; the item the browser shows
// is the one acted on, its name never read as a pattern. 0 or a failure code.
XResult XCopyOrMoveItem(const XString& source, const XString& dest, bool isMove);

// One item to copy: its name (the last component) and its full path.
struct XCopySource {
    XString name;
    XString path;
};

// What a copy did: whether the receiving folder may have changed (the caller lists it
// again), and whether a copy or move failed (the caller reports it).
struct XCopyOutcome {
    bool changed = false;
    bool failed = false;
};

// The refusal shown when one item is copied or moved and XCheckCopyTarget answers `code`
// ("%1" the name, "%2" the target path); null when the copy may go on (0, and 4 after the
// overwrite question).
const char* XOneItemRefusal(int32 code);
// The question asked before one item replaces a file of its name ("%1" the name, "%2" the
// target path), under the caption kXOverwriteCaption.
extern const char* const kXOverwriteCaption;         // "Overwrite?"
extern const char* const kXOverwriteQuestion;        // "A file named ... Overwrite the file?"
extern const char* const kXOverwriteAllCaption;      // "Overwrite All?"
extern const char* const kXOverwriteAllQuestion;     // "At least one of the files ..."
extern const char* const kXUnknownItemsCopyRefusal;  // "Cannot copy these items because an unknown error occured."

// The names in `folder` that `name` would reach ambiguously: the entries whose names equal
// it but for letter case, when there are several and none is spelled exactly so (an exact
// match is the one a path reaches). Empty otherwise. Sorted.
std::vector<XString> XCaseTwinsIn(const XString& folder, const XString& name);
// The refusal of a copy whose item would reach case twins in the receiving folder ("%1" the
// item's name, "%2" the twins, each in quotes, separated by ", ").
extern const char* const kXCaseTwinsRefusal;
// The twins as kXCaseTwinsRefusal names them.
XString XCaseTwinsText(const std::vector<XString>& twins);

// The first pass of a copy of several items into `destFolder`: two items whose names differ
// only in letter case are refused (one would replace the other), and so is an item that would
// reach case twins in `destFolder`; then every item is checked and a clash refuses the whole
// copy.
struct XItemsCopyPlan {
    // The refusal to show ("%1" the item's name in `name`, "%2" `detail` where the text has
    // one); null when the copy may go on.
    const char* refusal = nullptr;
    XString name;
    XString detail;
    // The refusal is the unknown error: the receiving folder is listed again.
    bool unknown = false;
    // At least one file would be replaced: "Overwrite All?" is asked first.
    bool overwrites = false;
};
XItemsCopyPlan XPlanCopyItems(const std::vector<XCopySource>& items, const XString& destFolder);

// The second pass, one item at a time in order. No item may replace what an earlier one
// wrote (a link in the folder can lead a second name there): such an item fails.
class XItemsCopier {
public:
    enum Step {
        kCopied,   // copied or moved
        kSkipped,  // a file copied onto itself
        kFailed,   // the copy or move failed, or would replace an earlier item
        kMissing,  // the source is neither a file nor a folder any more
    };
    XItemsCopier(const XString& destFolder, bool isMove) : fDestFolder(destFolder), fIsMove(isMove) {}
    Step CopyItem(const XCopySource& item);

private:
    XString fDestFolder;
    bool fIsMove;
    std::set<std::pair<uint64, uint64>> fWritten;  // device and inode of each target written
};

// What refuses renaming an item of `folder` to `newName`: a file error code for the file
// error box (2 too long, 3 forbidden characters), else a refusal text ("%1" the new name),
// else nothing (null, -1).
struct XRenameCheck {
    int32 fileErrorCode = -1;
    const char* refusal = nullptr;
};
XRenameCheck XCheckRename(const XString& folder, const char* newName);
// Shown when the rename itself fails, or the item's name cannot be reached.
extern const char* const kXRenameFailed;  // "Could not rename this item."

// The text of the file error box for a code ("%1" the file name when `withName`): 0 reading,
// 1 writing, 2 name too long, 3 forbidden characters, 4 wrong extension, 5 obsolete format;
// null for any other code.
const char* XFileErrorText(int32 code, bool withName);

// What the new-folder validator refuses for XValidateFileName's `check` of a typed name:
// a refusal text for a name too long or with a forbidden character, else null.
const char* XFolderNameRefusal(int32 check);
// Shown when a typed folder name names a folder that exists ("%1" the name).
extern const char* const kXFolderExists;  // "A folder named \"%1\" already exists. ..."
// What the new-folder validator does with the name typed for a folder in `folder`, given the
// edition's test of whether a folder exists: accepts it; refuses an empty name without a
// word (the field is selected again); refuses a name too long or with a forbidden character
// with its refusal text (XFolderNameRefusal); refuses the name of a folder that exists with
// kXFolderExists ("%1" the typed name).
struct XFolderNameCheck {
    enum Verdict { kAccept, kEmpty, kRefused, kExists };
    Verdict verdict = kAccept;
    const char* refusal = nullptr;
};
XFolderNameCheck XCheckFolderName(const char* folder, const char* name, bool (*folderExists)(const char* path));
// The new-folder dialog's own refusals: the folder appeared meanwhile ("%1" the name), or
// it could not be made.
extern const char* const kXNewFolderExists;     // "A folder with the name \"%1\" already exists. ..."
extern const char* const kXCannotCreateFolder;  // "Cannot create directory. Please try again."

/*
 * Checks, copies, moves and renames files and folders and creates new folders, telling the user in
 * a dialog why something is refused. A copy first has its target judged by XCheckCopyTarget, whose
 * code the two copy functions turn into a refusal, a question about overwriting or a go-ahead.
 * Nothing is kept between calls: what lies on disk is looked up afresh, and the result goes back
 * in an XCopyOutcome, where changed asks for a new listing and failed reports a write that did not
 * succeed. Renaming and folder creation return a plain bool and show their own messages.
 */
#include "filebrowser/XFileOperations.h"

#include <sys/stat.h>

#include <QString>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/XFileUtils.h"
#include "filebrowser/XFileDialogs.h"
#include "filebrowser/XListingRules.h"
#include "platform/Paths.h"
#include "qt/XQDialog.h"

namespace {

QString Text(const char* text) {
    return XFileDialogsText(text);
}

QString Q(const XString& text) {
    return QString::fromUtf8(text.CStr());
}

// An OK/Cancel question; true only for OK.
bool AskOkCancel(const char* caption, const QString& text, QWidget* owner) {
    XQOkCancelDialog dialog(Text(caption), text, owner, nullptr, 0, "OK", "Cancel");
    // Any result other than 1 counts as a no, so files are overwritten only after a definite OK.
    return dialog.Exec(owner) == 1;
}

// The whole path is looked at: a long name must not be cut short.
bool IsExistingFile(const XString& path) {
    return XIsExistingFile(path.CStr());
}

// The last component, empty when the path ends with a backslash.
bool HasEmptyName(const XString& path) {
    XString last;
    path.LastPathComponent(last);
    return path.IsEmpty() || path.EndsWith('\\') || last.IsEmpty();
}

// The item the browser shows is the one acted on: its name is never read as a pattern.
// 0 or a failure code.
XResult CopyOrMove(const XString& source, const XString& dest, bool isMove) {
    // Folders and files need different helpers. Both get true for a copy and false for a move, the
    // reverse of isMove. A source that is not a folder goes to the file helper, whose result is
    // passed back.
    if (XIsDirectory(source.CStr())) return XShellCopyItem(source.CStr(), dest.CStr(), !isMove);
    return XCopyOrMoveFile(source.CStr(), dest.CStr(), !isMove, false);
}

// Two paths that reach one file or folder, spelled alike or not.
bool SamePlace(const XString& a, const XString& b) {
    return a == b || XIsSamePath(a.CStr(), b.CStr());
}

// The file or folder a path reaches on the host: its device and inode.
using HostEntry = std::pair<dev_t, ino_t>;

std::optional<HostEntry> Reached(const XString& path) {
    struct stat st;
    // stat follows links, so a link and the file it leads to give the same pair. No value usually
    // means that nothing is at the path yet.
    if (::stat(platform::ToHostPath(path.CStr()).c_str(), &st) != 0) return std::nullopt;
    return HostEntry(st.st_dev, st.st_ino);
}

// A name as paths match it: ASCII letters folded to lower case.
std::string FoldedName(const XString& name) {
    std::string folded(name.CStr());
    // The cast is needed because tolower is undefined for negative values, which the bytes of a
    // non-ASCII name become where char is signed.
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Two items whose names differ only in letter case would land on one target, the second
// replacing what the first just wrote. The refusal for the first such pair, treating the
// earlier item as the one in the way; null when the names are all distinct.
const char* CaseTwinRefusal(const std::vector<XCopySource>& items, XString& twin) {
    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        // emplace leaves an entry that is already there untouched, so at->second is the index of
        // the earlier item. With "A.txt", "b" and "a.TXT", the third folds to "a.txt", is not
        // added, finds index 0, and twin becomes "a.TXT".
        const auto [at, added] = seen.emplace(FoldedName(items[i].name), i);
        if (added) continue;
        const bool earlierIsFolder = XIsDirectory(items[at->second].path.CStr());
        const bool laterIsFolder = XIsDirectory(items[i].path.CStr());
        twin = items[i].name;
        if (!laterIsFolder)
            return earlierIsFolder ? "Cannot copy these items because a file \"%1\" being copied has the same name as "
                                     "an existing folder."
                                   : "Cannot copy these items because a file \"%1\" being copied has the same name as "
                                     "another file being copied.";
        return earlierIsFolder
                   ? "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                     "folder."
                   : "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                     "file.";
    }
    return nullptr;
}

}  // namespace

// Paths are split at backslashes, so a host file whose own name holds one would, once joined to
// its folder, lead to some other item. An empty name passes here, which is why XCopyItems tests
// for that itself.
bool XIsReachableName(const XString& name) {
    return std::strchr(name.CStr(), '\\') == nullptr;
}

// Returns 0 when nothing is in the way, 1 for a file meeting a folder, 2 for a folder meeting a
// file, 3 for a folder meeting a folder, 4 for a file meeting another file of its name, and 5 for
// a copy that cannot be done. A source that is neither file nor folder, but has a name, also gives
// 0, so the copying step has to deal with it.
int32 XCheckCopyTarget(const XString& source, const XString& dest) {
    if (HasEmptyName(source) || HasEmptyName(dest)) return 5;
    const bool sourceIsFile = IsExistingFile(source);
    const bool sourceIsFolder = XIsDirectory(source.CStr());
    const bool destIsFile = IsExistingFile(dest);
    const bool destIsFolder = XIsDirectory(dest.CStr());
    if (destIsFile && sourceIsFolder) return 2;
    // A file aimed at itself is not an overwrite: it falls through to 0, and the copy functions
    // skip it later with SamePlace.
    if (destIsFile && sourceIsFile && !SamePlace(source, dest)) {
        XString sourceName, destName;
        source.LastPathComponent(sourceName);
        dest.LastPathComponent(destName);
        if (sourceName == destName) return 4;
    }
    if (destIsFolder && sourceIsFile) return 1;
    if (destIsFolder && sourceIsFolder) return 3;
    // A folder copied into itself or one of its own folders would never end.
    if (sourceIsFolder && XPathLiesWithin(dest.CStr(), source.CStr())) return 5;
    return 0;
}

XCopyOutcome XCopyOneItem(const XString& name, const XString& sourceFolder, const XString& destFolder, bool isMove,
                          QWidget* owner) {
    XCopyOutcome outcome;
    const XString dest = XJoinPath(destFolder.CStr(), name.CStr());
    const XString source = XJoinPath(sourceFolder.CStr(), name.CStr());
    // An unreachable name gets 5 without its paths being looked at, since they would describe a
    // different item.
    const int32 code = XIsReachableName(name) ? XCheckCopyTarget(source, dest) : 5;
    const char* refusal = nullptr;
    switch (code) {
        case 1:
            refusal =
                "A folder named \"%1\" already exists in the location %2. You cannot replace a folder with a file.";
            break;
        case 2:
            refusal = "A file named \"%1\" already exists in the location %2. You cannot replace a file with a folder.";
            break;
        case 3:
            refusal = "A folder named \"%1\" already exists in the location %2. You cannot replace an existing folder.";
            break;
        case 5: refusal = "An unknown error occured while trying to copy \"%1\" to the location %2"; break;
        default: break;
    }
    if (refusal) {
        XShowFileError(Text(refusal).arg(Q(name), Q(dest)), owner);
        // Nothing was written, yet changed is set so that a caller going by it lists the folder
        // again. failed is left alone because the user has already seen the reason.
        outcome.changed = true;
        return outcome;
    }
    // This must come before the copy, or a file would be written over itself. The outcome stays
    // untouched, as nothing happened.
    if (SamePlace(source, dest)) return outcome;
    if (code == 4 &&
        !AskOkCancel(
            "Overwrite?",
            Text("A file named \"%1\" already exists in the location %2 Overwrite the file?").arg(Q(name), Q(dest)),
            owner))
        return outcome;
    outcome.failed = CopyOrMove(source, dest, isMove) != kXOk;
    // Set on failure too, because a folder copy or a move may have done part of its work before it
    // stopped.
    outcome.changed = true;
    return outcome;
}

// Works in stages: name clashes within the selection, then clashes with the target folder, then
// one question for all overwrites, and only then the writing. A refusal in the early stages leaves
// the disk untouched, while a failure during writing leaves the items before it copied.
XCopyOutcome XCopyItems(const std::vector<XCopySource>& items, const XString& destFolder, bool isMove, QWidget* owner) {
    XCopyOutcome outcome;
    const QString unknown = Text("Cannot copy these items because an unknown error occured.");
    XString twin;
    // The pass below compares items only with what is already on disk, so "a.txt" and "A.txt"
    // copied together would both find their target free. That is why the selection is compared
    // with itself first.
    if (const char* refusal = CaseTwinRefusal(items, twin)) {
        XShowFileError(Text(refusal).arg(Q(twin)), owner);
        return outcome;
    }
    // First pass: anything in the way refuses the whole copy.
    bool overwrites = false;
    for (const XCopySource& item : items) {
        const XString dest = XJoinPath(destFolder.CStr(), item.name.CStr());
        const int32 code = item.name.IsEmpty() || !XIsReachableName(item.name) ? 5 : XCheckCopyTarget(item.path, dest);
        const char* refusal = nullptr;
        switch (code) {
            case 0: break;
            // Only noted here: a later item may still refuse the whole copy, and then the question
            // would have been asked for nothing.
            case 4: overwrites = true; break;
            case 1:
                refusal =
                    "Cannot copy these items because a file \"%1\" being copied has the same name as an existing "
                    "folder.";
                break;
            case 2:
                refusal =
                    "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                    "file.";
                break;
            case 3:
                refusal =
                    "Cannot copy these items because a folder \"%1\" being copied has the same name as an existing "
                    "folder.";
                break;
            default:
                XShowFileError(unknown, owner);
                outcome.changed = true;
                return outcome;
        }
        if (refusal) {
            XShowFileError(Text(refusal).arg(Q(item.name)), owner);
            return outcome;
        }
    }
    if (overwrites && !AskOkCancel("Overwrite All?",
                                   Text("At least one of the files being copied has the same name as an existing "
                                        "file. Overwrite all files necessary?"),
                                   owner))
        return outcome;
    // Second pass: copy in order; the first failure ends the pass. No item may replace what
    // an earlier one wrote (a link in the folder can lead a second name there).
    outcome.changed = true;
    std::set<HostEntry> written;
    for (const XCopySource& item : items) {
        const XString dest = XJoinPath(destFolder.CStr(), item.name.CStr());
        // This has to be asked before the copy changes the target. If "b.txt" in the folder is a
        // link to "a.txt" and the first item wrote "a.txt", the second item's target gives the
        // same device and inode, and the copy stops as failed.
        if (const std::optional<HostEntry> at = Reached(dest); at && written.count(*at)) {
            outcome.failed = true;
            return outcome;
        }
        XResult result = kXOk;
        // The kind is looked up again because the disk may have changed since the first pass, for
        // instance while the question was open. A source that has vanished ends in the last
        // branch.
        if (IsExistingFile(item.path)) {
            if (SamePlace(item.path, dest)) continue;
            result = XCopyOrMoveFile(item.path.CStr(), dest.CStr(), !isMove, false);
        } else if (XIsDirectory(item.path.CStr())) {
            result = XShellCopyItem(item.path.CStr(), dest.CStr(), !isMove);
        } else {
            XShowFileError(unknown, owner);
            return outcome;
        }
        if (result != kXOk) {
            outcome.failed = true;
            return outcome;
        }
        // Read after the copy, since a new file has no inode until it is written.
        if (const std::optional<HostEntry> at = Reached(dest)) written.insert(*at);
    }
    return outcome;
}

bool XRenameItemChecked(const XString& folder, const XString& oldName, const XString& oldPath, const char* newName,
                        QWidget* owner) {
    switch (XValidateFileName(newName)) {
        case 0: break;
        case 1:
            XShowFileError(Text("The filename cannot be blank. Please enter a valid filename."), owner);
            return false;
        // Codes other than 0 and 1 have their message chosen by FileErrorDialog from the code
        // itself.
        default: {
            FileErrorDialog error(XValidateFileName(newName), nullptr, owner);
            error.Exec(owner);
            return false;
        }
    }
    const XString newPath = XJoinPath(folder.CStr(), newName);
    const QString name = QString::fromUtf8(newName);
    if (IsExistingFile(newPath)) {
        XShowFileError(Text("A file named \"%1\" already exists. Please enter a different name.").arg(name), owner);
        return false;
    }
    if (XIsDirectory(newPath.CStr())) {
        XShowFileError(Text("A folder named \"%1\" already exists. Please enter a different name.").arg(name), owner);
        return false;
    }
    // An old name with a backslash is refused before the move is tried, because oldPath would then
    // lead to another item.
    if (!XIsReachableName(oldName) || XMoveFile(oldPath.CStr(), newPath.CStr(), true) != kXOk) {
        XShowFileError(Text("Could not rename this item."), owner);
        return false;
    }
    return true;
}

bool XRunNewFolderDialog(const XString& currentFolder, const XString& validatorFolder, QWidget* owner, XString* made) {
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after the
    // dialog.
    ValidateFolderName validator(validatorFolder.CStr());
    XQTextEntryDialog dialog(Text("Create New Folder"), Text("New Folder Name:"), QString(), &validator, owner,
                             "Dialogs\\GetTextDialog.txt", 0, "OK", "Cancel");
    for (;;) {
        if (dialog.Exec(owner) != 1) return false;
        // Kept in a variable because constData points into these bytes.
        const QByteArray entered = dialog.Text().toUtf8();
        const XString path = XJoinPath(currentFolder.CStr(), entered.constData());
        // A folder name already taken brings the dialog back for another try, whereas a failed
        // creation below gives up. made is filled in only on success and may be null.
        if (XIsDirectory(path.CStr())) {
            XShowFileError(Text("A folder with the name \"%1\" already exists. Please enter a different name.")
                               .arg(dialog.Text()));
            continue;
        }
        if (XCreateDirectoryTree(path.CStr()) != kXOk) {
            XShowFileError(Text("Cannot create directory. Please try again."));
            return false;
        }
        if (made) *made = path;
        return true;
    }
}

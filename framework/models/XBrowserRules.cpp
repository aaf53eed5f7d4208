/*
 * Holds the decisions behind a file browser: path spelling and navigation, filter entries,
 * renaming, collecting rows to copy or delete, and the manager's layout. XBrowserPath brings a
 * path into the form with a trailing backslash that XBrowserPathUpTo and XBrowserParentPath also
 * return. Most functions compute only from their arguments; XBrowserParentPath also checks the
 * disk, and XRenameItem changes it.
 */
#include "models/XBrowserRules.h"

#include <cstdlib>
#include <cstring>

#include "core/XFileUtils.h"
#include "core/XObjectList.h"
#include "models/XListRow.h"
#include "models/XListingRules.h"

const char* const kXConfirmDeleteCaption = "Confirm Delete";

XString XBrowserPath(const char* path) {
    XString next(path ? path : "");
    next.ReplaceChar('/', '\\');
    if (next.IsEmpty()) return XString("Root");
    if (next.EndsWith('\\')) next.SetLength(next.Length() - 1);
    // Tested after the trailing backslash is gone, so "root/" also becomes "Root". "C:/Music" and
    // "C:/Music/" both end up as "C:\Music\".
    if (next.Compare("Root", false) == 0) return XString("Root");
    next += '\\';
    return next;
}

void XBrowserPathComponents(const XString& path, XStringList& out) {
    if (path.IsEmpty() || path == "Root") {
        out.MakeEmpty();
        out.AddString("Root");
        return;
    }
    path.SplitPath(out, true);
}

XString XBrowserPathUpTo(const XStringList& components, int32 index) {
    if (index <= 0) return XString("Root");
    XString path;
    // Starts at 1 because component 0 is "Root". With "Root", "C:" and "Music", index 1 gives
    // "C:\" and index 2 gives "C:\Music\"; an index past the end stops at the last component.
    for (int32 i = 1; i <= index && i < components.CountItems(); ++i) {
        path += components.StringAt(i);
        path += '\\';
    }
    return path.IsEmpty() ? XString("Root") : path;
}

XString XBrowserParentPath(const XString& path) {
    XString parent = path;
    if (parent.IsEmpty() || parent == "Root") return XString("Root");
    while (parent.EndsWith('\\')) parent.SetLength(parent.Length() - 1);
    uint32 slash = 0;
    // Trailing backslashes must be stripped before this search, or "C:\" would not be recognised
    // as a drive.
    if (!parent.Find("\\", slash, false)) return XString("Root");  // a drive: its parent is the root
    parent.RemoveLastComponent();
    parent += '\\';
    // Falls back to the root when the parent no longer exists, so Up does not lead to a missing
    // folder.
    return XIsDirectory(parent.CStr()) ? parent : XString("Root");
}

XString XFilterDisplayName(const char* filterEntry) {
    XString name(filterEntry ? filterEntry : "");
    uint32 bar = 0;
    if (name.Find("|", bar, false)) name.SetLength(bar);
    return name;
}

XString XFilterExtension(const char* filterEntry) {
    const XString entry(filterEntry ? filterEntry : "");
    uint32 bar = 0;
    if (!entry.Find("|", bar, false)) return XString();
    XString pattern(entry.CStr() + bar + 1);
    uint32 cut = 0;
    // Keeps only the first pattern when more text follows a second bar: "Wave|*.wav|Other|*.aif"
    // gives "wav".
    if (pattern.Find("|", cut, false)) pattern.SetLength(cut);
    const char* dot = std::strrchr(pattern.CStr(), '.');
    // The last dot counts, so "*.tar.gz" gives "gz"; a pattern without a dot is returned whole.
    return XString(dot ? dot + 1 : pattern.CStr());
}

const char* XDeleteQuestion(int32 count, bool oneFolder) {
    // For several items oneFolder is ignored.
    if (count > 1) return "Are you sure you want to delete all selected files and folders?";
    return oneFolder ? "Are you sure you want to delete the selected folder?"
                     : "Are you sure you want to delete the selected file?";
}

XString XListedFolder(const XString& path, const XString& name) {
    const uint32 length = path.Length();
    const uint32 nameLength = name.Length();
    // The length test comes first because the lengths are unsigned and the index would wrap. For
    // path "C:\Set\a\b" and name "a\b", the character at 10 - 3 - 1 = 6 is the backslash, and the
    // first 6 characters, "C:\Set", are the folder.
    if (nameLength > 0 && length > nameLength && path.CStr()[length - nameLength - 1] == '\\' &&
        std::strcmp(path.CStr() + (length - nameLength), name.CStr()) == 0) {
        XString folder(path);
        folder.SetLength(length - nameLength - 1);
        return folder;
    }
    XString folder;
    path.ParentPath(folder);
    return folder;
}

XRenameOutcome XRenameItem(const XString& folder, const XString& oldName, const XString& oldPath, const char* newName) {
    XRenameOutcome outcome;
    const XRenameCheck check = XCheckRename(folder, newName);
    outcome.fileErrorCode = check.fileErrorCode;
    outcome.refusal = check.refusal;
    // Stops before the disk is touched if the check reported either kind of refusal.
    if (check.fileErrorCode >= 0 || check.refusal) return outcome;
    const XString newPath = XJoinPath(folder.CStr(), newName);
    // The reachability test short-circuits the move, so an unreachable old name is never passed to
    // XMoveFile.
    if (!XIsReachableName(oldName) || XMoveFile(oldPath.CStr(), newPath.CStr(), true) != kXOk)
        outcome.refusal = kXRenameFailed;
    else
        outcome.renamed = true;
    return outcome;
}

std::vector<XCopySource> XCopySourcesOf(const XObjectList& rows) {
    std::vector<XCopySource> items;
    for (int32 i = 0; i < rows.CountItems(); ++i) {
        XCopySource item;
        if (auto* file = XFileRow::Cast(static_cast<XListRow*>(rows.ItemAt(i)))) {
            item.name = file->GetFileName();
            item.path = file->GetPath();
        }
        // Added even for a row that is no file row, so item i still matches row i.
        items.push_back(item);
    }
    return items;
}

bool XDeleteItemsOf(const XObjectList& rows, std::vector<XDeleteItem>& out) {
    out.clear();
    for (int32 i = 0; i < rows.CountItems(); ++i) {
        auto* file = XFileRow::Cast(static_cast<XListRow*>(rows.ItemAt(i)));
        if (!file) {
            // Drops the items gathered so far, so a caller never gets a partial list to delete.
            out.clear();
            return false;
        }
        out.push_back({file->GetPath(), file->IsDirectory(), XIsReachableName(file->GetFileName())});
    }
    return true;
}

XFileManagerLayout XLayOutFileManager(const XRect& bounds, int32 buttonWidth, int32 buttonHeight) {
    const int32 l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    // Each pane's width. Bounds 400 wide with a button 80 wide give 200 - 40 = 160.
    const int32 d = bounds.Width() / 2 - buttonWidth / 2;
    const int32 span = 7 * std::abs(buttonHeight);
    const int32 height = bounds.Height();
    // With a height of 300 and buttons 20 high, the column starts at (300 - 140) / 3 = 53; when
    // the height is less than the span it starts at 0.
    const int32 y0 = height >= span ? (height - span) / 3 : 0;
    const int32 left = d + 10, right = r - d - 10;
    auto row = [&](int32 k) { return XRect(left, y0 + k * buttonHeight, right, y0 + (k + 1) * buttonHeight); };
    XFileManagerLayout layout;
    layout.sourcePane = XRect(l, t, d, b);
    layout.destPane = XRect(r - d, t, r, b);
    layout.copyLabel = row(0);
    layout.copyToDest = row(1);
    layout.copyToSource = row(2);
    // Row 3 is skipped, as is row 7 before Delete, which leaves a gap one button high between the
    // groups.
    layout.moveLabel = row(4);
    layout.moveToDest = row(5);
    layout.moveToSource = row(6);
    layout.deleteButton = row(8);
    return layout;
}

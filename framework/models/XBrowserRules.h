// The file browser panes' own rules, free of any toolkit: how a pane spells its path, the
// components its folder popup offers and the path each one leads to, where Up goes, the
// name a filter entry shows, the question before a delete, and where the file manager puts
// its panes and centre column. Both editions' panes and managers follow them.
#pragma once

#include <vector>

#include "core/XRect.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"
#include "models/XFileRules.h"

class XObjectList;

// A pane's spelling of a path: "/" read as "\", "" or "Root" (any case) is "Root", any
// other path ends with exactly one backslash.
XString XBrowserPath(const char* path);
// The components of a pane's path: "Root" alone for "Root" or "", else "Root" followed by
// the backslash-separated parts.
void XBrowserPathComponents(const XString& path, XStringList& out);
// The path that the folder popup's entry `index` leads to: the components 1 to index,
// each followed by a backslash; "Root" for 0 or less.
XString XBrowserPathUpTo(const XStringList& components, int32 index);
// Where Up goes from a pane's path: the parent folder when there is one and it exists,
// else "Root".
XString XBrowserParentPath(const XString& path);

// The name a filter entry shows: its text before the first "|", the whole entry without one.
XString XFilterDisplayName(const char* filterEntry);
// The extension a filter entry stands for: the text after the last "." of the pattern that
// follows the first "|"; empty for an entry without "|". "All Files (*.*)|*.*" gives "*".
XString XFilterExtension(const char* filterEntry);

// The question before the selected rows are deleted (caption kXConfirmDeleteCaption): one
// folder, one file, or several items.
extern const char* const kXConfirmDeleteCaption;  // "Confirm Delete"
const char* XDeleteQuestion(int32 count, bool oneFolder);

// The folder that listed an item, from the item's path and its name as the folder holds it:
// the path less the name and the backslash before it (a name holding a backslash is one item
// of that folder, though its path reads as a folder and an item below it); the path's parent
// (XString::ParentPath) when the path does not end with the name.
XString XListedFolder(const XString& path, const XString& name);

// Renames the item `oldName` at `oldPath` in `folder` to `newName` after XCheckRename: what
// refused it (a file error code for the file error box, or a refusal text, "%1" the new
// name; kXRenameFailed when the rename itself failed or the old name cannot be reached), or
// renamed.
struct XRenameOutcome {
    int32 fileErrorCode = -1;
    const char* refusal = nullptr;
    bool renamed = false;
};
XRenameOutcome XRenameItem(const XString& folder, const XString& oldName, const XString& oldPath, const char* newName);

// The name and full path of each file row (XFileRow) of a row list, in order; an empty item
// (no name, no path) for a row that is none.
std::vector<XCopySource> XCopySourcesOf(const XObjectList& rows);

// One row to delete: its path, whether it is a folder, and whether its name can be reached
// through that path (XIsReachableName). Taken before the rows go with the next listing.
struct XDeleteItem {
    XString path;
    bool folder = false;
    bool reachable = true;
};
// The rows as items to delete; false (out left empty) when a row is no file row.
bool XDeleteItemsOf(const XObjectList& rows, std::vector<XDeleteItem>& out);

// The file manager's layout in bounds: the two panes at the sides and between them a column
// of the labels "Copy:" and "Move:", the four transfer buttons and Delete, each row as high
// as a button, the column a third of the free height down.
struct XFileManagerLayout {
    XRect sourcePane;
    XRect destPane;
    XRect copyLabel;
    XRect copyToDest;
    XRect copyToSource;
    XRect moveLabel;
    XRect moveToDest;
    XRect moveToSource;
    XRect deleteButton;
};
XFileManagerLayout XLayOutFileManager(const XRect& bounds, int32 buttonWidth, int32 buttonHeight);

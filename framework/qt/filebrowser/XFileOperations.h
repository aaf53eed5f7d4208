// The file operations both file browsers share: the copy target check, copying or moving
// one or several items into a folder with their questions and error boxes, renaming with
// its checks, and the new-folder dialog. Everything runs on the GUI thread and blocks in
// modal dialogs; texts are those of the context "FileDialogs".
#pragma once

#include <vector>

#include "models/XFileRules.h"
#include "core/XString.h"
#include "core/XTypes.h"

class QWidget;

// Copies or moves one item of `sourceFolder` into `destFolder`, asking before a file is
// replaced; `owner` is the window the dialogs are centred on.
XCopyOutcome XCopyOneItem(const XString& name, const XString& sourceFolder, const XString& destFolder, bool isMove,
                          QWidget* owner);
// Copies or moves several items into `destFolder`: two items whose names differ only in
// letter case are refused (one would replace the other), a first pass checks every item (a
// clash refuses the whole copy), one "Overwrite All?" question covers every file that
// would be replaced, a second pass copies.
XCopyOutcome XCopyItems(const std::vector<XCopySource>& items, const XString& destFolder, bool isMove, QWidget* owner);

// Renames the item `oldName` at `oldPath` in `folder` to `newName` after checking the name
// and that nothing of that name exists; each refusal or failure shows its message (an item
// whose name cannot be reached cannot be renamed). True when the item was renamed.
bool XRenameItemChecked(const XString& folder, const XString& oldName, const XString& oldPath, const char* newName,
                        QWidget* owner);

// Runs the "Create New Folder" dialog for `currentFolder`, its name checked against
// `validatorFolder`, until a folder is made or the user cancels; true with the new
// folder's path in `made`.
bool XRunNewFolderDialog(const XString& currentFolder, const XString& validatorFolder, QWidget* owner, XString* made);

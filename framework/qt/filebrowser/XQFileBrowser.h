// XQFileBrowser: the file browser pane of the file manager (XQFileManager). It shows one
// folder of the local drives, or "Root" for the drives, as file rows (XFileRow) and offers
// new folder, delete, copying or moving another pane's selection into its folder, and
// renaming in place. Its buttons and list talk to it through signals and slots; it is
// configured through its setters, not through template keys. Its paths always end with a
// backslash (except "Root").
//
// XQFileBrowserListView is its list: in-place editing of the name column renames the item.
//
// GUI thread only.
#pragma once

#include "core/XObjectList.h"
#include "core/XSorter.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "models/XFilePaneFront.h"
#include "models/XFilePaneModel.h"
#include "qt/views/XView.h"
#include "qt/widgets/XListView.h"
#include "qt/filebrowser/XFileOperations.h"

class XImageButton;
class XNumericParam;
class XPopupMenu;
class XStringParam;
class XTextEditView;
class XTextView;

class XQFileBrowserListView : public XListView {
    Q_OBJECT

public:
    XQFileBrowserListView();
    ~XQFileBrowserListView() override;

    const char* ClassName() override { return "XQFileBrowserListView"; }
    // Starts a rename: only on column 1 of a file row, and only while no edit is pending.
    void EditCell(int row, int column) override;
    // The end of an edit renames when the text changed, then drops the editor.
    void MessageReceived(XMessage* message) override;

    // Renames the edited item in its folder; emits ListItemRenamed() when it was renamed.
    virtual void RenameItem(const char* newName);

    // The row being renamed (null when no edit is pending).
    XFileRow* EditedRow() const { return editRow_; }
signals:
    void ListItemRenamed();

private:
    void ForgetEdit();

    XFileRow* editRow_ = nullptr;
    XString oldName_;
    XString oldPath_;
};

class XQFileBrowser : public XView,
                      public XFilePaneFront<XQFileBrowserListView, XImageButton, XTextView, XPopupMenu, XTextEditView> {
    Q_OBJECT

public:
    explicit XQFileBrowser(const char* name);
    ~XQFileBrowser() override;

    // ---- operations added by the browser, in slot order ----
    // Sets the current path ('/' read as '\', one trailing backslash, "" is "Root"); the
    // listing flag lists the new folder once the browser is attached. The path, the show
    // options, the parameters and the parts: XFilePaneFront.
    void SetPath(const char* path, bool list) override;
    // Lays the children out in the bounds (l, t, r, b); nothing until they all exist.
    virtual void BuildUI(const XRect& bounds);
    // The browser becomes the target of its name field's messages.
    virtual void SetNameFieldTarget();
    // Builds the parameters and the children and connects them.
    virtual void Init();

    // ---- view and handler ----
    // First attachment: lays out, targets the name field, lists the folder and sorts.
    void Attached() override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- listing ----
    // Clears the list's selection.
    void ClearSelection();
    // Rebuilds the rows from the folder listing; emits BrowserListRefreshed() when asked.
    void ListFolder(bool emitSignal);

    // ---- file operations ----
    // Deletes the selected rows after one confirmation: 0, or a failure code.
    XResult DeleteSelection();
    // Copies or moves the rows (XFileRow) into the current folder.
    XCopyOutcome CopySelection(XObjectList& rows, const XString& sourceFolder, bool isMove);
    // Takes the source browser's selection into the current folder: 0, or a failure
    // code (also when a copy or move failed).
    XResult CopyToBrowser(XQFileBrowser* source, bool isMove);

public slots:
    // Opens a row: enters a folder or drive, or starts renaming on column 1; a name holding a
    // backslash opens nothing and says so.
    XResult DoDoubleClickList(XListRow* row, long column);
    void ListSelChanged(long first, long last);
    // Re-reads the folder and lists it, emitting BrowserListRefreshed().
    void Refresh() override;
    void NavigateUp();
    bool NewFolder();
    void Delete();

signals:
    void BrowserListRefreshed();

private:
    // A text label of the browser's font in "windowText".
    XTextView* MakeLabel(const char* text, const XRect& frame);
    void PlaceButton(XImageButton* button, const char* label, const XRect& frame);

    bool built_ = false;
};

// XQFileBrowser on JUCE: a pane of the file manager. It shows one folder of the drives, or
// "Root" for the drives themselves, as file rows, with a folder popup, Up, New and Del
// buttons, the path row, and optionally the filter popup and the name field. It enters
// folders, renames in place (a double click on the name column when asked to), makes and
// deletes folders and files, and takes another pane's selection into its folder on a copy
// thread while a progress dialog shows the transfer.
//
// Which entries are listed is the application's choice (XGuiApp::IsListablePath) and the
// drives show by their display names. Its paths end with a backslash, except "Root".
//
// XQFileBrowserListView is its list: the end of an in-place edit of the name column
// renames the item and notifies ListItemRenamed.
//
// GUI thread only (the transfer's worker reads only what it was given).
#pragma once

#include <vector>

#include "core/XParam.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"
#include "models/XFilePaneFront.h"
#include "models/XFilePaneModel.h"
#include "models/XListRow.h"
#include "juce/base/XBroadcaster.h"
#include "juce/views/XView.h"
#include "juce/widgets/XListView.h"
#include "juce/widgets/XTextEditView.h"

class XObjectList;

inline namespace juce_edition {

class XButton;
class XPopupMenu;
class XTextView;

// A file row whose name column shows the application's display name of the item (a drive's
// label, say); the item's own name stays what copies and paths use.
class XFileManagerRow : public XFileRow {
public:
    XFileManagerRow(const XFolderEntry& entry, const XString& displayName);
    int Compare(XListRow* other, int column) override;
    bool SortText(int column, const char*& text, uint32& length) const override;
    void GetCellText(int column, XString& out) override;

private:
    XString displayName_;
};

class XQFileBrowserListView : public XListView {
public:
    XQFileBrowserListView();
    ~XQFileBrowserListView() override;

    const char* ClassName() override { return "XQFileBrowserListView"; }
    // Remembers the row and its name and path, then opens the editor over its cell; one
    // edit at a time, file rows only.
    void EditRow(XListRow* row, int column) override;
    // The editor's end of edit renames the item when the text changed.
    void MessageReceived(XMessage* message) override;
    // Renames the edited item in its folder after the checks; ListItemRenamed when it was.
    virtual void RenameItem(const char* newName);

    XFileRow* EditedRow() const { return editRow_; }
    XTextEditView* Editor() const { return editor_; }

    XBroadcaster<> ListItemRenamed;

private:
    void ForgetEdit();

    XTextEditView* editor_ = nullptr;
    juce::Component::SafePointer<XTextEditView> editorAlive_;
    XFileRow* editRow_ = nullptr;
    bool editing_ = false;
    XString oldName_;
    XString oldPath_;
};

class XQFileBrowser : public XView,
                      public XFilePaneFront<XQFileBrowserListView, XButton, XTextView, XPopupMenu, XTextEditView> {
public:
    explicit XQFileBrowser(const char* name);
    ~XQFileBrowser() override;

    // ---- operations of the browser ----
    // A new path is read and listed at once ("/" read as "\", "" is "Root"); the listing
    // flag has no further say. The path, the show options, the parameters and the parts:
    // XFilePaneFront.
    void SetPath(const char* path, bool list) override;
    // The extension the selected filter entry stands for ("*" for all files).
    virtual XString CurrentFilterExtension() const;
    virtual void SetRenameOnDoubleClick(bool on) { pane_.renameOnDoubleClick = on; }
    virtual bool RenameOnDoubleClick() const { return pane_.renameOnDoubleClick; }
    // Lays the children out in the bounds (l, t, r, b); nothing unless they all exist.
    virtual void BuildUI(const XRect& bounds);
    // The name field's messages go to the browser.
    virtual void SetNameFieldTarget();
    // The parameters, then the children and their connections.
    virtual void Init();

    // ---- view ----
    // Every attachment: lays out, aims the name field, lists the folder sorted by name.
    void Attached() override;
    // Shows the browser, then reads and lists its folder again.
    void Show() override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- listing ----
    void ClearSelection();
    // Rebuilds the rows from the folder listing; notifies BrowserListRefreshed when asked.
    void ListFolder(bool notify);

    // ---- file operations ----
    // Deletes the selected rows after the question: 0 (also when nothing was asked for or
    // the answer was not OK), or the failure.
    XResult DeleteSelection();
    // Takes the source browser's selection into this folder and lists it again: 0, or a
    // failure code.
    XResult CopyToBrowser(XQFileBrowser* source, bool isMove);
    // The first pass with its questions, then the transfer with progress; false when the
    // first pass refused or the user declined.
    bool CopySelection(XObjectList& rows, const XString& sourceFolder, bool isMove);
    // Copies or moves the rows into this folder on a CopyThread under the progress dialog:
    // 0 when the thread did every item, kXErrFailed when it failed or was stopped (the
    // dialog closed) or there were no rows.
    XResult CopyWithProgress(XObjectList* rows, bool isMove);
    // Whether the last transfer was stopped by the user closing its dialog.
    bool LastTransferStopped() const { return lastTransferStopped_; }

    // ---- receiver operations ----
    // Opens a row (XFilePaneModel::OpenRow); a name holding a backslash opens nothing and
    // says so.
    void DoDoubleClickList(XListRow* row, int32 column);
    void ListSelChanged(int32 first, int32 last);
    void Refresh() override;
    void NavigateUp();
    void NewFolder();
    void Delete();

    XBroadcaster<> BrowserListRefreshed;
    XBroadcaster<XString> FileOpened;

private:
    XTextView* MakeLabel(const char* text);
    void PlaceLabel(XTextView* label, const XRect& frame, XFont* font);
    // Shows the error box with the text.
    void ShowError(const char* text);

    bool buttonsConnected_ = false;
    bool lastTransferStopped_ = false;

    XTextView* pathLabel_ = nullptr;
    XTextView* nameLabel_ = nullptr;
    XTextView* filterLabel_ = nullptr;
    // Every part the browser made, to delete those still there when it goes.
    std::vector<juce::Component::SafePointer<XView>> parts_;
};

}  // namespace juce_edition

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

#include "core/XFilePaneModel.h"
#include "core/XListRow.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"
#include "juce/XBroadcaster.h"
#include "juce/XView.h"
#include "widgets-juce/XListView.h"
#include "widgets-juce/XTextEditView.h"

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

class XQFileBrowser : public XView {
public:
    explicit XQFileBrowser(const char* name);
    ~XQFileBrowser() override;

    // ---- operations of the browser ----
    // A new path is read and listed at once ("/" read as "\", "" is "Root"); the listing
    // flag has no further say.
    virtual void SetPath(const char* path, bool list);
    virtual XString CurrentPath() const;
    // The extension the selected filter entry stands for ("*" for all files).
    virtual XString CurrentFilterExtension() const;
    virtual void SetShowPath(bool on) { pane_.showPath = on; }
    virtual bool ShowPath() const { return pane_.showPath; }
    virtual void SetShowFilters(bool on) { pane_.showFilters = on; }
    virtual bool ShowFilters() const { return pane_.showFilters; }
    virtual void SetShowNameField(bool on) { pane_.showNameField = on; }
    virtual bool ShowNameField() const { return pane_.showNameField; }
    virtual void SetShowDelete(bool on) { pane_.showDelete = on; }
    virtual bool ShowDelete() const { return pane_.showDelete; }
    virtual void SetShowNewFolder(bool on) { pane_.showNewFolder = on; }
    virtual bool ShowNewFolder() const { return pane_.showNewFolder; }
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
    // Reads the folder listing again; the rows stay until the next ListFolder.
    void ReadFolder();
    // Rebuilds the rows from the folder listing; notifies BrowserListRefreshed when asked.
    void ListFolder(bool notify);
    void SetListTarget(XHandler* handler);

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
    // 0 when the thread did every item, 0x80000001 when it failed or was stopped (the
    // dialog closed) or there were no rows.
    XResult CopyWithProgress(XObjectList* rows, bool isMove);
    // Whether the last transfer was stopped by the user closing its dialog.
    bool LastTransferStopped() const { return lastTransferStopped_; }

    // ---- parts ----
    XQFileBrowserListView* List() const { return list_; }
    XButton* UpButton() const { return upButton_; }
    XButton* DeleteButton() const { return deleteButton_; }
    XButton* NewFolderButton() const { return newFolderButton_; }
    XTextView* PathText() const { return pathText_; }
    XPopupMenu* FolderPopup() const { return folderPopup_; }
    XPopupMenu* FilterPopup() const { return filterPopup_; }
    XTextEditView* NameField() const { return nameField_; }
    XStringParam* PathParam() const { return pane_.PathParam(); }
    XNumericParam* FolderParam() const { return pane_.FolderParam(); }
    XNumericParam* FiltersParam() const { return pane_.FiltersParam(); }
    const XStringList& Filters() const { return pane_.Filters(); }
    void PathComponents(XStringList& out) const;

    // Display texts of the parameters (their text callbacks).
    const char* PathDisplayText();
    const char* FolderDisplayText(double value);
    const char* FilterDisplayText(double value);

    // ---- receiver operations ----
    void DoDoubleClickList(XListRow* row, int32 column);
    void ListSelChanged(int32 first, int32 last);
    void Refresh();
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

    // The path, listing, parameters, options and decisions, with the application's
    // display names and listing test.
    XFilePaneModel pane_;
    bool buttonsConnected_ = false;
    bool lastTransferStopped_ = false;

    XQFileBrowserListView* list_ = nullptr;
    XButton* upButton_ = nullptr;
    XButton* deleteButton_ = nullptr;
    XButton* newFolderButton_ = nullptr;
    XTextView* pathText_ = nullptr;
    XPopupMenu* folderPopup_ = nullptr;
    XPopupMenu* filterPopup_ = nullptr;
    XTextEditView* nameField_ = nullptr;
    XTextView* pathLabel_ = nullptr;
    XTextView* nameLabel_ = nullptr;
    XTextView* filterLabel_ = nullptr;
    // Every part the browser made, to delete those still there when it goes.
    std::vector<juce::Component::SafePointer<XView>> parts_;
};

}  // namespace juce_edition

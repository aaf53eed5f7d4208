// XFileBrowser ("file browser"): a view that lists one folder of the local drives, or the
// drives themselves at the pseudo-folder "Root", and lets the user walk the folder tree,
// filter files by type, and create, delete, copy, move and rename files and folders.
// XFileListView is its list: the plain list view that reports its selection and double
// clicks with the browser's name and renames the name column in place.
//
// The browser builds its child views (list, path label, filter popup, name field, Delete,
// New Folder and Up buttons, folder popup) when it is attached to its window. Two of them
// are the panes of a file manager view (XFileManagerView), which then re-lists both after
// an operation in either.
//
// GUI thread only.
#pragma once

#include "core/XFolderScan.h"
#include "core/XMessageCodes.h"
#include "core/XSorter.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "qt/views/XView.h"
#include "qt/widgets/XListView.h"
#include "qt/filebrowser/XFileOperations.h"

class XFileBrowser;
class XFileManagerView;
class XNumericParam;
class XObjectList;
class XPopupMenu;
class XStringParam;
class XTextEditView;
class XTextView;
class XImageButton;

// The list of a file browser.
class XFileListView : public XListView {
public:
    explicit XFileListView(XFileBrowser* owner);
    ~XFileListView() override;

    const char* ClassName() override { return "XFileListView"; }
    // 20000014 with "nFirstRow", "nLastRow" and "name" (the owner's name); nothing without
    // an owner.
    void SendSelectionMessage(int first, int last) override;
    // 20000015 with "rowIndex", "column" and "name"; no toolkit signal.
    bool DoubleClickAt(XPoint point, int column) override;
    // Only the name column (1) is edited; the row, its old name and old path are kept and
    // an editor is made when the list has none.
    void EditCell(int row, int column) override;
    // The end of an in-place edit asks the owner to rename when the text changed, then
    // drops the editor and shows the renamed row.
    void MessageReceived(XMessage* message) override;

    XFileBrowser* Owner() const { return owner_; }
    void ForgetOwner() { owner_ = nullptr; }
    // What the running edit remembers: the row (-1 none), the old name and old full path.
    int EditedRow() const { return editRow_; }
    const XString& EditedOldName() const { return oldName_; }
    const XString& EditedOldPath() const { return oldPath_; }

private:
    // Rows compare by the sort column's text without regard to case; the order is reversed
    // when the list sorts descending or while Shift is held.
    class RowSorter : public XSorter {
    public:
        explicit RowSorter(XFileListView* list) : list_(list) {}
        void WillSort() override;
        void Swap(int32 i, int32 j) override;
        int16 Compare(int32 i, int32 j) override;

    private:
        XFileListView* list_;
        bool reversed_ = false;
    };

    void ClearEdit();

    XFileBrowser* owner_;
    RowSorter sorter_;
    int32 editRow_ = -1;
    XString oldName_;
    XString oldPath_;
};

class XFileBrowser : public XView {
public:
    // The defaults are those of the layout keyword "file browser".
    explicit XFileBrowser(const char* name = "XFileBrowser", bool showPath = true, bool showFilters = true,
                          bool showNameField = true, bool showDelete = true, const char* initialPath = nullptr,
                          bool inManager = false);
    ~XFileBrowser() override;

    // Enters the layout keyword "file browser".
    static void Register();

    // The view attributes, then "addfilter" (repeatable), "setshowtextbox" and
    // "setshowfilters".
    void Configure(const XMessage& attrs) override;
    // Builds the child views on the first attachment.
    void Attached() override;
    void MessageReceived(XMessage* message) override;
    // The filter and folder popups' parameters; others go to the view.
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- navigation and listing ----
    // Reads the folder, makes it the current path and the shared last folder, and lists it.
    void Navigate(const char* path, bool keepFolders = true);
    // Shows "Root": the drives, in the system's order.
    void ShowDriveList();
    // Rebuilds the rows from the folder listing, sorted by name.
    void ListFolder();
    // At "Root" the drive list; else the current folder read and listed again.
    void Relist();
    // In a file manager view both panes are re-listed; else this browser.
    void RefreshAfterChange();
    // The folder listing's path ("" when none).
    XString CurrentFolder() const;
    bool IsAtRoot() const;
    // The handler that receives the list's messages; kXErrMissing without a list.
    XResult SetListTarget(XHandler* handler);
    // Appends name|pattern to the filters; with select it becomes the current filter.
    void AddFilter(const char* name, const char* pattern, bool select);
    // Appends every "name|pattern" entry of the key in attrs, each selected in turn.
    void AddFilters(const XMessage& attrs, const char* key);
    // Opens the row of "rowIndex" and "column": a drive or folder is entered; in the
    // manager mode column 1 starts renaming instead.
    XResult OpenRow(const XMessage& message, bool managerMode);
    // A row was selected ("nFirstRow"): the name field takes a file's name, is cleared for
    // a folder.
    void RowSelected(const XMessage& message);
    // Builds the child views for the bounds (own coordinates).
    void BuildUI(const XRect& bounds);

    // ---- operations ----
    // Runs the new-folder dialog and enters the folder made; true when one was made.
    bool NewFolder();
    // Deletes the selected items after one confirmation; 0 or a failure code.
    XResult DeleteSelection();
    // Copies or moves the source browser's selection into this browser's folder; 0, or a
    // failure code when a copy failed or nothing could be taken.
    XResult CopyFrom(XFileBrowser* source, bool isMove);
    XCopyOutcome CopyItem(const char* name, const XString& sourceFolder, bool isMove);
    XCopyOutcome CopySelection(XObjectList& rows, const XString& sourceFolder, bool isMove);
    // Renames the item the list is editing to newName and re-lists on success.
    void RenameItem(const char* newName);

    // ---- options ----
    bool ShowsPath() const { return showPath_; }
    bool ShowsFilters() const { return showFilters_; }
    bool ShowsNameField() const { return showNameField_; }
    bool ShowsDelete() const { return showDelete_; }
    bool InManager() const { return inManager_; }
    void SetShowFilters(bool on) { showFilters_ = on; }
    void SetShowNameField(bool on) { showNameField_ = on; }
    // The manager view whose panes are re-listed after an operation.
    void SetManager(XFileManagerView* manager) { manager_ = manager; }

    // ---- state ----
    XFileListView* List() const { return list_; }
    XTextEditView* NameField() const { return nameField_; }
    XStringParam* PathParam() const { return pathParam_; }
    XNumericParam* FiltersParam() const { return filtersParam_; }
    XNumericParam* FolderParam() const { return folderParam_; }
    const XStringList& Filters() const { return filters_; }
    const XString& CurrentFilter() const { return currentFilter_; }
    const XStringList& PathComponents() const { return components_; }
    const XFolderScan& Listing() const { return scan_; }
    // The child named with the browser's label and the suffix, or null.
    XView* Child(const char* suffix) const;

    // The folder of the last navigation of any browser ("" before the first).
    static const XString& LastFolder();

private:
    XString LabelText() const;
    XString ChildName(const char* suffix) const;
    // The folder listing's entry whose last component equals the name exactly, or null.
    XFolderEntry* EntryNamed(const char* name) const;
    // The name cell (column 1) of a row; false without that row.
    bool RowName(int row, XString& out) const;
    // Adds a child built and configured by the caller, with its name.
    void AddBuiltChild(XView* child, const char* suffix, XMessage& attrs);
    void SetFolderParam(int32 last);
    void FoldersChosen(int32 index);
    void FilterChosen(int32 index);

    static const char* PathShortText(XParam* param, double value, void* user1, void* user2);
    static const char* FilterShortText(XParam* param, double value, void* user1, void* user2);
    static const char* FolderShortText(XParam* param, double value, void* user1, void* user2);

    bool showPath_;
    bool showFilters_;
    bool showNameField_;
    bool showDelete_;
    bool inManager_;
    XFileManagerView* manager_ = nullptr;
    XFolderScan scan_;
    XStringParam* pathParam_ = nullptr;
    XNumericParam* filtersParam_ = nullptr;
    XNumericParam* folderParam_ = nullptr;
    XStringList filters_;
    XString currentFilter_;
    XStringList components_;
    XString displayScratch_;
    bool settingParams_ = false;
    bool built_ = false;
    XFileListView* list_ = nullptr;
    XTextEditView* nameField_ = nullptr;
};

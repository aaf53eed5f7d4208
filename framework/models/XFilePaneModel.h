// XFilePaneModel: what a file manager pane (XQFileBrowser, in either edition) knows and
// decides, free of any toolkit: its folder listing and path, its three parameters (path,
// folder popup, filters) with their display texts, the show options, which entries become
// rows, what a double click on a row does, the name field's text for a selected row, and
// the decisions of its new folder, delete and transfer operations. The pane binds its
// widgets to it and shows its questions and errors in its own dialogs.
//
// Where the editions differ on purpose, the pane hands its rules (XFilePaneRules) in at
// construction. XFilePaneFront, below, is what both editions' panes offer over it.
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "models/XBrowserRules.h"
#include "core/XFolderScan.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"

struct XColor;
class XHandler;
class XListRow;
class XNumericParam;
class XParam;
class XStringParam;

struct XFilePaneRules {
    // The listing flag of SetPath says whether the reading keeps folders; else every path is
    // read with its folders.
    bool listFlagKeepsFolders = true;
    // The application's display name of a drive ("C:"): false when the text is no
    // drive of the machine. With it the path text and the folder popup name drives so, a
    // path on no drive shows "[Missing]" and no path " "; without it paths show as they are
    // spelled.
    bool (*driveDisplayName)(const char* text, XString& out) = nullptr;
    // The application's test of an entry's full path ("Root" entries: the name alone). With
    // it an entry is listed when it passes the filter, is not a hidden name the path cannot
    // spell, and passes the test; without it the listing rules decide (XEntryIsListed, and
    // IsPathVisible at "Root").
    bool (*isListable)(const char* fullPath) = nullptr;
    // Deleting: whether a folder or file exists and how each goes; null: XIsDirectory,
    // XShellDeleteItem and XIsExistingFile. Files always go with XDeleteFile.
    bool (*folderExists)(const char* path) = nullptr;
    XResult (*deleteFolder)(const char* path) = nullptr;
    bool (*fileExists)(const char* path) = nullptr;
};

class XFilePaneModel {
public:
    explicit XFilePaneModel(const XFilePaneRules& rules);
    ~XFilePaneModel();
    XFilePaneModel(const XFilePaneModel&) = delete;
    XFilePaneModel& operator=(const XFilePaneModel&) = delete;

    const XFilePaneRules& Rules() const { return rules_; }

    // ---- the show options: path, filters, name field, Delete, New Folder (all on) and
    // rename on double-click (off) ----
    bool showPath = true;
    bool showFilters = true;
    bool showNameField = true;
    bool showDelete = true;
    bool showNewFolder = true;
    bool renameOnDoubleClick = false;

    // ---- parameters ----
    // Makes the folder and filters parameters (the latter named filtersName, maximum 0), with
    // the filter list holding the all-files entry alone, and gives the three parameters
    // their display texts; the observer watches the folder and filters parameters. Once.
    void MakeParams(const char* filtersName, XHandler* observer);
    XStringParam* PathParam() const { return pathParam_.get(); }
    XNumericParam* FolderParam() const { return folderParam_.get(); }
    XNumericParam* FiltersParam() const { return filtersParam_.get(); }

    // What a change of one of the parameters asks the pane to do.
    enum ParamChange {
        kNoChange,      // not a value change of the folder or filters parameter
        kFilterChosen,  // the filter was made current: the pane refreshes
        kFolderChosen,  // the pane goes to FolderChoicePath()
    };
    // Reads a parameter's notification (value changed or changed through the approving
    // setter); a chosen filter entry that is not empty becomes the current filter.
    ParamChange ParamChanged(int32 code, const XParam* source);
    // The path the folder popup's value leads to.
    XString FolderChoicePath() const;

    // ---- path ----
    // Spells the path as a pane does (XBrowserPath) and, unless it is the current path in
    // any letter case, reads it (filter "*"): true when the path changed. The pane then
    // lists it and calls PathShown.
    bool ReadPath(const char* path, bool list);
    // Tells the path parameter's observers and moves the folder parameter to the path's
    // last component (0 at "Root").
    void PathShown();
    // Reads the current folder again (all entries, filter "*").
    void ReadFolder();
    // "Root", a folder path ending with a backslash, or "" before the first path.
    const XString& Path() const { return scan_.Path(); }
    bool AtRoot() const;
    // "Root" and the backslash-separated parts of the path.
    void PathComponents(XStringList& out) const;
    // Where Up goes.
    XString ParentPath() const;

    // ---- display texts of the parameters ----
    const char* PathDisplayText();
    const char* FolderDisplayText(double value);
    const char* FilterDisplayText(double value);

    // ---- filters ----
    const XStringList& Filters() const { return filters_; }
    const XString& CurrentFilter() const { return currentFilter_; }
    // The extension the current filter stands for ("*" for all files).
    XString CurrentFilterExtension() const;

    // ---- listing ----
    // The entries of the folder listing that become rows, in the listing's order.
    std::vector<XFolderEntry*> ListedEntries();

    // ---- rows ----
    // What a double click on a row does.
    enum Opening {
        kOpenNothing,
        kEnter,     // the pane goes to `path` (a drive at "Root", or a folder)
        kRename,    // the name cell is edited in place
        kAnnounce,  // a file: the pane may announce `path`
        kRefuse,    // the row's name (`path`) holds a backslash: its path reaches another item;
                    // the pane says so (kXOpenRefusal)
    };
    struct RowOpening {
        XResult result = kXOk;  // 0x80000002 no row, 0x80000001 no file row or a vanished item
        Opening action = kOpenNothing;
        XString path;
    };
    // A row opened at the column: at "Root" the drive is entered; with rename on
    // double-click column 1 renames (the rename refuses a name its path cannot reach); a
    // name its path cannot reach is refused (0x80000001); an item that no longer exists does
    // nothing; else a folder is entered and a file announced.
    RowOpening OpenRow(XListRow* row, int32 column) const;
    // The name field's text for the first selected row: false (the field keeps its text)
    // for a row that is no file row; "" for a folder; the file's name for a file.
    static bool NameFieldText(XListRow* row, XString& out);

    // ---- parts ----
    // Adds the configuration of a pane's folder or filter popup over the parameter: centred,
    // dynamic and transparent.
    static void AddPopupAttributes(XMessage& attrs, XParam* param);
    // Adds the configuration of a pane's list: a centred 50-pixel column and "File Name"
    // nameWidth wide, 20-pixel rows, the colours named "listBackColor", "listForeColor",
    // "listHeaderBack" and "listHeaderFore" as `color` gives them, "arial,12", and no scroll
    // bar images.
    static void AddListAttributes(XMessage& attrs, int32 nameWidth, XColor (*color)(const char* name));

    // ---- operations ----
    // New folders are made only in a folder.
    bool CanMakeFolder() const { return !AtRoot(); }
    // Deleting the selected rows: whether to ask (then `question` and `items`), else the
    // answer of the delete (0 with nothing to delete, 0x80000001 for a row that is none).
    struct DeletePlan {
        bool ask = false;
        XResult result = kXOk;
        const char* question = nullptr;
        std::vector<XDeleteItem> items;
    };
    DeletePlan PlanDelete(const XObjectList& selectedRows) const;
    // Deletes the items in order and stops at the first failure (an item whose name its path
    // cannot reach fails, nothing of it deleted): 0 or that failure. What went before stays
    // gone; the pane lists its folder again in either case.
    XResult DeleteItems(const std::vector<XDeleteItem>& items) const;
    // The whole delete of a pane: 0 at "Root"; 0x80000002 without a list; 0x80000001 when
    // the selection could not be read (null); else the plan, the question (`confirm` true
    // for the answer OK; any other answer deletes nothing and gives 0), the items deleted,
    // and `relist` whatever the outcome.
    XResult DeleteSelection(bool hasList, const XObjectList* selected, const std::function<bool(const char*)>& confirm,
                            const std::function<void()>& relist) const;
    // A transfer into this pane takes rows only when neither pane shows "Root".
    bool TakesFrom(const XFilePaneModel& giver) const { return !AtRoot() && !giver.AtRoot(); }

private:
    XFilePaneRules rules_;
    XFolderScan scan_;
    XStringList filters_;
    XString currentFilter_;
    XString displayText_;
    XHandler* observer_ = nullptr;
    std::unique_ptr<XStringParam> pathParam_;
    std::unique_ptr<XNumericParam> folderParam_;
    std::unique_ptr<XNumericParam> filtersParam_;
};

// What both editions' panes (XQFileBrowser) offer over their pane model: the show options,
// the path and its display texts, the parameters and filters, the parts, the folder reading,
// the list's target, the parameter changes followed, and the plans of a delete and of a
// transfer. The parameters name the edition's parts: the pane's list view, its button, the
// path text, the popup and the name field's editor. The edition builds and lays out the parts,
// lists the rows, and shows its questions and errors in its own dialogs.
template <class PaneList, class PaneButton, class PaneText, class PanePopup, class PaneEdit>
class XFilePaneFront {
public:
    virtual ~XFilePaneFront() = default;
    XFilePaneFront(const XFilePaneFront&) = delete;
    XFilePaneFront& operator=(const XFilePaneFront&) = delete;

    // Sets the current path ("/" read as "\", one trailing backslash, "" is "Root").
    virtual void SetPath(const char* path, bool list) = 0;
    // "Root", a folder path ending with a backslash, or "" before the first SetPath.
    virtual XString CurrentPath() const { return pane_.Path(); }
    // Reads the folder listing again and lists it, notifying.
    virtual void Refresh() = 0;

    // ---- show options ----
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

    // ---- listing ----
    // Reads the folder listing again (the rows stay until the next listing).
    void ReadFolder() { pane_.ReadFolder(); }
    // The list's messages go to handler.
    void SetListTarget(XHandler* handler) {
        if (list_ && list_->SetTarget(handler, nullptr) != kXOk)
            LogPrintf("XQFileBrowser: the list could not be aimed");
    }

    // ---- parts ----
    PaneList* List() const { return list_; }
    PaneButton* UpButton() const { return upButton_; }
    PaneButton* DeleteButton() const { return deleteButton_; }
    PaneButton* NewFolderButton() const { return newFolderButton_; }
    PaneText* PathText() const { return pathText_; }
    PanePopup* FolderPopup() const { return folderPopup_; }
    PanePopup* FilterPopup() const { return filterPopup_; }
    PaneEdit* NameField() const { return nameField_; }
    XStringParam* PathParam() const { return pane_.PathParam(); }
    XNumericParam* FolderParam() const { return pane_.FolderParam(); }
    XNumericParam* FiltersParam() const { return pane_.FiltersParam(); }
    const XString& CurrentFilter() const { return pane_.CurrentFilter(); }
    const XStringList& Filters() const { return pane_.Filters(); }
    // The components of the current path: "Root" and its backslash-separated parts.
    void PathComponents(XStringList& out) const { pane_.PathComponents(out); }

    // Display texts of the parameters (also their text callbacks).
    const char* PathDisplayText() { return pane_.PathDisplayText(); }
    const char* FolderDisplayText(double value) { return pane_.FolderDisplayText(value); }
    const char* FilterDisplayText(double value) { return pane_.FilterDisplayText(value); }

protected:
    explicit XFilePaneFront(const XFilePaneRules& rules) : pane_(rules) {}

    // Follows a change of the folder or filters parameter (a pane with its list only): true
    // when it was one.
    bool FollowParamChange(int32 code, const XParam* source) {
        switch (list_ ? pane_.ParamChanged(code, source) : XFilePaneModel::kNoChange) {
            case XFilePaneModel::kFilterChosen: Refresh(); return true;
            case XFilePaneModel::kFolderChosen: SetPath(pane_.FolderChoicePath().CStr(), true); return true;
            case XFilePaneModel::kNoChange: break;
        }
        return false;
    }
    // Makes the parts: the list named `name`, the three buttons, the path text over the path
    // parameter, the folder and filter popups over theirs, and the name field. The parameters
    // are made first (MakeParams).
    void MakeParts(const char* name) {
        list_ = new PaneList();
        list_->SetName(name);
        upButton_ = new PaneButton();
        deleteButton_ = new PaneButton();
        newFolderButton_ = new PaneButton();
        pathText_ = new PaneText();
        pathText_->SetParam(pane_.PathParam());
        folderPopup_ = MakePopup(pane_.FolderParam());
        filterPopup_ = MakePopup(pane_.FiltersParam());
        nameField_ = new PaneEdit();
    }
    // Goes to the parent of the current path.
    void GoUp() { SetPath(pane_.ParentPath().CStr(), true); }
    // Deletes the selected rows after the question `confirm` asks (true for OK), then lists
    // the folder again: 0, or a failure code.
    XResult DeleteSelected(const std::function<bool(const char*)>& confirm) {
        XObjectList rows;
        const bool read = list_ && list_->GetSelectedRows(&rows) == kXOk;
        return pane_.DeleteSelection(list_ != nullptr, read ? &rows : nullptr, confirm, [this] { Refresh(); });
    }
    // The rows a transfer from the source pane into this one takes: true with `rows` to
    // transfer; else false with the answer (0x80000002 without a source or its list, 0 when
    // either pane shows "Root" or nothing is selected, 0x80000001 when the selection could
    // not be read).
    bool RowsToTake(const XFilePaneFront* source, XObjectList& rows, XResult& answer) const {
        answer = kXOk;
        if (!source || !source->list_) {
            answer = kXErrMissing;
            return false;
        }
        if (!pane_.TakesFrom(source->pane_)) return false;
        if (source->list_->GetSelectedRows(&rows) != kXOk) {
            answer = kXErrFailed;
            return false;
        }
        return rows.CountItems() > 0;
    }

    // The path, listing, parameters, options and decisions.
    XFilePaneModel pane_;
    PaneList* list_ = nullptr;
    PaneButton* upButton_ = nullptr;
    PaneButton* deleteButton_ = nullptr;
    PaneButton* newFolderButton_ = nullptr;
    PaneText* pathText_ = nullptr;
    PanePopup* folderPopup_ = nullptr;
    PanePopup* filterPopup_ = nullptr;
    PaneEdit* nameField_ = nullptr;

private:
    static PanePopup* MakePopup(XParam* param) {
        auto* popup = new PanePopup();
        XMessage attrs(0);
        XFilePaneModel::AddPopupAttributes(attrs, param);
        popup->Configure(attrs);
        return popup;
    }
};

// XFilePaneModel: what a file manager pane (XQFileBrowser, in either edition) knows and
// decides, free of any toolkit: its folder listing and path, its three parameters (path,
// folder popup, filters) with their display texts, the show options, which entries become
// rows, what a double click on a row does, the name field's text for a selected row, and
// the decisions of its new folder, delete and transfer operations. The pane binds its
// widgets to it and shows its questions and errors in its own dialogs.
//
// Where the editions differ on purpose, the pane hands its edition (XFilePaneEdition) in at
// construction. XFilePaneFront (XFilePaneFront.h) is what both editions' panes offer over it.
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/XFolderScan.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "models/XBrowserRules.h"
#include "models/XFilePaneEdition.h"

struct XColor;
class XHandler;
class XListRow;
class XNumericParam;
class XParam;
class XStringParam;

class XFilePaneModel {
public:
    explicit XFilePaneModel(const XFilePaneEdition& edition);
    ~XFilePaneModel();
    XFilePaneModel(const XFilePaneModel&) = delete;
    XFilePaneModel& operator=(const XFilePaneModel&) = delete;

    const XFilePaneEdition& Edition() const { return edition_; }

    // ---- the show options: path, filters, name field, Delete, New Folder (all on) and
    // rename on double-click (as the edition starts it) ----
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
    // Whether the pane lists a path it has just read now, attached or not as it is.
    bool ListsNewPath(bool attached) const { return attached || !edition_.listsOnlyOnceAttached; }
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
        XResult result = kXOk;  // kXErrMissing no row, kXErrFailed no file row or a vanished item
        Opening action = kOpenNothing;
        XString path;
    };
    // A row opened at the column: at "Root" the drive is entered; with rename on
    // double-click column 1 renames (the rename refuses a name its path cannot reach); a
    // name its path cannot reach is refused (kXErrFailed); an item that no longer exists does
    // nothing; else a folder is entered and a file announced. Where the edition does not
    // announce files, a file row that is not renamed opens nothing (kXOk; kXErrFailed when its
    // item is gone), whatever its name.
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
    // answer of the delete (0 with nothing to delete, kXErrFailed for a row that is none).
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
    // The whole delete of a pane: 0 at "Root"; kXErrMissing without a list; kXErrFailed when
    // the selection could not be read (null); else the plan, the question (`confirm` true
    // for the answer OK; any other answer deletes nothing and gives 0), the items deleted,
    // and `relist` whatever the outcome.
    XResult DeleteSelection(bool hasList, const XObjectList* selected, const std::function<bool(const char*)>& confirm,
                            const std::function<void()>& relist) const;
    // A transfer into this pane takes rows only when neither pane shows "Root".
    bool TakesFrom(const XFilePaneModel& giver) const { return !AtRoot() && !giver.AtRoot(); }

private:
    XFilePaneEdition edition_;
    XFolderScan scan_;
    XStringList filters_;
    XString currentFilter_;
    XString displayText_;
    XHandler* observer_ = nullptr;
    std::unique_ptr<XStringParam> pathParam_;
    std::unique_ptr<XNumericParam> folderParam_;
    std::unique_ptr<XNumericParam> filtersParam_;
};

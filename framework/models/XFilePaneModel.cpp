/*
 * Turns the state of a file pane into display texts, rows and decisions, and draws nothing itself.
 * A path change runs through ReadPath, which scans the folder, and then PathShown, which moves the
 * folder parameter to the new depth; ListedEntries then picks the rows out of the scan. MakeParams
 * has to run before the folder and filters parameters exist, and PathShown leaves the folder
 * parameter alone until then. Changes made by the user come back through ParamChanged, which tells
 * the pane what to do next. The display texts share one buffer, so a returned text holds until the
 * next one is made.
 */
#include "models/XFilePaneModel.h"

#include <cstring>
#include <string>

#include "core/XColor.h"
#include "core/XFileUtils.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "models/XFileRules.h"
#include "models/XListRow.h"
#include "models/XListingRules.h"

namespace {

// `user` is the model handed to SetTextCallback. The text may lie in the model's shared buffer, so
// use it before asking for another.
const char* PathTextOf(XParam*, double, void* user) {
    return user ? static_cast<XFilePaneModel*>(user)->PathDisplayText() : "Error";
}

const char* FolderTextOf(XParam*, double value, void* user) {
    return user ? static_cast<XFilePaneModel*>(user)->FolderDisplayText(value) : "Error";
}

const char* FilterTextOf(XParam*, double value, void* user) {
    return user ? static_cast<XFilePaneModel*>(user)->FilterDisplayText(value) : "";
}

bool IsChange(int32 code) {
    return code == kXParamChanged || code == kXParamChangedApproved;
}

}  // namespace

// The path parameter exists from here on, unlike the other two, so PathShown uses it unchecked.
// Its callback keeps a bare pointer to this model, which a copied or moved model would leave
// pointing at the wrong object.
XFilePaneModel::XFilePaneModel(const XFilePaneEdition& edition)
    : edition_(edition), pathParam_(std::make_unique<XStringParam>()) {
    renameOnDoubleClick = edition.renameOnDoubleClick;
    pathParam_->SetTextCallback(&PathTextOf, this);
}

XFilePaneModel::~XFilePaneModel() {
    // observer_ is set in MakeParams after both parameters are made, so a non-null observer
    // implies that both pointers are valid here.
    if (!observer_) return;
    folderParam_->RemoveObserver(observer_);
    filtersParam_->RemoveObserver(observer_);
}

// ---- parameters ----------------------------------------------------------------------------

void XFilePaneModel::MakeParams(const char* filtersName, XHandler* observer) {
    // A second call changes nothing, even with another name or observer.
    if (filtersParam_) return;
    // The filters parameter's value is an index into this list, so one entry goes with a maximum
    // of 0.
    filters_.MakeEmpty();
    filters_.AddString(kXAllFilesFilter);
    currentFilter_.Assign(kXAllFilesFilter);

    XParamDesc row;
    std::strncpy(row.name, filtersName ? filtersName : "", sizeof row.name - 1);
    row.max = 0.0;
    filtersParam_ = std::make_unique<XNumericParam>(&row);
    filtersParam_->SetMax(0.0);
    filtersParam_->SetTextCallback(&FilterTextOf, this);

    folderParam_ = std::make_unique<XNumericParam>();
    folderParam_->SetMax(0.0);
    folderParam_->SetTextCallback(&FolderTextOf, this);

    observer_ = observer;
    if (!observer_) return;
    filtersParam_->AddObserver(observer_, 0, false);
    folderParam_->AddObserver(observer_, 0, false);
}

// The null test on `source` also matters before MakeParams: a null source would equal the still
// empty filtersParam_, whose value would then be read through a null pointer.
XFilePaneModel::ParamChange XFilePaneModel::ParamChanged(int32 code, const XParam* source) {
    if (!IsChange(code) || !source) return kNoChange;
    if (source == filtersParam_.get()) {
        // An empty or absent entry keeps the current filter, yet the answer is still kFilterChosen
        // and the pane refreshes.
        const char* entry = filters_.StringAt(int32(filtersParam_->Value()));
        if (entry && *entry) currentFilter_.Assign(entry);
        return kFilterChosen;
    }
    if (source == folderParam_.get()) return kFolderChosen;
    return kNoChange;
}

// The value counts path components from 0, which is "Root". Without a folder parameter the choice
// is 0 as well.
XString XFilePaneModel::FolderChoicePath() const {
    XStringList parts;
    PathComponents(parts);
    return XBrowserPathUpTo(parts, folderParam_ ? int32(folderParam_->Value()) : 0);
}

// ---- path ----------------------------------------------------------------------------------

bool XFilePaneModel::ReadPath(const char* path, bool list) {
    // Spelling comes first, so that the comparison sees both paths in the same form. The current
    // path is not scanned again here; ReadFolder does that. `list` counts where the edition sets
    // listFlagKeepsFolders; otherwise the scan gets true whatever the caller passed.
    const XString next = XBrowserPath(path);
    if (next.Compare(scan_.Path(), false) == 0) return false;
    (void)scan_.ScanPath(next.CStr(), edition_.listFlagKeepsFolders ? list : true,
                         "*");  // an unreadable folder lists nothing
    return true;
}

void XFilePaneModel::PathShown() {
    pathParam_->Changed(kXParamChanged);
    if (!folderParam_) return;
    XStringList parts;
    PathComponents(parts);
    // For "C:\Music\" the components are "Root", "C:" and "Music", so the last index is 3 - 1 = 2.
    const double last = AtRoot() ? 0.0 : double(parts.CountItems() - 1);
    // The maximum goes first, so that the new value already lies within the range when it is set.
    folderParam_->SetMax(last);
    folderParam_->SetValue(last, false);
    // ParamChanged answers kFolderChosen to this code as well; ReadPath's false for the current
    // path is what keeps that from scanning the folder a second time.
    folderParam_->Changed(kXParamChanged);
}

void XFilePaneModel::ReadFolder() {
    (void)scan_.Refresh(true, "*");  // an unreadable folder lists nothing
}

bool XFilePaneModel::AtRoot() const {
    // The empty path before the first read does not count as the root.
    return scan_.Path() == "Root";
}

void XFilePaneModel::PathComponents(XStringList& out) const {
    XBrowserPathComponents(scan_.Path(), out);
}

XString XFilePaneModel::ParentPath() const {
    return XBrowserParentPath(scan_.Path());
}

// ---- display texts -------------------------------------------------------------------------

const char* XFilePaneModel::PathDisplayText() {
    const XString& path = scan_.Path();
    if (!edition_.driveDisplayName) {
        displayText_ = path;
        if (displayText_ != "Root" && !displayText_.EndsWith('\\')) displayText_ += '\\';
    } else if (path.IsEmpty()) {
        return " ";
    } else {
        std::string shown(path.CStr());
        if (path != "Root") {
            if (shown.back() != '\\') shown += '\\';
            // The backslash appended above guarantees a match. With "C:\Music\" the cut is at 2:
            // "C:" goes to the edition, and if it answers "Main" the text becomes "Main\Music\".
            const size_t cut = shown.find('\\');
            XString name;
            if (edition_.driveDisplayName(shown.substr(0, cut).c_str(), name))
                shown = std::string(name.CStr()) + shown.substr(cut);
            else
                shown = "[Missing]";
        }
        displayText_ = shown.c_str();
    }
    // Colons are shown as bars, so "C:\Music\" reads "C|\Music\". This covers names given by the
    // edition too.
    displayText_.ReplaceChar(':', '|');
    return displayText_.CStr();
}

const char* XFilePaneModel::FolderDisplayText(double value) {
    XStringList parts;
    PathComponents(parts);
    const int32 index = int32(value);
    // The sign is tested on the double because the conversion drops the fraction: -0.5 would
    // become index 0 and pass as "Root".
    if (value < 0.0 || index >= parts.CountItems()) return "Error";
    const char* part = parts.StringAt(index);
    // The edition is asked about whichever component is shown, not just the drive; where it
    // declines, the component stands for itself.
    if (!edition_.driveDisplayName || !edition_.driveDisplayName(part, displayText_)) displayText_ = part;
    displayText_.ReplaceChar(':', '|');
    return displayText_.CStr();
}

const char* XFilePaneModel::FilterDisplayText(double value) {
    displayText_ = XFilterDisplayName(value < 0.0 ? "" : filters_.StringAt(int32(value)));
    return displayText_.CStr();
}

XString XFilePaneModel::CurrentFilterExtension() const {
    return XFilterExtension(currentFilter_.CStr());
}

// ---- listing -------------------------------------------------------------------------------

std::vector<XFolderEntry*> XFilePaneModel::ListedEntries() {
    // The vector borrows its entries from scan_, so use them before the folder is read again.
    std::vector<XFolderEntry*> listed;
    const XString& folder = scan_.Path();
    const bool root = AtRoot();
    for (int32 i = 0; i < scan_.CountEntries(); ++i) {
        XFolderEntry* entry = scan_.EntryAt(i);
        if (!entry) continue;
        // Without an edition test, the root goes by visibility alone and ignores the current
        // filter; the branch below applies the filter at the root too.
        if (!edition_.isListable) {
            if (root ? IsPathVisible(entry->fPath.CStr())
                     : XEntryIsListed(folder.CStr(), *entry, currentFilter_.CStr()))
                listed.push_back(entry);
            continue;
        }
        const XString name(entry->FileName());
        if (!XFilterPasses(currentFilter_.CStr(), name.CStr(), entry->fFolder != 0)) continue;
        // "Root" is no real folder to join to, so there the name itself serves as the full path.
        const XString full = root ? name : XJoinPath(folder.CStr(), name.CStr());
        // A hidden name (a leading dot) stays hidden also where the path cannot spell it.
        if (!XIsReachableName(name) && name.CStr()[0] == '.') continue;
        if (edition_.isListable(full.CStr())) listed.push_back(entry);
    }
    return listed;
}

// ---- rows ----------------------------------------------------------------------------------

XFilePaneModel::RowOpening XFilePaneModel::OpenRow(XListRow* row, int32 column) const {
    RowOpening opening;
    if (!row) {
        opening.result = kXErrMissing;
        return opening;
    }
    auto* file = XFileRow::Cast(row);
    if (!file) {
        opening.result = kXErrFailed;
        return opening;
    }
    // Listing again deletes the row: what it stands for is taken first.
    if (AtRoot()) {
        // Neither existence nor the spelling of the name is checked at the root.
        opening.action = kEnter;
        opening.path = file->GetFileName();
        return opening;
    }
    // A row whose item is gone opens nothing, whatever its name (an entry keeping a name with
    // a backslash is looked up by that name, not by the path it spells).
    if (!file->Exists()) {
        opening.result = kXErrFailed;
        return opening;
    }
    const bool rename = renameOnDoubleClick && column == 1;
    // A file row that is not renamed opens nothing where the edition does not announce files:
    // its path is never used, so a name that spells another item's path is no cause to refuse.
    if (!rename && !file->IsDirectory() && !edition_.announcesFiles) return opening;
    // A name "a\b" in "C:\Music\" would join to "C:\Music\a\b", the item b of a folder a. The bare
    // name is handed back for the message instead of that path.
    if (!rename && !XIsReachableName(file->GetFileName())) {
        // Joined to the folder, the name spells the path of another item: nothing is opened.
        opening.result = kXErrFailed;
        opening.action = kRefuse;
        opening.path = file->GetFileName();
        return opening;
    }
    opening.path = file->GetPath();
    if (rename)
        opening.action = kRename;
    else
        opening.action = file->IsDirectory() ? kEnter : kAnnounce;
    return opening;
}

bool XFilePaneModel::NameFieldText(XListRow* row, XString& out) {
    auto* file = XFileRow::Cast(row);
    if (!file) return false;
    out = file->IsDirectory() ? XString() : file->GetFileName();
    return true;
}

// ---- operations ----------------------------------------------------------------------------

XFilePaneModel::DeletePlan XFilePaneModel::PlanDelete(const XObjectList& selectedRows) const {
    DeletePlan plan;
    const int32 count = selectedRows.CountItems();
    // Nothing selected is no error: the plan asks nothing and its result stays kXOk.
    if (count == 0) return plan;
    // The rows go with the next listing: their paths are taken first.
    if (!XDeleteItemsOf(selectedRows, plan.items)) {
        plan.result = kXErrFailed;
        return plan;
    }
    plan.ask = true;
    plan.question = XDeleteQuestion(count, plan.items[0].folder);
    return plan;
}

XResult XFilePaneModel::DeleteItems(const std::vector<XDeleteItem>& items) const {
    // The edition may replace the two existence tests and the folder delete; files go through
    // XDeleteFile in either case.
    bool (*folderExists)(const char*) = edition_.folderExists ? edition_.folderExists : &XIsDirectory;
    XResult (*deleteFolder)(const char*) = edition_.deleteFolder ? edition_.deleteFolder : &XShellDeleteItem;
    bool (*fileExists)(const char*) = edition_.fileExists ? edition_.fileExists : &XIsExistingFile;
    // An item that has vanished since the plan, or is no longer of the planned kind, matches no
    // branch and counts as done.
    for (const XDeleteItem& item : items) {
        XResult result = kXOk;
        if (!item.reachable)
            result = kXErrFailed;  // its path names another item: nothing of it is deleted
        else if (item.folder && folderExists(item.path.CStr()))
            result = deleteFolder(item.path.CStr());
        else if (!item.folder && fileExists(item.path.CStr()))
            result = XDeleteFile(item.path.CStr());
        if (result != kXOk) return result;
    }
    return kXOk;
}

// Runs from the checks through plan and question to the delete. Each return before DeleteItems
// leaves the disk as it was and skips `relist`, since the rows still hold.
XResult XFilePaneModel::DeleteSelection(bool hasList, const XObjectList* selected,
                                        const std::function<bool(const char*)>& confirm,
                                        const std::function<void()>& relist) const {
    if (AtRoot()) return kXOk;
    if (!hasList) return kXErrMissing;
    if (!selected) return kXErrFailed;
    const DeletePlan plan = PlanDelete(*selected);
    if (!plan.ask) return plan.result;
    if (!confirm(plan.question)) return kXOk;
    const XResult result = DeleteItems(plan.items);
    // Runs after a failure too, because earlier items may already be gone. The rows in `selected`
    // may not outlive it, so nothing reads them from here on.
    relist();
    return result;
}

void XFilePaneModel::AddPopupAttributes(XMessage& attrs, XParam* param) {
    attrs.AddString("textjustify", "center");
    attrs.AddBool("dynamic", true);
    attrs.AddPointer("param", param);
    attrs.AddString("style", "transparent");
}

void XFilePaneModel::AddListAttributes(XMessage& attrs, int32 nameWidth, XColor (*color)(const char* name)) {
    // The order of the two insertions matters: "File Name" comes second and so is column 1, the
    // one where OpenRow allows a rename.
    attrs.AddString("insertcolumn", " ,50,center");
    XString nameColumn("File Name,");
    // A width of 200 gives "File Name,200".
    nameColumn.AppendInt(nameWidth);
    attrs.AddString("insertcolumn", nameColumn.CStr());
    attrs.AddInt32("rowHeight", 20);
    attrs.AddColor("backcolor", color("listBackColor"));
    attrs.AddColor("forecolor", color("listForeColor"));
    attrs.AddColor("color1", color("listHeaderBack"));
    attrs.AddColor("color2", color("listHeaderFore"));
    attrs.AddString("font", "arial,12");
    attrs.AddString("style", "noscrollbarimages");
}

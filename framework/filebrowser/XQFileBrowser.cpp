/*
 * Shows one folder at a time in a list and lets the user move between folders and rename, create,
 * delete and copy items. The scan object holds the current path and its entries: SetPath reads a
 * new folder, ListFolder turns the entries into rows, and the path and folder parameters are then
 * told. The two popups work the other way, through ParamChanged, which leads back to SetPath or
 * Refresh. Widgets are made in Init but placed only at the first attachment, so some may never get
 * a parent and need deleting by hand. The list handles editing a name in place and signals the
 * browser to read the folder again.
 */
#include "filebrowser/XQFileBrowser.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstring>
#include <vector>

#include "core/XBrowserRules.h"
#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "filebrowser/XFileDialogs.h"
#include "core/XListingRules.h"
#include "core/XColorTable.h"
#include "qt/XQDialog.h"
#include "qt/XTextView.h"
#include "widgets/XButton.h"
#include "core/XListRow.h"
#include "widgets/XPopupMenu.h"
#include "widgets/XTextEditView.h"

namespace {

const char* PathTextOf(XParam*, double, void* user) {
    return user ? static_cast<XQFileBrowser*>(user)->PathDisplayText() : "Error";
}

const char* FolderTextOf(XParam*, double value, void* user) {
    return user ? static_cast<XQFileBrowser*>(user)->FolderDisplayText(value) : "Error";
}

const char* FilterTextOf(XParam*, double value, void* user) {
    return user ? static_cast<XQFileBrowser*>(user)->FilterDisplayText(value) : "";
}

XColor TableColor(const char* name) {
    XColor c;
    (void)GlobalColorTable().GetColor(name, c);  // missing: the default colour
    return c;
}

XString Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return XString(bytes.constData());
}

}  // namespace

// ---- XQFileBrowserListView ---------------------------------------------------------------------

XQFileBrowserListView::XQFileBrowserListView() = default;

XQFileBrowserListView::~XQFileBrowserListView() {
    // An editor that is not shown in the list is not among its children.
    XTextEditView* editor = Editor();
    // The list lets go of the editor before it may be deleted. An editor with a parent is left to
    // that parent.
    SetEditor(nullptr);
    if (editor && !editor->Parent()) delete editor;
}

void XQFileBrowserListView::EditCell(int row, int column) {
    // Column 1 holds the file name, the one cell that can be edited. A non-null editRow_ marks an
    // edit in progress and blocks a second one.
    if (column != 1 || IsEditing() || editRow_) return;
    auto* file = dynamic_cast<XFileRow*>(RowAt(row));
    if (!file) return;
    editRow_ = file;
    // Name and path are copied now, because the rename happens after the edit and should not
    // depend on the row still being there.
    oldName_ = file->GetFileName();
    oldPath_ = file->GetPath();
    // MessageReceived deletes the editor at the end of an edit, so the next edit usually needs a
    // new one.
    if (!Editor()) SetEditor(new XTextEditView());
    XListView::EditCell(row, column);
    // If the base class did not start the edit, the marker must go again, or the check at the top
    // would turn away later edits.
    if (!IsEditing()) ForgetEdit();
}

void XQFileBrowserListView::MessageReceived(XMessage* message) {
    void* view = nullptr;
    // Decided before the base class sees the message, since its handling may change the state this
    // test reads. Only the end of this list's own editor counts.
    const bool ended = message && message->what == kXMsgEditFinished && Editor() &&
                       message->FindPointer("texteditview", &view) == kXOk && view == Editor();
    XListView::MessageReceived(message);
    if (!ended) return;
    XTextEditView* editor = Editor();
    // The text has to be fetched while the editor still exists.
    const XString text = Utf8(editor->Text());
    const bool pending = editRow_ != nullptr;
    // The list drops its pointer first, then the child link is cut, and only then is the editor
    // deleted, so neither is left pointing at freed memory.
    SetEditor(nullptr);
    if (editor->Parent()) RemoveChild(editor);
    delete editor;
    // Unchanged text must not reach the rename: XRenameItemChecked would find the item itself
    // under the new name and report that it already exists.
    if (pending && text != oldName_) RenameItem(text.CStr());
    // Comes after RenameItem, which still reads the old name and path.
    ForgetEdit();
    Invalidate();
}

void XQFileBrowserListView::RenameItem(const char* newName) {
    if (oldPath_.IsEmpty()) return;
    XString folder;
    oldPath_.ParentPath(folder);
    const XString oldPath(oldPath_);
    // The signal makes the browser refresh, which removes the rows, so row pointers must not be
    // used after it.
    if (XRenameItemChecked(folder, oldName_, oldPath, newName, TopLevelWidget())) emit ListItemRenamed();
}

void XQFileBrowserListView::ForgetEdit() {
    editRow_ = nullptr;
    oldName_.Assign("");
    oldPath_.Assign("");
}

// ---- XQFileBrowser: construction ---------------------------------------------------------------

XQFileBrowser::XQFileBrowser(const char* name) {
    SetColorKey(XColor(0, 0, 0, 255));
    pathParam_ = new XStringParam();
    pathParam_->SetTextCallback(&PathTextOf, this);
    // Label and name are set before Init, which builds the filter parameter's name from the one
    // and names the list after the other.
    SetLabelTranslated(name);
    SetName(name);
    Init();
}

XQFileBrowser::~XQFileBrowser() {
    // The children observe the parameters: they go first.
    XView* parts[] = {list_,     upButton_,    deleteButton_, newFolderButton_,
                      pathText_, folderPopup_, filterPopup_,  nameField_};
    // Parts that BuildUI left out, such as the delete button when it is not shown, have no parent
    // and would be missed by the loop over the children below.
    for (XView* part : parts)
        if (part && !part->Parent()) delete part;
    while (XView* child = FirstChild()) delete child;
    // The browser stops observing before the parameters are deleted. pathParam_ needs no such
    // step, as the browser only supplies its text.
    if (folderParam_) folderParam_->RemoveObserver(this);
    if (filtersParam_) filtersParam_->RemoveObserver(this);
    delete pathParam_;
    delete folderParam_;
    delete filtersParam_;
}

void XQFileBrowser::Init() {
    // list_ doubles as the sign that Init has already run, so a second call changes nothing.
    if (list_) return;
    filters_.MakeEmpty();
    filters_.AddString(kXAllFilesFilter);
    currentFilter_.Assign(kXAllFilesFilter);

    XParamDesc row;
    XString filtersName = Utf8(Label());
    filtersName += "FiltersParam";
    std::strncpy(row.name, filtersName.CStr(), sizeof row.name - 1);
    row.max = 0.0;
    filtersParam_ = new XNumericParam(&row);
    // The value is an index into filters_. With just the one filter entered above, 0 is the
    // highest.
    filtersParam_->SetMax(0.0);
    filtersParam_->SetTextCallback(&FilterTextOf, this);
    filtersParam_->AddObserver(this, 0, false);

    // Its value is the index of a component of the current path. SetPath adjusts the range
    // whenever the path changes.
    folderParam_ = new XNumericParam();
    folderParam_->SetMax(0.0);
    folderParam_->SetTextCallback(&FolderTextOf, this);
    folderParam_->AddObserver(this, 0, false);

    list_ = new XQFileBrowserListView();
    list_->SetName(Name());
    upButton_ = new XImageButton();
    deleteButton_ = new XImageButton();
    newFolderButton_ = new XImageButton();
    pathText_ = new XTextView();
    pathText_->SetParam(pathParam_);

    auto makePopup = [](XParam* param) {
        auto* popup = new XPopupMenu();
        XMessage m(0);
        m.AddString("textjustify", "center");
        m.AddBool("dynamic", true);
        m.AddString("style", "transparent");
        // The popup gets only a pointer: the parameter stays the browser's and is deleted in its
        // destructor, after the popups.
        m.AddPointer("param", param);
        popup->Configure(m);
        return popup;
    };
    folderPopup_ = makePopup(folderParam_);
    filterPopup_ = makePopup(filtersParam_);
    nameField_ = new XTextEditView();

    connect(list_, &XListView::DoubleClicked, this, &XQFileBrowser::DoDoubleClickList);
    connect(list_, &XListView::SelChanged, this, &XQFileBrowser::ListSelChanged);
    connect(list_, &XQFileBrowserListView::ListItemRenamed, this, &XQFileBrowser::Refresh);
}

// ---- paths ---------------------------------------------------------------------------------------

bool XQFileBrowser::AtRoot() const {
    return scan_.Path() == "Root";
}

XString XQFileBrowser::CurrentPath() const {
    return scan_.Path();
}

// Folder changes made by buttons, double clicks and the folder popup come through here. Before the
// first attachment the folder is read but not listed; Attached does that later.
void XQFileBrowser::SetPath(const char* path, bool list) {
    const XString next = XBrowserPath(path);
    // Besides saving a needless reading, this ends the round trip in which the folder parameter's
    // change below comes back through ParamChanged asking for the path just set.
    if (next.Compare(scan_.Path(), false) == 0) return;

    (void)scan_.ScanPath(next.CStr(), list, "*");  // an unreadable folder lists nothing
    // The folder was just read: an attached browser lists it without reading it again.
    if (WasAttached()) ListFolder(true);

    pathParam_->Changed(kXParamChanged);
    XStringList parts;
    PathComponents(parts);
    // A path of four components gives 3, the index of the deepest one, so the popup shows the
    // current folder.
    const double last = AtRoot() ? 0.0 : double(parts.CountItems() - 1);
    // The maximum goes first, so that the new value is within range when it is set.
    folderParam_->SetMax(last);
    folderParam_->SetValue(last, false);
    folderParam_->Changed(kXParamChanged);
}

void XQFileBrowser::PathComponents(XStringList& out) const {
    XBrowserPathComponents(scan_.Path(), out);
}

const char* XQFileBrowser::PathDisplayText() {
    // "C:\docs" becomes "C|\docs\", while "Root" stays as it is. The returned pointer is into
    // displayText_, which the folder and filter texts also use, so it holds only until the next of
    // these calls.
    displayText_ = scan_.Path();
    if (displayText_ != "Root" && !displayText_.EndsWith('\\')) displayText_ += '\\';
    displayText_.ReplaceChar(':', '|');
    return displayText_.CStr();
}

const char* XQFileBrowser::FolderDisplayText(double value) {
    XStringList parts;
    PathComponents(parts);
    const int32 index = int32(value);
    // The sign is tested on the double because the conversion cuts towards zero: -0.5 would become
    // index 0 and pass as the first component.
    if (value < 0.0 || index >= parts.CountItems()) return "Error";
    displayText_.Assign(parts.StringAt(index));
    displayText_.ReplaceChar(':', '|');
    return displayText_.CStr();
}

const char* XQFileBrowser::FilterDisplayText(double value) {
    displayText_ = XFilterDisplayName(value < 0.0 ? "" : filters_.StringAt(int32(value)));
    return displayText_.CStr();
}

// ---- listing -------------------------------------------------------------------------------------

void XQFileBrowser::ListFolder(bool emitSignal) {
    if (!list_) return;
    // Builds the rows from what scan_ already holds and does not read the disk, so the folder must
    // have been read beforehand.
    list_->RemoveAllRows();
    const XString folder = scan_.Path();
    const bool root = AtRoot();
    bool added = false;
    for (int32 i = 0; i < scan_.CountEntries(); ++i) {
        XFolderEntry* entry = scan_.EntryAt(i);
        if (!entry) continue;
        // At the root the filter is not applied, and visibility of the path alone decides.
        // Elsewhere the listing rules and the current filter do.
        const bool listed =
            root ? IsPathVisible(entry->fPath.CStr()) : XEntryIsListed(folder.CStr(), *entry, currentFilter_.CStr());
        if (!listed) continue;
        list_->AddRow(new XFileRow(*entry, -1), false);
        added = true;
    }
    if (added) list_->Layout();
    list_->SortByColumn(1, false);
    // The base class is named on purpose: this class's own Refresh calls ListFolder and would
    // never come to an end.
    XView::Refresh();
    if (emitSignal) emit BrowserListRefreshed();
}

void XQFileBrowser::ReadFolder() {
    (void)scan_.Refresh(true, "*");  // an unreadable folder lists nothing
}

void XQFileBrowser::Refresh() {
    // Needed when the folder's contents changed but its path did not, a case in which SetPath
    // returns without reading.
    ReadFolder();
    ListFolder(true);
}

void XQFileBrowser::ClearSelection() {
    if (list_) list_->SelectRange(-1, -1, true);
}

void XQFileBrowser::SetListTarget(XHandler* handler) {
    if (list_ && list_->SetTarget(handler, nullptr) != kXOk) LogPrintf("XQFileBrowser: the list could not be aimed");
}

void XQFileBrowser::NavigateUp() {
    SetPath(XBrowserParentPath(scan_.Path()).CStr(), true);
}

// ---- layout --------------------------------------------------------------------------------------

XTextView* XQFileBrowser::MakeLabel(const char* text, const XRect& frame) {
    auto* label = new XTextView();
    label->SetFrame(frame);
    label->SetLabel(XFileDialogsText(text));
    label->SetFont(Font());
    label->SetForeColor(TableColor("windowText"));
    // No member keeps the label. As a child it is deleted by the destructor's loop.
    AddChild(label);
    return label;
}

void XQFileBrowser::PlaceButton(XImageButton* button, const char* label, const XRect& frame) {
    button->SetFrame(frame);
    button->SetLabel(XFileDialogsText(label));
    AddChild(button);
}

void XQFileBrowser::BuildUI(const XRect& bounds) {
    if (!list_ || !upButton_ || !deleteButton_ || !newFolderButton_ || !pathText_ || !folderPopup_ || !filterPopup_ ||
        !nameField_)
        return;
    if (built_) return;
    // The parts are placed once, for the bounds at that moment.
    built_ = true;
    const int l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;

    int right = r;
    // Hands out button frames from the right edge inwards, 65 wide with a gap of 5. With l at 0, r
    // at 400 and both optional buttons shown, New takes 330 to 395, Del 260 to 325 and Up 190 to
    // 255; right ends at 190 and the folder popup runs from 5 to 185.
    auto next = [&right, t] {
        const XRect f(right - 70, t, right - 5, t + 28);
        right -= 70;
        return f;
    };
    if (showNewFolder_) {
        PlaceButton(newFolderButton_, "New", next());
        connect(newFolderButton_, &XButton::Clicked, this, &XQFileBrowser::NewFolder, Qt::UniqueConnection);
    }
    if (showDelete_) {
        PlaceButton(deleteButton_, "Del", next());
        connect(deleteButton_, &XButton::Clicked, this, &XQFileBrowser::Delete, Qt::UniqueConnection);
    }
    PlaceButton(upButton_, "Up", next());
    connect(upButton_, &XButton::Clicked, this, &XQFileBrowser::NavigateUp, Qt::UniqueConnection);
    // right is now the left edge of the leftmost button.
    folderPopup_->SetFrame(XRect(l + 5, t, right - 5, t + 28));
    AddChild(folderPopup_);

    if (showPath_) {
        MakeLabel("Path:", XRect(l + 5, t + 33, l + 45, t + 61));
        pathText_->SetFrame(XRect(l + 50, t + 33, r - 5, t + 61));
        pathText_->SetFont(Font());
        pathText_->SetForeColor(TableColor("windowText"));
        AddChild(pathText_);
    }

    const XRect bottomLabel(l + 5, b - 28, l + 65, b);
    const XRect bottomField(l + 70, b - 28, l + 220, b);
    bool bottomRow = false;
    // Filter popup and name field share one place, so the filter wins when both are asked for and
    // the name field stays without a parent.
    if (showFilters_) {
        MakeLabel("Filter:", bottomLabel);
        filterPopup_->SetFrame(bottomField);
        AddChild(filterPopup_);
        bottomRow = true;
    } else if (showNameField_) {
        MakeLabel("Name:", bottomLabel);
        nameField_->SetFrame(bottomField);
        nameField_->SetFont(Font());
        AddChild(nameField_);
        bottomRow = true;
    }

    // With b at 300 the list ends at 267, five pixels above the bottom row, or at 295 without one.
    // The top stays at t + 66 even when the path row is not shown.
    const XRect listFrame(l + 5, t + 66, r - 5, bottomRow ? b - 33 : b - 5);
    XMessage m(0);
    m.AddRect("frame", listFrame);
    // The order of the two columns matters: editing, sorting and double clicks all take column 1
    // to be the file name. A list 390 wide gives the name column 340, the rest after this one's
    // 50.
    m.AddString("insertcolumn", " ,50,center");
    XString nameColumn("File Name,");
    nameColumn.AppendInt(listFrame.Width() - 50);
    m.AddString("insertcolumn", nameColumn.CStr());
    m.AddInt32("rowHeight", 20);
    m.AddColor("backcolor", TableColor("listBackColor"));
    m.AddColor("forecolor", TableColor("listForeColor"));
    m.AddColor("color1", TableColor("listHeaderBack"));
    m.AddColor("color2", TableColor("listHeaderFore"));
    m.AddString("font", "arial,12");
    m.AddString("style", "noscrollbarimages");
    list_->Configure(m);
    AddChild(list_);
}

void XQFileBrowser::SetNameFieldTarget() {
    if (nameField_ && nameField_->SetTarget(this, nullptr) != kXOk)
        LogPrintf("XQFileBrowser: the name field could not be aimed");
}

void XQFileBrowser::Attached() {
    // Asked before the base class call, which may itself mark the view as attached. Later
    // attachments build and list nothing again.
    const bool first = !WasAttached();
    XView::Attached();
    if (!first) return;
    BuildUI(Bounds(false));
    SetNameFieldTarget();
    // Listing sorts the rows by name.
    if (list_) Refresh();
}

void XQFileBrowser::ParamChanged(int32 code, XParam* source, int32 userData) {
    const bool change = code == kXParamChanged || code == kXParamChangedApproved;
    // Init starts observing before list_ exists, so a notification during the setup goes to the
    // base class instead of starting a listing.
    if (change && list_ && source && source == filtersParam_) {
        const char* entry = filters_.StringAt(int32(filtersParam_->Value()));
        // An empty entry keeps the filter used so far, though the folder is still read again.
        if (entry && *entry) currentFilter_.Assign(entry);
        Refresh();
        return;
    }
    if (change && list_ && source && source == folderParam_) {
        XStringList parts;
        PathComponents(parts);
        // Picking an earlier component cuts the path after it and goes there. Picking the current
        // one ends in SetPath's check for an equal path.
        SetPath(XBrowserPathUpTo(parts, int32(folderParam_->Value())).CStr(), true);
        return;
    }
    XView::ParamChanged(code, source, userData);
}

// ---- slots ---------------------------------------------------------------------------------------

XResult XQFileBrowser::DoDoubleClickList(XListRow* row, long column) {
    if (!row) return kXErrMissing;
    auto* file = dynamic_cast<XFileRow*>(row);
    if (!file) return kXErrFailed;
    // Rows at the root are entered by their name, whichever column was hit, and are never renamed.
    if (AtRoot()) {
        SetPath(file->GetFileName().CStr(), true);
        return kXOk;
    }
    // The row may be older than the disk: an item deleted since the listing can be neither renamed
    // nor opened.
    if (!file->Exists()) return kXErrFailed;
    // A double click on the name edits it, for folders too, so a folder is opened from the other
    // column.
    if (column == 1) {
        list_->EditRowCell(file, 1);
    } else if (file->IsDirectory()) {
        SetPath(file->GetPath().CStr(), true);  // the row goes with the old listing
    }
    return kXOk;
}

void XQFileBrowser::ListSelChanged(long first, long) {
    if (first == -1 || !list_) return;
    auto* file = dynamic_cast<XFileRow*>(list_->RowAt(int(first)));
    if (!file || !nameField_) return;
    // A folder empties the name field, so it never offers a folder as a file name. Losing the
    // selection leaves the text alone.
    if (file->IsDirectory())
        nameField_->SetText(QString());
    else
        nameField_->SetText(QString::fromUtf8(file->GetFileName().CStr()));
}

bool XQFileBrowser::NewFolder() {
    if (AtRoot()) return false;
    const XString folder = scan_.Path();
    XString made;
    if (!XRunNewFolderDialog(folder, folder, TopLevelWidget(), &made)) return false;
    // The browser moves into the new folder, which also lists it.
    SetPath(made.CStr(), true);
    return true;
}

void XQFileBrowser::Delete() {
    // An empty selection, the root and a cancelled question all return kXOk and so bring no
    // message.
    if (DeleteSelection() != kXOk) XShowFileError(XFileDialogsText("Could not delete selected files."));
}

// ---- operations ----------------------------------------------------------------------------------

XResult XQFileBrowser::DeleteSelection() {
    if (AtRoot()) return kXOk;
    if (!list_) return kXErrMissing;
    XObjectList rows;
    if (list_->GetSelectedRows(&rows) != kXOk) return kXErrFailed;
    const int32 count = rows.CountItems();
    if (count == 0) return kXOk;
    // The rows go with the next listing: their paths are taken first.
    std::vector<XDeleteItem> items;
    if (!XDeleteItemsOf(rows, items)) return kXErrFailed;
    // The wording depends on the number of items and on whether the first is a folder.
    XQOkCancelDialog confirm(kXConfirmDeleteCaption, XDeleteQuestion(count, items[0].folder), nullptr, nullptr, 0, "OK",
                             "Cancel");
    if (confirm.Exec(nullptr) != 1) return kXOk;

    // The kind noted from the row must still match the disk before anything is deleted. An item
    // that has vanished or changed kind since matches no branch, is left alone and does not count
    // as a failure.
    for (const auto& [path, folder, reachable] : items) {
        XResult result = kXOk;
        if (!reachable)
            result = kXErrFailed;  // its path names another item: nothing of it can be deleted
        else if (folder && XIsDirectory(path.CStr()))
            result = XShellDeleteItem(path.CStr());
        else if (!folder && XIsExistingFile(path.CStr()))
            result = XDeleteFile(path.CStr());
        if (result != kXOk) {
            // What was deleted before the failure is gone: the rows show it.
            Refresh();
            return result;
        }
    }
    Refresh();
    return kXOk;
}

XCopyOutcome XQFileBrowser::CopySelection(XObjectList& rows, const XString&, bool isMove) {
    // The target is this browser's own folder. The source folder argument is not used, as the rows
    // supply their own paths.
    return XCopyItems(XCopySourcesOf(rows), scan_.Path(), isMove, TopLevelWidget());
}

// Called on the receiving browser, which fetches the source's selected rows. If either side is at
// the root there is nothing to copy and the call succeeds.
XResult XQFileBrowser::CopyToBrowser(XQFileBrowser* source, bool isMove) {
    if (!source || !source->list_) return kXErrMissing;
    if (AtRoot() || source->AtRoot()) return kXOk;
    XObjectList rows;
    if (source->list_->GetSelectedRows(&rows) != kXOk) return kXErrFailed;
    if (rows.CountItems() == 0) return kXOk;
    const XCopyOutcome outcome = CopySelection(rows, source->CurrentPath(), isMove);
    // Only the receiving side is read again here; refreshing the source after a move is left to
    // the caller.
    if (outcome.changed) Refresh();
    // A refusal or a declined overwrite returns kXOk, since the user has already dealt with it in
    // a dialog.
    return outcome.failed ? kXErrFailed : kXOk;
}

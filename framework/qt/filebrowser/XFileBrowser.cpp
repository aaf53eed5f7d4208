// The file browser view and its list.
#include "qt/filebrowser/XFileBrowser.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/XFileUtils.h"
#include "models/XInputState.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "qt/filebrowser/XFileDialogs.h"
#include "qt/filebrowser/XFileManagerView.h"
#include "models/XListingRules.h"
#include "platform/Paths.h"
#include "models/XColorTable.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XQDialog.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "models/XListRow.h"
#include "qt/widgets/XPopupMenu.h"
#include "qt/widgets/XTextEditView.h"

namespace {

// Shows a folder or the drive list as sortable rows and runs file operations on the selected ones.
// Navigate scans a path into scan_, publishes it through pathParam_ and folderParam_, and
// ListFolder makes rows from the entries the current filter admits; at the root ShowDriveList
// makes the rows instead. The list and buttons report through MessageReceived, the two popups
// through their parameters and ParamChanged. Rows are tied to scanned entries by the name in cell
// 1. BuildUI runs once, on the first attachment; until it has made the list, navigation updates
// the state without making rows.
constexpr const char* kRoot = "Root";
constexpr const char* kFolderIcon = ".image=FileDialog\\folderSmall.png";
constexpr const char* kFileIcon = ".image=FileDialog\\genericFileSmall3.png";
constexpr const char* kDriveIcon = ".image=FileDialog\\hd.png";
constexpr const char* kCdIcon = ".image=FileDialog\\cd.png";

QString Tr(const char* text) {
    return QCoreApplication::translate("FileDialogs", text);
}

// The folder of the last navigation of any browser.
XString& SharedLastFolder() {
    // One static for the whole process: Navigate of any browser writes it, and NewFolder hands it
    // to its dialog.
    static XString folder;
    return folder;
}

XColor TableColor(const char* name, const XColor& fallback) {
    XColor c;
    return GlobalColorTable().GetColor(name, c) == kXOk ? c : fallback;
}

XColor Rgb(uint8 r, uint8 g, uint8 b) {
    return XColor(r, g, b, 255);
}

bool ValidRect(const XRect& r) {
    // Zero width or height still counts as valid; only an inverted rectangle, from a view too
    // small for its margins, is refused.
    return r.right >= r.left && r.bottom >= r.top;
}

XParamDesc IndexDescriptor(const XString& name) {
    XParamDesc row;
    row.id = -1;
    std::strncpy(row.name, name.CStr(), sizeof row.name - 1);
    row.unit = kXUnitInteger;
    // The range starts as the single index 0; AddFilter and SetFolderParam raise the maximum as
    // choices appear.
    row.min = 0.0;
    row.max = 0.0;
    row.defaultValue = 0.0;
    row.steps = 1;
    row.flags = kXParamNotSaved;
    return row;
}

}  // namespace

// ---- XFileListView ----------------------------------------------------------------------------

XFileListView::XFileListView(XFileBrowser* owner) : owner_(owner), sorter_(this) {
    SetSorter(&sorter_);
}

XFileListView::~XFileListView() {
    // sorter_ is a member and is destroyed before the base class, so the base must let go of its
    // pointer here.
    SetSorter(nullptr);
    // An editor made for an in-place edit that never ended.
    if (XTextEditView* editor = Editor(); editor && !editor->Parent()) delete editor;
}

void XFileListView::RowSorter::Swap(int32 i, int32 j) {
    // The sorter counts rows from 1, the container from 0: Swap(1, 2) exchanges rows 0 and 1.
    list_->RowsContainer()->SwapRows(i - 1, j - 1);
}

void XFileListView::RowSorter::WillSort() {
    // The direction is fixed once per sort, so that releasing Shift halfway cannot make
    // comparisons contradict each other. Shift on an already descending list still means
    // descending.
    reversed_ = list_->RowsContainer()->IsDescending() || IsShiftDown();
}

int16 XFileListView::RowSorter::Compare(int32 i, int32 j) {
    XListScrollContainer* rows = list_->RowsContainer();
    const int c = rows->RowAt(i - 1)->Compare(rows->RowAt(j - 1), rows->SortColumn());
    // The result is reduced to -1, 0 or 1 before it is narrowed: a difference of 65536 cast
    // straight to 16 bits would become 0 and make two different rows look equal.
    const int16 order = static_cast<int16>((c > 0) - (c < 0));
    return reversed_ ? static_cast<int16>(-order) : order;
}

void XFileListView::SendSelectionMessage(int first, int last) {
    if (!owner_) return;
    XMessage m(kXMsgListSelection);
    m.AddInt32("nFirstRow", first);
    m.AddInt32("nLastRow", last);
    m.AddString("name", owner_->Name());
    (void)Invoke(&m);  // nothing to send to: no message or no live target
}

// Reports the row under the point and the column to the target, which decides in OpenRow what to
// open. The result is true even when nobody received the message.
bool XFileListView::DoubleClickAt(XPoint point, int column) {
    XMessage m(kXMsgListDoubleClick);
    m.AddInt32("rowIndex", RowIndexAt(point));
    m.AddInt32("column", column);
    m.AddString("name", owner_ ? owner_->Name() : "");
    (void)Invoke(&m);  // nothing to send to: no message or no live target
    return true;
}

// Starts a rename in the name column; other columns, a missing row or an edit already under way
// are ignored. The old name and full path are stored before the editor opens, because RenameItem
// needs them when the edit ends.
void XFileListView::EditCell(int row, int column) {
    if (column != 1 || IsEditing()) return;
    XListRow* r = RowAt(row);
    if (!r) return;
    editRow_ = row;
    r->GetCellText(1, oldName_);
    oldPath_ = XJoinPath(owner_ ? owner_->CurrentFolder().CStr() : "", oldName_.CStr());
    if (!Editor()) SetEditor(new XTextEditView());
    XListView::EditCell(row, column);
}

// A negative editRow_ means that no rename is pending; MessageReceived then passes a finished edit
// on to the base class alone.
void XFileListView::ClearEdit() {
    editRow_ = -1;
    oldName_.Assign("");
    oldPath_.Assign("");
}

void XFileListView::MessageReceived(XMessage* message) {
    void* view = nullptr;
    XTextEditView* editor = Editor();
    // The message is taken as the end of a rename only when it names this list's own editor and a
    // row is being edited; anything else goes to the base class.
    if (!message || message->what != kXMsgEditFinished || !editor ||
        message->FindPointer("texteditview", &view) != kXOk || view != editor || editRow_ < 0) {
        XListView::MessageReceived(message);
        return;
    }
    XListView::MessageReceived(message);
    XString text;
    editor->GetText(text);
    // An unchanged name starts no file operation. The rename may rebuild the rows, so nothing
    // after this line relies on editRow_ or on an earlier row pointer.
    if (text != oldName_ && owner_) owner_->RenameItem(text.CStr());
    // The editor is taken out of the view tree and cleared from the list before it is deleted, so
    // neither keeps a pointer to it. The next EditCell makes a new one.
    if (editor->Parent() == this) RemoveChild(editor);
    SetEditor(nullptr);
    delete editor;
    // After a rename the row may sit elsewhere in the sort order, so it is found again by its new
    // name and scrolled to.
    for (int i = 0; i < CountRows(); ++i) {
        XString name;
        RowAt(i)->GetCellText(1, name);
        if (name == text) {
            ScrollToRow(i, false);
            break;
        }
    }
    // Cleared last, since RenameItem reads the old name and path from the list.
    ClearEdit();
    Invalidate();
}

// ---- XFileBrowser: construction ---------------------------------------------------------------

XFileBrowser::XFileBrowser(const char* name, bool showPath, bool showFilters, bool showNameField, bool showDelete,
                           const char* initialPath, bool inManager)
    : showPath_(showPath),
      showFilters_(showFilters),
      showNameField_(showNameField),
      showDelete_(showDelete),
      inManager_(inManager),
      currentFilter_(kXAllFilesFilter) {
    const char* own = name && *name ? name : "XFileBrowser";
    SetName(own);
    SetLabel(Tr(own));
    SetColorKey(XColor(0, 0, 0, 255));

    XParamDesc pathRow;
    pathRow.unit = kXUnitText;
    pathRow.flags = kXParamNotSaved;
    pathParam_ = new XStringParam(&pathRow);
    pathParam_->SetShortTextCallback(&PathShortText, this, nullptr);
    // The label text prefixes the names of both index parameters, and later those of the child
    // views.
    XString label = LabelText();
    XString filtersName = label;
    filtersName += "FiltersParam";
    const XParamDesc filtersRow = IndexDescriptor(filtersName);
    filtersParam_ = new XNumericParam(&filtersRow);
    filtersParam_->SetShortTextCallback(&FilterShortText, this, nullptr);
    XString folderName = label;
    folderName += "DirTreeParam";
    const XParamDesc folderRow = IndexDescriptor(folderName);
    folderParam_ = new XNumericParam(&folderRow);
    folderParam_->SetShortTextCallback(&FolderShortText, this, nullptr);
    filtersParam_->AddObserver(this, 0, false);
    folderParam_->AddObserver(this, 0, false);
    // The folder list starts with the root entry, so index 0 of folderParam_ has a text before any
    // navigation.
    components_.AddString(kRoot);

    // No list exists yet, so this sets the path, the folder list and the scan; BuildUI makes the
    // rows later through Relist.
    if (initialPath && *initialPath)
        Navigate(initialPath);
    else
        pathParam_->SetString(kRoot, true);
}

XFileBrowser::~XFileBrowser() {
    // The list is a child view and outlives this destructor body, so it is told first that its
    // owner is going.
    if (list_) list_->ForgetOwner();
    filtersParam_->RemoveObserver(this);
    folderParam_->RemoveObserver(this);
    // The children that show the parameters go with the view tree; unbind them first.
    for (XView* c = FirstChild(); c; c = c->NextSibling())
        if (auto* control = dynamic_cast<XControl*>(c)) control->SetParam(nullptr);
    delete pathParam_;
    delete filtersParam_;
    delete folderParam_;
}

void XFileBrowser::Register() {
    XControlRegistry::Register("file browser", &XMakeView<XFileBrowser>);
}

const XString& XFileBrowser::LastFolder() {
    return SharedLastFolder();
}

XString XFileBrowser::LabelText() const {
    return XString(Label().toUtf8().constData());
}

// Child names are the label text followed by a suffix, formed anew at each call. Child() therefore
// finds the built views as long as the label stays what it was when they were made.
XString XFileBrowser::ChildName(const char* suffix) const {
    XString name = LabelText();
    name += suffix;
    return name;
}

XView* XFileBrowser::Child(const char* suffix) const {
    return FindView(ChildName(suffix).CStr(), false);
}

// ---- display texts of the parameters ------------------------------------------------------------

const char* XFileBrowser::PathShortText(XParam* param, double, void* user1, void*) {
    auto* self = static_cast<XFileBrowser*>(user1);
    XString& out = self->displayScratch_;
    out.Assign(param->Text());
    // The root name stays as it is; other paths end in one backslash. "C:\Music" is shown as
    // "C|\Music\" once the colon is replaced.
    if (out != kRoot && !out.IsEmpty() && out.CStr()[out.Length() - 1] != '\\') out += "\\";
    out.ReplaceChar(':', '|');
    return out.CStr();
}

const char* XFileBrowser::FilterShortText(XParam*, double value, void* user1, void*) {
    auto* self = static_cast<XFileBrowser*>(user1);
    XString& out = self->displayScratch_;
    if (self->filters_.CountItems() == 0) {
        out.Assign("error");
        return out.CStr();
    }
    out.Assign(self->filters_.StringAt(static_cast<int32>(value)));
    uint32 cursor = 0;
    // An entry is stored as "name|pattern", and only the name is shown: "Wave files|*.wav" gives
    // "Wave files".
    out = out.Tokenize(cursor, '|');
    return out.CStr();
}

const char* XFileBrowser::FolderShortText(XParam*, double value, void* user1, void*) {
    auto* self = static_cast<XFileBrowser*>(user1);
    XString& out = self->displayScratch_;
    const int32 index = static_cast<int32>(value);
    // An index outside the folder list falls back to the root name.
    if (index >= 0 && index < self->components_.CountItems())
        out.Assign(self->components_.StringAt(index));
    else
        out.Assign(kRoot);
    out.ReplaceChar(':', '|');
    return out.CStr();
}

// ---- template and attachment ------------------------------------------------------------------

void XFileBrowser::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    AddFilters(attrs, "addfilter");
    bool flag = false;
    // These flags override the constructor's choice. BuildUI reads them once, so they take effect
    // only when set before the first attachment.
    if (attrs.FindBool("setshowtextbox", &flag) == kXOk) showNameField_ = flag;
    if (attrs.FindBool("setshowfilters", &flag) == kXOk) showFilters_ = flag;
}

void XFileBrowser::Attached() {
    XView::Attached();
    // A view can be attached more than once; the flag keeps a second attachment from adding the
    // children again.
    if (built_) return;
    built_ = true;
    BuildUI(Bounds(false));
}

void XFileBrowser::AddBuiltChild(XView* child, const char* suffix, XMessage& attrs) {
    // The child gets its name and attributes before it joins the tree, so it is already configured
    // when it is attached.
    attrs.AddString("name", ChildName(suffix).CStr());
    child->Configure(attrs);
    AddChild(child);
}

void XFileBrowser::BuildUI(const XRect& bounds) {
    const int l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    // A view below 90 high or 170 wide gets no children, and list_ stays null, which the listing
    // methods test for.
    if (b - t < 90 || r - l < 170) return;
    const XColor listBack = TableColor("listBackColor", Rgb(19, 19, 15));
    const XColor popupText = TableColor("popupText", Rgb(172, 156, 87));

    // The list.
    XRect listFrame(l + 20, t + 75, r - 20, b - 70);
    // The top and bottom margins grow to make room for the path line and the name field. In a view
    // of 600 by 400 at the origin the list runs from 75 to 330; with both extras it runs from 95
    // to 280.
    if (showPath_) listFrame.top = t + 95;
    if (showNameField_) listFrame.bottom = b - 120;
    if (!ValidRect(listFrame)) return;
    {
        auto* list = new XFileListView(this);
        XMessage m(0);
        m.AddRect("frame", listFrame);
        m.AddString("insertcolumn", " ,50,center");
        XString nameColumn;
        nameColumn.Format("File Name,%d", static_cast<int>(listFrame.Width() - 43));
        m.AddString("insertcolumn", nameColumn.CStr());
        m.AddColor("color1", Rgb(39, 43, 44));
        m.AddColor("color2", Rgb(169, 170, 171));
        m.AddString("headerfont", "arial,12,1");
        m.AddColor("forecolor", Rgb(161, 161, 159));
        m.AddColor("backcolor", listBack);
        m.AddString("font", "arial,18");
        m.AddInt32("rowHeight", 25);
        AddBuiltChild(list, "ListView", m);
        (void)list->SetTarget(this, nullptr);  // built attached: the looper is there
        // Set once the list is configured, attached and has its target, so the listing methods
        // cannot reach it half built.
        list_ = list;
    }

    // A grey caption, or with a parameter a text that shows the parameter's text.
    auto addLabel = [&](const XRect& frame, const char* suffix, const char* text, XParam* param) -> bool {
        if (!ValidRect(frame)) return false;
        auto* label = new XTextView();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddString("textjustify", "left");
        // With a parameter the caption follows its text, as the path line does with pathParam_;
        // the fixed captions pass null here and get their label below.
        if (param) m.AddPointer("param", param);
        m.AddColor("forecolor", Rgb(185, 185, 185));
        m.AddColor("backcolor", Rgb(120, 120, 120));
        m.AddString("font", "arial,14,1");
        AddBuiltChild(label, suffix, m);
        if (text) label->SetLabel(Tr(text));
        return true;
    };
    // A popup that lists the choices of its parameter.
    auto addPopup = [&](const XRect& frame, const char* suffix, XParam* param) -> bool {
        if (!ValidRect(frame)) return false;
        auto* popup = new XPopupMenu();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddString("style", "fancyRender");
        m.AddString("style", "transparent");
        m.AddString("textjustify", "center");
        m.AddColor("textcolor", popupText);
        m.AddColor("backcolor", listBack);
        m.AddString("font", "arial,14");
        m.AddBool("dynamic", true);
        m.AddPointer("param", param);
        AddBuiltChild(popup, suffix, m);
        return true;
    };

    if (showPath_ && !addLabel(XRect(l + 23, t + 70, r - 20, t + 90), "CurrentPath", nullptr, pathParam_)) return;

    if (showFilters_) {
        if (!addLabel(XRect(l + 20, b - 43, l + 60, b - 29), "FilterText", "Filter:", nullptr)) return;
        if (!addPopup(XRect(l + 80, b - 53, l + 285, b - 20), "FilterPopup", filtersParam_)) return;
    }

    if (showNameField_) {
        if (!addLabel(XRect(l + 20, b - 93, l + 65, b - 79), "FileNameLabel", "Name:", nullptr)) return;

        const XRect fieldFrame(l + 80, b - 100, r - 20, b - 70);
        if (!ValidRect(fieldFrame)) return;
        auto* field = new XTextEditView();
        XMessage f(0);
        f.AddRect("frame", fieldFrame);
        f.AddString("font", "arial,14");
        f.AddColor("forecolor", Rgb(244, 215, 0));
        f.AddColor("backcolor", listBack);
        f.AddString("style", "simpleframe");
        f.AddBool("defaultFocus", true);
        AddBuiltChild(field, "TextBox", f);
        (void)field->SetTarget(this, nullptr);  // built attached: the looper is there
        field->SetVisible(true);
        nameField_ = field;
    }

    auto addButton = [&](const XRect& frame, const char* suffix, int32 what, const char* text) -> bool {
        if (!ValidRect(frame)) return false;
        auto* button = new XImageButton();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddString("font", "arial,14,1");
        m.AddColor("color3", Rgb(185, 186, 187));
        m.AddColor("color4", Rgb(51, 46, 24));
        m.AddString("style", "generic");
        AddBuiltChild(button, suffix, m);
        (void)button->SetMessage(new XMessage(what));  // taking a message cannot fail
        (void)button->SetTarget(this, nullptr);        // built attached: the looper is there
        button->SetLabel(Tr(text));
        return true;
    };
    if (showDelete_ && !addButton(XRect(r - 105, t + 21, r - 25, t + 51), "DeleteButton", kXMsgBrowserDelete, "Delete"))
        return;
    // The button row is laid out from the right. With a Delete button from r - 105 to r - 25, New
    // Folder ends at r - 120, which leaves a gap of 15, and Up keeps the same gap to New Folder.
    const int newRight = showDelete_ ? r - 120 : r - 23;
    if (!addButton(XRect(newRight - 120, t + 21, newRight, t + 51), "NewFolderButton", kXMsgBrowserNewFolder,
                   "New Folder"))
        return;
    const XRect upFrame =
        showDelete_ ? XRect(r - 315, t + 21, r - 255, t + 51) : XRect(r - 255, t + 21, r - 175, t + 51);
    if (!addButton(upFrame, "UpDirectoryButton", kXMsgBrowserUp, "Up")) return;

    // The popup takes what the buttons leave on the left. Its frame is valid from a view width of
    // 300, or 345 with the Delete button; below that the build ends here, before the first Relist.
    const XRect folderFrame(l + 20, t + 20, showDelete_ ? r - 325 : r - 280, t + 53);
    if (!addPopup(folderFrame, "DirectoryPopup", folderParam_)) return;

    // A path given to the constructor was scanned while there was no list, so the rows are made
    // now.
    Relist();
    // ListFolder sorts by name itself, but ShowDriveList does not, so this puts the drives in
    // order on the first showing.
    list_->SortByColumn(1, false);
}

// ---- navigation and listing -------------------------------------------------------------------

bool XFileBrowser::IsAtRoot() const {
    return std::strcmp(pathParam_->Text(), kRoot) == 0;
}

XString XFileBrowser::CurrentFolder() const {
    return scan_.Path();
}

void XFileBrowser::SetFolderParam(int32 last) {
    // Setting the value notifies this browser as an observer. The flag makes ParamChanged ignore
    // it, or the update would start a navigation of its own from within Navigate.
    settingParams_ = true;
    // The maximum goes first so that the new value lies within the range.
    folderParam_->SetMax(last);
    folderParam_->SetValue(last, true);
    settingParams_ = false;
}

void XFileBrowser::Navigate(const char* path, bool keepFolders) {
    // Relist passes the text of the scan's own path, so a copy is taken before ScanPath works on
    // scan_ again. A null path becomes an empty one.
    const XString folder(path ? path : "");
    (void)scan_.ScanPath(folder.CStr(), keepFolders, "*");  // an unreadable folder lists nothing
    if (!pathParam_->SetString(folder.CStr(), true) && std::strcmp(pathParam_->Text(), folder.CStr()) != 0) {
        // The same path in other letter case: the parameter keeps the text it has, so
        // observers are told of the new letters through a detour.
        pathParam_->SetString("", false);
        pathParam_->SetString(folder.CStr(), true);
    }
    SharedLastFolder() = folder;
    folder.SplitPath(components_, true);
    // The last component stands for the folder itself; FoldersChosen counts its way up from there.
    SetFolderParam(components_.CountItems() - 1);
    ListFolder();
}

void XFileBrowser::ShowDriveList() {
    components_.MakeEmpty();
    components_.AddString(kRoot);
    // The parameters are set before the test for the list, so the root state is right even when
    // there are no rows to fill yet.
    SetFolderParam(0);
    pathParam_->SetString(kRoot, true);
    if (!list_) return;
    const std::vector<platform::DriveInfo> drives = platform::Drives();
    list_->RemoveAllRows();
    int added = 0;
    for (const platform::DriveInfo& drive : drives) {
        auto* row = new XListStringRow(-1);
        row->AddCell(XDriveType(drive.letter) == kXDriveCdRom ? kCdIcon : kDriveIcon);
        // The drive is named by letter and colon, such as "C:"; OpenRow hands that cell text to
        // Navigate as the path.
        const char name[3] = {drive.letter, ':', '\0'};
        row->AddCell(name);
        list_->AddRow(row, false);
        ++added;
    }
    if (added > 0) list_->Refresh();
}

// Makes the rows from the entries already in scan_ without scanning again, which is why a new
// filter calls this and not Navigate.
void XFileBrowser::ListFolder() {
    if (!list_) return;
    list_->RemoveAllRows();
    const XString folder = scan_.Path();
    bool added = false;
    for (int32 i = 0, n = scan_.CountEntries(); i < n; ++i) {
        XFolderEntry* entry = scan_.EntryAt(i);
        // The filter decides here what gets a row; scan_ keeps the other entries, so a later
        // filter can bring them back.
        if (!entry || !XEntryIsListed(folder.CStr(), *entry, currentFilter_.CStr())) continue;
        auto* row = new XListStringRow(-1);
        row->AddCell(entry->fFolder ? kFolderIcon : kFileIcon);
        row->AddCell(entry->FileName());
        list_->AddRow(row, false);
        added = true;
    }
    if (added) list_->Refresh();
    list_->SortByColumn(1, false);
}

// Unlike ListFolder this scans the folder again, so it picks up files added or removed since the
// last scan.
void XFileBrowser::Relist() {
    if (IsAtRoot())
        ShowDriveList();
    else
        Navigate(scan_.Path().CStr());
}

void XFileBrowser::RefreshAfterChange() {
    // A change may concern the folder shown in the other pane too, so within a manager the manager
    // refreshes its panes.
    if (inManager_ && manager_)
        manager_->RefreshPanes();
    else
        Relist();
}

XResult XFileBrowser::SetListTarget(XHandler* handler) {
    // The list exists only after BuildUI, so a target set before the first attachment is refused.
    if (!list_) return kXErrMissing;
    return list_->SetTarget(handler, nullptr);
}

void XFileBrowser::AddFilter(const char* name, const char* pattern, bool select) {
    // Filters with an empty name or pattern are dropped, which also covers attribute texts without
    // a pattern.
    if (!name || !pattern || !*name || !*pattern) return;
    XString entry(name);
    entry += "|";
    entry += pattern;
    filters_.AddString(entry.CStr());
    const int32 last = filters_.CountItems() - 1;
    filtersParam_->SetMax(last);
    if (!select) return;
    // Stored before the value changes. The first filter gets index 0, which the parameter already
    // holds, so the rows are listed directly; the second gets index 1, and the change arrives
    // through ParamChanged and FilterChosen.
    currentFilter_ = entry;
    // The parameter tells the browser, which rebuilds its rows; an index it holds already
    // tells nobody.
    if (!filtersParam_->SetValue(last, true) && list_ && !IsAtRoot()) ListFolder();
}

void XFileBrowser::AddFilters(const XMessage& attrs, const char* key) {
    const char* entry = nullptr;
    for (int32 i = 0; attrs.FindString(key, &entry, i) == kXOk; ++i) {
        const XString text(entry ? entry : "");
        uint32 cursor = 0;
        const XString name = text.Tokenize(cursor, '|');
        // What follows the first bar is the pattern, further bars included: "Audio|*.wav|*.aif"
        // gives the name "Audio" and the pattern "*.wav|*.aif".
        const XString pattern(cursor <= text.Length() ? text.CStr() + cursor : "");
        // Each filter is added as selected, so the last one accepted from the template is the
        // current one.
        AddFilter(name.CStr(), pattern.CStr(), true);
    }
}

void XFileBrowser::FilterChosen(int32 index) {
    const char* entry = filters_.StringAt(index);
    if (!entry || !*entry) return;
    currentFilter_.Assign(entry);
    // At the root the filter is only remembered, since drives are not filtered; the next folder
    // listing uses it.
    if (list_ && !IsAtRoot()) ListFolder();
}

void XFileBrowser::FoldersChosen(int32 index) {
    // Index 0 leads to the drive list only if the first component is the root name; otherwise it
    // is reached by climbing like the others.
    if (index == 0 && components_.CountItems() > 0 && std::strcmp(components_.StringAt(0), kRoot) == 0) {
        ShowDriveList();
        return;
    }
    const XString current = CurrentFolder();
    XString path = current;
    // One step up per component after the chosen one. With Root, C:, Music and Loops in
    // components_, choosing index 1 gives 4 - 1 - 1 = 2 steps, from Loops through Music to the
    // drive.
    for (int32 up = components_.CountItems() - 1 - index; up > 0; --up) {
        XString parent;
        path.ParentPath(parent);
        path = parent;
    }
    // Choosing the folder already shown, or a climb that ends in an empty path, lists the present
    // entries again without a new scan.
    if (!path.IsEmpty() && path != current)
        Navigate(path.CStr());
    else
        ListFolder();
}

void XFileBrowser::ParamChanged(int32 code, XParam* source, int32 userData) {
    const bool change = code == kXParamChanged || code == kXParamChangedApproved;
    if (change && source && source == filtersParam_) {
        FilterChosen(static_cast<int32>(filtersParam_->Value()));
        return;
    }
    if (change && source && source == folderParam_) {
        // Changes made by SetFolderParam itself are swallowed here; only a choice from outside
        // navigates.
        if (!settingParams_) FoldersChosen(static_cast<int32>(folderParam_->Value()));
        return;
    }
    XView::ParamChanged(code, source, userData);
}

// ---- rows ---------------------------------------------------------------------------------------

bool XFileBrowser::RowName(int row, XString& out) const {
    // False covers both a list not built yet and a row that has gone since the message was sent.
    XListRow* r = list_ ? list_->RowAt(row) : nullptr;
    if (!r) return false;
    r->GetCellText(1, out);
    return true;
}

// Rows hold no pointer to their entry and sorting moves them, so the name is the link between the
// two. The comparison is exact, including letter case.
XFolderEntry* XFileBrowser::EntryNamed(const char* name) const {
    for (int32 i = 0, n = scan_.CountEntries(); i < n; ++i) {
        XFolderEntry* entry = scan_.EntryAt(i);
        XString last;
        entry->fPath.LastPathComponent(last);
        if (std::strcmp(last.CStr(), name) == 0) return entry;
    }
    return nullptr;
}

void XFileBrowser::RowSelected(const XMessage& message) {
    int32 first = -1;
    // A first row of -1 means nothing is selected, and at the root the rows are drives without
    // scanned entries.
    if (message.FindInt32("nFirstRow", &first) != kXOk || first == -1 || IsAtRoot()) return;
    XString name;
    if (!RowName(first, name)) return;
    XFolderEntry* entry = EntryNamed(name.CStr());
    if (!entry || !nameField_) return;
    // Selecting a file copies its name into the name field; selecting a folder empties the field,
    // so it does not keep the name of a file selected before.
    if (entry->fFolder)
        nameField_->ClearText();
    else
        nameField_->SetText(QString::fromUtf8(name.CStr()), true);
}

XResult XFileBrowser::OpenRow(const XMessage& message, bool managerMode) {
    const int32 row = message.GetInt32("rowIndex");
    const int32 column = message.GetInt32("column");
    if (row == -1) return kXOk;
    XString name;
    if (!RowName(row, name)) return kXErrMissing;
    if (IsAtRoot()) {
        // At the root the row name is a drive such as "C:" and serves as the path itself.
        Navigate(name.CStr());
        return kXOk;
    }
    XFolderEntry* entry = EntryNamed(name.CStr());
    if (!entry) return kXErrFailed;
    // In manager mode the column decides: the name column starts a rename, for files and folders
    // alike, and column 0 opens a folder. Otherwise a folder opens from any column and a file does
    // nothing here.
    const bool rename = managerMode && column == 1;
    if (entry->fFolder && (!managerMode || column == 0)) {
        // The path is copied because Navigate scans into scan_ again, which owns the entry.
        const XString path = entry->fPath;
        Navigate(path.CStr());
    } else if (rename) {
        list_->EditCell(row, 1);
    }
    return kXOk;
}

// ---- messages -----------------------------------------------------------------------------------

void XFileBrowser::MessageReceived(XMessage* message) {
    if (!message) return;
    switch (message->what) {
        case kXMsgBrowserUp: {
            if (IsAtRoot()) return;
            const XString current = CurrentFolder();
            XString parent;
            current.ParentPath(parent);
            // A folder whose parent is itself is the top of its drive, so one more step up shows
            // the drives.
            if (parent != current)
                Navigate(parent.CStr());
            else
                ShowDriveList();
            return;
        }
        case kXMsgBrowserNewFolder: NewFolder(); return;
        case kXMsgBrowserDelete:
            // A cancelled confirmation returns kXOk and therefore shows no error.
            if (DeleteSelection() != kXOk) XShowFileError(Tr("Could not delete selected files."));
            return;
        case kXMsgBrowserCopyIn: {
            void* source = nullptr;
            if (message->FindPointer("sourceBrowser", &source) != kXOk || !source) return;
            // This browser is the destination and the sender names the source, so the selection is
            // read from the other browser's list.
            bool isMove = false;
            (void)message->FindBool("isMove", &isMove);  // missing: a copy
            if (CopyFrom(static_cast<XFileBrowser*>(source), isMove) != kXOk)
                XShowFileError(Tr("Could not complete copy operation because of an error."));
            return;
        }
        case kXMsgListSelection: RowSelected(*message); return;
        case kXMsgListDoubleClick: (void)OpenRow(*message, false); return;  // a row that has gone opens nothing
        default: XView::MessageReceived(message);
    }
}

// ---- operations ---------------------------------------------------------------------------------

bool XFileBrowser::NewFolder() {
    if (IsAtRoot()) return false;
    XString made;
    // At the root there is no folder to create in, and a dialog that ends without creating one
    // leaves the browser where it was.
    if (!XRunNewFolderDialog(CurrentFolder(), LastFolder(), TopLevelWidget(), &made)) return false;
    Navigate(made.CStr());
    RefreshAfterChange();
    return true;
}

XResult XFileBrowser::DeleteSelection() {
    if (IsAtRoot() || !list_) return kXErrMissing;
    XObjectList rows;
    if (list_->GetSelectedRows(&rows) != kXOk) return kXErrFailed;
    const XString folder = CurrentFolder();
    // The four vectors run parallel, one element per selected row, and are filled before the
    // dialog opens. Deleting works from these copies, so it does not depend on the rows still
    // being there.
    std::vector<XString> paths;
    std::vector<bool> reachable;
    // What each item is, judged by its name in the folder: a name holding a backslash spells
    // a path to another item or none.
    std::vector<bool> isFile, isFolder;
    for (int32 i = 0; i < rows.CountItems(); ++i) {
        XString name;
        static_cast<XListRow*>(rows.ItemAt(i))->GetCellText(1, name);
        paths.push_back(XJoinPath(folder.CStr(), name.CStr()));
        reachable.push_back(XIsReachableName(name));
        XFolderEntry entry;
        entry.fPath = paths.back();
        // The name is set separately here because a path holding an extra backslash would
        // otherwise be split at the wrong place.
        if (std::strchr(name.CStr(), '\\')) entry.fName = name;
        entry.fFolder = 1;
        isFolder.push_back(entry.Exists());
        entry.fFolder = 0;
        isFile.push_back(entry.Exists());
    }
    if (!paths.empty()) {
        XString text;
        QString ok;
        if (paths.size() > 1) {
            text.Assign("Are you sure you want to delete the selected items?");
            if (std::find(isFolder.begin(), isFolder.end(), true) != isFolder.end())
                text += "(WARNING: Contents of selected folders will be deleted.)";
            ok = "Delete All";
        } else {
            const XString& p = paths.front();
            const bool folderItem = isFolder.front();
            text.Assign("Are you sure you want to delete the ");
            // An item that is neither file nor folder any more gets no kind word. A file reads
            // "Are you sure you want to delete the file C:\Music\a.wav?".
            if (isFile.front())
                text += "file ";
            else if (folderItem)
                text += "folder ";
            text += p.CStr();
            text += "?";
            if (folderItem) text += " (WARNING: This will delete everything inside the folder.)";
            ok = "Delete";
        }
        XQOkCancelDialog confirm("Confirm Delete", QString::fromUtf8(text.CStr()), nullptr, nullptr, 0, ok, "Cancel");
        // Any answer but 1 leaves the files and the rows untouched and counts as success.
        if (confirm.Exec(nullptr) != 1) return kXOk;
        for (size_t i = 0; i < paths.size(); ++i) {
            const XString& p = paths[i];
            // An item that has vanished since the question matches neither branch below and keeps
            // this result, so the loop goes on to the next.
            XResult result = kXOk;
            if (!reachable[i])
                result = kXErrFailed;  // its path names another item: nothing of it can be deleted
            else if (XIsExistingFile(p.CStr()))
                result = XDeleteFile(p.CStr());
            else if (XIsDirectory(p.CStr()))
                result = XShellDeleteItem(p.CStr());
            if (result != kXOk) {
                // What was deleted before the failure is gone: the rows show it.
                RefreshAfterChange();
                return result;
            }
        }
    }
    RefreshAfterChange();
    return kXOk;
}

XResult XFileBrowser::CopyFrom(XFileBrowser* source, bool isMove) {
    if (!source || !source->list_) return kXErrMissing;
    // The drive list has no folder to copy from or to, so either side being at the root, like an
    // empty selection, is nothing to do and no error.
    if (IsAtRoot() || source->IsAtRoot()) return kXOk;
    XObjectList rows;
    if (source->list_->GetSelectedRows(&rows) != kXOk) return kXErrFailed;
    if (rows.CountItems() == 0) return kXOk;
    const XString sourceFolder = source->CurrentFolder();
    XCopyOutcome outcome;
    if (rows.CountItems() == 1) {
        XString name;
        static_cast<XListRow*>(rows.ItemAt(0))->GetCellText(1, name);
        outcome = CopyItem(name.CStr(), sourceFolder, isMove);
    } else {
        outcome = CopySelection(rows, sourceFolder, isMove);
    }
    // An operation can both change something and fail, as when a later item of several goes wrong,
    // so the two flags are handled separately.
    if (outcome.changed) RefreshAfterChange();
    // A copy or move that failed is reported, after the rows show what was done.
    return outcome.failed ? kXErrFailed : kXOk;
}

XCopyOutcome XFileBrowser::CopyItem(const char* name, const XString& sourceFolder, bool isMove) {
    return XCopyOneItem(XString(name ? name : ""), sourceFolder, CurrentFolder(), isMove, TopLevelWidget());
}

XCopyOutcome XFileBrowser::CopySelection(XObjectList& rows, const XString& sourceFolder, bool isMove) {
    std::vector<XCopySource> items;
    for (int32 i = 0; i < rows.CountItems(); ++i) {
        XCopySource item;
        static_cast<XListRow*>(rows.ItemAt(i))->GetCellText(1, item.name);
        // Each source is given by name and full path, taken from the source browser's folder; the
        // destination is this browser's own folder.
        item.path = XJoinPath(sourceFolder.CStr(), item.name.CStr());
        items.push_back(item);
    }
    return XCopyItems(items, CurrentFolder(), isMove, TopLevelWidget());
}

void XFileBrowser::RenameItem(const char* newName) {
    if (!list_) return;
    // The path stored by EditCell when the edit began is used, since the cell may hold the new
    // name by now. The rows are refreshed only when the rename went through.
    const XString oldPath = list_->EditedOldPath();
    if (XRenameItemChecked(CurrentFolder(), list_->EditedOldName(), oldPath, newName, TopLevelWidget()))
        RefreshAfterChange();
}

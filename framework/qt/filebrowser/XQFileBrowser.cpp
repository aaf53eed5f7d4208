/*
 * Shows one folder as a list with buttons, a folder popup and optional path, filter and name rows,
 * and lets the user rename, delete, copy and open its items. pane_ reads the folder and holds the
 * path and the show flags; the browser turns its entries into rows and its answers into dialogs.
 * Init makes the parts, and the first attachment places them and lists the folder. Renaming
 * happens inside the list view, which signals the browser on success so that the folder is read
 * again.
 */
#include "qt/filebrowser/XQFileBrowser.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstring>
#include <vector>

#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XBrowserRules.h"
#include "models/XColorTable.h"
#include "models/XFileRules.h"
#include "models/XListRow.h"
#include "models/XListingRules.h"
#include "editions/XQtEdition.h"
#include "qt/views/XQDialog.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XPopupMenu.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/filebrowser/XFileDialogs.h"

namespace {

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
    // The list lets go of the editor before it is deleted here; an editor shown in the list has a
    // parent and is left to go with the children.
    SetEditor(nullptr);
    if (editor && !editor->Parent()) delete editor;
}

void XQFileBrowserListView::EditCell(int row, int column) {
    if (column != 1 || IsEditing() || editRow_) return;
    auto* file = XFileRow::Cast(RowAt(row));
    if (!file) return;
    // The old name and path are copied now because the row may be gone when the edit ends. From
    // here on editRow_ only marks a pending edit and is not dereferenced.
    editRow_ = file;
    oldName_ = file->GetFileName();
    oldPath_ = file->GetPath();
    if (!Editor()) SetEditor(new XTextEditView());
    XListView::EditCell(row, column);
    // If the base class opened no editor, the record must go, or the editRow_ test above would
    // refuse every later edit.
    if (!IsEditing()) ForgetEdit();
}

void XQFileBrowserListView::MessageReceived(XMessage* message) {
    void* view = nullptr;
    const bool ended = message && message->what == kXMsgEditFinished && Editor() &&
                       message->FindPointer("texteditview", &view) == kXOk && view == Editor();
    XListView::MessageReceived(message);
    if (!ended) return;
    XTextEditView* editor = Editor();
    const XString text = Utf8(editor->Text());
    const bool pending = editRow_ != nullptr;
    // The editor is taken out and deleted before the rename, because a successful rename makes the
    // browser refresh and remove all rows. Its text was copied beforehand for the same reason.
    SetEditor(nullptr);
    if (editor->Parent()) RemoveChild(editor);
    delete editor;
    if (pending && text != oldName_) RenameItem(text.CStr());
    ForgetEdit();
    Invalidate();
}

void XQFileBrowserListView::RenameItem(const char* newName) {
    if (oldPath_.IsEmpty()) return;
    // The new name is judged in the folder that listed the row, which a name holding a
    // backslash does not leave.
    const XString folder = XListedFolder(oldPath_, oldName_);
    const XString oldPath(oldPath_);
    if (XRenameItemChecked(folder, oldName_, oldPath, newName, TopLevelWidget())) emit ListItemRenamed();
}

void XQFileBrowserListView::ForgetEdit() {
    editRow_ = nullptr;
    oldName_.Assign("");
    oldPath_.Assign("");
}

// ---- XQFileBrowser: construction ---------------------------------------------------------------

XQFileBrowser::XQFileBrowser(const char* name) : XFilePaneFront(kQtFilePaneEdition) {
    SetColorKey(XColor(0, 0, 0, 255));
    // Label and name come before Init, which builds the filter parameter's name from the label and
    // passes the name to MakeParts. A label "SourceBrowser" gives "SourceBrowserFiltersParam".
    SetLabelTranslated(name);
    SetName(name);
    Init();
}

XQFileBrowser::~XQFileBrowser() {
    // The children observe the parameters: they go first.
    XView* parts[] = {list_,     upButton_,    deleteButton_, newFolderButton_,
                      pathText_, folderPopup_, filterPopup_,  nameField_};
    // Parts that BuildUI did not place, such as the name field when filters are shown, have no
    // parent, so the loop over the children would miss them.
    for (XView* part : parts)
        if (part && !part->Parent()) delete part;
    while (XView* child = FirstChild()) delete child;
}

void XQFileBrowser::Init() {
    if (list_) return;
    XString filtersName = Utf8(Label());
    filtersName += "FiltersParam";
    pane_.MakeParams(filtersName.CStr(), this);

    MakeParts(Name());

    connect(list_, &XListView::DoubleClicked, this, &XQFileBrowser::DoDoubleClickList);
    connect(list_, &XListView::SelChanged, this, &XQFileBrowser::ListSelChanged);
    connect(list_, &XQFileBrowserListView::ListItemRenamed, this, &XQFileBrowser::Refresh);
}

// ---- paths ---------------------------------------------------------------------------------------

void XQFileBrowser::SetPath(const char* path, bool list) {
    // A path that ReadPath turns down ends the call before any listing. ListsNewPath is told
    // whether the view was attached, since the first attachment reads and lists the folder by
    // itself.
    if (!pane_.ReadPath(path, list)) return;
    // The folder was just read: it is listed without reading it again.
    if (pane_.ListsNewPath(WasAttached())) ListFolder(true);
    pane_.PathShown();
}

// ---- listing -------------------------------------------------------------------------------------

void XQFileBrowser::ListFolder(bool emitSignal) {
    if (!list_) return;
    list_->RemoveAllRows();
    const std::vector<XFolderEntry*> entries = pane_.ListedEntries();
    for (XFolderEntry* entry : entries) list_->AddRow(new XFileRow(*entry, -1), false);
    if (!entries.empty()) list_->Layout();
    list_->SortByColumn(1, false);
    // The class name matters: a plain Refresh() would pick XQFileBrowser::Refresh, which calls
    // ListFolder again, without end.
    XView::Refresh();
    if (emitSignal) emit BrowserListRefreshed();
}

void XQFileBrowser::Refresh() {
    ReadFolder();
    ListFolder(true);
}

void XQFileBrowser::ClearSelection() {
    if (list_) list_->SelectRange(-1, -1, true);
}

void XQFileBrowser::NavigateUp() {
    GoUp();
}

// ---- layout --------------------------------------------------------------------------------------

XTextView* XQFileBrowser::MakeLabel(const char* text, const XRect& frame) {
    auto* label = new XTextView();
    label->SetFrame(frame);
    label->SetLabel(XFileDialogsText(text));
    label->SetFont(Font());
    label->SetForeColor(TableColor("windowText"));
    AddChild(label);
    return label;
}

void XQFileBrowser::PlaceButton(XImageButton* button, const char* label, const XRect& frame) {
    button->SetFrame(frame);
    button->SetLabel(XFileDialogsText(label));
    AddChild(button);
}

// Places the parts once, following the show flags as they stand at that moment. A missing part
// ends the call before built_ is set.
void XQFileBrowser::BuildUI(const XRect& bounds) {
    if (!list_ || !upButton_ || !deleteButton_ || !newFolderButton_ || !pathText_ || !folderPopup_ || !filterPopup_ ||
        !nameField_)
        return;
    if (built_) return;
    built_ = true;
    const int l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;

    int right = r;
    // Hands out button frames from the right edge leftwards, 65 wide with 5 between them. With
    // right at 600 the first runs from 530 to 595 and the second from 460 to 525.
    auto next = [&right, t] {
        const XRect f(right - 70, t, right - 5, t + 28);
        right -= 70;
        return f;
    };
    if (pane_.showNewFolder) {
        PlaceButton(newFolderButton_, "New", next());
        connect(newFolderButton_, &XButton::Clicked, this, &XQFileBrowser::NewFolder, Qt::UniqueConnection);
    }
    if (pane_.showDelete) {
        PlaceButton(deleteButton_, "Del", next());
        connect(deleteButton_, &XButton::Clicked, this, &XQFileBrowser::Delete, Qt::UniqueConnection);
    }
    PlaceButton(upButton_, "Up", next());
    connect(upButton_, &XButton::Clicked, this, &XQFileBrowser::NavigateUp, Qt::UniqueConnection);
    // right is now the left edge of the leftmost button.
    folderPopup_->SetFrame(XRect(l + 5, t, right - 5, t + 28));
    AddChild(folderPopup_);

    if (pane_.showPath) {
        MakeLabel("Path:", XRect(l + 5, t + 33, l + 45, t + 61));
        pathText_->SetFrame(XRect(l + 50, t + 33, r - 5, t + 61));
        pathText_->SetFont(Font());
        pathText_->SetForeColor(TableColor("windowText"));
        AddChild(pathText_);
    }

    const XRect bottomLabel(l + 5, b - 28, l + 65, b);
    const XRect bottomField(l + 70, b - 28, l + 220, b);
    bool bottomRow = false;
    // The filter popup and the name field share one place, so the filter wins when both flags are
    // set.
    if (pane_.showFilters) {
        MakeLabel("Filter:", bottomLabel);
        filterPopup_->SetFrame(bottomField);
        AddChild(filterPopup_);
        bottomRow = true;
    } else if (pane_.showNameField) {
        MakeLabel("Name:", bottomLabel);
        nameField_->SetFrame(bottomField);
        nameField_->SetFont(Font());
        AddChild(nameField_);
        bottomRow = true;
    }

    // The list starts below the path row's place even when that row is off. With b at 400 it ends
    // at 367, above a bottom row that starts at 372, or at 395 without one.
    const XRect listFrame(l + 5, t + 66, r - 5, bottomRow ? b - 33 : b - 5);
    XMessage m(0);
    m.AddRect("frame", listFrame);
    XFilePaneModel::AddListAttributes(m, listFrame.Width() - 50, &TableColor);
    list_->Configure(m);
    AddChild(list_);
}

void XQFileBrowser::SetNameFieldTarget() {
    if (nameField_ && nameField_->SetTarget(this, nullptr) != kXOk)
        LogPrintf("XQFileBrowser: the name field could not be aimed");
}

void XQFileBrowser::Attached() {
    // Read before the base class call, after which it could no longer tell the first attachment.
    // Later attachments neither build nor list again.
    const bool first = !WasAttached();
    XView::Attached();
    if (!first) return;
    BuildUI(Bounds(false));
    SetNameFieldTarget();
    // Listing sorts the rows by name.
    if (list_) Refresh();
}

void XQFileBrowser::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (!FollowParamChange(code, source)) XView::ParamChanged(code, source, userData);
}

// ---- slots ---------------------------------------------------------------------------------------

XResult XQFileBrowser::DoDoubleClickList(XListRow* row, long column) {
    // The model decides what a double click means and keeps the path in opening, because entering
    // a folder removes the old rows and row must not be used after SetPath.
    const XFilePaneModel::RowOpening opening = pane_.OpenRow(row, int32(column));
    if (opening.action == XFilePaneModel::kEnter)
        SetPath(opening.path.CStr(), true);  // the row goes with the old listing
    else if (opening.action == XFilePaneModel::kRename)
        list_->EditRowCell(row, 1);
    else if (opening.action == XFilePaneModel::kRefuse)
        XShowFileError(XFileDialogsText(kXOpenRefusal).arg(QString::fromUtf8(opening.path.CStr())), TopLevelWidget());
    return opening.result;
}

void XQFileBrowser::ListSelChanged(long first, long) {
    // A first row of -1 means no selection, and the name field then keeps its text.
    if (first == -1 || !list_ || !nameField_) return;
    XString name;
    if (XFilePaneModel::NameFieldText(list_->RowAt(int(first)), name))
        nameField_->SetText(name.IsEmpty() ? QString() : QString::fromUtf8(name.CStr()));
}

bool XQFileBrowser::NewFolder() {
    if (!pane_.CanMakeFolder()) return false;
    // The same folder is passed twice, so the validator and the creation look in one place. On
    // success the browser enters the new folder.
    const XString folder = pane_.Path();
    XString made;
    if (!XRunNewFolderDialog(folder, folder, TopLevelWidget(), &made)) return false;
    SetPath(made.CStr(), true);
    return true;
}

void XQFileBrowser::Delete() {
    if (DeleteSelection() != kXOk) XShowFileError(XFileDialogsText("Could not delete selected files."));
}

// ---- operations ----------------------------------------------------------------------------------

XResult XQFileBrowser::DeleteSelection() {
    // The question is handed over as a callback, so DeleteSelected decides whether and when to
    // ask; only OK answers true.
    return DeleteSelected([](const char* question) {
        XQOkCancelDialog dialog(kXConfirmDeleteCaption, question, nullptr, nullptr, 0, "OK", "Cancel");
        return dialog.Exec(nullptr) == 1;
    });
}

XCopyOutcome XQFileBrowser::CopySelection(XObjectList& rows, const XString&, bool isMove) {
    return XCopyItems(XCopySourcesOf(rows), pane_.Path(), isMove, TopLevelWidget());
}

XResult XQFileBrowser::CopyToBrowser(XQFileBrowser* source, bool isMove) {
    XObjectList rows;
    // When RowsToTake gives no rows to copy, its answer is returned as it is. After that only a
    // failed copy gives kXErrFailed; a declined question or a refusal box still ends in kXOk.
    if (XResult answer; !RowsToTake(source, rows, answer)) return answer;
    const XCopyOutcome outcome = CopySelection(rows, source->CurrentPath(), isMove);
    if (outcome.changed) Refresh();
    return outcome.failed ? kXErrFailed : kXOk;
}

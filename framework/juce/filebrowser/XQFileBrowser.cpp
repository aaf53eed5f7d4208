/*
 * Shows one folder as a pane of the file manager, with parts laid out by BuildUI and decisions
 * taken by the model pane_. A change of path, a refresh or attaching reads the folder, after which
 * ListFolder rebuilds the rows and announces the new list. A double click asks the model whether
 * to enter, rename, announce or refuse. Renames run through the list view's cell editor and end in
 * a refresh. CopyToBrowser takes another pane's rows, plans the transfer, asks about overwriting,
 * and then runs a CopyThread behind a modal progress dialog until the thread has ended.
 */
#include "juce/filebrowser/XQFileBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "models/XBrowserRules.h"
#include "models/XColorTable.h"
#include "models/XFileRules.h"
#include "models/XListingRules.h"
#include "editions/XJuceEdition.h"
#include "juce/base/XFileOps.h"
#include "juce/views/XFont.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XQDialog.h"
#include "juce/views/XTextView.h"
#include "juce/widgets/XButton.h"
#include "juce/widgets/XPopupMenu.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/filebrowser/CopyThread.h"
#include "juce/filebrowser/XFileDialogs.h"

inline namespace juce_edition {

namespace {

constexpr int32 kCopyThreadLevel = 3;
// A transfer's wait for its thread after the dialog went: JUCE's loop runs in slices this
// long, so the window keeps painting.
constexpr int kWaitSliceMs = 10;

// A colour of the colour table; black when the table has none of that name.
XColor TableColor(const char* name) {
    XColor c(0, 0, 0, 255);
    if (GlobalColorTable().GetColor(name, c) != kXOk) c = XColor(0, 0, 0, 255);
    return c;
}

// The text with its first "%1" replaced by the name and its first "%2" by the detail, in
// one pass, so that a name holding "%2" stays as it is.
XString WithName(const char* text, const char* name, const char* detail = nullptr) {
    const std::string in(text ? text : "");
    std::string out;
    bool one = false, two = false;
    for (size_t i = 0; i < in.size(); ++i) {
        // "%2" counts only when there is a detail, and a second "%1" stays as text. With the name
        // "a%2" and the detail "b", "%1 in %2" becomes "a%2 in b".
        if (in[i] == '%' && i + 1 < in.size() && ((in[i + 1] == '1' && !one) || (in[i + 1] == '2' && !two && detail))) {
            const bool first = in[i + 1] == '1';
            (first ? one : two) = true;
            out += first ? (name ? name : "") : detail;
            ++i;
            continue;
        }
        out += in[i];
    }
    return XString(out.c_str());
}

// The application's display name of a path (the path's last component without one).
XString DisplayName(const char* path) {
    if (XGuiApp* app = GetGuiApp()) return app->DisplayNameForPath(path);
    XString name;
    XString(path).LastPathComponent(name);
    return name;
}

XString DisplayName(XFolderEntry& entry) {
    // A name that its path cannot spell (a host name holding a backslash) shows as it is
    // stored, never as the last component of a path that names another item.
    if (!XIsReachableName(entry.fName)) return entry.fName;
    if (XGuiApp* app = GetGuiApp()) return app->FileDisplayName(&entry);
    XString name;
    entry.fPath.LastPathComponent(name);
    return name;
}

bool IsListable(const char* path) {
    if (XGuiApp* app = GetGuiApp()) return app->IsListablePath(path);
    return !XIsHidden(path);
}

bool DriveDisplayName(const char* text, XString& out) {
    if (!XIsDrivePath(text)) return false;
    out = DisplayName(text);
    return true;
}

// This edition's pane (kJuceFilePaneEdition) with its hooks: drives by their display names,
// the application's listing test, and folders and files deleted by the JUCE file helpers.
XFilePaneEdition PaneEdition() {
    // A copy of the shared edition, so the hooks below are set for this pane's model and not in
    // kJuceFilePaneEdition itself.
    XFilePaneEdition edition = kJuceFilePaneEdition;
    edition.driveDisplayName = &DriveDisplayName;
    edition.isListable = &IsListable;
    edition.folderExists = &XFolderExists;
    edition.deleteFolder = &XDeleteDirectoryRecursive;
    edition.fileExists = &XFileExists;
    return edition;
}

void ShowPlainError(const char* text, XView* owner) {
    XQMessageDialog dialog(XQErrorDialog::Caption(), text, owner);
    dialog.Exec(owner);
}

}  // namespace

// ---- XFileManagerRow -------------------------------------------------------------------------

XFileManagerRow::XFileManagerRow(const XFolderEntry& entry, const XString& displayName)
    : XFileRow(entry, -1), displayName_(displayName) {}

// Column 1 shows the display name, so it is sorted by that name without regard to case; the stored
// name could give an order that looks wrong on screen. Other columns, and rows of another class,
// are left to XFileRow.
int XFileManagerRow::Compare(XListRow* other, int column) {
    auto* row = dynamic_cast<XFileManagerRow*>(other);
    if (column != 1 || !row) return XFileRow::Compare(other, column);
    return XString::CompareNoCase(displayName_.CStr(), displayName_.Length(), row->displayName_.CStr(),
                                  row->displayName_.Length());
}

bool XFileManagerRow::SortText(int column, const char*& text, uint32& length) const {
    if (column != 1) return XFileRow::SortText(column, text, length);
    text = displayName_.CStr();
    length = displayName_.Length();
    return true;
}

void XFileManagerRow::GetCellText(int column, XString& out) {
    if (column == 1)
        out = displayName_;
    else
        XFileRow::GetCellText(column, out);
}

// ---- XQFileBrowserListView -------------------------------------------------------------------

XQFileBrowserListView::XQFileBrowserListView() = default;

XQFileBrowserListView::~XQFileBrowserListView() {
    ListItemRenamed.DisconnectAll();
    // The base list must let go of the editor before it is deleted below.
    SetCellEditor(nullptr);
    // The editor is the list's own, shown among the rows' children or not, unless whoever
    // built the tree deleted it with the rows.
    if (XTextEditView* editor = editorAlive_.getComponent()) {
        if (XView* parent = editor->ParentView()) parent->RemoveChild(editor);
        delete editor;
    }
}

// Starts a rename in the name column, one at a time: a row that is no file row, another column or
// an edit under way ends the call. The editor is made at the first rename and used again for later
// ones.
void XQFileBrowserListView::EditRow(XListRow* row, int column) {
    auto* file = XFileRow::Cast(row);
    if (!file || column != 1 || editing_ || IsEditing()) return;
    if (!editor_) {
        editor_ = new XTextEditView();
        editorAlive_ = editor_;
        (void)editor_->SetTarget(this, nullptr);  // editing happens attached: the looper is there
    }
    SetCellEditor(editor_);
    editRow_ = file;
    // RenameItem works from these copies, so it does not need the row any more when the edit ends.
    oldName_ = file->GetFileName();
    oldPath_ = file->GetPath();
    // Set before the base class starts the edit; if that did not start one, ForgetEdit below
    // clears it again, or no later rename could begin.
    editing_ = true;
    XListView::EditRow(row, column);
    // The cell shows the display name; the edit starts from the item's own name.
    if (IsEditing())
        editor_->SetText(oldName_.CStr(), false);
    else
        ForgetEdit();
}

void XQFileBrowserListView::MessageReceived(XMessage* message) {
    void* from = nullptr;
    // Judged before the base class handles the message. Just the end of this list's own editor
    // counts, and the cast matters: with several base classes an object's XView address can differ
    // from its XTextEditView address.
    const bool ended = message && message->What() == kXMsgEditFinished && editor_ && editing_ &&
                       message->FindPointer("texteditview", &from) == kXOk && from == static_cast<XView*>(editor_);
    XListView::MessageReceived(message);
    if (!ended) return;
    // The editor leaving the focus ends the edit once more while a refusal is shown: only
    // this first end renames.
    editing_ = false;
    // Copied first, since RenameItem can show a dialog and relist the folder while it runs. An
    // unchanged name renames nothing.
    const XString text = editor_->Text();
    if (text != oldName_) RenameItem(text.CStr());
    ForgetEdit();
}

void XQFileBrowserListView::RenameItem(const char* newName) {
    if (oldPath_.IsEmpty()) return;
    // The new name is judged in the folder that listed the row, which a name holding a
    // backslash does not leave.
    const XString folder = XListedFolder(oldPath_, oldName_);
    const XRenameOutcome outcome = XRenameItem(folder, oldName_, oldPath_, newName);
    // A code of 0 or more means a standard file error box; a refusal text comes next, and without
    // either the listeners are told only if the item was renamed.
    if (outcome.fileErrorCode >= 0) {
        FileErrorDialog error(outcome.fileErrorCode);
        error.Exec(nullptr);
        return;
    }
    if (outcome.refusal) {
        ShowPlainError(WithName(outcome.refusal, newName).CStr(), RootView());
        return;
    }
    // The last step here, because the browser answers it with Refresh, which removes the rows.
    if (outcome.renamed) ListItemRenamed.Emit();
}

// Must follow each edit, because EditRow refuses a new one while editing_ is set.
void XQFileBrowserListView::ForgetEdit() {
    editRow_ = nullptr;
    editing_ = false;
    oldName_.Assign("");
    oldPath_.Assign("");
}

// ---- XQFileBrowser: construction -------------------------------------------------------------

XQFileBrowser::XQFileBrowser(const char* name) : XFilePaneFront(PaneEdition()) {
    SetLabelTranslated(name, 0);
    // Comes before Init, which builds the filter parameter's name from it.
    SetName(name);
    setName(name);
    // The pane's colour key is black: it draws no ground of its own, whatever colours the
    // views configured before it left as the defaults; what lies behind it shows.
    SetTransparent(true);
    Init();
}

XQFileBrowser::~XQFileBrowser() {
    BrowserListRefreshed.DisconnectAll();
    FileOpened.DisconnectAll();
    // The children observe the parameters: they go first, laid out or not, unless whoever
    // built the tree deleted them already.
    for (const juce::Component::SafePointer<XView>& part : parts_)
        if (XView* view = part.getComponent()) {
            if (view->ParentView() == this) RemoveChild(view);
            delete view;
        }
}

void XQFileBrowser::Init() {
    if (list_) return;
    // A pane named "Left" gets "LeftFiltersParam", so panes with different names have different
    // parameter names.
    const std::string filtersName = std::string(Name() ? Name() : "") + "FiltersParam";
    // Made before the parts, which observe these parameters.
    pane_.MakeParams(filtersName.c_str(), this);

    MakeParts(Name());
    XMessage listAttrs(0);
    XFilePaneModel::AddListAttributes(listAttrs, 100, &TableColor);
    list_->Configure(listAttrs);
    list_->DoubleClicked.Connect(this, &XQFileBrowser::DoDoubleClickList);
    list_->SelChanged.Connect(this, &XQFileBrowser::ListSelChanged);
    list_->ListItemRenamed.Connect(this, &XQFileBrowser::Refresh);

    // Records the parts whether or not BuildUI ever places them, since the destructor deletes what
    // is listed here. A part that is null is skipped there.
    for (XView* part : std::initializer_list<XView*>{list_, upButton_, deleteButton_, newFolderButton_, pathText_,
                                                     folderPopup_, filterPopup_, nameField_})
        parts_.emplace_back(part);
}

// ---- paths and display texts -----------------------------------------------------------------

XString XQFileBrowser::CurrentFilterExtension() const {
    return pane_.CurrentFilterExtension();
}

void XQFileBrowser::SetPath(const char* path, bool list) {
    if (!pane_.ReadPath(path, list)) return;
    if (pane_.ListsNewPath(WasAttached())) ListFolder(true);
    pane_.PathShown();
}

// ---- listing ---------------------------------------------------------------------------------

void XQFileBrowser::ListFolder(bool notify) {
    if (!list_) return;
    list_->RemoveAllRows();
    const std::vector<XFolderEntry*> entries = pane_.ListedEntries();
    for (XFolderEntry* entry : entries) {
        // DisplayName takes an entry it could change, so it gets a copy and the row is made from
        // the original.
        XFolderEntry shown(*entry);
        list_->AddRow(new XFileManagerRow(*entry, DisplayName(shown)), false);
    }
    if (!entries.empty()) list_->LayoutChildren();
    list_->SortByColumn(1, false);
    list_->Refresh();
    InvalidateBounds();
    if (notify) BrowserListRefreshed.Emit();
}

void XQFileBrowser::Refresh() {
    ReadFolder();
    ListFolder(true);
}

void XQFileBrowser::ClearSelection() {
    if (list_ && list_->CountRows() > 0) list_->SelectRange(-1, -1, true);
}

void XQFileBrowser::NavigateUp() {
    GoUp();
}

// ---- layout ----------------------------------------------------------------------------------

XTextView* XQFileBrowser::MakeLabel(const char* text) {
    auto* label = new XTextView();
    label->SetLabelTranslated(text, 0);
    parts_.emplace_back(label);
    return label;
}

void XQFileBrowser::PlaceLabel(XTextView* label, const XRect& frame, XFont* font) {
    label->SetFrame(frame);
    label->SetFont(font);
    label->SetForeColor(TableColor("windowText"));
    label->SetTextColor(TableColor("windowText"));
    // Text on the pane's ground, never on a ground taken from the views configured before.
    label->SetTransparent(true);
    // BuildUI may run again for the same pane, and a label already inside must not be added twice.
    if (label->ParentView() != this) AddChild(label);
}

// Places the parts inside bounds, from the edges inwards, and can be repeated: each part is added
// once and the buttons are connected once. It does nothing until the required parts exist; the
// name field alone may be missing.
void XQFileBrowser::BuildUI(const XRect& bounds) {
    if (!list_ || !upButton_ || !deleteButton_ || !newFolderButton_ || !pathText_ || !folderPopup_ || !filterPopup_)
        return;
    const int32 l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
    // The path row is 28 high with a gap of 5, so it pushes the buttons and the list's top down by
    // 33.
    const int32 shift = pane_.showPath ? 33 : 0;

    // The buttons from the right: New, Del, then Up.
    int32 right = r;
    auto place = [&](XButton* button, const char* label) {
        // Each button is 65 wide with a gap of 5. With r at 400 and all three shown, New spans 330
        // to 395, Del 260 to 325 and Up 190 to 255, and the folder menu ends at 185.
        button->SetFrame(XRect(right - 70, t + shift, right - 5, t + shift + 28));
        button->SetLabelTranslated(label, 0);
        if (button->ParentView() != this) AddChild(button);
        right -= 70;
    };
    if (pane_.showNewFolder) place(newFolderButton_, "New");
    if (pane_.showDelete) place(deleteButton_, "Del");
    place(upButton_, "Up");
    // Connected at the first layout alone, so that a later layout does not add the same receivers
    // again.
    if (!buttonsConnected_) {
        buttonsConnected_ = true;
        if (pane_.showNewFolder) newFolderButton_->Clicked.Connect(this, &XQFileBrowser::NewFolder);
        if (pane_.showDelete) deleteButton_->Clicked.Connect(this, &XQFileBrowser::Delete);
        upButton_->Clicked.Connect(this, &XQFileBrowser::NavigateUp);
    }
    folderPopup_->SetFrame(XRect(l + 5, t + shift, right - 5, t + shift + 28));
    if (folderPopup_->ParentView() != this) AddChild(folderPopup_);

    XFont* labelFont = XFontRegistry::FontByAlias("label", false);
    if (!labelFont) labelFont = XFontRegistry::GetFont("arial", 12, true, false, false);

    if (pane_.showPath) {
        if (!pathLabel_) pathLabel_ = MakeLabel("Path:");
        PlaceLabel(pathLabel_, XRect(l + 5, t, l + 45, t + 28), labelFont);
        pathText_->SetFrame(XRect(l + 50, t, r - 5, t + 28));
        pathText_->SetFont(Font());
        pathText_->SetForeColor(TableColor("windowText"));
        pathText_->SetTextColor(TableColor("windowText"));
        pathText_->SetTransparent(true);
        if (pathText_->ParentView() != this) AddChild(pathText_);
    }

    const XRect labelRect(l + 6, b - 28, l + 66, b);
    const XRect fieldRect(l + 71, b - 28, r - 5, b);
    const bool both = pane_.showNameField && pane_.showFilters;
    // The lowest row belongs to the filters, and the name row moves up by 33 when both are shown.
    // With b at 300 the list then ends at 234; with one of the rows it ends at 267, with none at
    // 295.
    int32 listBottom = b - 5;
    if (pane_.showNameField && nameField_) {
        const int32 up = both ? 33 : 0;
        if (!nameLabel_) nameLabel_ = MakeLabel("Name:");
        PlaceLabel(nameLabel_, XRect(labelRect.left, labelRect.top - up, labelRect.right, labelRect.bottom - up),
                   labelFont);
        XMessage m(0);
        m.AddColor("backcolor", TableColor("editTextBack"));
        m.AddColor("forecolor", TableColor("editTextFore"));
        m.AddString("style", "simpleframe");
        m.AddString("font", "edittext");
        m.AddRect("frame", XRect(fieldRect.left, fieldRect.top - up + 2, fieldRect.right, fieldRect.bottom - up - 2));
        nameField_->Configure(m);
        if (nameField_->ParentView() != this) AddChild(nameField_);
        listBottom = b - 33 - up;
    }
    if (pane_.showFilters) {
        if (!filterLabel_) filterLabel_ = MakeLabel("Filter:");
        PlaceLabel(filterLabel_, labelRect, labelFont);
        filterPopup_->SetFrame(fieldRect);
        if (filterPopup_->ParentView() != this) AddChild(filterPopup_);
        if (!pane_.showNameField) listBottom = b - 33;
    }

    list_->SetFrame(XRect(l + 5, t + 33 + shift, r - 5, listBottom));
    if (list_->ParentView() != this) AddChild(list_);
    // The name column takes what column 0 leaves, less 5: a list 390 wide with a first column of
    // 30 gives it 355. The frame must be set before, because Width() is read here.
    list_->SetColumnWidth(1, list_->Width() - list_->ColumnWidth(0) - 5);
    list_->LayoutChildren();
}

void XQFileBrowser::SetNameFieldTarget() {
    if (nameField_ && nameField_->SetTarget(this, nullptr) != kXOk)
        LogPrintf("XQFileBrowser: the name field could not be aimed");
}

void XQFileBrowser::Attached() {
    XView::Attached();
    // Laid out at the size the pane has when it is attached; the folder is read and listed after
    // that, into a list that has its place.
    BuildUI(XRect(0, 0, Width(), Height()));
    SetNameFieldTarget();
    if (!list_) return;
    ReadFolder();
    ListFolder(true);
    list_->SortByColumn(1, false);
}

void XQFileBrowser::Show() {
    XView::Show();
    // Read anew, since the folder may have changed while the pane was hidden.
    Refresh();
}

void XQFileBrowser::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (!FollowParamChange(code, source)) XView::ParamChanged(code, source, userData);
}

// ---- receiver operations ---------------------------------------------------------------------

void XQFileBrowser::DoDoubleClickList(XListRow* row, int32 column) {
    const XFilePaneModel::RowOpening opening = pane_.OpenRow(row, column);
    switch (opening.action) {
        case XFilePaneModel::kEnter: SetPath(opening.path.CStr(), true); return;
        // The edit opens in column 1, the name, whichever column was clicked.
        case XFilePaneModel::kRename: list_->EditRow(row, 1); return;
        case XFilePaneModel::kAnnounce: FileOpened.Emit(opening.path); return;
        case XFilePaneModel::kRefuse: ShowError(WithName(kXOpenRefusal, opening.path.CStr()).CStr()); return;
        case XFilePaneModel::kOpenNothing: return;
    }
}

void XQFileBrowser::ListSelChanged(int32 first, int32) {
    // A negative index names no row; the name field then keeps its text, as it does for a row that
    // has no text for it.
    if (first < 0 || !list_ || !nameField_) return;
    XString name;
    if (XFilePaneModel::NameFieldText(list_->RowAt(first), name)) nameField_->SetText(name.CStr(), false);
}

void XQFileBrowser::NewFolder() {
    if (!pane_.CanMakeFolder()) return;
    const XString folder = pane_.Path();
    ValidateFolderName validator(folder.CStr());
    XQTextEntryDialog dialog("Create New Folder", "New Folder Name:", "", &validator, RootView(),
                             "Dialogs\\GetTextDialog.txt");
    // A name that exists by now asks again, a creation that fails gives up, and success enters the
    // new folder. An answer other than 1 leaves without a change.
    for (;;) {
        if (dialog.Exec(RootView()) != 1) return;
        const XString made = XJoinPath(folder.CStr(), dialog.Text().CStr());
        // Looked up again after the dialog, as the folder can appear between the validator's check
        // and this point.
        if (XFolderExists(made.CStr())) {
            ShowPlainError(WithName(kXNewFolderExists, dialog.Text().CStr()).CStr(), nullptr);
            continue;
        }
        if (XCreateDirectory(made.CStr()) != kXOk) {
            ShowPlainError(kXCannotCreateFolder, nullptr);
            return;
        }
        SetPath(made.CStr(), true);
        return;
    }
}

void XQFileBrowser::Delete() {
    if (DeleteSelection() != kXOk) ShowPlainError("Could not delete selected files.", nullptr);
}

void XQFileBrowser::ShowError(const char* text) {
    ShowPlainError(text, RootView());
}

// ---- file operations -------------------------------------------------------------------------

XResult XQFileBrowser::DeleteSelection() {
    return DeleteSelected([](const char* question) {
        XQOkCancelDialog dialog(kXConfirmDeleteCaption, question, nullptr);
        return dialog.Exec(nullptr) == 1;
    });
}

// This pane is the target. The result tells whether there were rows to take; a transfer that was
// refused, declined or failed has been dealt with in CopySelection and still gives kXOk.
XResult XQFileBrowser::CopyToBrowser(XQFileBrowser* source, bool isMove) {
    XObjectList rows;
    if (XResult answer; !RowsToTake(source, rows, answer)) return answer;
    // Relisted after a failed transfer too, since items before the failure stay done.
    if (CopySelection(rows, source->CurrentPath(), isMove)) Refresh();
    return kXOk;
}

bool XQFileBrowser::CopySelection(XObjectList& rows, const XString&, bool isMove) {
    // Cleared first, so a refused or declined transfer does not keep the mark of the one before.
    lastTransferStopped_ = false;
    const XItemsCopyPlan plan = XPlanCopyItems(XCopySourcesOf(rows), pane_.Path());
    if (plan.refusal) {
        ShowError(WithName(plan.refusal, plan.name.CStr(), plan.detail.CStr()).CStr());
        if (plan.unknown) Refresh();
        return false;
    }
    if (plan.overwrites) {
        XQOkCancelDialog question(kXOverwriteAllCaption, kXOverwriteAllQuestion, RootView());
        if (question.Exec(RootView()) != 1) return false;
    }
    if (CopyWithProgress(&rows, isMove) != kXOk) ShowError("An unknown error occurred during the file transfer.");
    // True means the transfer was tried, not that it succeeded.
    return true;
}

XResult XQFileBrowser::CopyWithProgress(XObjectList* rows, bool isMove) {
    lastTransferStopped_ = false;
    if (!rows) return kXErrFailed;
    XString title(isMove ? "Moving " : "Copying ");
    title += rows->CountItems() < 2 ? "File..." : "Files...";

    auto thread = std::make_unique<CopyThread>(rows, pane_.Path(), isMove);
    auto dialog = std::make_unique<XProgressDialog>(title, title, RootView(), false);
    // Connected before Start, because the emitting then begins on the other thread. The dialog's
    // receivers just post messages, though Finish also holds the copy thread for its pause.
    thread->Failed.Connect(dialog.get(), &XProgressDialog::Fail);
    thread->Done.Connect(dialog.get(), &XProgressDialog::Finish);
    thread->CurrentFile.Connect(dialog.get(), &XProgressDialog::SetText);
    thread->Progress.Connect(dialog.get(), &XProgressDialog::ShowProgress);
    thread->Reset.Connect(dialog.get(), &XProgressDialog::Reset);
    thread->Completed.Connect(dialog.get(), &XProgressDialog::Complete);
    thread->Advance.Connect(dialog.get(), &XProgressDialog::Advance);
    if (!thread->Start(kCopyThreadLevel)) return kXErrFailed;

    // Gives 1 after Finish but also for Escape or Return, so the result alone does not tell how
    // the transfer ended.
    const int32 result = dialog->Exec(nullptr);
    // The answer is the thread's own. A dialog closed before the thread ended it stops the
    // thread after the item in hand; Escape or Return let it run to its end. Meanwhile
    // JUCE's loop runs on, with the window taking no input.
    if (result == 2) thread->RequestStop();
    if (!thread->IsFinished()) {
        juce::Component* window = getTopLevelComponent();
        // Remembered, so a window that was disabled before is not enabled at the end.
        const bool wasEnabled = window && window->isEnabled();
        if (window) window->setEnabled(false);
        while (!thread->IsFinished()) {
            if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
                messages->runDispatchLoopUntil(kWaitSliceMs);
            else
                juce::Thread::sleep(kWaitSliceMs);
        }
        if (window) window->setEnabled(wasEnabled);
    }
    // Read after the thread has finished: Init emits Done before it stores kDone, so an earlier
    // look could still give kRunning.
    const CopyThread::Outcome outcome = thread->GetOutcome();
    lastTransferStopped_ = outcome == CopyThread::kStopped;
    // The connections go before the dialog does, so no later call can reach it.
    thread->Failed.DisconnectAll();
    thread->Done.DisconnectAll();
    thread->CurrentFile.DisconnectAll();
    thread->Progress.DisconnectAll();
    thread->Reset.DisconnectAll();
    thread->Completed.DisconnectAll();
    thread->Advance.DisconnectAll();
    dialog.reset();
    thread.reset();
    // A stopped transfer answers kXErrFailed like a failed one; lastTransferStopped_ tells the two
    // apart.
    return outcome == CopyThread::kDone ? kXOk : kXErrFailed;
}

}  // namespace juce_edition

/*
 * Creates two file browser panes in the constructor and wires their refresh, activation and row
 * selection signals to slots that hand on to XFileManagerPanes. The panes stay outside the view
 * tree until the first attachment, when BuildButtons() makes the centre column, gives each pane
 * its frame and adds it as a child. A transfer is pulled, not pushed: TransferSelection() asks the
 * receiving pane to fetch the other pane's selection. Until the laying out is done the manager
 * itself must delete the panes.
 */
#include "qt/filebrowser/XQFileManager.h"

#include "core/XMessage.h"
#include "models/XBrowserRules.h"
#include "models/XColorTable.h"
#include "editions/XQtEdition.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XListView.h"
#include "qt/filebrowser/XFileDialogs.h"
#include "qt/filebrowser/XQFileBrowser.h"

XQFileManager::XQFileManager(const char* initialPath, bool sourceFilters, bool destFilters, bool sourceNameField,
                             bool destNameField)
    : XFileManagerPanes(kQtFileManagerEdition) {
    source_ = MakePane("SourceBrowser", initialPath, sourceFilters, sourceNameField);
    // Connected before the pane becomes a child, so signals sent while it is being attached
    // already reach the manager.
    connect(source_, &XQFileBrowser::BrowserListRefreshed, this, &XQFileManager::SourceBrowserRefreshed);
    connect(source_->List(), &XListView::WasActivated, this, &XQFileManager::SourceBrowserActivated);
    connect(source_->List(), &XListView::RowSelected, this, &XQFileManager::SourceBrowserRowSelected);

    dest_ = MakePane("DestBrowser", initialPath, destFilters, destNameField);
    connect(dest_, &XQFileBrowser::BrowserListRefreshed, this, &XQFileManager::DestBrowserRefreshed);
    connect(dest_->List(), &XListView::WasActivated, this, &XQFileManager::DestBrowserActivated);
    connect(dest_->List(), &XListView::RowSelected, this, &XQFileManager::DestBrowserRowSelected);
}

XQFileManager::~XQFileManager() {
    // Before the laying out, the panes and buttons are not children yet.
    XView* parts[] = {source_, dest_, copyToDest_, copyToSource_, moveToDest_, moveToSource_, delete_};
    // Buttons are null until BuildButtons() has run. A part that has a parent is left to the view
    // tree; deleting it here as well could free it twice.
    for (XView* part : parts)
        if (part && !part->Parent()) delete part;
}

void XQFileManager::Register() {
    XControlRegistry::Register("filemanager", &XMakeView<XQFileManager>);
}

XQFileBrowser* XQFileManager::MakePane(const char* name, const char* path, bool filters, bool nameField) {
    auto* pane = new XQFileBrowser(name);
    pane->SetShowPath(true);
    pane->SetShowFilters(filters);
    pane->SetShowNameField(nameField);
    // The pane's own delete button is left out because the centre column has one that serves both
    // panes.
    pane->SetShowDelete(false);
    // A null path becomes "", which SetPath() reads as "Root". The true flag has the folder listed
    // once the pane is attached.
    pane->SetPath(path ? path : "", true);
    pane->SetListTarget(this);
    return pane;
}

void XQFileManager::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // The sizes must arrive before the first attachment: BuildButtons() lays out only once, so
    // later values move nothing.
    ReadButtonSize(attrs);
}

void XQFileManager::Attached() {
    // Asked before the base class call, after which the view may already count as attached.
    const bool first = !WasAttached();
    XView::Attached();
    if (!first) return;
    BuildButtons(Bounds(false));
    // Must follow BuildButtons(), since the buttons do not exist before it.
    DisableButtons();
}

XTextView* XQFileManager::MakeLabel(const char* text, const XRect& frame) {
    auto* label = new XTextView();
    label->SetFrame(frame);
    label->SetLabel(XFileDialogsText(text));
    label->SetFont(Font());
    XColor colour;
    (void)GlobalColorTable().GetColor("windowText", colour);  // missing: the default colour
    label->SetForeColor(colour);
    label->SetJustification(1);
    // The label is parented at once and kept in no member, which is why the destructor's list need
    // not name it.
    AddChild(label);
    return label;
}

XImageButton* XQFileManager::MakeButton(const char* label, const XRect& frame) {
    auto* button = new XImageButton();
    button->SetFrame(frame);
    button->SetLabelTranslated(label);
    AddChild(button);
    return button;
}

void XQFileManager::BuildButtons(const XRect& bounds) {
    // A second call would create another set of buttons and connect them too, so built_ lets the
    // work happen once.
    if (built_ || !source_ || !dest_) return;
    built_ = true;
    const XFileManagerLayout layout = XLayOutFileManager(bounds, buttonWidth_, buttonHeight_);

    MakeLabel("Copy:", layout.copyLabel);
    copyToDest_ = MakeButton(">>", layout.copyToDest);
    connect(copyToDest_, &XButton::Clicked, this, &XQFileManager::CopyToDest);
    copyToSource_ = MakeButton("<<", layout.copyToSource);
    connect(copyToSource_, &XButton::Clicked, this, &XQFileManager::CopyToSource);
    MakeLabel("Move:", layout.moveLabel);
    moveToDest_ = MakeButton(">>", layout.moveToDest);
    connect(moveToDest_, &XButton::Clicked, this, &XQFileManager::MoveToDest);
    moveToSource_ = MakeButton("<<", layout.moveToSource);
    connect(moveToSource_, &XButton::Clicked, this, &XQFileManager::MoveToSource);
    delete_ = MakeButton("Delete", layout.deleteButton);
    connect(delete_, &XButton::Clicked, this, &XQFileManager::Delete);

    // Frame and font come before AddChild(): a pane lays out its own children in its bounds when
    // it is first attached.
    source_->SetFrame(layout.sourcePane);
    dest_->SetFrame(layout.destPane);
    source_->SetFont(Font());
    dest_->SetFont(Font());
    AddChild(source_);
    AddChild(dest_);
}

XResult XQFileManager::TransferSelection(bool toDest, bool isMove) {
    // For ">>" under "Copy:", toDest is true and isMove false, so dest_ runs
    // CopyToBrowser(source_, false). Without a receiver the caller gets kXErrMissing and no error
    // box appears.
    XQFileBrowser* receiver = Pane(XFileManagerModel::Receiver(toDest));
    if (!receiver) return kXErrMissing;
    const XResult result = receiver->CopyToBrowser(Pane(XFileManagerModel::Giver(toDest)), isMove);
    if (result != kXOk) XShowFileError(XFileDialogsText("Could not complete copy operation because of an error."));
    return result;
}

// ---- slots ---------------------------------------------------------------------------------------

void XQFileManager::SourceBrowserRefreshed() {
    // The class qualifier is required: a bare call would find this slot again and recurse without
    // end. The same holds for the forwarding slots below.
    XFileManagerPanes::SourceBrowserRefreshed();
}

void XQFileManager::DestBrowserRefreshed() {
    XFileManagerPanes::DestBrowserRefreshed();
}

void XQFileManager::SourceBrowserActivated(bool active) {
    XFileManagerPanes::SourceBrowserActivated(active);
}

void XQFileManager::DestBrowserActivated(bool active) {
    XFileManagerPanes::DestBrowserActivated(active);
}

void XQFileManager::SourceBrowserRowSelected(XListRow* row, bool selected) {
    XFileManagerPanes::SourceBrowserRowSelected(row, selected);
}

void XQFileManager::DestBrowserRowSelected(XListRow* row, bool selected) {
    XFileManagerPanes::DestBrowserRowSelected(row, selected);
}

void XQFileManager::CopyToDest() {
    XFileManagerPanes::CopyToDest();
}

void XQFileManager::CopyToSource() {
    XFileManagerPanes::CopyToSource();
}

void XQFileManager::MoveToDest() {
    XFileManagerPanes::MoveToDest();
}

void XQFileManager::MoveToSource() {
    XFileManagerPanes::MoveToSource();
}

void XQFileManager::Delete() {
    // Handled here, not forwarded: both panes are asked in turn, so the selection is reached
    // whichever pane holds it.
    if (!source_ || !dest_) return;
    source_->Delete();
    dest_->Delete();
}

/*
 * Builds both panes, the labels and the buttons in the constructor, but gives them frames and a
 * parent only when the manager is attached. Button clicks and pane signals go to receivers on the
 * manager, most of them inherited from XFileManagerPanes. A transfer ends up in TransferSelection,
 * where the receiving pane pulls the selection out of the giving one. Every part is also recorded
 * in parts_, because a part that was never laid out has no parent that could delete it.
 */
#include "juce/filebrowser/XQFileManager.h"

#include <utility>

#include "core/XMessage.h"
#include "models/XBrowserRules.h"
#include "models/XColorTable.h"
#include "editions/XJuceEdition.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XQDialog.h"
#include "juce/views/XTextView.h"
#include "juce/widgets/XButton.h"
#include "juce/filebrowser/XQFileBrowser.h"

inline namespace juce_edition {

namespace {

void ShowError(const char* text) {
    XQErrorDialog error(text);
    error.Exec(nullptr);
}

}  // namespace

XQFileManager::XQFileManager(const char* initialPath, bool sourceFilters, bool destFilters, bool sourceNameField,
                             bool destNameField)
    : XFileManagerPanes(kJuceFileManagerEdition) {
    // A manager draws a ground only when its template gives it one (Configure): built by
    // code, it takes none from the views configured before it, and what lies behind shows.
    SetTransparent(true);
    source_ = MakePane("SourceBrowser", initialPath, sourceFilters, sourceNameField);
    // The receiver is inherited, so its pointer type names the base class; the explicit template
    // argument settles the class for Connect. Connecting after MakePane also means that nothing
    // the pane announces during its first listing reaches the manager while dest_ is still null.
    source_->BrowserListRefreshed.Connect<XQFileManager>(this, &XQFileManager::SourceBrowserRefreshed);
    source_->List()->WasActivated.Connect<XQFileManager>(this, &XQFileManager::SourceBrowserActivated);
    source_->List()->RowSelected.Connect<XQFileManager>(this, &XQFileManager::SourceBrowserRowSelected);

    dest_ = MakePane("DestBrowser", initialPath, destFilters, destNameField);
    dest_->BrowserListRefreshed.Connect<XQFileManager>(this, &XQFileManager::DestBrowserRefreshed);
    dest_->List()->WasActivated.Connect<XQFileManager>(this, &XQFileManager::DestBrowserActivated);
    dest_->List()->RowSelected.Connect<XQFileManager>(this, &XQFileManager::DestBrowserRowSelected);

    copyLabel_ = MakeLabel("Copy:");
    // CopyToDest and the next three receivers are members of the base; their pointers convert
    // implicitly to the XQFileManager member pointer that MakeButton takes.
    copyToDest_ = MakeButton(">>", &XQFileManager::CopyToDest);
    copyToSource_ = MakeButton("<<", &XQFileManager::CopyToSource);
    moveLabel_ = MakeLabel("Move:");
    moveToDest_ = MakeButton(">>", &XQFileManager::MoveToDest);
    moveToSource_ = MakeButton("<<", &XQFileManager::MoveToSource);
    delete_ = MakeButton("Delete", &XQFileManager::Delete);
}

XQFileManager::~XQFileManager() {
    // The connections are cut before any part is deleted, so that a dying part does not call back
    // into a manager being torn down.
    DisconnectAll();
    // Laid out or not, unless whoever built the tree deleted them already.
    for (const juce::Component::SafePointer<XView>& part : parts_)
        if (XView* view = part.getComponent()) {
            // A part that was never placed has no parent, and one placed elsewhere is not this
            // view's child, so only its own children are taken out before the delete.
            if (view->ParentView() == this) RemoveChild(view);
            delete view;
        }
}

void XQFileManager::Register() {
    XControlRegistry::Register("filemanager", &XMakeView<XQFileManager>);
}

// Sets the pane's show options before its path, because SetPath reads and lists the folder at
// once, even though the pane has no parent yet. A null path is passed as "", which the pane takes
// as "Root".
XQFileBrowser* XQFileManager::MakePane(const char* name, const char* path, bool filters, bool nameField) {
    auto* pane = new XQFileBrowser(name);
    parts_.emplace_back(pane);
    pane->SetShowPath(true);
    pane->SetShowFilters(filters);
    pane->SetShowNameField(nameField);
    // The pane's own Del button is left out; the Delete button in the centre column serves both
    // panes.
    pane->SetShowDelete(false);
    pane->SetRenameOnDoubleClick(true);
    pane->SetPath(path ? path : "", true);
    pane->SetListTarget(this);
    return pane;
}

XTextView* XQFileManager::MakeLabel(const char* text) {
    auto* label = new XTextView();
    parts_.emplace_back(label);
    XMessage m(0);
    m.AddString("textjustify", "center");
    label->Configure(m);
    label->SetLabelTranslated(text, 0);
    XColor colour(0, 0, 0, 255);
    (void)GlobalColorTable().GetColor("windowText", colour);  // missing: the default colour
    label->SetForeColor(colour);
    label->SetTextColor(colour);
    label->SetTransparent(true);
    return label;
}

XButton* XQFileManager::MakeButton(const char* label, void (XQFileManager::*receiver)()) {
    auto* button = new XButton();
    parts_.emplace_back(button);
    button->SetLabelTranslated(label, 0);
    button->Clicked.Connect(this, receiver);
    return button;
}

// Can be called again for each layout: a part already in the manager only gets its new frame, and
// a new one has its frame before it is added.
void XQFileManager::Place(XView* part, const XRect& frame) {
    part->SetFrame(frame);
    if (part->ParentView() != this) AddChild(part);
}

void XQFileManager::Configure(const XMessage& attrs) {
    XColor ground;
    // Only the presence of the attribute counts here; the colour read into ground is not used
    // further.
    if (attrs.FindColor("backcolor", &ground) == kXOk) SetTransparent(false);
    XView::Configure(attrs);
    // The sizes are only stored. BuildButtons uses them, so a change after attachment shows at the
    // next layout.
    ReadButtonSize(attrs);
}

void XQFileManager::Attached() {
    XView::Attached();
    BuildButtons(XRect(0, 0, Width(), Height()));
    // Comes after BuildButtons, which has the panes list their folders, so the buttons end up
    // disabled whatever the listing did to them.
    DisableButtons();
}

void XQFileManager::BuildButtons(const XRect& bounds) {
    if (!source_ || !dest_) return;
    const XFileManagerLayout layout = XLayOutFileManager(bounds, buttonWidth_, buttonHeight_);
    Place(copyLabel_, layout.copyLabel);
    Place(copyToDest_, layout.copyToDest);
    Place(copyToSource_, layout.copyToSource);
    Place(moveLabel_, layout.moveLabel);
    Place(moveToDest_, layout.moveToDest);
    Place(moveToSource_, layout.moveToSource);
    Place(delete_, layout.deleteButton);
    source_->SetFont(Font());
    dest_->SetFont(Font());
    // Each pane lays itself out and lists its folder on every attachment of the manager.
    for (auto [pane, frame] : {std::pair{source_, layout.sourcePane}, std::pair{dest_, layout.destPane}}) {
        // The frame is set first, because the pane lays out its children in its own size when it
        // is attached. A pane that is already a child is not added twice, so its Attached is
        // called directly; a new one relies on AddChild.
        pane->SetFrame(frame);
        if (pane->ParentView() == this)
            pane->Attached();
        else
            AddChild(pane);
    }
}

// With toDest true the right pane receives and the left one gives; with false the roles swap. The
// result goes back to the caller even after the error box has been shown.
XResult XQFileManager::TransferSelection(bool toDest, bool isMove) {
    XQFileBrowser* receiver = Pane(XFileManagerModel::Receiver(toDest));
    XQFileBrowser* giver = Pane(XFileManagerModel::Giver(toDest));
    if (!receiver) return kXErrMissing;
    const XResult result = receiver->CopyToBrowser(giver, isMove);
    // A transfer stopped half-way leaves both folders changed.
    if (receiver->LastTransferStopped() && giver) giver->Refresh();
    if (result != kXOk) ShowError("Could not complete copy operation because of an error.");
    return result;
}

// ---- receiver operations ---------------------------------------------------------------------

void XQFileManager::Delete() {
    if (!source_ || !dest_) return;
    source_->Delete();
    // DeleteSelection also returns kXOk when nothing is selected or the user declines, so the box
    // appears only for a real failure. The source pane's Delete returns no result to check here.
    if (dest_->DeleteSelection() != kXOk) ShowError("Could not delete selected files.");
}

}  // namespace juce_edition

// XFileManagerPanes: an edition's two-pane file manager's panes and centre buttons over the
// manager's model.
#pragma once

#include "core/XMessage.h"
#include "core/XTypes.h"
#include "models/XFileManagerModel.h"

class XListRow;

// The panes and centre buttons of an edition's two-pane manager, bound to its model
// (XFileManagerModel): PaneView is the edition's pane (XQFileBrowser), ButtonView its button. Both editions'
// managers derive from it and keep their toolkit's widgets, layout, connections, the
// transfer with its error and the Delete button's operation.
template <class PaneView, class ButtonView>
class XFileManagerPanes {
public:
    PaneView* SourcePane() const { return source_; }
    PaneView* DestPane() const { return dest_; }
    ButtonView* CopyToDestButton() const { return copyToDest_; }
    ButtonView* CopyToSourceButton() const { return copyToSource_; }
    ButtonView* MoveToDestButton() const { return moveToDest_; }
    ButtonView* MoveToSourceButton() const { return moveToSource_; }
    ButtonView* DeleteButton() const { return delete_; }
    int32 ButtonWidth() const { return buttonWidth_; }
    int32 ButtonHeight() const { return buttonHeight_; }

    // The other pane reads and lists its folder again (without notifying) when it shows
    // the same path as this one.
    void RefreshOtherPane(PaneView* pane) {
        if (!pane || (pane != source_ && pane != dest_)) return;
        PaneView* other = pane == source_ ? dest_ : source_;
        if (!other || !model_.RelistsOther(pane->CurrentPath(), other->CurrentPath(), other->WasAttached())) return;
        // Listed without notifying, so that the panes do not refresh each other in turn.
        other->ReadFolder();
        other->ListFolder(false);
    }
    // Takes the giving pane's selection into the receiving pane; a failure shows an error.
    virtual XResult TransferSelection(bool toDest, bool isMove) = 0;

    // ---- what the panes' and buttons' notifications do ----
    void SourceBrowserRefreshed() { RefreshOtherPane(source_); }
    void DestBrowserRefreshed() { RefreshOtherPane(dest_); }
    void SourceBrowserActivated(bool active) { PaneActivated(XFileManagerModel::kSource, active); }
    void DestBrowserActivated(bool active) { PaneActivated(XFileManagerModel::kDest, active); }
    void SourceBrowserRowSelected(XListRow*, bool selected) { EnableButtons(XFileManagerModel::kSource, selected); }
    void DestBrowserRowSelected(XListRow*, bool selected) { EnableButtons(XFileManagerModel::kDest, selected); }
    // Each shows its own error.
    void CopyToDest() { (void)TransferSelection(true, false); }
    void CopyToSource() { (void)TransferSelection(false, false); }
    void MoveToDest() { (void)TransferSelection(true, true); }
    void MoveToSource() { (void)TransferSelection(false, true); }

protected:
    explicit XFileManagerPanes(const XFileManagerEdition& edition) : model_(edition) {}
    ~XFileManagerPanes() = default;

    PaneView* Pane(XFileManagerModel::Side side) const { return side == XFileManagerModel::kSource ? source_ : dest_; }
    ButtonView* ButtonAt(XFileManagerModel::Button button) const {
        ButtonView* const buttons[] = {copyToDest_, copyToSource_, moveToDest_, moveToSource_, delete_};
        return buttons[button];
    }
    // Switches the transfer buttons of a pane's direction and the Delete button; the
    // transfer buttons only when all four exist.
    void EnableButtons(XFileManagerModel::Side side, bool on) {
        const bool transfers = copyToDest_ && copyToSource_ && moveToDest_ && moveToSource_;
        for (XFileManagerModel::Button b : XFileManagerModel::SwitchedBy(side))
            if (ButtonView* button = ButtonAt(b); button && (transfers || b == XFileManagerModel::kDeleteButton))
                button->SetEnabled(on);
    }
    // Every button there disabled.
    void DisableButtons() {
        for (int b = 0; b < XFileManagerModel::kButtonCount; ++b)
            if (ButtonView* button = ButtonAt(XFileManagerModel::Button(b))) button->SetEnabled(false);
    }
    // A pane's list activated: the other pane's selection is cleared.
    void PaneActivated(XFileManagerModel::Side side, bool active) {
        PaneView* cleared = Pane(XFileManagerModel::ClearedOnActivation(side));
        if (active && cleared) cleared->ClearSelection();
    }
    // "buttonHeight" and "buttonWidth" of the attributes, where given.
    void ReadButtonSize(const XMessage& attrs) {
        int32 value = 0;
        if (attrs.FindInt32("buttonHeight", &value) == kXOk) buttonHeight_ = value;
        if (attrs.FindInt32("buttonWidth", &value) == kXOk) buttonWidth_ = value;
    }

    // Which pane receives and gives, whose selection goes, which buttons switch and when
    // the other pane is listed again.
    XFileManagerModel model_;
    PaneView* source_ = nullptr;
    PaneView* dest_ = nullptr;
    ButtonView* copyToDest_ = nullptr;
    ButtonView* copyToSource_ = nullptr;
    ButtonView* moveToDest_ = nullptr;
    ButtonView* moveToSource_ = nullptr;
    ButtonView* delete_ = nullptr;
    int32 buttonWidth_ = 100;
    int32 buttonHeight_ = 28;
};

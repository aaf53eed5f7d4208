// XFileManagerModel: the two-pane file manager's rules, free of any toolkit: which pane
// receives and which gives a transfer, whose selection a pane's activation clears, which
// buttons a pane's selection switches, and when a pane's listing lists the other pane too.
// Both editions' managers (XQFileManager) bind their panes and buttons to it through
// XFileManagerPanes.
#pragma once

#include <array>

#include "core/XMessage.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XListRow;

class XFileManagerModel {
public:
    enum Side { kSource, kDest };
    // The centre column's buttons.
    enum Button { kCopyToDest, kCopyToSource, kMoveToDest, kMoveToSource, kDeleteButton, kButtonCount };

    // Whether the other pane is listed with this one only once it has been attached.
    explicit XFileManagerModel(bool relistAttachedOnly) : relistAttachedOnly_(relistAttachedOnly) {}

    static Side Other(Side side) { return side == kSource ? kDest : kSource; }
    // A transfer to the destination is received by the destination pane and given by the
    // source pane; the other way round otherwise.
    static Side Receiver(bool toDest) { return toDest ? kDest : kSource; }
    static Side Giver(bool toDest) { return Other(Receiver(toDest)); }
    // A pane's list activated clears the other pane's selection.
    static Side ClearedOnActivation(Side activated) { return Other(activated); }
    // The buttons a pane's selection switches: its direction's copy and move, and Delete.
    static std::array<Button, 3> SwitchedBy(Side side);
    // Whether a pane showing `path` lists the other pane again (without its own
    // notification): the other shows the very same path, and has been attached where the
    // edition asks for that.
    bool RelistsOther(const XString& path, const XString& otherPath, bool otherAttached) const;

private:
    bool relistAttachedOnly_;
};

// The panes and centre buttons of an edition's two-pane manager, bound to the rules above:
// PaneView is the edition's pane (XQFileBrowser), ButtonView its button. Both editions'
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
    explicit XFileManagerPanes(bool relistAttachedOnly) : model_(relistAttachedOnly) {}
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

// XEditController: the editing of the one-line edit boxes.
#include "models/XEditController.h"

#include <utility>

#include "core/XHandler.h"
#include "core/XMessage.h"
#include "models/XInputState.h"

namespace {

// Where the last press put the caret, for the editions whose drags share it.
XEditPos gSharedPressAnchor;
XEditController* gFocused = nullptr;
bool gCaretShown = false;

}  // namespace

XEditController::XEditController(const XEditBoxEdition& edition, XEditOwner* owner, XHandler* ownerHandler)
    : edition_(edition), owner_(owner), ownerHandler_(ownerHandler), model_(edition) {}

XEditController::~XEditController() {
    if (gFocused == this) gFocused = nullptr;
}

void XEditController::ForgetOwner() {
    owner_ = nullptr;
    ownerHandler_ = nullptr;
}

bool XEditController::OwnerDisabled() const {
    return owner_ && owner_->EditorDisabled();
}

// The message lives on this stack frame and the handler is called directly, so the editor's
// reaction has run before the caller's next line and may call back into this box.
void XEditController::Tell(int32 what) {
    if (!ownerHandler_) return;
    XMessage m(what);
    ownerHandler_->MessageReceived(&m);
}

XEditController* XEditController::Focused() {
    return gFocused;
}

bool XEditController::CaretShown() {
    return gCaretShown;
}

void XEditController::ShowCaret() {
    gCaretShown = true;
}

void XEditController::FocusGained() {
    gFocused = this;
    gCaretShown = true;
    SelectAll();
}

void XEditController::FocusLost() {
    if (gFocused != this) return;
    // Cleared before editing ends, so a handler run by the commit already sees the box unfocused,
    // and a nested FocusLost returns at the test above.
    gFocused = nullptr;
    EditingEnded();
}

bool XEditController::BlinkCaret() {
    if (gFocused != this || HasSelection()) return false;
    gCaretShown = !gCaretShown;
    return true;
}

XEditPos& XEditController::PressAnchor() {
    return edition_.sharedPressAnchor ? gSharedPressAnchor : pressAnchor_;
}

void XEditController::CommitIfPending() {
    if (!pendingCommit_) return;
    // The flag drops before the message goes out; otherwise a handler that reaches another commit
    // point, such as a focus loss, would commit the same change twice.
    pendingCommit_ = false;
    Tell(kXMsgEditCommit);
}

// ---- editing ----------------------------------------------------------------------------------

void XEditController::InsertText(const std::u32string& text, bool record) {
    // Leaves pendingCommit_ alone: TypeChar marks the change itself, so text that other callers
    // put in does not count as an edit to commit.
    model_.Insert(text, record);
    ScrollToCaret();
    RepaintAll();
}

void XEditController::DeleteRange(XEditPos a, XEditPos b, bool record) {
    model_.DeleteRange(a, b, record);
    pendingCommit_ = true;
    ScrollToCaret();
    RepaintAll();
}

void XEditController::DeleteAdjacent(bool forward) {
    XEditPos from;
    XEditPos to;
    if (model_.DeletionRange(forward, from, to)) DeleteRange(from, to, true);
    pendingCommit_ = true;
}

void XEditController::Clear() {
    model_.Clear();
    ScrollHome();
    RepaintAll();
}

void XEditController::SetSelection(XEditPos a, XEditPos b, bool redraw) {
    if (edition_.orderedSelection && b < a) std::swap(a, b);
    a = XEditPos(model_.Clamp(a.x));
    b = XEditPos(model_.Clamp(b.x));
    // For an ordered selection of 2 to 5, the new range 2 to 7 keeps the start and moves the stop,
    // so the caret goes to 7; the range 1 to 5 puts it at 1. Without ordering the caret goes with
    // a, the anchor.
    XEditPos caret = a;
    if (edition_.orderedSelection) {
        // The caret goes to the end that changed (the start when neither did).
        if (a == model_.SelectionStart() && b != model_.SelectionStop()) caret = b;
    } else if (a == model_.Anchor() && b == model_.End()) {
        // The range is as it was, so only the caret returns to the anchor and the owner gets no
        // selection message.
        model_.SetCaret(a);
        ScrollToCaret();
        return;
    }
    // Called while the model still holds the old selection, so the box can deal with the old
    // extent; SelectionChanged follows once the new one is in place.
    SelectionChanging(redraw);
    model_.SetCaret(caret);
    model_.SetRange(a, b);
    SelectionChanged(redraw);
    Tell(kXMsgEditSelection);
}

void XEditController::MoveCaret(int32 n) {
    RepaintCaret();
    model_.SetCaret(XEditPos(Caret().x + n));
    if (!ScrollToCaret()) RepaintCaret();
}

int32 XEditController::Undo() {
    const int32 steps = model_.UndoCount();
    XEditRecord r;
    if (!model_.PopUndo(r)) return 0;
    if (r.kind == XEditRecord::kInsertion) {
        // Undoing records nothing: a recorded deletion here would become the newest step, and the
        // next Undo would only bring the text back.
        DeleteRange(r.start, r.end, false);
    } else {
        model_.CollapseAt(r.start);
        InsertText(r.text, false);
    }
    return steps;
}

void XEditController::StepField(bool up, int32 amount) {
    if (model_.IsEmpty() || OwnerDisabled() || !model_.FieldSelected()) return;
    // Set only past the guard above and held until Release or the next Press: it lets RepeatStep
    // go on and keeps Drag from turning the held button into a selection.
    stepping_ = true;
    const int32 start = SelectionStart().x;
    const int32 stop = SelectionStop().x;
    int32 length = 0;
    // A field that grew (99 to 100) or shrank (100 to 99) stays selected as a whole.
    if (model_.StepSelectedField(up, amount, &length) && start + length != stop)
        SetSelection(XEditPos(start), XEditPos(start + length), true);
    if (owner_) owner_->EditorFinished();
    RepaintAll();
}

void XEditController::EditingEnded() {
    // Collapses in the model directly, so no selection message goes out. The commit below comes
    // before EditorFinished, so the editor has been told of the change by the time its finishing
    // operation runs.
    model_.CollapseAt(XEditPos(0));
    if (edition_.focusLossScrollsToCaret)
        ScrollToCaret();
    else
        ScrollHome();
    CommitIfPending();
    if (owner_) owner_->EditorFinished();
    RepaintAll();
}

// ---- mouse ------------------------------------------------------------------------------------

int32 XEditController::ZoneFor(bool inSelectedField, bool upperHalf) const {
    if (!TakesInput()) return 0;
    if (!WholeFieldSelected() || !inSelectedField) return 1;
    return upperHalf ? kXCursorStepUp : kXCursorStepDown;
}

void XEditController::Press(const XPoint& p) {
    buttonDown_ = true;
    stepping_ = false;
    TakeFocus();

    // Read after TakeFocus, since FocusGained selects everything and the step zones depend on the
    // selection.
    const int32 zone = ZoneAt(p);
    if (zone == kXCursorStepUp || zone == kXCursorStepDown) {
        stepUp_ = zone == kXCursorStepUp;
        // The first step happens at once and the pulse adds the rest. This path returns before the
        // commit and the caret placement, so the field stays selected for the next step.
        StepField(stepUp_, 1);
        StartStepRepeat();
        return;
    }
    CommitIfPending();
    const XEditPos oldCaret = Caret();
    model_.SetCaret(XEditPos(IndexUnder(p)));
    const XEditPos caret = Caret();
    const bool shift = IsShiftDown();
    const bool doubleClick = !shift && DoubleClickPending();
    if (shift) {
        // The selection as a range, whichever of its points the keys moved last.
        XEditPos a = SelectionStart();
        XEditPos b = SelectionStop();
        // With 4 to 10 selected and a press at 6, the midpoint is 7 when counted from the start,
        // so the start moves (6 to 10); otherwise it is 3 and the stop moves (4 to 6).
        const int32 midpoint = (edition_.pressMidpointFromStart ? a.x : 0) + (b.x - a.x) / 2;
        if (caret < a)
            a = caret;
        else if (b < caret)
            b = caret;
        else if (caret.x > midpoint)
            b = caret;
        else
            a = caret;
        SetSelection(a, b, true);
    } else if (doubleClick && timeField_) {
        int32 start = 0;
        int32 end = 0;
        FieldAroundCaret(start, end);
        SetSelection(XEditPos(start), XEditPos(end), true);
        pendingCommit_ = true;
        RepaintAll();
    } else if (doubleClick) {
        SelectAll();
    } else {
        RepaintCaret();
        SetSelection(caret, caret, true);
        RepaintAll();
    }
    if (!edition_.sharedPressAnchor)
        pressAnchor_ = shift ? oldCaret : caret;
    else if (!shift && !(doubleClick && timeField_))
        gSharedPressAnchor = caret;
}

bool XEditController::Drag(const XPoint& p) {
    if (!buttonDown_ || stepping_ || !TakesInput()) return false;
    const XEditPos at(IndexUnder(p));
    const XEditPos anchor = PressAnchor();
    // The lower position goes first in both branches, so in an edition without ordering a drag
    // leaves the caret at the left end of the range.
    if (at < anchor)
        SetSelection(at, anchor, true);
    else
        SetSelection(anchor, at, true);
    return true;
}

bool XEditController::Release() {
    const bool wasDown = buttonDown_;
    buttonDown_ = false;
    if (stepping_) {
        StopStepRepeat();
        stepping_ = false;
    }
    return wasDown;
}

void XEditController::RepeatStep() {
    if (stepping_) StepField(stepUp_, 1);
}

// ---- keys -------------------------------------------------------------------------------------

void XEditController::MoveCaretTo(XEditPos target, XEditPos collapseAt) {
    if (edition_.orderedSelection) {
        // Announced here because the collapse below discards the old selection before SetSelection
        // makes its own call.
        SelectionChanging(true);
        model_.CollapseAt(target);
        SetSelection(target, target, true);
        return;
    }
    // With 2 to 5 selected, Right passes target 6 and collapseAt 5: the selection collapses at 5
    // and MoveCaret goes one further. The distance is measured after the collapse because the
    // collapse itself moves the caret.
    if (HasSelection()) {
        RepaintCaret();
        model_.CollapseAt(collapseAt);
        RepaintAll();
    }
    MoveCaret(target.x - Caret().x);
}

void XEditController::ExtendBy(int32 step) {
    if (edition_.orderedSelection) {
        // The caret sits at one end of the selection; the other end stays.
        const XEditPos caret = Caret();
        // With 2 to 5 selected and the caret at 5, Shift+Left passes 4 and 2; SetSelection orders
        // them, sees that the start is unchanged and puts the caret at 4.
        const XEditPos other = !HasSelection() ? caret : caret == SelectionStart() ? SelectionStop() : SelectionStart();
        SetSelection(XEditPos(caret.x + step), other, true);
        return;
    }
    // The anchor is the caret's end.
    if (!HasSelection()) model_.CollapseAt(Caret());
    SetSelection(XEditPos(SelectionAnchor().x + step), SelectionEnd(), true);
}

bool XEditController::TypeChar(int32 key, bool shift) {
    if (!XEditText::IsTypable(key)) return false;
    if (owner_ && !owner_->EditorAcceptsChar(static_cast<char>(key))) return false;
    char c = 0;
    if (!XEditText::TypedChar(key, shift, numeric_, c)) return false;
    // Typing over a selection asks for two records, a deletion and an insertion: the first Undo
    // removes the character, the second restores the old text.
    if (HasSelection()) DeleteRange(SelectionStart(), SelectionStop(), true);
    InsertText(std::u32string(1, static_cast<char32_t>(static_cast<unsigned char>(c))), true);
    pendingCommit_ = true;
    // Insert moves the caret alone; the anchor and end must follow, or the next selection would be
    // compared with stale ends.
    model_.CollapseAt(Caret());
    RepaintAll();
    return true;
}

bool XEditController::HandleKey(int32 keyCode, int32 modifiers) {
    if (!TakesInput()) return false;
    const int32 key = edition_.keyLowByte ? keyCode & 0xFF : keyCode;
    const bool shift = (modifiers & kXModShift) != 0;

    const bool caretKey = key == kXKeyHome || key == kXKeyEnd || key == kXKeyLeft || key == kXKeyRight;
    // After a change to a fully selected time field the first caret key only commits and is used
    // up; the flag is then clear, so the next one moves the caret.
    if (caretKey && pendingCommit_ && WholeFieldSelected() && CaretInField()) {
        CommitIfPending();
        return true;
    }

    switch (key) {
        case kXKeyHome:
        case kXKeyEnd: {
            const XEditPos target(key == kXKeyHome ? 0 : Length());
            if (!shift) {
                MoveCaretTo(target, SelectionAnchor());
                return true;
            }
            // From the earlier point of the selection (the caret without one) to the target.
            if (!edition_.orderedSelection && !HasSelection()) model_.CollapseAt(Caret());
            SetSelection(HasSelection() ? SelectionStart() : Caret(), target, true);
            return true;
        }
        case kXKeyLeft:
        case kXKeyRight: {
            const int32 step = key == kXKeyLeft ? -1 : 1;
            if (shift) {
                ExtendBy(step);
                return true;
            }
            const XEditPos from = !HasSelection() ? Caret() : key == kXKeyLeft ? SelectionStart() : SelectionStop();
            MoveCaretTo(XEditPos(model_.Clamp(from.x + step)), from);
            return true;
        }
        case kXKeyUp:
        case kXKeyDown:
            if (owner_) owner_->EditorStep(key == kXKeyUp, 1);
            return true;
        case kXKeyPageUp:
        case kXKeyPageDown:
            if (owner_) owner_->EditorStep(key == kXKeyPageUp, 10);
            return true;
        case kXKeyBackspace:
            if (modifiers & edition_.undoModifiers)
                Undo();
            else if (Caret() != XEditPos(0) || HasSelection())
                DeleteBackward();
            return true;
        case kXKeyDelete: DeleteForward(); return true;
        case kXKeyReturn: GiveUpFocus(); return false;
        case kXKeyEscape:
            // Only a change made in this edit is taken back: the step that put the text in
            // (a template's text, a parameter's value) stays.
            if (edition_.escapeUndoes && pendingCommit_) Undo();
            // Cleared after Undo, which can set it again through DeleteRange, and before the focus
            // goes, so that EditingEnded finds nothing to commit.
            pendingCommit_ = false;
            GiveUpFocus();
            return edition_.escapeHandled;
        case kXKeyTab:
            if (owner_) owner_->EditorTab(shift);
            return true;
        default: break;
    }
    if (modifiers & (kXModControl | kXModAlt)) return false;
    return TypeChar(key, shift) || edition_.otherKeysHandled;
}

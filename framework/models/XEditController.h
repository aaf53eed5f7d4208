// XEditController: the editing of the one-line edit boxes of both toolkit editions.
//
// It holds the text model (XEditText), the box's flags and its commit state, and does what
// the keys, presses, drags, field steps and focus changes of an edit box do to them: the key
// map, typing, selection moves, deletion and undo, field stepping and the commit (20000012)
// that ends a change. It draws nothing and knows no toolkit: the edit box of each edition
// derives from it and answers its hooks (scrolling, repainting, the toolkit's focus, the
// geometry of the text). It reports to the owning editor (XEditOwner) and delivers the
// editor's messages to the editor's handler at once.
//
// Where the editions differ the controller asks its edition (XEditBoxEdition), which each
// edition states once.
#pragma once

#include "core/XColor.h"
#include "core/XKeyCodes.h"
#include "core/XPoint.h"
#include "core/XTypes.h"
#include "models/XEditBoxEdition.h"
#include "models/XEditOwner.h"
#include "models/XEditText.h"

class XHandler;

class XEditController {
public:
    // The owner and its handler are the same editor; either may be null (a box alone).
    XEditController(const XEditBoxEdition& edition, XEditOwner* owner, XHandler* ownerHandler);
    virtual ~XEditController();

    XEditController(const XEditController&) = delete;
    XEditController& operator=(const XEditController&) = delete;

    const XEditBoxEdition& Edition() const { return edition_; }

    // ---- the owning editor ----
    XEditOwner* EditOwner() const { return owner_; }
    // The box stops reporting to its editor (the editor goes away first).
    void ForgetOwner();
    // The editor's disable rule holds (false without an editor).
    bool OwnerDisabled() const;

    // ---- text model ----
    const XEditText& Model() const { return model_; }
    int32 Length() const { return model_.Length(); }
    XEditPos Caret() const { return model_.Caret(); }
    XEditPos SelectionAnchor() const { return model_.Anchor(); }
    XEditPos SelectionEnd() const { return model_.End(); }
    bool HasSelection() const { return model_.HasSelection(); }
    // The ordered selection.
    XEditPos SelectionStart() const { return model_.SelectionStart(); }
    XEditPos SelectionStop() const { return model_.SelectionStop(); }
    // The field around the caret: [start, end).
    void FieldAroundCaret(int32& start, int32& end) const { model_.FieldAroundCaret(start, end); }
    // A time field whose whole current field is selected.
    bool WholeFieldSelected() const { return timeField_ && model_.HasSelection() && model_.FieldSelected(); }
    int32 UndoCount() const { return model_.UndoCount(); }
    int32 UndoCost() const { return model_.UndoCost(); }

    // ---- editing ----
    // Inserts at the caret (an insertion step when record); scrolls to the caret, repaints.
    void InsertText(const std::u32string& text, bool record);
    // Deletes between the two positions (a deletion step when record); marks a change.
    void DeleteRange(XEditPos a, XEditPos b, bool record);
    // Delete the selection, else the character after (before) the caret; mark a change.
    void DeleteForward() { DeleteAdjacent(true); }
    void DeleteBackward() { DeleteAdjacent(false); }
    // Text "", caret 0, scroll offset 0.
    void Clear();
    // Sets the selection (see XEditBoxEdition::orderedSelection); with redraw the caret is
    // scrolled into view; tells the owner 20000013 when the selection changed.
    void SetSelection(XEditPos a, XEditPos b, bool redraw);
    void SelectAll() { SetSelection(XEditPos(0), XEditPos(Length()), true); }
    // Moves the caret alone by n characters (clamped) and scrolls to it.
    void MoveCaret(int32 n);
    // Undoes the newest step; answers how many steps there were.
    int32 Undo();
    // Steps the number of the selected field (nothing unless the whole field is selected);
    // the owner's edit-finished operation follows.
    void StepField(bool up, int32 amount);

    // ---- flags ----
    bool IsPassword() const { return password_; }
    void SetPassword(bool on) { password_ = on; }
    bool IsReadOnly() const { return readonly_; }
    void SetReadOnly(bool on) { readonly_ = on; }
    bool IsNumeric() const { return numeric_; }
    void SetNumeric(bool on) { numeric_ = on; }
    bool IsInSpinner() const { return inSpinner_; }
    void SetInSpinner(bool on) { inSpinner_ = on; }
    bool IsTimeField() const { return timeField_; }
    void SetTimeField(bool on) { timeField_ = on; }
    // A change is pending: the next commit point tells the owner 20000012.
    bool IsCommitPending() const { return pendingCommit_; }
    void SetCommitPending(bool on) { pendingCommit_ = on; }
    bool IsStepping() const { return stepping_; }

    XColor HighlightForeColor() const { return hiliteFore_; }
    XColor HighlightBackColor() const { return hiliteBack_; }
    void SetHighlightColors(const XColor& fore, const XColor& back) {
        hiliteFore_ = fore;
        hiliteBack_ = back;
    }

    // ---- input, as the box receives it ----
    // Whether the box takes keys and presses (not read-only, owner not disabled).
    bool TakesInput() const { return !readonly_ && !OwnerDisabled(); }
    // A key with the framework's modifier bits; answers whether it was handled.
    bool HandleKey(int32 key, int32 modifiers);
    // A left press on a box that takes input: takes the focus, then steps a pressed step
    // zone (repeating) or places the caret, extends the selection (Shift) or selects the
    // field or everything (double click).
    void Press(const XPoint& p);
    // A move: while the button is down, selects from the drag anchor to the point; answers
    // whether it did.
    bool Drag(const XPoint& p);
    // The release: answers whether the button was down; stops a repeating step.
    bool Release();
    // The field-step pulse: steps again while stepping.
    void RepeatStep();
    // The cursor id at a point: 0 when the box takes no input; in a time field whose whole
    // field is selected and the point in that field, 23 (upper half) or 22 (lower half);
    // else 1.
    int32 ZoneFor(bool inSelectedField, bool upperHalf) const;
    // Focus loss: caret and selection to 0, a pending change committed, the owner's
    // edit-finished operation.
    void EditingEnded();

    // ---- the focused box (process-wide; GUI thread only) ----
    // At most one box has the caret: the one that gained the focus last.
    static XEditController* Focused();
    // The caret's blink state.
    static bool CaretShown();
    bool IsFocused() const { return Focused() == this; }
    // Focus gain: this box becomes the focused one, shows the caret and selects all.
    void FocusGained();
    // Focus loss of the focused box: it stops being the focused one and editing ends; nothing
    // for another box.
    void FocusLost();
    // The caret pulse: the focused box without a selection toggles the caret; answers
    // whether it did.
    bool BlinkCaret();

protected:
    // ---- the box as a view ----
    virtual void TakeFocus() = 0;
    virtual void GiveUpFocus() = 0;
    // Answers whether the box scrolled.
    virtual bool ScrollToCaret() = 0;
    // Scroll offset (0, 0).
    virtual void ScrollHome() = 0;
    virtual void RepaintAll() = 0;
    virtual void RepaintCaret() = 0;
    static void ShowCaret();
    // Around a change of the selection; redraw as given to SetSelection.
    virtual void SelectionChanging(bool redraw) = 0;
    virtual void SelectionChanged(bool redraw) = 0;
    // Whether the caret's point lies in the selected field's rectangle.
    virtual bool CaretInField() const = 0;
    // The cursor id at a point of the box (its CursorAt).
    virtual int32 ZoneAt(const XPoint& p) = 0;
    // The character index under a point of the box.
    virtual int32 IndexUnder(const XPoint& p) const = 0;
    virtual bool DoubleClickPending() const = 0;
    // Starts and stops the repeating field-step pulse.
    virtual void StartStepRepeat() = 0;
    virtual void StopStepRepeat() = 0;

private:
    // Delivers a message (20000012, 20000013) to the owner's handler at once.
    void Tell(int32 what);
    void DeleteAdjacent(bool forward);
    void CommitIfPending();
    // A caret key without Shift: the caret goes to target (a selection first collapses at
    // collapseAt where the selection is not ordered).
    void MoveCaretTo(XEditPos target, XEditPos collapseAt);
    // A caret key with Shift: the caret's end of the selection moves by step.
    void ExtendBy(int32 step);
    bool TypeChar(int32 key, bool shift);
    XEditPos& PressAnchor();

    const XEditBoxEdition edition_;
    XEditOwner* owner_;
    XHandler* ownerHandler_;
    XEditText model_;
    bool password_ = false;
    bool readonly_ = false;
    bool numeric_ = false;
    bool inSpinner_ = false;
    bool timeField_ = false;
    bool pendingCommit_ = false;
    bool buttonDown_ = false;
    bool stepping_ = false;
    bool stepUp_ = false;
    XColor hiliteFore_ = XColor(0, 0, 0, 255);
    XColor hiliteBack_ = XColor(0, 0, 0, 255);
    XEditPos pressAnchor_;
};

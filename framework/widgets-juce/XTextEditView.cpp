// XTextEditView and XEditBox on JUCE: the one-line text field.
#include "widgets-juce/XTextEditView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XParamBinding.h"
#include "juce/XFont.h"
#include "juce/XGraphicsPort.h"
#include "juce/XKeys.h"

// Implements a one-line text field as three nested views: the editor, a clipping child inset by
// one pixel, and a very wide box that scrolls inside it. The box turns keys and mouse presses into
// changes of model_, which holds text, caret, selection and undo steps, and repaints what changed.
// It reports to its editor with Tell and NotifyEdited; the editor passes committed text to the
// parameter and puts the parameter's text back through SetText. modified_ marks text awaiting a
// commit, and the focused box, caret blink and last press are shared by all boxes.
inline namespace juce_edition {

namespace {

// Set when a box gains focus and cleared in LoseFocus. Drawing and blinking compare against it, so
// at most one box shows a caret.
XEditBox* gFocusedBox = nullptr;
// One blink state serves all boxes, as only the focused one draws a caret. SetSelection turns it
// on when it scrolls, so a caret that has just moved is seen at once.
bool gCaretVisible = false;
// Where the last press put the caret: the anchor of Shift presses and drags.
XEditPos gLastPress;

// The box is far wider than any text, so that it never wraps and only ever scrolls.
constexpr int32 kBoxWidth = 16000000;
// How far past the caret the box scrolls when the caret leaves the visible part.
constexpr int32 kScrollMargin = 12;

// Key codes of the framework (low byte of a view's key code).
enum : int32 {
    kKeyHome = 1,
    kKeyEnd = 4,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyReturn = 10,
    kKeyPageUp = 11,
    kKeyPageDown = 12,
    kKeyEscape = 27,
    kKeyLeft = 28,
    kKeyRight = 29,
    kKeyUp = 30,
    kKeyDown = 31,
    kKeyDelete = 127,
};

// Yields one element per character rather than per byte, so that caret positions can index the
// text directly. Null counts as empty text.
std::u32string ToText32(const char* text) {
    const juce::String s = ToJuceText(text ? text : "");
    std::u32string out;
    out.reserve(static_cast<size_t>(s.length()));
    for (auto p = s.getCharPointer(); !p.isEmpty();) out.push_back(static_cast<char32_t>(p.getAndAdvance()));
    return out;
}

// Converts the first count characters; a count beyond the end is cut to the text's length. CharX
// uses this to measure a prefix.
std::string ToUtf8(const std::u32string& text, size_t count = std::u32string::npos) {
    juce::String s;
    const size_t n = std::min(count, text.size());
    s.preallocateBytes(n * 2);
    for (size_t i = 0; i < n; ++i) s += juce::String::charToString(static_cast<juce::juce_wchar>(text[i]));
    return s.toStdString();
}

// The port's fore colour of a box whose owner is disabled: black becomes dark grey, any
// other colour keeps its alpha at half its brightness.
XColor Dimmed(const XColor& c) {
    // Halving black would leave it black, so it has its own grey. Another colour such as (200,
    // 100, 50) becomes (100, 50, 25).
    if (c == XColor(0, 0, 0, 255)) return XColor(80, 80, 80, 255);
    return XColor(static_cast<uint8>(c.red * 0.5), static_cast<uint8>(c.green * 0.5), static_cast<uint8>(c.blue * 0.5),
                  c.alpha);
}

}  // namespace

// ==== XEditBox =================================================================================

XEditBox::XEditBox(XTextEditView* owner) : owner_(owner) {
    SetName("edit_box");
    setWantsKeyboardFocus(true);
}

XEditBox::~XEditBox() {
    EndEditing();
}

XEditBox* XEditBox::FocusedBox() {
    return gFocusedBox;
}

bool XEditBox::CaretVisible() {
    return gCaretVisible;
}

bool XEditBox::OwnerDisabled() const {
    return owner_ && owner_->IsDisabledByParam();
}

bool XEditBox::WholeFieldSelected() const {
    return timeField_ && model_.HasSelection() && model_.FieldSelected();
}

// The owner handles the message before this call returns, which is why it can live on the stack.
void XEditBox::Tell(int32 what) {
    if (!owner_) return;
    XMessage m(what);
    owner_->MessageReceived(&m);
}

// LoseFocus stops only the caret pulse, so the field-step pulse is stopped here as well. A second
// call finds the focus already given up and commits nothing again.
void XEditBox::EndEditing() {
    if (gFocusedBox == this) LoseFocus();
    StopPulse(kXPulseCaret);
    StopPulse(kXPulseFieldStep);
}

XString XEditBox::Text() const {
    return XString(ToUtf8(model_.Text()).c_str());
}

// ---- geometry ---------------------------------------------------------------------------------

int32 XEditBox::CharX(int32 i) const {
    // Measures the whole prefix instead of adding up single characters, so the result matches text
    // drawn in one run. A password is measured as the asterisks that Draw shows. Positions outside
    // the text are clamped to its ends.
    i = std::clamp<int32>(i, 0, Length());
    if (i == 0) return 0;
    const XFont* font = Font();
    if (!font) return 0;
    const std::string prefix = password_ ? std::string(static_cast<size_t>(i), '*') : ToUtf8(model_.Text(), i);
    return static_cast<int32>(std::lround(font->TextWidth(prefix.c_str())));
}

// Finds the boundary nearest to x, given in text coordinates without the scroll offset. With
// characters 10 wide, x = 13 stops at i = 2, where 20 - 13 = 7 is not below 5, giving 1; x = 16
// leaves 4 and gives 2. An x past the text gives its length.
int32 XEditBox::IndexAt(int32 x) const {
    const int32 n = Length();
    for (int32 i = 1; i <= n; ++i) {
        const int32 right = CharX(i);
        if (right < x) continue;
        // The prefix of i characters reaches x: the boundary after its last character when
        // x lies in that character's right half, else the one before it.
        const int32 width = right - CharX(i - 1);
        return right - x < (width + 1) / 2 ? i : i - 1;
    }
    return n;
}

XRect XEditBox::CaretRect() const {
    const int32 x = CharX(model_.Caret().x);
    return XRect(x, 0, x + 1, Height());
}

// The two extra pixels on the right keep the rectangle from being empty even when both ends
// coincide.
XRect XEditBox::SelectionRect() const {
    const int32 first = model_.SelectionStart().x;
    const int32 left = first == 0 ? 0 : CharX(first);
    return XRect(left, 0, CharX(model_.SelectionStop().x) + 2, Height());
}

void XEditBox::ScrollCaretIntoView() {
    const XView* clip = ParentView();
    // The box's own width says nothing about what can be seen, so the clipping child's width is
    // used.
    const int32 visible = clip ? clip->Width() : Width();
    // The caret's x in the clipping child, where the visible part starts at 0.
    const int32 x = CharX(model_.Caret().x) + ScrollOffset().x;
    // A caret that left the visible part lands 12 pixels inside the edge it crossed. With 100
    // visible pixels and the caret at 130, the scroll is 100 - 130 - 12 = -42 and the caret ends
    // at 88.
    if (x < 0)
        ScrollBy(-x + kScrollMargin, 0);
    else if (x >= visible)
        ScrollBy(visible - x - kScrollMargin, 0);
}

// Takes text coordinates and adds the scroll offset itself, so callers must not add it first.
void XEditBox::RepaintSpan(int32 from, int32 to) {
    const int32 dx = ScrollOffset().x;
    InvalidateRect(XRect(from + dx, 0, to + dx + 1, Height()));
}

void XEditBox::RepaintCaret() {
    const XRect r = CaretRect();
    RepaintSpan(r.left, r.right);
}

void XEditBox::RepaintSelection() {
    const XRect r = SelectionRect();
    RepaintSpan(r.left, r.right);
}

// Answers both which cursor to show and what a press would do, since MouseDown uses the same
// zones. Only a wholly selected field of a time box has step zones: in a box 20 high, y = 9 steps
// up and y = 10 steps down.
int32 XEditBox::CursorAt(const XPoint& p) {
    if (readonly_ || OwnerDisabled()) return 0;
    if (!WholeFieldSelected()) return 1;
    XRect r = SelectionRect();
    r.OffsetBy(ScrollOffset().x, 0);
    if (!r.Contains(p.x, p.y)) return 1;
    return p.y < Height() / 2 ? kXCursorStepUp : kXCursorStepDown;
}

// ---- painting ---------------------------------------------------------------------------------

void XEditBox::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    const XRect visible = VisibleBounds();
    SetupPort(port);
    port->EraseRect(visible);
    if (OwnerDisabled()) port->SetForeColor(Dimmed(ForeColor()));

    // The content moves with the scroll offset; the text starts at the box's left edge.
    const int32 dx = ScrollOffset().x;
    const XFont* font = Font();
    const int32 fontHeight = font ? static_cast<int32>(std::ceil(font->Height())) : 0;
    const int32 h = visible.Height();
    // Centres the text vertically: a height of 21 and a font of 14 give 10 - 7 = 3 pixels from the
    // top. A font as tall as the box or taller starts one pixel down.
    const int32 top = fontHeight >= h ? visible.top + 1 : visible.top + (h / 2 - fontHeight / 2);
    if (!model_.IsEmpty()) {
        const std::string shown = password_ ? std::string(static_cast<size_t>(Length()), '*') : ToUtf8(model_.Text());
        const int32 width = CharX(Length()) + 8;
        port->DrawTextInRect(XRect(dx, top, dx + width, top + std::max(fontHeight, 1) + 2), shown.c_str(),
                             int32{kXJustifyLeft} | int32{juce::Justification::top});
    }
    // The highlight goes on after the text at about half opacity, so the characters stay readable
    // through it. The port's colour is put back afterwards.
    if (model_.HasSelection()) {
        XRect r = SelectionRect();
        r.OffsetBy(dx, 0);
        const XColor ink = port->ForeColor();
        port->SetForeColor(hiliteBack_);
        port->FillRectAlpha(r, 128);
        port->SetForeColor(ink);
    }
    if (gFocusedBox == this && gCaretVisible) {
        XRect r = CaretRect();
        r.OffsetBy(dx, 0);
        port->FillRectColor(r, ForeColor());
    }
}

// ---- editing ----------------------------------------------------------------------------------

void XEditBox::InsertText(const char* text, bool record) {
    model_.Insert(ToText32(text), record);
    ScrollCaretIntoView();
    InvalidateBounds();
}

void XEditBox::DeleteRange(XEditPos a, XEditPos b, bool record) {
    // With record false the model keeps no undo step, which Undo relies on when it reverses an
    // insertion.
    model_.DeleteRange(a, b, record);
    modified_ = true;
    ScrollCaretIntoView();
    InvalidateBounds();
}

void XEditBox::DeleteForward() {
    DeleteAdjacent(true);
}

void XEditBox::DeleteBackward() {
    DeleteAdjacent(false);
}

void XEditBox::DeleteAdjacent(bool forward) {
    XEditPos from;
    XEditPos to;
    if (model_.DeletionRange(forward, from, to)) DeleteRange(from, to, true);
    modified_ = true;
}

void XEditBox::Clear() {
    model_.Clear();
    ScrollTo(0, 0);
    InvalidateBounds();
}

void XEditBox::SetSelection(XEditPos a, XEditPos b, bool scroll) {
    if (b < a) std::swap(a, b);
    // Clamping here lets callers pass positions one step outside the text, as Shift with an arrow
    // key does at either end.
    a = XEditPos(model_.Clamp(a.x));
    b = XEditPos(model_.Clamp(b.x));
    // The old caret and selection are repainted before the model changes and the new ones after
    // it, because both rectangles are computed from the model's current state.
    RepaintCaret();
    RepaintSelection();
    const XEditPos oldStart = model_.SelectionStart();
    const XEditPos oldStop = model_.SelectionStop();
    // The caret follows the end that moved. Going from 2..5 to 2..7 puts it at 7, going to 1..5
    // puts it at 1, and an unchanged range puts it at the start.
    model_.SetCaret(a != oldStart ? a : b != oldStop ? b : a);
    model_.SetRange(a, b);
    if (scroll) {
        ScrollCaretIntoView();
        gCaretVisible = true;
    }
    RepaintSelection();
    RepaintCaret();
    Tell(kXMsgEditSelection);
}

void XEditBox::SelectAll() {
    SetSelection(XEditPos(0), XEditPos(Length()), true);
}

// Returns the number of steps there were before this one was taken back, or 0 if there was none.
// An insertion is reversed by deleting its range, any other step by inserting its text again at
// its start; neither is recorded, so undoing adds no new steps.
int32 XEditBox::Undo() {
    const int32 steps = model_.UndoCount();
    XEditRecord r;
    if (!model_.PopUndo(r)) return 0;
    if (r.kind == XEditRecord::kInsertion) {
        DeleteRange(r.start, r.end, false);
    } else {
        model_.CollapseAt(r.start);
        model_.Insert(r.text, false);
        ScrollCaretIntoView();
        InvalidateBounds();
    }
    return steps;
}

void XEditBox::StepField(bool up, int32 amount) {
    if (OwnerDisabled() || model_.IsEmpty() || !model_.FieldSelected()) return;
    // While this flag is set, HandlePulse may repeat the step and MouseMoved does not turn the
    // held press into a drag. MouseUp clears it.
    stepping_ = true;
    const int32 start = SelectionStart().x;
    const int32 stop = SelectionStop().x;
    int32 length = 0;
    // A field that grew (99 to 100) or shrank (100 to 99) stays selected as a whole.
    if (model_.StepSelectedField(up, amount, &length) && start + length != stop)
        SetSelection(XEditPos(start), XEditPos(start + length), true);
    if (owner_) owner_->NotifyEdited();
    InvalidateBounds();
}

// ---- focus and pulses -------------------------------------------------------------------------

void XEditBox::FocusChanged(bool focused) {
    if (focused) {
        StartPulse(kXPulseCaret, kXCaretPeriodMs, false);
        gFocusedBox = this;
        // Remembered so that parentHierarchyChanged can still reach the old root after the box has
        // been taken out of its tree.
        focusRoot_ = RootView();
        // Selecting everything on focus means that the first typed character replaces the old
        // text.
        SelectAll();
        gCaretVisible = true;
        InvalidateBounds();
        return;
    }
    if (gFocusedBox == this) LoseFocus();
}

void XEditBox::LoseFocus() {
    StopPulse(kXPulseCaret);
    if (gFocusedBox == this) gFocusedBox = nullptr;
    model_.CollapseAt(XEditPos(0));
    ScrollCaretIntoView();
    // The flag is cleared before the owner is told, so that handling the commit cannot lead to a
    // second one. NotifyEdited follows in either case, after the parameter has had its chance to
    // take the text.
    if (modified_) {
        modified_ = false;
        Tell(kXMsgEditCommit);
    }
    if (owner_) owner_->NotifyEdited();
    InvalidateBounds();
}

// Runs when the box or one of its ancestors is moved or removed. If the root that gave it focus no
// longer contains it but still names it as focus view, that reference is dropped; otherwise keys
// could go to a view outside the tree.
void XEditBox::parentHierarchyChanged() {
    XScrolledView::parentHierarchyChanged();
    XView* root = focusRoot_.getComponent();
    if (root && root != this && root->Container().FocusView() == this && !root->isParentOf(this))
        root->Container().ForgetView(this);
}

void XEditBox::HandlePulse(int32 code) {
    if (code == kXPulseCaret) {
        // Blinking pauses while there is a selection, leaving the caret in its last state.
        if (gFocusedBox == this && !HasSelection()) {
            gCaretVisible = !gCaretVisible;
            RepaintCaret();
        }
        return;
    }
    if (code == kXPulseFieldStep) {
        if (stepping_) StepField(stepUp_, 1);
        return;
    }
    XScrolledView::HandlePulse(code);
}

// ---- mouse ------------------------------------------------------------------------------------

bool XEditBox::MouseDown(const XPoint& p, int32 button) {
    if (button != 1) return XScrolledView::MouseDown(p, button);
    if (readonly_ || OwnerDisabled()) return true;
    buttonDown_ = true;
    stepping_ = false;
    SetFocus(true);

    const int32 zone = CursorAt(p);
    if (zone == kXCursorStepUp || zone == kXCursorStepDown) {
        stepUp_ = zone == kXCursorStepUp;
        StepField(stepUp_, 1);
        StartPulse(kXPulseFieldStep, kXFieldStepPeriodMs, false);
        return true;
    }
    // This comes before the position is computed, because a refused text is replaced by the
    // parameter's own, and an index into the old text might not fit the new one.
    if (modified_) {
        modified_ = false;
        Tell(kXMsgEditCommit);
    }
    const XEditPos caret(IndexAt(p.x - ScrollOffset().x));
    // The caret has to be in place before FieldAroundCaret looks for the field that contains it.
    model_.SetCaret(caret);
    const bool shift = IsShiftDown();
    const bool doubleClick = !shift && IsDoubleClickPending();
    // Shift extends the selection to a press outside it; a press inside moves the nearer end. With
    // 2..8 selected the middle is 5, so pressing at 6 gives 2..6 and pressing at 4 gives 4..8.
    if (shift) {
        XEditPos a = SelectionStart();
        XEditPos b = SelectionStop();
        if (caret < a)
            a = caret;
        else if (b < caret)
            b = caret;
        else if (caret.x > a.x + (b.x - a.x) / 2)
            b = caret;
        else
            a = caret;
        SetSelection(a, b, true);
    } else if (doubleClick && timeField_) {
        int32 start = 0;
        int32 end = 0;
        model_.FieldAroundCaret(start, end);
        SetSelection(XEditPos(start), XEditPos(end), true);
        modified_ = true;
    } else if (doubleClick) {
        SelectAll();
    } else {
        SetSelection(caret, caret, true);
    }
    // A Shift press keeps the earlier anchor, so a drag that follows it still selects from the
    // first press.
    if (!shift && !(doubleClick && timeField_)) gLastPress = caret;
    return true;
}

bool XEditBox::MouseMoved(const XPoint& p, int32 button) {
    if (buttonDown_ && !readonly_ && !stepping_ && !OwnerDisabled()) {
        // The pointer may be on either side of the anchor, since SetSelection puts the ends in
        // order.
        SetSelection(gLastPress, XEditPos(IndexAt(p.x - ScrollOffset().x)), true);
        return true;
    }
    return XScrolledView::MouseMoved(p, button);
}

bool XEditBox::MouseUp(const XPoint& p, int32 button) {
    const bool wasDown = buttonDown_;
    buttonDown_ = false;
    if (stepping_) {
        StopPulse(kXPulseFieldStep);
        stepping_ = false;
    }
    // A release is consumed if its press was accepted here, even when the pointer has moved
    // elsewhere.
    return wasDown || XScrolledView::MouseUp(p, button);
}

// ---- keys -------------------------------------------------------------------------------------

void XEditBox::TypeChar(int32 key, bool shift) {
    if (!XEditText::IsTypable(key)) return;
    if (owner_ && !owner_->AcceptsChar(static_cast<char>(key))) return;
    char c = 0;
    if (!XEditText::TypedChar(key, shift, numeric_, c)) return;
    if (HasSelection()) DeleteForward();
    const char text[2] = {c, 0};
    InsertText(text, true);
    modified_ = true;
    model_.CollapseAt(Caret());
    InvalidateBounds();
}

// Returns true when the key is consumed. Return and Escape act here but return false, so the
// caller can go on handling them.
bool XEditBox::KeyDown(int32 keyCode, int32 modifiers) {
    if (OwnerDisabled() || readonly_) return false;
    const int32 key = keyCode & 0xFF;
    const bool shift = (modifiers & kXModShift) != 0;
    const bool alt = (modifiers & kXModAlt) != 0;

    const bool caretKey = key == kKeyHome || key == kKeyEnd || key == kKeyLeft || key == kKeyRight;
    // After a change to a wholly selected time field, the first caret key only commits it; the
    // caret moves with the next press.
    if (caretKey && modified_ && WholeFieldSelected()) {
        modified_ = false;
        Tell(kXMsgEditCommit);
        return true;
    }

    // The end of the selection the caret sits at, and the other end.
    const XEditPos caret = Caret();
    const XEditPos start = HasSelection() ? SelectionStart() : caret;
    const XEditPos other = !HasSelection() ? caret : caret == SelectionStart() ? SelectionStop() : SelectionStart();
    switch (key) {
        case kKeyHome:
        case kKeyEnd: {
            const XEditPos target(key == kKeyHome ? 0 : Length());
            if (shift) {
                if (key == kKeyHome)
                    SetSelection(target, start, true);
                else
                    SetSelection(start, target, true);
                return true;
            }
            RepaintSelection();
            model_.CollapseAt(target);
            SetSelection(target, target, true);
            return true;
        }
        case kKeyLeft:
        case kKeyRight: {
            const int32 step = key == kKeyLeft ? -1 : 1;
            if (shift) {
                // The end away from the caret stays fixed. With 2..5 selected and the caret at 5,
                // Right gives 2..6 and Left gives 2..4.
                SetSelection(other, XEditPos(caret.x + step), true);
                return true;
            }
            // Without Shift the move starts from the selection's end in the direction of travel:
            // from 2..5, Right goes to 6 and Left to 1.
            const XEditPos from = !HasSelection() ? caret : key == kKeyLeft ? SelectionStart() : SelectionStop();
            const XEditPos to(model_.Clamp(from.x + step));
            SetSelection(to, to, true);
            return true;
        }
        // Alt with Backspace undoes. Otherwise the caret at 0 with no selection has nothing before
        // it, and the key is consumed without touching modified_.
        case kKeyBackspace:
            if (alt)
                Undo();
            else if (caret != XEditPos(0) || HasSelection())
                DeleteBackward();
            return true;
        case kKeyDelete: DeleteForward(); return true;
        case kKeyTab:
            if (owner_) owner_->FocusSibling(shift);
            return true;
        // Nothing is committed on this line; giving up the focus leads to LoseFocus, which sends
        // the commit if the text was modified.
        case kKeyReturn: SetFocus(false); return false;
        case kKeyEscape:
            // Only a change made in this edit is taken back: the step that put the text in
            // (a template's text, a parameter's value) stays.
            if (modified_) Undo();
            // Undo can set the flag again through DeleteRange, so it is cleared after it;
            // otherwise losing focus would commit the text just restored.
            modified_ = false;
            SetFocus(false);
            return false;
        case kKeyUp:
        case kKeyDown:
            if (owner_) owner_->Step(key == kKeyUp, 1);
            return true;
        case kKeyPageUp:
        case kKeyPageDown:
            if (owner_) owner_->Step(key == kKeyPageUp, 10);
            return true;
        default: break;
    }
    // Control and Alt combinations are left to the caller. Any other key counts as consumed, even
    // when TypeChar rejects it.
    if (modifiers & (kXModControl | kXModAlt)) return false;
    TypeChar(key, shift);
    return true;
}

// ==== XTextEditView ============================================================================

XTextEditView::XTextEditView() {
    SetFrame(XRect(0, 0, 100, 100));
    // The look-and-feel draws the background (nothing in both of them): what lies beneath
    // shows around the clipping child.
    setOpaque(false);
    // The inset of one pixel leaves the edge of the look-and-feel's background uncovered by the
    // text.
    auto* clip = new XView(XRect(1, 1, 99, 99));
    clip->SetName("clipping child");
    clip->SetResizeMask(kXResizeLeft | kXResizeRight | kXResizeTop | kXResizeBottom);
    auto* box = new XEditBox(this);
    box->SetFrame(XRect(0, 0, kBoxWidth, clip->Height()));
    box->SetResizeMask(kXResizeLeft | kXResizeRight | kXResizeTop | kXResizeBottom);
    clip->AddChild(box);
    AddChild(clip);
    clip_ = clip;
    box_ = box;
}

XTextEditView::~XTextEditView() {
    // Editing ends while the editor is still whole; then the inner views (when whoever
    // destroys the tree has not deleted them yet) go with it.
    if (XEditBox* box = EditBox()) {
        box->EndEditing();
        // Cut off only after EndEditing, which needs the owner to deliver a last commit. The box's
        // destructor ends editing once more and must not call back into this half-destroyed
        // editor.
        box->ForgetOwner();
        delete box;
    }
    delete ClippingChild();
}

bool XTextEditView::AcceptsChar(char) {
    return true;
}

void XTextEditView::Step(bool up, int32 amount) {
    if (XEditBox* box = EditBox()) box->StepField(up, amount);
}

void XTextEditView::NotifyEdited() {
    XMessage m(kXMsgEditFinished);
    // Cast to XView* before it becomes an untyped pointer, so a receiver has to cast it back to
    // that same type to get a valid address.
    m.AddPointer("texteditview", static_cast<XView*>(this));
    (void)Invoke(&m);  // nothing to send to: no message or no live target
}

void XTextEditView::SetText(const char* text, bool record) {
    XEditBox* box = EditBox();
    if (!box) return;
    if (!text || !*text) {
        box->Clear();
        return;
    }
    // Setting the same text again is skipped, so a parameter refresh does not disturb the caret,
    // selection or scroll position.
    if (box->Text() == text) return;
    box->Clear();
    box->InsertText(text, record);
}

void XTextEditView::GetText(XString& out) const {
    out = Text();
}

XString XTextEditView::Text() const {
    XEditBox* box = EditBox();
    return box ? box->Text() : XString();
}

void XTextEditView::ClearText() {
    if (XEditBox* box = EditBox()) box->Clear();
}

void XTextEditView::SelectAll() {
    if (XEditBox* box = EditBox()) box->SelectAll();
}

// ---- view operations --------------------------------------------------------------------------

void XTextEditView::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    XEditBox* box = EditBox();
    if (!box) return;
    box->SetForeColor(ForeColor());
    box->SetBackColor(BackColor());
    box->SetFont(FontPointer());
    if (XView* clip = ClippingChild()) clip->SetBackColor(BackColor());

    // The highlight defaults to the control's own colours swapped, and the template may override
    // either one.
    XColor fore = BackColor();
    XColor back = ForeColor();
    (void)attrs.FindColor("hiliteforecolor", &fore);  // a missing colour keeps the default
    (void)attrs.FindColor("hilitebackcolor", &back);
    box->SetHighlightColors(fore, back);

    const char* text = nullptr;
    if (attrs.FindString("text", &text) == kXOk) SetText(text, true);

    ForEachTemplateStyleWord(attrs, [box](const char* word) {
        if (!strcasecmp(word, "numeric"))
            box->SetNumeric(true);
        else if (!strcasecmp(word, "readonly"))
            box->SetReadOnly(true);
        else if (!strcasecmp(word, "inspinner"))
            box->SetInSpinner(true);
        else if (!strcasecmp(word, "password"))
            box->SetPassword(true);
    });

    // Comes last, so the value of a bound parameter replaces any text given by the template.
    if (Param()) ParamChanged(kXParamChanged, Param(), 0);
}

// Paints only the background; the box inside the clipping child draws text, selection and caret.
void XTextEditView::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    SetupPort(port);
    if (XLookAndFeel* style = GuiStyle()) style->DrawTextEditBackground(this, Bounds(true), port);
}

void XTextEditView::SizeChanged(int32 dw, int32 dh) {
    XControl::SizeChanged(dw, dh);
    // The clipping child (and the box with it) follows first, so that the box's frame set
    // here is the last word; the toolkit's own follow-up then finds nothing to change.
    if (XView* clip = ClippingChild()) clip->parentSizeChanged();
    if (XEditBox* box = EditBox()) box->SetFrame(XRect(0, 0, kBoxWidth, Height()));
}

bool XTextEditView::KeyDown(int32 key, int32 modifiers) {
    XEditBox* box = EditBox();
    return box ? box->KeyDown(key, modifiers) : false;
}

void XTextEditView::SetFocus(bool on) {
    if (XEditBox* box = EditBox()) box->SetFocus(on);
}

void XTextEditView::FocusChanged(bool focused) {
    if (XEditBox* box = EditBox()) box->FocusChanged(focused);
}

void XTextEditView::FocusSibling(bool backwards) {
    XControl::FocusSibling(backwards);
    juce::Component* parent = getParentComponent();
    if (!parent) return;
    const int n = parent->getNumChildComponents();
    const int at = parent->getIndexOfChildComponent(this);
    if (n < 2 || at < 0) return;
    // Neighbours wrap around: with 4 children, going forward from 3 gives 0, and going backwards
    // from 0 gives (0 + 3) % 4 = 3. Adding n - 1 avoids a negative index.
    if (auto* next = dynamic_cast<XView*>(parent->getChildComponent((at + (backwards ? n - 1 : 1)) % n)))
        next->SetFocus(true);
}

// Besides the normal click handling, a touchable and enabled editor posts a request describing
// itself, its kind of input and its parameter, so that text can be entered by other means.
bool XTextEditView::Click(const XPoint& p) {
    XEditBox* box = EditBox();
    if (box && IsTouchable() && IsEnabled()) {
        XEntryRequest r;
        r.window = RootView();
        r.editor = static_cast<XView*>(this);
        r.numeric = box->IsNumeric();
        r.inSpinner = box->IsInSpinner();
        r.timeField = box->IsTimeField();
        r.param = Param();
        PostEntryRequest(r);
    }
    return XControl::Click(p);
}

// ---- handler ----------------------------------------------------------------------------------

void XTextEditView::MessageReceived(XMessage* m) {
    XEditBox* box = EditBox();
    if (!m || !box) return;
    switch (m->What()) {
        case kXMsgStepUp:
        case kXMsgStepDown:
            if (XParam* p = Param()) p->StepBy(m->What() == kXMsgStepUp ? 1 : -1, true);
            return;
        case kXMsgEditCommit:
            // Without a parameter, or while it disables the editor, the typed text stays in the
            // field and goes nowhere.
            if (XParam* p = Param(); p && !IsDisabledByParam()) {
                // A refused text leaves the parameter as it was: show its value again.
                if (!p->SetFromTextApproved(box->Text().CStr(), true)) ParamChanged(kXParamChanged, p, 0);
            }
            return;
        case kXMsgEditSelection: return;
        case 0x73656C41:  // 'selA'
            box->SelectAll();
            if (isVisible()) box->SetFocus(true);
            return;
        case kXMsgSetEditText:
            SetText(m->GetString("text"), true);
            if (m->GetBool("selectAll")) box->SelectAll();
            InvalidateBounds();
            return;
        default: XControl::MessageReceived(m);
    }
}

void XTextEditView::ParamChanged(int32 code, XParam* source, int32 userData) {
    // The null test matters for an editor without a parameter, where a null source would otherwise
    // equal Param().
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source && source == Param()) {
        XString text;
        // The application's translation comes first; the parameter's own text is used only when
        // there is no application. If neither supplies a text, the empty string clears the field.
        if (XApplication* app = GetApplication())
            app->Translate(text, source, static_cast<float>(source->Value()));
        else if (const char* t = source->Text())
            text = t;
        SetText(text.CStr(), true);
        return;
    }
    XControl::ParamChanged(code, source, userData);
}

}  // namespace juce_edition

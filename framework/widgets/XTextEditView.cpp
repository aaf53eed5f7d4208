// XTextEditView and XEditBox: the single-line text field.
#include "widgets/XTextEditView.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "qt/XFont.h"
#include "qt/XGraphicsPort.h"
#include "qt/XViewInput.h"

namespace {

// Keeps one line of text in a model and turns keys, presses and pulses into changes of its text,
// caret and selection. User edits only mark a commit as pending; the box later hands the commit to
// its owner, which writes the text into the bound parameter. Parameter changes travel the other
// way, through ParamChanged and SetText, without being marked as typed input. The focused box and
// the blink phase are shared by all boxes in the process, so a box has to give them up before it
// goes away.
XEditBox* gFocusedBox = nullptr;
// The blink phase of the focused box. One flag is enough because Draw and HandlePulse use it only
// together with gFocusedBox.
bool gCaretVisible = false;

// The frame of the edit box: far wider than any text, so that it only ever scrolls.
constexpr int32 kBoxWidth = 16000000;

QString ToQString(const std::u32string& text) {
    return QString::fromStdU32String(text);
}

}  // namespace

// ==== XEditBox =================================================================================

XEditBox::XEditBox(XTextEditView* owner) : XView(), owner_(owner) {
    SetName("edit_box");
}

// Leaves no pointer to a deleted box in gFocusedBox.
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

void XEditBox::Dispose() {
    EndEditing();
    XView::Dispose();
}

// Can run several times, from Dispose and from both destructors. LoseFocus clears gFocusedBox, so
// a second call commits nothing and only stops the pulses again.
void XEditBox::EndEditing() {
    if (gFocusedBox == this) LoseFocus();
    StopPulse(kXPulseCaret);
    StopPulse(kXPulseFieldStep);
}

// Calls the owner directly instead of posting, so a commit has been handled by the time this
// returns. The message lives on the stack for that call only.
void XEditBox::DeliverToOwner(int32 what) {
    if (!owner_) return;
    XMessage m(what);
    owner_->MessageReceived(&m);
}

QString XEditBox::Text() const {
    return ToQString(model_.Text());
}

// ---- geometry ---------------------------------------------------------------------------------

QString XEditBox::DisplayText() const {
    // Drawing and measuring both use this string, so the caret lines up with the asterisks rather
    // than with the hidden letters.
    return password_ ? QString(Length(), QLatin1Char('*')) : Text();
}

// Measures the prefix as one string. An index past the end gives the full width, and without a
// font each position is 0.
int32 XEditBox::CharX(int32 i) const {
    XFont* font = Font();
    if (!font || i <= 0) return 0;
    const QString shown = DisplayText();
    return font->TextWidth(shown.left(std::min<int32>(i, static_cast<int32>(shown.size()))));
}

// Finds the first character whose right edge reaches x, so the caret lands before the character
// pressed. With characters 8 wide, x = 10 fails against 8, passes against 16 and returns 1; an x
// beyond the text returns the length.
int32 XEditBox::PositionAt(int32 x) const {
    const int32 n = Length();
    for (int32 i = 0; i < n; ++i)
        if (CharX(i + 1) >= x) return i;
    return n;
}

XRect XEditBox::CaretRect() const {
    const XRect b = Bounds(true);
    const int32 x = CharX(Caret().x);
    return XRect(x, b.top, x + 1, b.bottom);
}

XRect XEditBox::SelectionRect() const {
    const XRect b = Bounds(true);
    return XRect(CharX(SelectionStart().x), b.top, CharX(SelectionStop().x) + 2, b.bottom);
}

void XEditBox::ScrollToCaret() {
    // The visible width is that of the clipping parent, since the box itself is millions of pixels
    // wide. A caret that left the view is brought back 12 pixels inside the edge: with a width of
    // 98 and the caret at 120, the scroll is -(120 + 12 - 98) = -34, which puts it at 86.
    const int32 w = Parent() ? Parent()->Width() : Width();
    const int32 left = CharX(Caret().x) + ScrollOffset().x;  // the caret in local coordinates
    if (left < 0)
        ScrollBy(-left + 12, 0);
    else if (left >= w)
        ScrollBy(-(left + 12 - w), 0);
}

void XEditBox::InvalidateCaret() {
    XRect r = CaretRect();
    r.right += 1;
    InvalidateRect(r);
}

// Serves as a hit test as well as a cursor choice: MouseDown and KeyDown ask it whether stepping
// applies. The step cursors need time mode and a selection that covers exactly the field around
// the caret. In a box 20 high, y = 10 still steps up and y = 11 steps down.
int XEditBox::CursorAt(const XPoint& p) {
    if (readonly_ || OwnerDisabled()) return 0;
    if (!timeMode_ || !HasSelection()) return 1;
    int32 start = 0;
    int32 end = 0;
    FieldAroundCaret(start, end);
    if (SelectionStart().x != start || SelectionStop().x != end) return 1;
    const XRect r = SelectionRect();
    if (!r.Contains(p.x, p.y)) return 1;
    return p.y <= Height() / 2 ? kXCursorStepUp : kXCursorStepDown;
}

// ---- view operations --------------------------------------------------------------------------

void XEditBox::Attached() {
    const bool first = !WasAttached();
    XView::Attached();
    if (first && hackTabFocus_)
        if (IViewContainer* w = Window()) w->AddTabView(this);
}

void XEditBox::FrameChanged(const XPoint& delta) {
    XView::FrameChanged(delta);
    ScrollToCaret();
}

void XEditBox::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    const XRect b = Bounds(true);
    port->EraseRect(&b);

    XColor ink = ForeColor();
    // Halving black would leave it black, so black ink gets a fixed grey to look disabled.
    if (OwnerDisabled()) {
        if (ink == XColor(0, 0, 0, 255))
            ink = XColor(80, 80, 80, 255);
        else
            ink.ScalePercent(50);
    }
    port->SetForeColor(ink);
    const int32 fontHeight = Font() ? Font()->Height() : 10;
    const int32 h = b.Height();
    // Centres the line: a height of 20 and a font of 12 give 10 - 6 = 4 below the top. A font as
    // tall as the box or taller starts one pixel down instead.
    const int32 y = fontHeight >= h ? b.top + 1 : b.top + (h / 2 - fontHeight / 2);
    if (!model_.IsEmpty()) DrawText(XPoint(0, y), DisplayText());

    if (gFocusedBox == this && gCaretVisible && !HasSelection()) {
        port->SetForeColor(ForeColor());
        const XRect caret = CaretRect();
        port->FillRect(&caret);
    }
    // Painted over the text at partial opacity, so the characters stay readable beneath it.
    if (HasSelection()) {
        port->SetForeColor(hiliteBack_);
        FillRectAlpha(SelectionRect(), 128);
    }
}

// ---- editing ----------------------------------------------------------------------------------

void XEditBox::CollapseAt(XEditPos p) {
    model_.CollapseAt(p);
}

// Leaves pendingCommit_ alone, because SetText also inserts parameter text through here; typing
// sets the flag itself in KeyDown.
void XEditBox::Insert(const QString& text, bool recordUndo) {
    model_.Insert(text.toStdU32String(), recordUndo);
    ScrollToCaret();
    Invalidate();
}

void XEditBox::DeleteRange(XEditPos a, XEditPos b, bool recordUndo) {
    model_.DeleteRange(a, b, recordUndo);
    pendingCommit_ = true;
    ScrollToCaret();
    Invalidate();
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
    pendingCommit_ = true;
}

void XEditBox::Clear() {
    model_.Clear();
    ScrollTo(0, 0);
    Invalidate();
}

// Clamps both ends, so callers may pass positions outside the text, such as one step left of 0. If
// the range is unchanged, only the caret is set and scrolled into view, and the owner is not told.
void XEditBox::SetSelection(XEditPos a, XEditPos b, bool redraw) {
    a = XEditPos(std::clamp<int32>(a.x, 0, Length()));
    b = XEditPos(std::clamp<int32>(b.x, 0, Length()));
    if (a == SelectionAnchor() && b == SelectionEnd()) {
        model_.SetCaret(a);
        ScrollToCaret();
        return;
    }
    if (redraw) InvalidateCaret();
    model_.SetCaret(a);
    model_.SetRange(a, b);
    if (redraw) {
        ScrollToCaret();
        Invalidate();
    }
    DeliverToOwner(kXMsgEditSelection);
}

void XEditBox::SelectAll() {
    SetSelection(XEditPos(0), XEditPos(Length()), true);
}

// Invalidates the old caret place before moving. The new place is invalidated here only if the
// view did not scroll.
void XEditBox::MoveCaret(int n) {
    InvalidateCaret();
    const XPoint before = ScrollOffset();
    model_.SetCaret(XEditPos(Caret().x + n));
    ScrollToCaret();
    if (ScrollOffset() == before) InvalidateCaret();
}

// Reverses one record: an insertion is deleted, and otherwise the removed text goes back in at its
// start. Both pass false for recordUndo, so undoing does not add records of its own.
void XEditBox::Undo() {
    XEditRecord r;
    if (!model_.PopUndo(r)) return;
    if (r.kind == XEditRecord::kInsertion) {
        DeleteRange(r.start, r.end, false);
    } else {
        CollapseAt(r.start);
        Insert(ToQString(r.text), false);
    }
}

// Does nothing unless the model says that a field is selected. If 99 at positions 2 to 4 becomes
// 100, the new length 3 gives an end of 5 instead of 4, so 2 to 5 is selected and the next step
// still finds a whole field. The owner hears EditFinished after each step, not just at focus loss.
void XEditBox::StepField(bool up, int amount) {
    if (model_.IsEmpty() || OwnerDisabled() || !model_.FieldSelected()) return;
    stepping_ = true;
    const int32 start = SelectionStart().x;
    const int32 stop = SelectionStop().x;
    int32 length = 0;
    // The selection covers the new field (a field that grew from 99 to 100 or shrank).
    if (model_.StepSelectedField(up, amount, &length) && start + length != stop)
        SetSelection(XEditPos(start), XEditPos(start + length), true);
    if (owner_) owner_->EditFinished();
    Invalidate();
}

// ---- focus ------------------------------------------------------------------------------------

void XEditBox::SetFocus(bool focus) {
    XView::SetFocus(focus);
}

void XEditBox::FocusChanged(bool focused) {
    if (focused) {
        StartPulse(kXPulseCaret, kXCaretPeriodMs, false);
        gFocusedBox = this;
        gCaretVisible = true;
        SelectAll();
        InvalidateCaret();
        return;
    }
    // A loss that arrives after editing has already ended is ignored, so nothing is committed
    // twice.
    if (gFocusedBox == this) LoseFocus();
}

void XEditBox::LoseFocus() {
    StopPulse(kXPulseCaret);
    if (gFocusedBox == this) gFocusedBox = nullptr;
    CollapseAt(XEditPos(0));
    ScrollTo(0, 0);
    // The flag is cleared before delivery, so anything the commit sets off that ends editing again
    // finds nothing pending.
    if (pendingCommit_) {
        pendingCommit_ = false;
        DeliverToOwner(kXMsgEditCommit);
    }
    if (owner_) owner_->EditFinished();
    Invalidate();
}

// ---- pulses -----------------------------------------------------------------------------------

void XEditBox::HandlePulse(int32 code) {
    if (code == kXPulseCaret) {
        // The caret does not blink while text is selected, because Draw hides it then.
        if (gFocusedBox == this && !HasSelection()) {
            gCaretVisible = !gCaretVisible;
            InvalidateCaret();
        }
        return;
    }
    if (code == kXPulseFieldStep) {
        // Repeats in the direction chosen at the press, even if the pointer has since moved to the
        // other half of the field.
        if (stepping_) StepField(stepUp_, 1);
        return;
    }
    XView::HandlePulse(code);
}

// ---- mouse ------------------------------------------------------------------------------------

bool XEditBox::MouseDown(const XPoint& p, int button) {
    if (button != 1 || readonly_ || OwnerDisabled()) return XView::MouseDown(p, button);
    mouseDown_ = true;
    stepping_ = false;
    // Focus is taken before the caret is placed, because gaining it selects the whole text and
    // would override the selection made below.
    SetFocus(true);

    const int cursor = CursorAt(p);
    if (cursor == kXCursorStepUp || cursor == kXCursorStepDown) {
        stepUp_ = cursor == kXCursorStepUp;
        // The first step happens at once; the pulse repeats it until MouseUp stops it.
        StepField(stepUp_, 1);
        StartPulse(kXPulseFieldStep, kXFieldStepPeriodMs, false);
        return true;
    }
    // Commits before the press is turned into a position, because the commit can replace the text
    // through ParamChanged and so move the characters.
    if (pendingCommit_) {
        pendingCommit_ = false;
        DeliverToOwner(kXMsgEditCommit);
    }
    const XEditPos oldCaret = Caret();
    model_.SetCaret(XEditPos(PositionAt(p.x)));
    const XEditPos caret = Caret();
    // A drag selects from the pressed position; a Shift press extends from the old caret.
    dragAnchor_ = IsShiftDown() ? oldCaret : caret;

    if (IsShiftDown()) {
        // The selection as a range, whichever of its points the keys moved last.
        XEditPos a = SelectionStart();
        // A press outside the range moves the end nearer to it: with 3 to 6 selected, a press at 1
        // gives 1 to 6 and a press at 8 gives 3 to 8.
        XEditPos b = SelectionStop();
        if (caret < a)
            a = caret;
        else if (b < caret)
            b = caret;
        else if (caret.x > (b.x - a.x) / 2)
            b = caret;
        else
            a = caret;
        SetSelection(a, b, true);
    } else if (IsDoubleClickPending()) {
        if (timeMode_) {
            int32 start = 0;
            int32 end = 0;
            FieldAroundCaret(start, end);
            SetSelection(XEditPos(start), XEditPos(end), true);
            // Marked as pending although the text is unchanged. KeyDown needs the flag to commit
            // when an arrow key leaves the field, and a focus loss will commit too.
            pendingCommit_ = true;
            Invalidate();
        } else {
            SelectAll();
        }
    } else {
        InvalidateCaret();
        SetSelection(caret, caret, true);
        Invalidate();
    }
    return true;
}

bool XEditBox::MouseMoved(const XPoint& p, int buttons) {
    // The pressed position stays fixed and the pair is passed in rising order: from 5, dragging to
    // 2 selects 2 to 5 and dragging to 8 selects 5 to 8. A press that started stepping does not
    // select.
    if (mouseDown_ && !stepping_ && !readonly_ && !OwnerDisabled()) {
        const XEditPos at(PositionAt(p.x));
        if (at < dragAnchor_)
            SetSelection(at, dragAnchor_, true);
        else
            SetSelection(dragAnchor_, at, true);
        return true;
    }
    return XView::MouseMoved(p, buttons);
}

bool XEditBox::MouseUp(const XPoint&, int) {
    mouseDown_ = false;
    if (stepping_) {
        StopPulse(kXPulseFieldStep);
        stepping_ = false;
    }
    return true;
}

// ---- keys -------------------------------------------------------------------------------------

bool XEditBox::KeyDown(int key, int* modifiers) {
    if (OwnerDisabled() || readonly_) return false;
    const int mods = modifiers ? *modifiers : 0;
    const bool shift = (mods & 0x03) != 0;
    const bool control = (mods & 0x0C) != 0;

    if (timeMode_ && pendingCommit_ && (key == 1 || key == 4 || key == 28 || key == 29)) {
        // Probes at the caret on the top edge; a step cursor there means that one whole field is
        // selected. The key is then used up by the commit, and the next press moves the caret as
        // usual.
        const int zone = CursorAt(XPoint(CharX(Caret().x), Bounds(true).top));
        if (zone == kXCursorStepUp || zone == kXCursorStepDown) {
            pendingCommit_ = false;
            DeliverToOwner(kXMsgEditCommit);
            return true;
        }
    }

    switch (key) {
        case 1:  // Home
        case 4:  // End
        {
            const XEditPos target(key == 1 ? 0 : Length());
            if (shift) {
                if (!HasSelection()) CollapseAt(Caret());
                // Extends from the lower end of the selection: with 2 to 5 selected in 9
                // characters, End gives 2 to 9.
                const XEditPos earlier = SelectionStart();
                SetSelection(earlier, target, true);
            } else {
                if (HasSelection()) {
                    InvalidateCaret();
                    CollapseAt(SelectionAnchor());
                    Invalidate();
                }
                MoveCaret(target.x - Caret().x);
            }
            return true;
        }
        case 28:  // Left
        case 29:  // Right
        {
            const int step = key == 28 ? -1 : 1;
            if (shift) {
                if (!HasSelection()) CollapseAt(Caret());
                // Moves the anchor and keeps the other end fixed. From a caret at 4, Left selects
                // 3 to 4 and a second Left 2 to 4; SetSelection stops it at the ends of the text.
                SetSelection(XEditPos(SelectionAnchor().x + step), SelectionEnd(), true);
            } else {
                if (HasSelection()) {
                    CollapseAt(key == 28 ? SelectionStart() : SelectionStop());
                    Invalidate();
                }
                MoveCaret(step);
            }
            return true;
        }
        case 30:
        case 31:
            // Goes through the owner's virtual StepField so that a subclass can step in its own
            // way; the base version comes straight back to this box.
            if (owner_) owner_->StepField(key == 30, 1);
            return true;
        case 11:
        case 12:
            if (owner_) owner_->StepField(key == 11, 10);
            return true;
        case 8:  // Backspace
            if (control)
                Undo();
            else if (Caret() != XEditPos(0) || HasSelection())
                DeleteBackward();
            return true;
        case 127: DeleteForward(); return true;
        case 10:  // Return or Enter
            // The commit comes from losing the focus. The key is still reported as unhandled,
            // unlike Escape, so the caller can act on it.
            SetFocus(false);
            return false;
        case 27:  // Escape
            // Has to come before the focus goes, since LoseFocus commits whenever this flag is
            // set.
            pendingCommit_ = false;
            SetFocus(false);
            return true;
        case 9:  // Tab
            if (owner_) owner_->TabFocus(!shift);
            return true;
        default: break;
    }

    // The mask includes both control bits, so such combinations are not typed as text.
    if (mods & 0x3C) return false;
    if (!XEditText::IsTypable(key)) return false;
    // The owner judges the key before TypedChar converts it for Shift and numeric mode. Nothing is
    // changed until all the tests have passed, so a refused key leaves the selection as it was.
    if (owner_ && !owner_->AcceptChar(static_cast<char>(key))) return false;
    char c = 0;
    if (!XEditText::TypedChar(key, shift, numeric_, c)) return false;
    if (HasSelection()) DeleteRange(SelectionAnchor(), SelectionEnd(), true);
    Insert(QString(QLatin1Char(c)), true);
    pendingCommit_ = true;
    CollapseAt(Caret());
    return true;
}

// ==== XTextEditView ============================================================================

XTextEditView::XTextEditView() : XControl() {
    SetFrame(XRect(0, 0, 100, 100));
    SetBackColor(XColor(255, 255, 255, 255));
    SetForeColor(XColor(0, 0, 0, 255));
    clip_ = new XView();
    clip_->SetName("clipping child");
    // Leaves one pixel on each side for the editor's frame, 98 by 98 inside the starting 100 by
    // 100.
    clip_->SetFrame(XRect(1, 1, 99, 99));
    clip_->SetResizeMask(kResizeAll);
    box_ = new XEditBox(this);
    box_->SetFrame(XRect(0, 0, kBoxWidth, clip_->Height()));
    box_->SetResizeMask(kResizeAll);
    clip_->AddChild(box_);
    AddChild(clip_);
}

XTextEditView::~XTextEditView() {
    // Editing ends while the editor is still whole; the box then no longer reports to it.
    if (box_) {
        // A commit made here reaches the XTextEditView versions of the virtual methods, because
        // any subclass part is already destroyed.
        box_->EndEditing();
        box_->ForgetOwner();
    }
}

bool XTextEditView::AcceptChar(char) {
    return true;
}

void XTextEditView::StepField(bool up, int amount) {
    if (box_) box_->StepField(up, amount);
}

void XTextEditView::EditFinished() {
    XMessage m(kXMsgEditFinished);
    m.AddPointer("texteditview", this);
    (void)Invoke(&m);  // nothing to send to: no message or no live target
}

void XTextEditView::SetText(QString text, bool recordUndo) {
    // Equal text is left alone, so a parameter reporting the value just typed does not disturb the
    // caret or selection.
    if (!box_ || text == box_->Text()) return;
    box_->Clear();
    if (!text.isEmpty()) box_->Insert(text, recordUndo);
}

QString XTextEditView::Text() const {
    return box_ ? box_->Text() : QString();
}

void XTextEditView::GetText(XString& out) const {
    out = Text().toLatin1().constData();
}

void XTextEditView::ClearText() {
    if (box_) box_->Clear();
}

void XTextEditView::SelectAll() {
    if (box_) box_->SelectAll();
}

// ---- view operations --------------------------------------------------------------------------

void XTextEditView::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    box_->SetBackColor(BackColor());
    box_->SetForeColor(ForeColor());
    box_->SetJustification(Justification());

    // The highlight colours start as the editor's own colours swapped, and the attributes may
    // replace either one.
    XColor fore = BackColor();
    XColor back = ForeColor();
    (void)attrs.FindColor("hiliteforecolor", &fore);  // a missing colour keeps the default
    (void)attrs.FindColor("hilitebackcolor", &back);
    box_->SetHighlightColors(fore, back);

    const char* text = nullptr;
    if (attrs.FindString("text", &text) == kXOk) SetText(QString::fromUtf8(text ? text : ""), true);
    box_->SetFont(Font());

    // Words match in any letter case and unknown ones are ignored. No word restores a default, so
    // configuring again without a word leaves its flag as it was.
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "noframe"))
            frame_ = false;
        else if (!strcasecmp(word, "simpleframe"))
            simpleFrame_ = true;
        else if (!strcasecmp(word, "numeric"))
            box_->SetNumeric(true);
        else if (!strcasecmp(word, "readonly"))
            box_->SetReadOnly(true);
        else if (!strcasecmp(word, "inspinner"))
            box_->SetInSpinner(true);
        else if (!strcasecmp(word, "password"))
            box_->SetPassword(true);
        else if (!strcasecmp(word, "hackTabFocus"))
            box_->SetHackTabFocus(true);
    });

    // Comes after the "text" attribute, so the text of a bound parameter wins over it.
    if (XParam* p = Param()) SetText(QString::fromUtf8(p->Text()), true);

    bool focus = false;
    if (attrs.FindBool("defaultFocus", &focus) == kXOk) {
        SetDefaultFocus(focus);
        box_->SetDefaultFocus(focus);
    }
}

void XTextEditView::Attached() {
    XControl::Attached();
}

void XTextEditView::FrameChanged(const XPoint& delta) {
    XControl::FrameChanged(delta);
    // Restores the full width, so resizing the editor cannot narrow the box. The test is needed
    // because the constructor sets the first frame before the box exists.
    if (box_) box_->SetFrame(XRect(0, 0, kBoxWidth, Height()));
}

void XTextEditView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    // No GUI styles are defined, so the frame is always drawn here.
    const XRect b = Bounds(true);
    port->EraseRect(&b);
    if (frame_) DrawFrame3D(b, simpleFrame_ ? kFrameFlat : (kFramePressed | kFrameThin));
}

bool XTextEditView::KeyDown(int key, int* modifiers) {
    return box_ ? box_->KeyDown(key, modifiers) : false;
}

// Focus belongs to the box, not to the editor, so requests and changes are handed down to it.
void XTextEditView::SetFocus(bool focus) {
    if (box_) box_->SetFocus(focus);
}

void XTextEditView::FocusChanged(bool focused) {
    if (box_) box_->FocusChanged(focused);
}

XView* XTextEditView::Click(const XPoint& p) {
    // Describes the field for an outside entry panel, and the click then continues to the base
    // class either way.
    if (TapRequest() && IsEnabled() && box_) {
        XEntryRequest r;
        r.windowField = "pWidget";
        r.window = TopLevelWidget();
        r.editor = this;
        r.numeric = box_->IsNumeric();
        r.inSpinner = box_->IsInSpinner();
        r.timeField = box_->IsTimeMode();
        r.param = Param();
        PostEntryRequest(r);
    }
    return XControl::Click(p);
}

// ---- handler ----------------------------------------------------------------------------------

void XTextEditView::MessageReceived(XMessage* m) {
    if (!m || !box_) return;
    switch (m->What()) {
        case kXMsgStepUp:
            // Changes only the parameter; the shown text follows when ParamChanged reports the new
            // value.
            if (XParam* p = Param()) p->StepBy(1, true);
            return;
        case kXMsgStepDown:
            if (XParam* p = Param()) p->StepBy(-1, true);
            return;
        // Without a parameter, or while it disables the editor, the typed text stays in the box
        // and goes nowhere else.
        case kXMsgEditCommit:
            if (XParam* p = Param(); p && !IsDisabledByParam())
                p->SetFromTextApproved(box_->Text().toLatin1().constData(), true);
            return;
        case kXMsgEditSelection: return;
        case kXMsgSetEditText:
            SetText(QString::fromUtf8(m->GetString("text")), true);
            if (m->GetBool("selectAll")) SelectAll();
            Invalidate();
            return;
        default: XControl::MessageReceived(m);
    }
}

// Shows a new value of the bound parameter in the application's wording, or in the parameter's
// short text when there is no application. These notices stop here; other codes and other
// parameters go to the base class.
void XTextEditView::ParamChanged(int32 code, XParam* p, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && p && p == Param()) {
        XString text;
        if (XApplication* app = GetApplication())
            app->Translate(text, p, static_cast<float>(p->Value()));
        else
            text = p->ShortText();
        SetText(QString::fromUtf8(text.CStr()), true);
        return;
    }
    XControl::ParamChanged(code, p, userData);
}

// XTextEditView and XEditBox: the single-line text field.
#include "qt/widgets/XTextEditView.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "editions/XQtEdition.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XViewInput.h"

namespace {

QString ToQString(const std::u32string& text) {
    return QString::fromStdU32String(text);
}

}  // namespace

// ==== XEditBox =================================================================================

XEditBox::XEditBox(XTextEditView* owner) : XView(), XEditBoxBase(kQtEditBoxEdition, owner, owner) {
    SetName("edit_box");
}

XEditBox::~XEditBox() {
    // Done here because virtual hooks called from this body still reach this class's overrides;
    // from a base destructor they would not.
    EndEditing();
}

XEditBox* XEditBox::FocusedBox() {
    // The cast yields null when nothing has the focus or when the focused view is of another kind.
    return dynamic_cast<XEditBox*>(Focused());
}

XTextEditView* XEditBox::Owner() const {
    // The downcast holds because the constructor accepts only an XTextEditView as owner.
    return static_cast<XTextEditView*>(EditOwner());
}

void XEditBox::Dispose() {
    EndEditing();
    XView::Dispose();
}

QString XEditBox::Text() const {
    return ToQString(Model().Text());
}

void XEditBox::Insert(const QString& text, bool recordUndo) {
    InsertText(text.toStdU32String(), recordUndo);
}

bool XEditBox::DoubleClickPending() const {
    return IsDoubleClickPending();
}

// ---- geometry ---------------------------------------------------------------------------------

QString XEditBox::DisplayText() const {
    // Drawing and measuring both use this string, so in a password box the caret and the selection
    // line up with the asterisks rather than with the hidden text.
    return IsPassword() ? QString(Length(), QLatin1Char('*')) : Text();
}

int32 XEditBox::CharX(int32 i) const {
    XFont* font = Font();
    // Without a font every position measures 0; an index past the end is held to the full text
    // width below.
    if (!font || i <= 0) return 0;
    const QString shown = DisplayText();
    return font->TextWidth(shown.left(std::min<int32>(i, static_cast<int32>(shown.size()))));
}

int32 XEditBox::IndexAt(int32 x) const {
    const int32 n = Length();
    // Picks the first character whose right edge reaches x, with no rounding at its middle. With
    // characters 8 pixels wide, x = 8 gives 0 and x = 9 gives 1; beyond the last character the
    // result is the text length.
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
    // The 2 extra pixels keep the rectangle from being empty when start and stop coincide, and put
    // a caret standing at the selection's end inside it, which CaretInField depends on.
    return XRect(CharX(SelectionStart().x), b.top, CharX(SelectionStop().x) + 2, b.bottom);
}

bool XEditBox::ScrollToCaret() {
    const XPoint before = ScrollOffset();
    // The visible width is the clipping child's; the box itself is far wider, so its own width
    // would hardly ever ask for a scroll.
    const int32 w = Parent() ? Parent()->Width() : Width();
    // The caret is brought back to 12 pixels inside the edge it crossed. With w = 100 and no
    // offset, a caret at 130 scrolls by -(130 + 12 - 100) = -42 and lands at 88; one at -5 scrolls
    // by 17 and lands at 12.
    const int32 left = CharX(Caret().x) + ScrollOffset().x;  // the caret in local coordinates
    if (left < 0)
        ScrollBy(-left + 12, 0);
    else if (left >= w)
        ScrollBy(-(left + 12 - w), 0);
    return ScrollOffset() != before;
}

void XEditBox::RepaintCaret() {
    XRect r = CaretRect();
    r.right += 1;
    InvalidateRect(r);
}

void XEditBox::SelectionChanging(bool redraw) {
    if (redraw) RepaintCaret();
}

void XEditBox::SelectionChanged(bool redraw) {
    // Without redraw the scroll is skipped too, so the caret may stay outside the visible part
    // until a later call scrolls to it.
    if (!redraw) return;
    ScrollToCaret();
    Invalidate();
}

int XEditBox::CursorAt(const XPoint& p) {
    // The middle line counts as the upper half: in a box 20 high, y = 10 is upper and y = 11 is
    // lower.
    return ZoneFor(SelectionRect().Contains(p.x, p.y), p.y <= Height() / 2);
}

bool XEditBox::CaretInField() const {
    // The top of the bounds stands in for y, so only the horizontal position of the caret decides.
    return SelectionRect().Contains(CharX(Caret().x), Bounds(true).top);
}

// ---- view operations --------------------------------------------------------------------------

void XEditBox::Attached() {
    const bool first = !WasAttached();
    XView::Attached();
    // Registered once, at the first attachment. The flag comes from the editor's style word, so
    // Configure has to run before that for it to count.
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
    if (OwnerDisabled()) {
        // Halving black would leave it black, so a disabled box with black text gets a fixed dark
        // grey instead; other colours are scaled to 50 percent.
        if (ink == XColor(0, 0, 0, 255))
            ink = XColor(80, 80, 80, 255);
        else
            ink.ScalePercent(50);
    }
    port->SetForeColor(ink);
    const int32 fontHeight = Font() ? Font()->Height() : 10;
    const int32 h = b.Height();
    // Centres the line: a 14 pixel font in a height of 20 starts 10 - 7 = 3 below the top. A font
    // as tall as the box or taller starts 1 pixel down.
    const int32 y = fontHeight >= h ? b.top + 1 : b.top + (h / 2 - fontHeight / 2);
    if (!Model().IsEmpty()) DrawText(XPoint(0, y), DisplayText());

    // The caret gives way to a selection, and it uses the full fore colour even where the text was
    // drawn dimmed.
    if (IsFocused() && CaretShown() && !HasSelection()) {
        port->SetForeColor(ForeColor());
        const XRect caret = CaretRect();
        port->FillRect(&caret);
    }
    if (HasSelection()) {
        port->SetForeColor(HighlightBackColor());
        // Painted after the text at about half opacity, so the characters show through; an opaque
        // fill here would hide them.
        FillRectAlpha(SelectionRect(), 128);
    }
}

// ---- focus ------------------------------------------------------------------------------------

void XEditBox::SetFocus(bool focus) {
    XView::SetFocus(focus);
}

void XEditBox::FocusChanged(bool focused) {
    FocusChange(focused);
}

// ---- pulses -----------------------------------------------------------------------------------

void XEditBox::HandlePulse(int32 code) {
    // The controller sees each pulse first; codes it does not recognise go on to the view.
    if (!HandleBoxPulse(code)) XView::HandlePulse(code);
}

// ---- mouse and keys ---------------------------------------------------------------------------

bool XEditBox::MouseDown(const XPoint& p, int button) {
    if (button != 1 || !TakesInput()) return XView::MouseDown(p, button);
    Press(p);
    return true;
}

bool XEditBox::MouseMoved(const XPoint& p, int buttons) {
    return Drag(p) || XView::MouseMoved(p, buttons);
}

bool XEditBox::MouseUp(const XPoint&, int) {
    Release();
    return true;
}

bool XEditBox::KeyDown(int key, int* modifiers) {
    // A null modifiers pointer counts as no modifiers held.
    return HandleKey(key, modifiers ? *modifiers : 0);
}

// ==== XTextEditView ============================================================================

XTextEditView::XTextEditView() : XControl() {
    SetFrame(XRect(0, 0, 100, 100));
    SetBackColor(XColor(255, 255, 255, 255));
    SetForeColor(XColor(0, 0, 0, 255));
    clip_ = new XView();
    clip_->SetName("clipping child");
    // One pixel in from the 100 by 100 editor on each side, which leaves the border that the
    // editor draws uncovered.
    clip_->SetFrame(XRect(1, 1, 99, 99));
    clip_->SetResizeMask(kResizeAll);
    box_ = new XEditBox(this);
    box_->SetFrame(XRect(0, 0, kXEditBoxWidth, clip_->Height()));
    box_->SetResizeMask(kResizeAll);
    clip_->AddChild(box_);
    AddChild(clip_);
}

XTextEditView::~XTextEditView() {
    // Editing ends while the editor is still whole; the box then no longer reports to it.
    if (box_) {
        box_->EndEditing();
        box_->ForgetOwner();
    }
}

bool XTextEditView::AcceptChar(char) {
    return true;
}

void XTextEditView::StepField(bool up, int amount) {
    // A step by the box arrives through EditorStep at this virtual method, and the default hands
    // it back to the box; a subclass overrides it to step in its own way.
    if (box_) box_->StepField(up, amount);
}

void XTextEditView::EditFinished() {
    XMessage m(kXMsgEditFinished);
    m.AddPointer("texteditview", this);
    (void)Invoke(&m);  // nothing to send to: no message or no live target
}

void XTextEditView::SetText(QString text, bool recordUndo) {
    // Equal text returns before anything is cleared, so a parameter echoing back what was just
    // typed does not rebuild the field.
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
    // The box is a separate view with its own colours, justification and font, so what the base
    // class read from the template is copied to it.
    box_->SetBackColor(BackColor());
    box_->SetForeColor(ForeColor());
    box_->SetJustification(Justification());

    box_->ConfigureHighlight(attrs, ForeColor(), BackColor());

    const char* text = nullptr;
    if (attrs.FindString("text", &text) == kXOk) SetText(QString::fromUtf8(text ? text : ""), true);
    box_->SetFont(Font());

    ForEachStyleWord(attrs, [this](const char* word) {
        // The box is offered each style word first; only words it refuses are compared with the
        // editor's own, ignoring case.
        if (box_->ApplyStyleWord(word)) return;
        if (!strcasecmp(word, "noframe"))
            frame_ = false;
        else if (!strcasecmp(word, "simpleframe"))
            simpleFrame_ = true;
        else if (!strcasecmp(word, "hackTabFocus"))
            box_->SetHackTabFocus(true);
    });

    // With a bound parameter its text replaces the template's "text". This comes after the style
    // words, so the box's mode is already set when the text goes in.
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
    // The constructor sets the editor's frame before the box exists, so a frame change may arrive
    // while box_ is still null.
    if (box_) box_->SetFrame(XRect(0, 0, kXEditBoxWidth, Height()));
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
    // The simple frame changes only the kind of border; with "noframe" nothing is drawn whichever
    // style was chosen.
    if (frame_) DrawFrame3D(b, simpleFrame_ ? kFrameFlat : (kFramePressed | kFrameThin));
}

bool XTextEditView::KeyDown(int key, int* modifiers) {
    return box_ ? box_->KeyDown(key, modifiers) : false;
}

void XTextEditView::SetFocus(bool focus) {
    // Focus is passed to the box instead of being taken by the editor, which is why FocusedBox can
    // look for an XEditBox among focused views.
    if (box_) box_->SetFocus(focus);
}

void XTextEditView::FocusChanged(bool focused) {
    if (box_) box_->FocusChanged(focused);
}

XView* XTextEditView::Click(const XPoint& p) {
    // The entry request is posted in addition to the normal click, which still runs afterwards.
    if (TapRequest() && IsEnabled() && box_) {
        PostEntryRequest(box_->EntryRequest(TopLevelWidget(), this, Param()));
    }
    return XControl::Click(p);
}

// ---- handler ----------------------------------------------------------------------------------

void XTextEditView::MessageReceived(XMessage* m) {
    if (!m || !box_) return;
    // A committed text the parameter refuses leaves the field as typed.
    const auto latin1 = [this] { return std::string(box_->Text().toLatin1().constData()); };
    // Parameter messages are tried first, and any outcome but kOther means the message has been
    // dealt with.
    if (XApplyEditParamMessage(m->What(), Param(), IsDisabledByParam(), latin1) != XEditParamOutcome::kOther) return;
    switch (m->What()) {
        // Stops here so that the selection message does not reach the base class.
        case kXMsgEditSelection: return;
        case kXMsgSetEditText:
            SetText(QString::fromUtf8(m->GetString("text")), true);
            if (m->GetBool("selectAll")) SelectAll();
            // Needed in its own right, since SetText does nothing when the text is unchanged.
            Invalidate();
            return;
        default: XControl::MessageReceived(m);
    }
}

void XTextEditView::ParamChanged(int32 code, XParam* p, int32 userData) {
    // When the change yields a text for the field, it is shown and the base class is not told;
    // other changes go to XControl.
    if (XString text; XEditParamText(code, p, Param(), true, text)) {
        SetText(QString::fromUtf8(text.CStr()), true);
        return;
    }
    XControl::ParamChanged(code, p, userData);
}

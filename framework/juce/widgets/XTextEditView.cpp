// XTextEditView and XEditBox on JUCE: the one-line text field.
#include "juce/widgets/XTextEditView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "editions/XJuceEdition.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"

// Edits, draws and scrolls one line of text. The editor owns a clipping view that holds the box;
// the box keeps the text, turns pixels into character indexes and back, and reports to the editor,
// whose virtual methods let a derived field change the behaviour. Text enters through SetText,
// from the layout, a message or the bound parameter, and user input enters through the box's mouse
// and key handlers. Measured positions ignore scrolling, so painting, repainting and hit tests
// must each apply the scroll offset themselves.
inline namespace juce_edition {

namespace {

// How far past the caret the box scrolls when the caret leaves the visible part.
constexpr int32 kScrollMargin = 12;

// Null counts as empty text. The result has one element per code point, so caret and selection
// indexes count characters and not UTF-8 bytes.
std::u32string ToText32(const char* text) {
    const juce::String s = ToJuceText(text ? text : "");
    std::u32string out;
    out.reserve(static_cast<size_t>(s.length()));
    for (auto p = s.getCharPointer(); !p.isEmpty();) out.push_back(static_cast<char32_t>(p.getAndAdvance()));
    return out;
}

// Converts at most count characters; a count beyond the end, such as the default, means the whole
// text.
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
    // Halving would leave black unchanged, hence its own grey. Any other colour is halved by
    // channel: (200, 100, 50) becomes (100, 50, 25).
    if (c == XColor(0, 0, 0, 255)) return XColor(80, 80, 80, 255);
    return XColor(static_cast<uint8>(c.red * 0.5), static_cast<uint8>(c.green * 0.5), static_cast<uint8>(c.blue * 0.5),
                  c.alpha);
}

}  // namespace

// ==== XEditBox =================================================================================

XEditBox::XEditBox(XTextEditView* owner) : XEditBoxBase(kJuceEditBoxEdition, owner, owner) {
    SetName("edit_box");
    setWantsKeyboardFocus(true);
}

XEditBox::~XEditBox() {
    EndEditing();
}

// Null when nothing has the focus or when the focused object is not an XEditBox.
XEditBox* XEditBox::FocusedBox() {
    return dynamic_cast<XEditBox*>(Focused());
}

XTextEditView* XEditBox::Owner() const {
    // The downcast holds because the constructor accepts only an XTextEditView as owner.
    return static_cast<XTextEditView*>(EditOwner());
}

XString XEditBox::Text() const {
    return XString(ToUtf8(Model().Text()).c_str());
}

void XEditBox::InsertText(const char* text, bool record) {
    InsertText(ToText32(text), record);
}

// ---- geometry ---------------------------------------------------------------------------------

int32 XEditBox::CharX(int32 i) const {
    // Out-of-range indexes are clamped to the text. The whole prefix is measured and rounded once,
    // so rounding errors do not add up from character to character. Without a font every position
    // is 0.
    i = std::clamp<int32>(i, 0, Length());
    if (i == 0) return 0;
    const XFont* font = Font();
    if (!font) return 0;
    const std::string prefix = IsPassword() ? std::string(static_cast<size_t>(i), '*') : ToUtf8(Model().Text(), i);
    return static_cast<int32>(std::lround(font->TextWidth(prefix.c_str())));
}

// Walks the boundaries from the left and stops at the first one that reaches x. A point left of
// the text gives 0, one beyond its end gives the length.
int32 XEditBox::IndexAt(int32 x) const {
    const int32 n = Length();
    for (int32 i = 1; i <= n; ++i) {
        const int32 right = CharX(i);
        if (right < x) continue;
        // The prefix of i characters reaches x: the boundary after its last character when
        // x lies in that character's right half, else the one before it.
        const int32 width = right - CharX(i - 1);
        // For a character from 20 to 30 the limit is (10 + 1) / 2 = 5: x = 26 is 4 from the right
        // edge and gives i, x = 25 is 5 away and gives i - 1.
        return right - x < (width + 1) / 2 ? i : i - 1;
    }
    return n;
}

XRect XEditBox::CaretRect() const {
    const int32 x = CharX(Caret().x);
    return XRect(x, 0, x + 1, Height());
}

XRect XEditBox::SelectionRect() const {
    // The 2 extra pixels also cover a caret standing at the selection's end, and they keep the
    // rectangle from being empty when start and end coincide.
    const int32 first = SelectionStart().x;
    const int32 left = first == 0 ? 0 : CharX(first);
    return XRect(left, 0, CharX(SelectionStop().x) + 2, Height());
}

bool XEditBox::ScrollToCaret() {
    const XPoint before = ScrollOffset();
    const XView* clip = ParentView();
    // The clipping view's width counts here, because the box itself can be far wider than what
    // shows.
    const int32 visible = clip ? clip->Width() : Width();
    // The caret's x in the clipping child, where the visible part starts at 0.
    const int32 x = CharX(Caret().x) + ScrollOffset().x;
    // Either way the caret should land 12 pixels inside the edge. With 98 pixels visible and the
    // caret at 105, the scroll is 98 - 105 - 12 = -19, which brings it to 86; a caret at -5 is
    // moved by 17 to 12.
    if (x < 0)
        ScrollBy(-x + kScrollMargin, 0);
    else if (x >= visible)
        ScrollBy(visible - x - kScrollMargin, 0);
    return ScrollOffset() != before;
}

// Takes unscrolled positions and shifts them to where they are on screen, with one pixel to spare
// at the right: a caret from 40 to 41 at offset -19 invalidates 21 to 23.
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

// Runs while the old caret and selection are still set, so their area is repainted;
// SelectionChanged later does the same for the new ones. Leaving out either would leave stale
// pixels or miss new ones.
void XEditBox::SelectionChanging(bool) {
    RepaintCaret();
    RepaintSelection();
}

void XEditBox::SelectionChanged(bool scroll) {
    // Scrolling comes before the repaints, since their rectangles depend on the scroll offset.
    if (scroll) {
        ScrollToCaret();
        ShowCaret();
    }
    RepaintSelection();
    RepaintCaret();
}

// Also serves as the press zone through ZoneAt. The point includes scrolling, so the selection is
// shifted to match before the test; the other input is whether the point lies in the upper half.
int32 XEditBox::CursorAt(const XPoint& p) {
    XRect r = SelectionRect();
    r.OffsetBy(ScrollOffset().x, 0);
    return ZoneFor(r.Contains(p.x, p.y), p.y < Height() / 2);
}

// ---- painting ---------------------------------------------------------------------------------

void XEditBox::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    const XRect visible = VisibleBounds();
    SetupPort(port);
    port->EraseRect(visible);
    // Only the port's colour is dimmed; the caret below is filled with the undimmed ForeColor().
    if (OwnerDisabled()) port->SetForeColor(Dimmed(ForeColor()));

    // The content moves with the scroll offset; the text starts at the box's left edge.
    const int32 dx = ScrollOffset().x;
    const XFont* font = Font();
    const int32 fontHeight = font ? static_cast<int32>(std::ceil(font->Height())) : 0;
    const int32 h = visible.Height();
    // Centres the line: height 20 and font height 14 give 10 - 7 = 3 pixels from the top. A font
    // as tall as the box or taller starts one pixel down instead of at a negative offset.
    const int32 top = fontHeight >= h ? visible.top + 1 : visible.top + (h / 2 - fontHeight / 2);
    if (!Model().IsEmpty()) {
        const std::string shown =
            IsPassword() ? std::string(static_cast<size_t>(Length()), '*') : ToUtf8(Model().Text());
        const int32 width = CharX(Length()) + 8;
        port->DrawTextInRect(XRect(dx, top, dx + width, top + std::max(fontHeight, 1) + 2), shown.c_str(),
                             int32{kXJustifyLeft} | int32{juce::Justification::top});
    }
    if (HasSelection()) {
        XRect r = SelectionRect();
        r.OffsetBy(dx, 0);
        const XColor ink = port->ForeColor();
        port->SetForeColor(HighlightBackColor());
        // Painted over the text at about half opacity, so the selected characters stay readable
        // beneath it.
        port->FillRectAlpha(r, 128);
        port->SetForeColor(ink);
    }
    if (IsFocused() && CaretShown()) {
        XRect r = CaretRect();
        r.OffsetBy(dx, 0);
        port->FillRectColor(r, ForeColor());
    }
}

// ---- focus and pulses -------------------------------------------------------------------------

void XEditBox::FocusChanged(bool focused) {
    FocusChange(focused);
}

// Remembers the root now, because a box that has been detached can no longer reach its former root
// through its parents.
void XEditBox::FocusShown() {
    focusRoot_ = RootView();
    InvalidateBounds();
}

void XEditBox::parentHierarchyChanged() {
    XScrolledView::parentHierarchyChanged();
    XView* root = focusRoot_.getComponent();
    // The old root forgets the box only if it still names it as focus view and no longer contains
    // it. A move within the same root therefore keeps the focus, and a root that was deleted reads
    // as null.
    if (root && root != this && root->Container().FocusView() == this && !root->isParentOf(this))
        root->Container().ForgetView(this);
}

void XEditBox::HandlePulse(int32 code) {
    if (!HandleBoxPulse(code)) XScrolledView::HandlePulse(code);
}

// ---- mouse and keys ---------------------------------------------------------------------------

bool XEditBox::MouseDown(const XPoint& p, int32 button) {
    // A press with button 1 counts as handled even when the box takes no input.
    if (button != 1) return XScrolledView::MouseDown(p, button);
    if (TakesInput()) Press(p);
    return true;
}

bool XEditBox::MouseMoved(const XPoint& p, int32 button) {
    return Drag(p) || XScrolledView::MouseMoved(p, button);
}

bool XEditBox::MouseUp(const XPoint& p, int32 button) {
    return Release() || XScrolledView::MouseUp(p, button);
}

bool XEditBox::KeyDown(int32 key, int32 modifiers) {
    return HandleKey(key, modifiers);
}

// ==== XTextEditView ============================================================================

XTextEditView::XTextEditView() {
    SetFrame(XRect(0, 0, 100, 100));
    // The look-and-feel draws the background (nothing in both of them): what lies beneath
    // shows around the clipping child.
    setOpaque(false);
    auto* clip = new XView(XRect(1, 1, 99, 99));
    clip->SetName("clipping child");
    clip->SetResizeMask(kXResizeLeft | kXResizeRight | kXResizeTop | kXResizeBottom);
    auto* box = new XEditBox(this);
    box->SetFrame(XRect(0, 0, kXEditBoxWidth, clip->Height()));
    box->SetResizeMask(kXResizeLeft | kXResizeRight | kXResizeTop | kXResizeBottom);
    clip->AddChild(box);
    AddChild(clip);
    // Both pointers turn null when the view is deleted elsewhere, so methods test them before use.
    clip_ = clip;
    box_ = box;
}

XTextEditView::~XTextEditView() {
    // Editing ends while the editor is still whole; then the inner views (when whoever
    // destroys the tree has not deleted them yet) go with it.
    if (XEditBox* box = EditBox()) {
        // Virtual calls made from here reach this class's versions, since a derived field's part
        // is already destroyed.
        box->EndEditing();
        box->ForgetOwner();
        delete box;
    }
    // Deleting null does nothing, which covers a clipping view that the tree's owner removed
    // first.
    delete ClippingChild();
}

bool XTextEditView::AcceptsChar(char) {
    return true;
}

// The box's stepping comes out through EditorStep to this virtual method and then returns to the
// box, so a derived field can intercept it.
void XTextEditView::Step(bool up, int32 amount) {
    if (XEditBox* box = EditBox()) box->StepField(up, amount);
}

void XTextEditView::NotifyEdited() {
    XMessage m(kXMsgEditFinished);
    // Stored as an XView pointer; a receiver must read it back as that same type, because this
    // class has several bases whose addresses can differ.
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
    // Equal text returns early, leaving the caret and selection as they are.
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
    // The base goes first, since the colours and font it settles are copied to the inner views
    // below.
    XControl::Configure(attrs);
    XEditBox* box = EditBox();
    if (!box) return;
    box->SetForeColor(ForeColor());
    box->SetBackColor(BackColor());
    box->SetFont(FontPointer());
    if (XView* clip = ClippingChild()) clip->SetBackColor(BackColor());

    box->ConfigureHighlight(attrs, ForeColor(), BackColor());

    const char* text = nullptr;
    if (attrs.FindString("text", &text) == kXOk) SetText(text, true);

    ForEachTemplateStyleWord(attrs, [box](const char* word) { (void)box->ApplyStyleWord(word); });

    // Comes last so that the parameter's text replaces a "text" from the layout. The call is
    // virtual: a time field runs its own ParamChanged here.
    if (Param()) ParamChanged(kXParamChanged, Param(), 0);
}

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
    if (XEditBox* box = EditBox()) box->SetFrame(XRect(0, 0, kXEditBoxWidth, Height()));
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
    // Wraps at both ends: among 4 children, going back from 0 gives (0 + 3) % 4 = 3, and going
    // forward from 3 gives 0. A sibling that is not an XView is not given the framework's focus.
    if (auto* next = dynamic_cast<XView*>(parent->getChildComponent((at + (backwards ? n - 1 : 1)) % n)))
        next->SetFocus(true);
}

bool XTextEditView::Click(const XPoint& p) {
    XEditBox* box = EditBox();
    // Only a touchable, enabled editor posts the entry request, but the base handles the click in
    // either case.
    if (box && IsTouchable() && IsEnabled())
        PostEntryRequest(box->EntryRequest(RootView(), static_cast<XView*>(this), Param()));
    return XControl::Click(p);
}

// ---- handler ----------------------------------------------------------------------------------

void XTextEditView::MessageReceived(XMessage* m) {
    XEditBox* box = EditBox();
    if (!m || !box) return;
    const auto text = [box] { return std::string(box->Text().CStr()); };
    // Parameter messages are tried first; only those reported as kOther reach the switch below.
    switch (XApplyEditParamMessage(m->What(), Param(), IsDisabledByParam(), text)) {
        case XEditParamOutcome::kDone: return;
        case XEditParamOutcome::kRefused:
            // A refused text leaves the parameter as it was: show its value again.
            ParamChanged(kXParamChanged, Param(), 0);
            return;
        case XEditParamOutcome::kOther: break;
    }
    switch (m->What()) {
        case kXMsgEditSelection: return;
        case kXMsgEditSelectAll:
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
    // The text is set with recording on, so a parameter change becomes an undo step; changes that
    // yield no text go to the base.
    if (XString text; XEditParamText(code, source, Param(), false, text)) {
        SetText(text.CStr(), true);
        return;
    }
    XControl::ParamChanged(code, source, userData);
}

}  // namespace juce_edition

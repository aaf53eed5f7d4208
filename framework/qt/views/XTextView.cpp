// XTextView: labels, value texts, multi-line layout, shadows, auto-show and dragging.
#include "qt/views/XTextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "models/XParamBinding.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "editions/XQtEdition.h"

namespace {

// The lookup happens once, and a null answer is remembered as well, so a font named "medium" that
// is defined after the first text view was made is not picked up.
XFont* MediumFont() {
    static bool looked = false;
    static XFont* font = nullptr;
    if (!looked) {
        looked = true;
        font = GetNamedFont("medium", 0);
    }
    return font;
}

}  // namespace

// The font is set here, before any template attributes are read, so Configure can still replace
// it. Without a "medium" font the one chosen by the base classes stays.
XTextView::XTextView() {
    SetTransparent(true);
    SetTapRequest(false);
    if (XFont* f = MediumFont()) SetFont(f);
}

XTextView::~XTextView() {
    displayText_.clear();
}

// The base class reads its attributes first, so the text model has the last word on transparency:
// when it answers true the view becomes opaque.
void XTextView::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    if (text_.Configure(attrs, Param() != nullptr, true)) SetTransparent(false);
}

// XView's label setters call this after storing the new label, so the model learns of each change
// made through them.
void XTextView::Relabel() {
    text_.LabelChanged();
}

void XTextView::SetFrame(const XRect& frame) {
    if (frame == Frame()) return;
    XView::SetFrame(frame);
}

// A label that does not track the mouse shows the cursor of what lies around it. With the frame
// origin at (10, 20), the point (5, 3) is asked of the parent as (15, 23).
int XTextView::CursorAt(const XPoint& p) {
    if (text_.TracksMouse()) return 8;
    XView* parent = Parent();
    if (!parent) return 0;
    const XPoint o = FrameOrigin();
    return parent->CursorAt(XPoint(p.x + o.x, p.y + o.y));
}

void XTextView::Attached() {
    if (text_.IsAutoShow()) SetVisible(false);
}

void XTextView::SetVisible(bool show) {
    if (show && text_.NeedsLayout()) {
        // The bytes are held in a local because SetLabelTranslated replaces the label they were
        // taken from.
        const QByteArray text = Label().toUtf8();
        SetLabelTranslated(text.constData());
        XRect f = Frame();
        f.bottom = f.top + TextHeight(Label().toUtf8().constData());
        SetFrame(f);
        // This comes after the label is set again, since that reports a label change to the model
        // through Relabel.
        text_.LaidOut();
    }
    XView::SetVisible(show);
}

// Null means the tap was not wanted. Once it is wanted the view takes it, even if there is no
// application or the post fails.
XView* XTextView::Click(const XPoint&) {
    if (!TapRequest() || !Param()) return nullptr;
    if (XApplication* app = GetApplication()) {
        XMessage m(kXMsgTextViewTap);
        m.AddPointer(kQtWindowField, TopLevelWidget());
        m.AddPointer("param", Param());
        if (app->PostMessage(&m) != kXOk) LogPrintf("XTextView: the tap could not be posted");
    }
    return this;
}

bool XTextView::MouseDown(const XPoint& p, int button) {
    if (text_.Press(p, button, IsEnabled())) {
        SetFocus(true);
        return true;
    }
    return XControl::MouseDown(p, button);
}

// While enabled the view consumes each move, whether a drag runs or not. Otherwise XView hands
// moves with button 1 held on to the parent.
bool XTextView::MouseMoved(const XPoint& p, int buttons) {
    if (!IsEnabled()) return XView::MouseMoved(p, buttons);
    if (text_.IsDragging())
        text_.DragTo(p, Param(), StepScale(), Height() > Width(), [this](int32 by) { XControl::StepBy(by); });
    return true;
}

bool XTextView::MouseUp(const XPoint& p, int button) {
    text_.Release();
    return XView::MouseUp(p, button);
}

bool XTextView::MouseWheel(const XPoint& p, int delta) {
    if (text_.TracksMouse() && IsEnabled()) return XControl::MouseWheel(p, delta);
    return Parent() ? Parent()->MouseWheel(p, delta) : false;
}

void XTextView::HandlePulse(int32 code) {
    // The hidden count includes what hidden parents add, so a text that is already out of sight is
    // not hidden a second time.
    if (code == kXPulseTextAutoShow && HiddenCount() == 0) SetVisible(false);
}

QString XTextView::DisplayText() {
    XParam* param = Param();
    if (!param) return Label();
    XString out;
    if (XApplication* app = GetApplication())
        app->Translate(out, param, static_cast<float>(param->Value()));
    else
        out = param->ShortText();
    return QString::fromUtf8(out.CStr());
}

void XTextView::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (!XTextViewModel::IsOwnChange(code, source, Param())) {
        XControl::ParamChanged(code, source, userData);
        return;
    }
    if (text_.ShowsAfter(code)) {
        if (IsHidden()) SetVisible(true);
        StartPulse(kXPulseTextAutoShow, kXTextAutoShowMs, true);
    }
    if (IsHidden()) return;
    // The comparison is with the text drawn last. A value moving from 0.501 to 0.502 that still
    // reads "0.50" causes no repaint.
    if (DisplayText() != displayText_) {
        if (XView* parent = Parent())
            parent->InvalidateRect(Frame());
        else
            Invalidate();
    }
}

int XTextView::TextHeight(const char* text) {
    if (!Font() || !text || !*text) return -1;
    std::string rest = text;
    int lines = 1;
    if (rest.find("\r\n", 1) != std::string::npos) {
        lines = 0;
        size_t at;
        while ((at = rest.find("\r\n")) != std::string::npos) {
            ++lines;
            rest = rest.substr(at + 2);
        }
        // A trailing break adds no line. "a", "b" and "c" separated by CR LF leave "c" here and
        // make 3 lines, which at font height 12 gives 3 * 17 = 51.
        if (!rest.empty()) ++lines;
    }
    return lines * (FontHeight() + 5);
}

XColor XTextView::DisabledColor(const XColor& c) {
    XColor h = c;
    h.ScalePercent(50);
    // Only red decides. If halving does not lower it, as with red 0, the colour is lightened
    // instead: (0, 0, 200) may rise by 255 - 200 = 55 and becomes (55, 55, 255), while black
    // becomes (100, 100, 100).
    if (h.red < c.red) return XColor(h.red, h.green, h.blue, c.alpha);
    const int m = std::max({int(c.red), int(c.green), int(c.blue)});
    const int a = m + 100 > 255 ? 255 - m : 100;
    return XColor(uint8(c.red + a), uint8(c.green + a), uint8(c.blue + a), c.alpha);
}

void XTextView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    // Kept so that ParamChanged can tell whether a new value would look any different.
    displayText_ = DisplayText();
    const XRect rect = Bounds(true);
    ApplyColorsToPort();
    XGraphicsPort* port = Port();
    if (!port) return;
    // This must follow ApplyColorsToPort, because it starts from the foreground colour now in the
    // port.
    if (IsDisabledByParam()) port->SetForeColor(DisabledColor(port->ForeColor()));
    if (!IsTransparent()) port->EraseRect(&rect);
    int flags = 0;
    switch (Justification()) {
        case 0: flags = Qt::AlignLeft; break;
        case 1: flags = Qt::AlignHCenter; break;
        case 2: flags = Qt::AlignRight; break;
        default: flags = 0; break;
    }
    flags |= text_.IsMultiline() ? (Qt::AlignTop | Qt::TextWordWrap) : (Qt::AlignVCenter | Qt::TextSingleLine);
    if (text_.DrawsShadow()) {
        // The shadow is a darker shade of the colour the text is drawn in (the disabled
        // look included), which is put back for the text.
        const XColor c = port->ForeColor();
        XColor shade = c;
        shade.ScalePercent(40);
        port->SetForeColor(shade);
        XRect moved = rect;
        moved.OffsetBy(1, 1);
        port->DrawTextInRect(&moved, displayText_, flags, -1);
        port->SetForeColor(c);
    }
    port->DrawTextInRect(&rect, displayText_, flags, -1);
}

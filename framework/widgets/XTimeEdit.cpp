// XTimeEdit and XMasterTimeEdit.
#include "widgets/XTimeEdit.h"

#include <QPixmap>

#include <memory>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "core/XTimeParam.h"
#include "qt/XFont.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"

namespace {

// Gives null both for a missing parameter and for one of another value kind, so callers need a
// single test. The kind check has to come before the cast, because static_cast itself verifies
// nothing.
XTimeParam* TimeParamOf(XParam* p) {
    return p && p->ValueKind() == kXValueTime ? static_cast<XTimeParam*>(p) : nullptr;
}

}  // namespace

// ==== XTimeEdit ================================================================================

XTimeEdit::XTimeEdit() : XTextEditView() {
    value_.Clear();
    picture_ = nullptr;
    drawFrame_ = true;
}

XTimeEdit::~XTimeEdit() = default;

// Changes the format by ending the old value and constructing a new one in the same storage, so
// the time held before is lost. The two calls must stay together: between them value_ is not a
// live object.
void XTimeEdit::ResetValue(int32 format) {
    std::destroy_at(&value_);
    std::construct_at(&value_, format);
}

QString XTimeEdit::ValueText() const {
    return QString::fromLatin1(value_.ToString(value_.Format()));
}

// A minus sign, a space or a letter is refused; only digits and the two separators pass.
bool XTimeEdit::AcceptChar(char c) {
    return (c >= '0' && c <= '9') || c == ':' || c == '.';
}

// The empty override keeps pulses from reaching the base class's handler.
void XTimeEdit::HandlePulse(int32) {}

// ---- geometry ---------------------------------------------------------------------------------

void XTimeEdit::TextRect(XRect& out) {
    // Without a window the caller's rectangle is left exactly as it was passed in.
    if (!HasWindow()) return;
    out = Bounds(true);
    SetFont(Font());
    const int32 w = TextWidth("00:00:00:00");
    const int32 h = Port() && Font() ? Font()->Height() : 10;
    const int32 width = out.Width();
    const int32 height = out.Height();
    // The text width plus 2 is centred. With a view 100 wide and text 60 wide, left moves in by
    // (100 - 62) / 2 = 19 and right is 62 beyond it. A narrower view keeps its full width.
    if (w + 2 < width) {
        out.left = out.left + (width - (w + 2)) / 2;
        out.right = out.left + w + 2;
    }
    if (h < height) {
        out.top = (height - h) / 2;
        out.bottom = out.top + h;
    }
}

// The clipping child takes the centred rectangle and the edit box fills that child from 0,0. The
// delta is not used, since the layout is worked out afresh from the current bounds.
void XTimeEdit::FrameChanged(const XPoint& delta) {
    if (!HasWindow() || !ClippingChild() || !EditBox()) return;
    XRect r;
    TextRect(r);
    ClippingChild()->SetFrame(r);
    EditBox()->SetFrame(XRect(0, 0, r.Width(), r.Height()));
    (void)delta;
}

void XTimeEdit::FontChanged() {
    if (EditBox()) EditBox()->SetFont(Font());
}

void XTimeEdit::Attached() {
    XTextEditView::Attached();
    if (EditBox()) EditBox()->SetTimeMode(true);
    FrameChanged(XPoint(0, 0));
    InvalidateRect(Bounds(true));
}

// ---- template ---------------------------------------------------------------------------------

void XTimeEdit::Configure(const XMessage& attrs) {
    XTextEditView::Configure(attrs);
    const char* text = nullptr;
    if (attrs.FindString("imagename", &text, 0) == kXOk && text && *text) {
        picture_ = XResourceManager::Global().ImageByName(text);
        if (picture_) ResizeTo(XPoint(picture_->width(), picture_->height()));
    }
    // ResetValue discards the held time, so the format is settled before the parameter's time is
    // taken over at the end. An unknown word keeps the current format.
    if (attrs.FindString("timeformat", &text) == kXOk && text && *text) {
        if (!strcasecmp(text, "SMPTE"))
            ResetValue(kXTimeSMPTE);
        else if (!strcasecmp(text, "BBT"))
            ResetValue(kXTimeBBT);
        else if (!strcasecmp(text, "SAMPLES"))
            ResetValue(kXTimeSamples);
    }
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "noframe")) drawFrame_ = false;
    });
    if (XTimeParam* tp = TimeParamOf(Param())) {
        value_ = tp->Time();
        SetText(ValueText(), false);
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void XTimeEdit::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    const XRect b = Bounds(true);
    if (picture_)
        DrawImage(picture_, b, kRasterCopy);
    else
        port->EraseRect(&b);
    if (drawFrame_) port->FrameRect(&b);
}

// ---- editing ----------------------------------------------------------------------------------

void XTimeEdit::MessageReceived(XMessage* m) {
    if (!m) return;
    if (m->What() != kXMsgEditCommit) {
        XTextEditView::MessageReceived(m);
        return;
    }
    XString text;
    GetText(text);
    XTime t(value_.Format());
    if (t.FromString(text.CStr(), value_.Format()) && t != value_) {
        // The new time is stored before the parameter is set, so if the parameter reports that
        // same time back, ParamChanged finds it equal and stops.
        value_ = t;
        if (XTimeParam* tp = TimeParamOf(Param())) {
            tp->SetTime(value_, true);
            return;
        }
    }
    // Reached for text that does not parse, for an unchanged time and when there is no time
    // parameter: the field shows the held value again.
    SetText(ValueText(), false);
}

void XTimeEdit::ParamChanged(int32 code, XParam* p, int32 userData) {
    if (!p) return;
    if ((code == kXParamChanged || code == kXParamChangedApproved) && p == Param()) {
        if (XTimeParam* tp = TimeParamOf(p)) {
            if (tp->Time() == value_) return;
            value_ = tp->Time();
            SetText(ValueText(), false);
        }
        return;
    }
    XTextEditView::ParamChanged(code, p, userData);
}

void XTimeEdit::EditFinished() {
    XTextEditView::EditFinished();
    XString text;
    GetText(text);
    const int32 format = value_.Format();
    // Normalizing is tried only on SMPTE text that is not already valid. If it fails too, the last
    // good time is shown again and the parameter is not touched.
    if (format == kXTimeSMPTE && !IsValidSMPTEText(text.CStr(), kXTimeSMPTE) &&
        NormalizeSMPTEText(text, false) != kXOk) {
        SetText(ValueText(), false);
        InvalidateRect(Bounds(true));
        return;
    }
    XTime t(format);
    if (t.FromString(text.CStr(), format)) value_ = t;
    SetText(ValueText(), false);
    InvalidateRect(Bounds(true));
    if (XTimeParam* tp = TimeParamOf(Param()); tp && !IsDisabledByParam()) {
        // The parameter receives the time read back from the displayed text, not value_ directly,
        // so it matches what the user sees.
        XString shown;
        GetText(shown);
        tp->SetTime(XTime(shown.CStr(), format), true);
    }
}

// ==== XMasterTimeEdit ==========================================================================

XMasterTimeEdit::XMasterTimeEdit() : XTimeEdit() {}
XMasterTimeEdit::~XMasterTimeEdit() = default;

bool XMasterTimeEdit::MouseWheel(const XPoint& p, int delta) {
    XControl::MouseWheel(p, delta);
    EditFinished();
    return true;
}

// The base call settles value_ first, so the message carries the accepted position. After refused
// text it still goes out, with the last good time.
void XMasterTimeEdit::EditFinished() {
    XTimeEdit::EditFinished();
    XMessage m(kXMsgMasterTimePosition);
    m.AddDouble("samplePos", value_.ToSamples());
    if (XApplication* app = GetApplication()) app->PostToRegisteredHandler(&m);
}

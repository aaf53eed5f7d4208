// XTimeEdit and XMasterTimeEdit.
#include "qt/widgets/XTimeEdit.h"

#include <QPixmap>

#include <strings.h>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "core/XTimeParam.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"

// ==== XTimeEdit ================================================================================

XTimeEdit::XTimeEdit() : XTextEditView() {
    // Every time edit starts without a picture and with a frame; Configure changes either when its
    // attributes say so.
    picture_ = nullptr;
    drawFrame_ = true;
}

XTimeEdit::~XTimeEdit() = default;

QString XTimeEdit::ValueText() const {
    return QString::fromLatin1(time_.Text());
}

bool XTimeEdit::AcceptChar(char c) {
    return XTimeEditModel::AcceptsChar(c);
}

// Being empty, this drops each pulse, so the base editor's own pulse handling does not run for a
// time edit.
void XTimeEdit::HandlePulse(int32) {}

// ---- geometry ---------------------------------------------------------------------------------

void XTimeEdit::TextRect(XRect& out) {
    // Without a window no text can be measured, so the caller's rectangle comes back unchanged.
    if (!HasWindow()) return;
    out = Bounds(true);
    SetFont(Font());
    // The box is sized for this sample and not for the current text, so it keeps its width as the
    // value changes. With a text width of 60 in bounds 0 to 100, left becomes (100 - 62) / 2 = 19
    // and right 81.
    const int32 w = TextWidth("00:00:00:00");
    const int32 h = Port() && Font() ? Font()->Height() : 10;
    const int32 width = out.Width();
    const int32 height = out.Height();
    if (w + 2 < width) {
        out.left = out.left + (width - (w + 2)) / 2;
        out.right = out.left + w + 2;
    }
    if (h < height) {
        out.top = (height - h) / 2;
        out.bottom = out.top + h;
    }
}

void XTimeEdit::FrameChanged(const XPoint& delta) {
    if (!HasWindow() || !ClippingChild() || !EditBox()) return;
    XRect r;
    // The clipping child takes the centred place in this view, while the edit box inside it starts
    // at 0,0 with the same size. The delta is not needed, as the layout is computed afresh from
    // the bounds.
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
        // The picture decides the size of the view, whatever size the base configuration gave it.
        if (picture_) ResizeTo(XPoint(picture_->width(), picture_->height()));
    }
    // The format is set before the parameter is read below, because ValueText writes the value in
    // the format held at that moment.
    if (attrs.FindString("timeformat", &text) == kXOk) time_.SetFormatNamed(text);
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "noframe")) drawFrame_ = false;
    });
    if (XTimeEditModel::TimeParamOf(Param())) {
        time_.TakeParam(Param());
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
        DrawImage(picture_, b, kXRasterSrcCopy);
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
    // A commit that the model takes and a time parameter receives ends at the return below. A
    // refused entry, or a view without a time parameter, falls through to the last line, which
    // puts the text of the held value back.
    GetText(text);
    if (time_.TakeCommitted(text.CStr())) {
        if (XTimeParam* tp = XTimeEditModel::TimeParamOf(Param())) {
            tp->SetTime(time_.Value(), true);
            return;
        }
    }
    SetText(ValueText(), false);
}

void XTimeEdit::ParamChanged(int32 code, XParam* p, int32 userData) {
    if (!p) return;
    if ((code == kXParamChanged || code == kXParamChangedApproved) && p == Param()) {
        // The text is rewritten only when the model reports that it took the value. The notice
        // ends here in either case, so the base editor never sees a value change of the bound
        // parameter.
        if (time_.TakeParam(p)) SetText(ValueText(), false);
        return;
    }
    XTextEditView::ParamChanged(code, p, userData);
}

void XTimeEdit::EditFinished() {
    XTextEditView::EditFinished();
    XString text;
    GetText(text);
    const bool taken = time_.TakeFinished(text.CStr());
    // The text is rewritten even when the entry was refused. It is then read back, so the
    // parameter gets the text as shown and not as typed. A disabling parameter stops only the
    // push: value and text have already been updated.
    SetText(ValueText(), false);
    InvalidateRect(Bounds(true));
    if (taken && !IsDisabledByParam()) {
        XString shown;
        GetText(shown);
        time_.PushToParam(Param(), shown.CStr());
    }
}

// ==== XMasterTimeEdit ==========================================================================

XMasterTimeEdit::XMasterTimeEdit() : XTimeEdit() {}
XMasterTimeEdit::~XMasterTimeEdit() = default;

bool XMasterTimeEdit::MouseWheel(const XPoint& p, int delta) {
    // The call names XControl and so passes over the text editor's wheel handling. Its result is
    // dropped, as the wheel counts as handled here in any case.
    XControl::MouseWheel(p, delta);
    BroadcastPosition();
    return true;
}

void XMasterTimeEdit::EditFinished() {
    BroadcastPosition();
}

void XMasterTimeEdit::BroadcastPosition() {
    // The class name is essential: a plain EditFinished() would reach the override above, which
    // calls this method again without end.
    XTimeEdit::EditFinished();
    XApplication* app = GetApplication();
    if (!app) return;
    XMessage m(kXMsgMasterTimePosition);
    // The value is read after the finishing step, so the position sent includes the entry just
    // completed.
    m.AddDouble("samplePos", time_.Value().ToSamples());
    if (app->PostMessage(&m) != kXOk) LogPrintf("XMasterTimeEdit: the master time could not be posted");
}

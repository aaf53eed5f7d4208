// XTimeEdit and XMasterTimeEdit on JUCE.
#include "juce/widgets/XTimeEdit.h"

#include <strings.h>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "core/XTimeParam.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"

// Shows and edits a time through a text field, keeping the value in time_ and treating the text as
// its formatted form. A finished edit is parsed into time_, written back in the field's format and
// then pushed to the parameter; a parameter change takes the reverse path. The master variant
// sends the time on to the application as well, after the normal handling has updated time_.
inline namespace juce_edition {

// ==== XTimeEdit ================================================================================

bool XTimeEdit::AcceptsChar(char c) {
    return XTimeEditModel::AcceptsChar(c);
}

void XTimeEdit::ShowValue() {
    // Not recorded, so reformatting the value adds no undo step.
    SetText(time_.Text(), false);
}

void XTimeEdit::Configure(const XMessage& attrs) {
    XTextEditView::Configure(attrs);
    const char* text = nullptr;
    if (attrs.FindString("imagename", &text) == kXOk && text && *text) {
        picture_ = XResourceManager::Global().ImageByName(text);
        if (picture_) ResizeTo(picture_->Width(), picture_->Height());
    }
    if (attrs.FindString("timeformat", &text) == kXOk) time_.SetFormatNamed(text);
    ForEachTemplateStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "noframe")) framed_ = false;
    });
    // The base's Configure has already shown the parameter, but before "timeformat" was applied,
    // so the value is taken and shown again.
    if (XTimeEditModel::TimeParamOf(Param())) {
        time_.TakeParam(Param());
        ShowValue();
    }
}

void XTimeEdit::Attached() {
    XTextEditView::Attached();
    if (XEditBox* box = EditBox()) box->SetTimeField(true);
    LayOut();
    InvalidateBounds();
}

void XTimeEdit::LayOut() {
    XView* clip = ClippingChild();
    XEditBox* box = EditBox();
    if (!clip || !box) return;
    // The clipping child follows the size change first, so that these frames are the last
    // word (as in the plain editor).
    clip->parentSizeChanged();
    clip->SetFrame(XRect(1, 1, Width() - 1, Height() - 1));
    // The box is exactly as large as the clipping view, unlike the plain editor's wide one: a 100
    // by 20 field gives 98 by 18.
    box->SetFrame(XRect(0, 0, clip->Width(), clip->Height()));
}

void XTimeEdit::SizeChanged(int32 dw, int32 dh) {
    // Bypasses XTextEditView's version, which would set the wide box frame.
    XControl::SizeChanged(dw, dh);
    LayOut();
}

void XTimeEdit::FontChanged() {
    if (XEditBox* box = EditBox()) box->SetFont(FontPointer());
}

void XTimeEdit::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    SetupPort(port);
    const XRect bounds = Bounds(true);
    if (picture_)
        port->DrawImage(picture_, picture_->Bounds(), bounds, kXRasterSrcCopy);
    else
        port->EraseRect(bounds);
    if (framed_) port->FrameRect(bounds);
}

void XTimeEdit::NotifyEdited() {
    XTextEditView::NotifyEdited();
    const XString text = Text();
    const bool taken = time_.TakeFinished(text.CStr());
    // Comes before the push, so the parameter receives the reformatted text; after a refused text
    // it brings back the time still held.
    ShowValue();
    InvalidateBounds();
    if (taken && !IsDisabledByParam()) time_.PushToParam(Param(), Text().CStr());
}

void XTimeEdit::MessageReceived(XMessage* m) {
    if (!m || m->What() != kXMsgEditCommit) {
        XTextEditView::MessageReceived(m);
        return;
    }
    if (time_.TakeCommitted(Text().CStr())) {
        if (XTimeParam* tp = XTimeEditModel::TimeParamOf(Param())) {
            tp->SetTime(time_.Value(), true);
            return;
        }
    }
    // Reached when the text is refused or no time parameter is bound.
    ShowValue();
}

void XTimeEdit::ParamChanged(int32 code, XParam* source, int32 userData) {
    const bool change = code == kXParamChanged || code == kXParamChangedApproved;
    if (change && source && source == Param() && XTimeEditModel::TimeParamOf(source)) {
        // The change ends here even when TakeParam reports false; the text is then left alone.
        if (time_.TakeParam(source)) ShowValue();
        return;
    }
    XTextEditView::ParamChanged(code, source, userData);
}

// ==== XMasterTimeEdit ==========================================================================

bool XMasterTimeEdit::MouseWheel(const XPoint& p, int32 delta) {
    XControl::MouseWheel(p, delta);
    BroadcastPosition();
    return true;
}

void XMasterTimeEdit::NotifyEdited() {
    BroadcastPosition();
}

void XMasterTimeEdit::BroadcastPosition() {
    // The qualified call avoids virtual dispatch, which would lead back through NotifyEdited to
    // this method without end.
    XTimeEdit::NotifyEdited();
    XApplication* app = GetApplication();
    // Without an application the edit itself has still been carried out.
    if (!app) return;
    XMessage m(kXMsgMasterTimePosition);
    m.AddDouble("samplePos", time_.Value().ToSamples());
    if (app->PostMessage(&m) != kXOk) LogPrintf("XMasterTimeEdit: the master time could not be posted");
}

}  // namespace juce_edition

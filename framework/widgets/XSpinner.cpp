// XSpinner: the plus/minus entry box.
#include "widgets/XSpinner.h"

#include <QPixmap>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"
#include "widgets/XButton.h"
#include "widgets/XTextEditView.h"
#include "widgets/XTimeEdit.h"

// Builds a plus/minus box out of two image buttons and one text editor, created on the first
// attachment from templates that the model fills in. A button press comes back here as a step
// message, which moves the bound parameter by one; the editor is given the same parameter through
// its template. Calling SetTarget sends the button messages to another handler instead, and it
// needs the buttons to exist already.
XSpinner::XSpinner() : XControl() {}

XSpinner::~XSpinner() = default;

// ---- template ---------------------------------------------------------------------------------

void XSpinner::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    model_.Configure(attrs, Frame());
}

// ---- children ---------------------------------------------------------------------------------

void XSpinner::Attached() {
    // Asked before the base call, which may change the answer. Attaching again must not add a
    // second set of children.
    const bool first = !WasAttached();
    XControl::Attached();
    if (!first) return;

    XRect b = Bounds(true);
    XSpinnerLayout layout;
    XResourceManager& rm = XResourceManager::Global();
    QPixmap* left = model_.IsFancy() ? rm.ImageByName(kXSpinnerLeftPicture) : nullptr;
    QPixmap* right = model_.IsFancy() ? rm.ImageByName(kXSpinnerRightPicture) : nullptr;
    // One missing picture, normal or lit, gives up the fancy look, so the fancy branch below can
    // read the picture sizes without testing for null.
    if (model_.IsFancy() &&
        (!left || !right || !rm.ImageByName(kXSpinnerLeftLitPicture) || !rm.ImageByName(kXSpinnerRightLitPicture)))
        model_.DropFancy();
    if (model_.IsFancy()) {
        // The frame takes the height of the right picture: a top of 10 and a picture 20 high give
        // a bottom of 30. The bounds are then read again, because the layout depends on them.
        XRect f = Frame();
        f.bottom = f.top + right->height();
        SetFrame(f);
        b = Bounds(true);
        layout = model_.FancyLayout(b, left->width(), right->width());
    } else {
        layout = model_.Layout(b);
    }
    fieldRect_ = layout.field;

    XParam* param = Param();
    XMessage t(0);
    auto makeButton = [&](bool up, const XRect& r) {
        model_.ButtonTemplate(t, up, r, BackColor());
        auto* button = new XImageButton();
        button->Configure(t);
        // The qualified call picks the XInvoker version of SetTarget even if the button class has
        // its own.
        button->XInvoker::SetTarget(this, nullptr);
        auto* m = new XMessage(up ? kXMsgStepUp : kXMsgStepDown);
        m->AddPointer("param", param);
        button->SetMessage(m);
        AddChild(button);
        return button;
    };
    upButton_ = makeButton(true, layout.up);
    downButton_ = makeButton(false, layout.down);

    // A spinner without a parameter gets a plain text editor.
    const bool time = param && param->ValueKind() == kXValueTime;
    XTextEditView* editor = time ? new XTimeEdit() : new XTextEditView();
    model_.EditorTemplate(t, time, layout.editor, ForeColor(), param);
    editor->Configure(t);
    editor_ = editor;
    AddChild(editor);
}

// ---- drawing ----------------------------------------------------------------------------------

void XSpinner::Draw() {
    if (!IsShowing()) return;
    if (!model_.IsFancy()) {
        XView::Draw();
        return;
    }
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    port->SetBackColor(XSpinnerModel::FancyBackColor());
    const XRect b = Bounds(true);
    port->EraseRect(&b);
    XSpinnerBand bands[3];
    XSpinnerModel::FancyBands(fieldRect_, bands);
    for (XSpinnerBand& band : bands) {
        port->SetForeColor(band.color);
        port->FillRect(&band.rect);
    }
}

// ---- handler and invoker ----------------------------------------------------------------------

void XSpinner::MessageReceived(XMessage* m) {
    if (!m) return;
    if (m->What() == kXMsgStepUp || m->What() == kXMsgStepDown) {
        // Step messages end here even when no parameter is bound, so they do not reach the base
        // handler.
        if (XParam* p = Param()) p->StepBy(m->What() == kXMsgStepUp ? 1 : -1, true);
        return;
    }
    XControl::MessageReceived(m);
}

// Fails until the first attachment has made the buttons. It stops at the first error, so the
// spinner's own target changes only after both buttons have accepted the handler.
XResult XSpinner::SetTarget(XHandler* handler, XLooper* looper) {
    if (!handler || !upButton_) return kXErrMissing;
    XResult r = upButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    if (!downButton_) return kXErrMissing;
    r = downButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    return XControl::SetTarget(handler, looper);
}

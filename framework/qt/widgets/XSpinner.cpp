// XSpinner: the plus/minus entry box.
#include "qt/widgets/XSpinner.h"

#include <QPixmap>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/widgets/XTimeEdit.h"

XSpinner::XSpinner() : XControl() {}

XSpinner::~XSpinner() = default;

// ---- template ---------------------------------------------------------------------------------

void XSpinner::Configure(const XMessage& attrs) {
    // The base class goes first so that Frame() on the next line is the frame it leaves after
    // reading the template.
    XControl::Configure(attrs);
    model_.Configure(attrs, Frame());
}

// ---- children ---------------------------------------------------------------------------------

void XSpinner::Attached() {
    // Sampled before the base call so that it tells about earlier attachments; re-attaching
    // returns early and keeps the children already built.
    const bool first = !WasAttached();
    XControl::Attached();
    if (!first) return;

    const XSpinnerPictures pictures = XFindSpinnerPictures(
        model_, XResourceManager::Global(), [](const QPixmap* p) { return XPoint(p->width(), p->height()); });
    // The builder also fills in the two button pointers and the editor pointer, which stay null
    // until then; SetTarget relies on that. The returned rectangle is what Draw splits into bands.
    fieldRect_ = XBuildSpinnerChildren<XImageButton, XTextEditView, XTimeEdit>(*this, model_, pictures, upButton_,
                                                                               downButton_, editor_);
}

// ---- drawing ----------------------------------------------------------------------------------

void XSpinner::Draw() {
    if (!IsShowing()) return;
    // The plain look goes straight to XView::Draw and skips the control's own drawing; the rest of
    // this method serves only the fancy look.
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
    // A null message is dropped, and a message taken as a step ends here; anything else goes on to
    // the base class.
    if (!m || XSpinnerModel::TakeStep(*m, Param())) return;
    XControl::MessageReceived(m);
}

// Targets are set in the order plus button, minus button, spinner, and the first error ends the
// sequence. The qualified XInvoker calls bypass any SetTarget override in the button class.
XResult XSpinner::SetTarget(XHandler* handler, XLooper* looper) {
    if (!handler || !upButton_) return kXErrMissing;
    XResult r = upButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    if (!downButton_) return kXErrMissing;
    r = downButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    return XControl::SetTarget(handler, looper);
}

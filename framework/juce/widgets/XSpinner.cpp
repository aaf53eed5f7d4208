// XSpinner on JUCE: its children, their layout, stepping and the fancy look's painting.
#include "juce/widgets/XSpinner.h"

#include "models/XEditText.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"
#include "juce/widgets/XButton.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/widgets/XTimeEdit.h"

// Turns two buttons and a field into one entry box and steps the bound parameter when a button's
// message arrives. Configure only fills the model; the first attachment builds the children from
// it, so attributes read later no longer shape them. The rectangle returned by that build is what
// the fancy look paints its bands from, while the plain look leaves painting to the base control.
inline namespace juce_edition {

XSpinner::~XSpinner() {
    // Each part that is still the spinner's (whoever destroys a tree from its leaves up may
    // have deleted it already).
    for (juce::Component* part : {static_cast<juce::Component*>(editor_), static_cast<juce::Component*>(downButton_),
                                  static_cast<juce::Component*>(upButton_)})
        if (part && getIndexOfChildComponent(part) >= 0) delete part;
}

void XSpinner::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    model_.Configure(attrs, Frame());
}

void XSpinner::Attached() {
    XControl::Attached();
    // The children are built at the first attachment only.
    if (upButton_) return;

    const XSpinnerPictures pictures = XFindSpinnerPictures(
        model_, XResourceManager::Global(), [](const XImage* p) { return XPoint(p->Width(), p->Height()); });
    fieldRect_ = XBuildSpinnerChildren<XButton, XTextEditView, XTimeEdit>(*this, model_, pictures, upButton_,
                                                                          downButton_, editor_);
}

void XSpinner::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    if (!model_.IsFancy()) {
        XControl::Draw(port);
        return;
    }
    SetupPort(port);
    port->SetBackColor(XSpinnerModel::FancyBackColor());
    port->EraseRect(Bounds(true));
    XSpinnerBand bands[3];
    XSpinnerModel::FancyBands(fieldRect_, bands);
    for (const XSpinnerBand& band : bands) {
        port->SetForeColor(band.color);
        port->FillRect(band.rect);
    }
}

void XSpinner::MessageReceived(XMessage* m) {
    // A step message that TakeStep accepts ends here; everything else goes on to the base control.
    if (!m || XSpinnerModel::TakeStep(*m, Param())) return;
    XControl::MessageReceived(m);
}

XResult XSpinner::SetTarget(XHandler* handler, XLooper* looper) {
    if (!handler || !upButton_ || !downButton_) return kXErrMissing;
    // Each call names XInvoker's version, so it runs without virtual dispatch. The first failure
    // ends the sequence: when the minus button fails, the plus button already has the new target
    // while the spinner still has its old one.
    XResult r = upButton_->XInvoker::SetTarget(handler, looper);
    if (r == kXOk) r = downButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    return XControl::SetTarget(handler, looper);
}

}  // namespace juce_edition

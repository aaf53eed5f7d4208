// XSpinner on JUCE: its children, their layout, stepping and the fancy look's painting.
#include "widgets-juce/XSpinner.h"

#include "core/XEditText.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "juce/XGraphicsPort.h"
#include "juce/XImage.h"
#include "juce/XResourceManager.h"
#include "widgets-juce/XButton.h"
#include "widgets-juce/XTextEditView.h"
#include "widgets-juce/XTimeEdit.h"

// Assembles a stepper from two buttons and a text editor that share one parameter. Configure has
// to come before Attached, because Attached asks model_ which look applies, takes the geometry
// from it and builds the children from templates it fills. A button sends kXMsgStepUp or
// kXMsgStepDown to the spinner, whose MessageReceived steps the parameter; nothing here writes the
// new value into the editor. SetTarget can send those messages to another handler instead.
inline namespace juce_edition {

void XSpinner::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    model_.Configure(attrs, Frame());
}

void XSpinner::Attached() {
    XControl::Attached();
    // The children are built at the first attachment only.
    if (upButton_) return;

    XSpinnerLayout layout;
    XResourceManager& rm = XResourceManager::Global();
    XImage* left = model_.IsFancy() ? rm.ImageByName(kXSpinnerLeftPicture) : nullptr;
    XImage* right = model_.IsFancy() ? rm.ImageByName(kXSpinnerRightPicture) : nullptr;
    if (model_.IsFancy() &&
        (!left || !right || !rm.ImageByName(kXSpinnerLeftLitPicture) || !rm.ImageByName(kXSpinnerRightLitPicture)))
        model_.DropFancy();
    // Past the check above both pictures exist, so left and right can be used here without a null
    // test; one missing picture out of the four selects the plain look.
    if (model_.IsFancy()) {
        // The frame takes the right picture's height before Bounds is read, so the layout is
        // computed from the final size.
        XRect f = Frame();
        f.bottom = f.top + right->Height();
        SetFrame(f);
        layout = model_.FancyLayout(Bounds(true), left->Width(), right->Width());
    } else {
        layout = model_.Layout(Bounds(true));
    }
    fieldRect_ = layout.field;

    XParam* param = Param();
    XMessage t(0);
    auto makeButton = [&](bool up, const XRect& r) {
        model_.ButtonTemplate(t, up, r, BackColor());
        auto* button = new XButton();
        button->Configure(t);
        button->XInvoker::SetTarget(this, nullptr);
        auto* m = new XMessage(up ? kXMsgStepUp : kXMsgStepDown);
        // The message carries the parameter, so a handler set later through SetTarget can tell
        // which one to step.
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
    if (!m) return;
    if (m->What() == kXMsgStepUp || m->What() == kXMsgStepDown) {
        // Without a parameter a step message is still consumed and does nothing.
        if (XParam* p = Param()) p->StepBy(m->What() == kXMsgStepUp ? 1 : -1, true);
        return;
    }
    XControl::MessageReceived(m);
}

XResult XSpinner::SetTarget(XHandler* handler, XLooper* looper) {
    // The buttons exist only after Attached, so a call before that returns kXErrMissing and
    // changes no target.
    if (!handler || !upButton_ || !downButton_) return kXErrMissing;
    XResult r = upButton_->XInvoker::SetTarget(handler, looper);
    if (r == kXOk) r = downButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    return XControl::SetTarget(handler, looper);
}

}  // namespace juce_edition

// XEditBoxBase: the edit box's owner, focus and pulses, shared by both editions.
#include "core/XEditBoxBase.h"

#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XMessageCodes.h"

XEditBoxBase::XEditBoxBase(const XEditRules& rules, XEditOwner* owner, XHandler* ownerHandler)
    : XEditController(rules), owner_(owner), ownerHandler_(ownerHandler) {}

// With both pointers null the box goes on without an owner: OwnerDisabled answers false,
// OwnerAcceptsChar lets every character through, and steps, tabs, finish calls and messages are
// dropped.
void XEditBoxBase::ForgetOwner() {
    owner_ = nullptr;
    ownerHandler_ = nullptr;
}

// ---- the owner --------------------------------------------------------------------------------

bool XEditBoxBase::OwnerDisabled() const {
    return owner_ && owner_->EditorDisabled();
}

bool XEditBoxBase::OwnerAcceptsChar(char c) {
    return !owner_ || owner_->EditorAcceptsChar(c);
}

void XEditBoxBase::OwnerStep(bool up, int32 amount) {
    if (owner_) owner_->EditorStep(up, amount);
}

void XEditBoxBase::OwnerEditFinished() {
    if (owner_) owner_->EditorFinished();
}

void XEditBoxBase::OwnerTabFocus(bool backwards) {
    if (owner_) owner_->EditorTab(backwards);
}

// The handler is called directly and the message lives on this stack frame, so the handler has run
// before Tell returns and must not keep the pointer.
void XEditBoxBase::Tell(int32 what) {
    if (!ownerHandler_) return;
    XMessage m(what);
    ownerHandler_->MessageReceived(&m);
}

// ---- focus and pulses -------------------------------------------------------------------------

void XEditBoxBase::StartStepRepeat() {
    StartBoxPulse(kXPulseFieldStep, kXFieldStepPeriodMs);
}

void XEditBoxBase::StopStepRepeat() {
    StopBoxPulse(kXPulseFieldStep);
}

// Both pulses are stopped even without focus, when LoseFocus is skipped; LoseFocus itself stops
// the caret's pulse but not the step pulse.
void XEditBoxBase::EndEditing() {
    if (IsFocused()) LoseFocus();
    StopBoxPulse(kXPulseCaret);
    StopBoxPulse(kXPulseFieldStep);
}

void XEditBoxBase::FocusChange(bool focused) {
    if (focused) {
        StartBoxPulse(kXPulseCaret, kXCaretPeriodMs);
        FocusGained();
        FocusShown();
        return;
    }
    if (IsFocused()) LoseFocus();
}

void XEditBoxBase::LoseFocus() {
    StopBoxPulse(kXPulseCaret);
    FocusLost();
}

// The two codes match the pulses started by FocusChange and StartStepRepeat; false tells the
// caller that the pulse was neither of them.
bool XEditBoxBase::HandleBoxPulse(int32 code) {
    if (code == kXPulseCaret) {
        if (BlinkCaret()) RepaintCaret();
        return true;
    }
    if (code == kXPulseFieldStep) {
        RepeatStep();
        return true;
    }
    return false;
}

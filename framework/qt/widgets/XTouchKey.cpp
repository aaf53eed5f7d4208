// XTouchKey and SynchTimer.
#include "qt/widgets/XTouchKey.h"

#include <strings.h>

#include "core/XApplication.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"

// ==== XTouchKey ================================================================================

XTouchKey::XTouchKey() : XImageButton() {
    SetTransparent(true);
    noFocus_ = true;
    repeatClick_ = true;
    momentary_ = true;
}

XTouchKey::~XTouchKey() = default;

bool XTouchKey::IsTouchKeyHeld() {
    return XTouchKeyHeld();
}

void XTouchKey::Configure(const XMessage& attrs) {
    XImageButton::Configure(attrs);
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "notmomentary")) momentary_ = false;
    });
}

bool XTouchKey::MouseDown(const XPoint& p, int button) {
    // A second press while a button is down is swallowed. Otherwise valueBeforePress_ would be
    // overwritten with the pressed value 1 and the release could not restore the original.
    if (pressButton_ != 0) return true;
    if (button != 1 || !IsEnabled()) return XButton::MouseDown(p, button);
    SetTouchKeyHeld(true);
    pressed_ = Bounds(true).Contains(p.x, p.y);
    pressButton_ = 1;
    // The message must go out before SetValue(1), or it would carry the pressed value.
    if (Message()) (void)Invoke();  // sent nowhere only when the target has gone
    if (!Message()) {
        // Only a key without a message presses its parameter. When that succeeds, neither the
        // repeat pulse nor the button's own value is touched.
        if (XParam* param = Param(); param && XTouchKeyPressParam(param, momentary_)) return true;
    }
    if (pressed_ && !Param()) {
        repeatCount_ = 0;
        StartPulse(kXPulseTouchRepeat, kXTouchRepeatMs, false);
    }
    valueBeforePress_ = Value();
    SetValue(1);
    return true;
}

bool XTouchKey::MouseUp(const XPoint&, int) {
    pressed_ = false;
    pressButton_ = 0;
    StopPulse(kXPulseTouchRepeat);
    repeatCount_ = 0;
    SetTouchKeyHeld(false);
    // This mirrors the parameter press: a momentary key writes 0.0, another keeps what the touch
    // set. The return skips the restore below, since that press stored no earlier value.
    if (Param() && !Message()) {
        if (momentary_) Param()->SetValueApproved(0.0, true);
        return true;
    }
    SetValue(valueBeforePress_);
    Refresh();
    return true;
}

void XTouchKey::HandlePulse(int32 code) {
    if (code != kXPulseTouchRepeat) {
        XImageButton::HandlePulse(code);
        return;
    }
    // A failed test skips just this tick; the pulse keeps running until MouseUp stops it.
    if (!IsEnabled() || !pressed_ || IsHidden() || !repeatClick_ || !XTouchKeyHeld()) return;
    if (XTouchKeyRepeats(repeatCount_)) (void)Invoke();  // nothing to send to: no message or no live target
}

// ==== SynchTimer ===============================================================================

SynchTimer::SynchTimer() {
    SetLabelTranslated("SynchTimer");
}

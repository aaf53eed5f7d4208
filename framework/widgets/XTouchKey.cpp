// XTouchKey and SynchTimer.
#include "widgets/XTouchKey.h"

#include <strings.h>

#include "core/XApplication.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"

namespace {
bool gTouchKeyHeld = false;
}  // namespace

// ==== XTouchKey ================================================================================

XTouchKey::XTouchKey() : XImageButton() {
    SetTransparent(true);
    noFocus_ = true;
    repeatClick_ = true;
    momentary_ = true;
}

XTouchKey::~XTouchKey() = default;

bool XTouchKey::IsTouchKeyHeld() {
    return gTouchKeyHeld;
}

void XTouchKey::Configure(const XMessage& attrs) {
    XImageButton::Configure(attrs);
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "notmomentary")) momentary_ = false;
    });
}

bool XTouchKey::MouseDown(const XPoint& p, int button) {
    // While one button is held, further presses are swallowed, so they cannot overwrite the state
    // that MouseUp needs.
    if (pressButton_ != 0) return true;
    if (button != 1 || !IsEnabled()) return XButton::MouseDown(p, button);
    gTouchKeyHeld = true;
    pressed_ = Bounds(true).Contains(p.x, p.y);
    pressButton_ = 1;
    if (Message()) Invoke();
    // A message takes precedence: the parameter is changed here only when the key has no message.
    if (!Message()) {
        if (XParam* param = Param()) {
            if (!momentary_) {
                // Toggling turns 0.0 into 1.0 and every other value into 0.0. The early return
                // means no repeat pulse starts and the key's own value stays as it was.
                param->SetValueApproved(param->Value() == 0.0 ? 1.0 : 0.0, true);
                return true;
            }
            param->SetValueApproved(1.0, true);
        }
    }
    // Repeats need a press inside the bounds and a key without a parameter.
    if (pressed_ && !Param()) {
        repeatCount_ = 0;
        StartPulse(kXPulseTouchRepeat, kXTouchRepeatMs, false);
    }
    // Saved after Invoke and before the value becomes 1, so MouseUp can put it back.
    valueBeforePress_ = Value();
    SetValue(1);
    return true;
}

bool XTouchKey::MouseUp(const XPoint&, int) {
    pressed_ = false;
    pressButton_ = 0;
    StopPulse(kXPulseTouchRepeat);
    repeatCount_ = 0;
    gTouchKeyHeld = false;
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
    // A pulse that fails this test leaves the count where it is; the pulse itself runs on until
    // MouseUp stops it.
    if (!IsEnabled() || !pressed_ || IsHidden() || !repeatClick_ || !gTouchKeyHeld) return;
    ++repeatCount_;
    // Counts 1 to 4 send nothing; the fifth and each later one invoke the key.
    if (repeatCount_ >= kXTouchRepeatFirst) Invoke();
}

// ==== SynchTimer ===============================================================================

SynchTimer::SynchTimer() {
    SetLabelTranslated("SynchTimer");
}

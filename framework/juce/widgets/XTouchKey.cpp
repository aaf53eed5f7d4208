// XTouchKey on JUCE: the touch, its repeats and the release.
#include "juce/widgets/XTouchKey.h"

#include <strings.h>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"

// Handles a press in one of two ways, depending on whether the key has a message or only a
// parameter. MouseDown chooses the way and marks the key touched, HandlePulse resends the message
// during the touch, and MouseUp ends both. The touched_ flag ties them together: a release without
// an accepted press goes to the button's own handling.
inline namespace juce_edition {

XTouchKey::XTouchKey() {
    SetTransparent(true);
}

void XTouchKey::Configure(const XMessage& attrs) {
    bool momentary = true;
    ForEachTemplateStyleWord(attrs, [&momentary](const char* word) {
        if (!strcasecmp(word, "notmomentary")) momentary = false;
    });
    XMessage keys(attrs);
    keys.AddString("style", "noFocus");
    keys.AddString("style", "repeatClick");
    if (momentary) keys.AddString("style", "momentary");
    XButton::Configure(keys);
}

bool XTouchKey::MouseDown(const XPoint& p, int32 button) {
    // Swallows a second press during a touch, so the message is not sent twice and the repeat
    // count is not reset.
    if (touched_) return true;
    if (button != 1 || !IsEnabled()) return XButton::MouseDown(p, button);
    if (!Bounds(true).Contains(p.x, p.y)) return true;
    touched_ = true;
    SetTouchKeyHeld(true);
    if (Message()) (void)Invoke();  // sent nowhere only when the target has gone
    XParam* param = Param();
    if (param && !Message() && XTouchKeyPressParam(param, IsMomentary())) return true;
    // Only a key without a parameter repeats; one with both a message and a parameter sends once
    // per touch.
    if (!param) {
        repeatCount_ = 0;
        StartPulse(kXPulseTouchRepeat, kXTouchRepeatMs, false);
    }
    SetValue(1);
    return true;
}

bool XTouchKey::MouseUp(const XPoint& p, int32 button) {
    if (!touched_) return XButton::MouseUp(p, button);
    touched_ = false;
    StopPulse(kXPulseTouchRepeat);
    repeatCount_ = 0;
    SetTouchKeyHeld(false);
    XParam* param = Param();
    if (!param || Message()) {
        SetValue(0);
        InvalidateBounds();
    } else if (IsMomentary()) {
        // A key that is not momentary skips this, so its parameter keeps the state the press gave
        // it.
        param->SetValueApproved(0.0, true);
    }
    return true;
}

void XTouchKey::HandlePulse(int32 code) {
    if (code != kXPulseTouchRepeat) {
        XButton::HandlePulse(code);
        return;
    }
    if (!IsEnabled() || !touched_ || !isVisible() || !IsRepeatClick() || !XTouchKeyHeld()) return;
    if (XTouchKeyRepeats(repeatCount_)) (void)Invoke();  // nothing to send to: no message or no live target
}

}  // namespace juce_edition

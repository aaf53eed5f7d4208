// XTouchKey and SynchTimer.
#include "widgets/XTouchKey.h"

#include <strings.h>

#include "core/XApplication.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"

namespace {
bool gTouchKeyHeld = false;
SynchTimer* gSynchTimer = nullptr;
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
    if (pressButton_ != 0) return true;
    if (button != 1 || !IsEnabled()) return XButton::MouseDown(p, button);
    gTouchKeyHeld = true;
    pressed_ = Bounds(true).Contains(p.x, p.y);
    pressButton_ = 1;
    if (Message()) Invoke();
    if (!Message()) {
        if (XParam* param = Param()) {
            if (!momentary_) {
                param->SetValueApproved(param->Value() == 0.0 ? 1.0 : 0.0, true);
                return true;
            }
            param->SetValueApproved(1.0, true);
        }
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
    if (!IsEnabled() || !pressed_ || IsHidden() || !repeatClick_ || !gTouchKeyHeld) return;
    ++repeatCount_;
    if (repeatCount_ >= kXTouchRepeatFirst) Invoke();
}

// ==== SynchTimer ===============================================================================

SynchTimer::SynchTimer() : XView() {
    SetLabelTranslated("SynchTimer");
}

SynchTimer::~SynchTimer() {
    if (gSynchTimer == this) gSynchTimer = nullptr;
}

SynchTimer* SynchTimer::Existing() {
    return gSynchTimer;
}

SynchTimer* SynchTimer::Instance() {
    if (!gSynchTimer) {
        gSynchTimer = new SynchTimer();
        if (XApplication* app = GetApplication()) app->AddHandler(gSynchTimer);
    }
    return gSynchTimer;
}

void SynchTimer::AddClient(XView* view) {
    if (!view) return;
    if (clients_.IsEmpty()) {
        if (!Looper())
            if (XApplication* app = GetApplication()) app->AddHandler(this);
        if (!halted_) StartPulse(kXPulseBlink, kXBlinkPeriodMs, false);
    }
    clients_.AddItem(view, true);
}

void SynchTimer::RemoveClient(XView* view) {
    if (!view) return;
    clients_.RemoveItem(view);
    if (clients_.IsEmpty() && !halted_) StopPulse(kXPulseBlink);
}

void SynchTimer::HandlePulse(int32 code) {
    if (code != kXPulseBlink) return;
    phase_ = !phase_;
    for (int32 i = 0; i < clients_.CountItems(); ++i) {
        auto* v = static_cast<XView*>(clients_.ItemAt(i));
        v->InvalidateRect(v->Bounds(true));
    }
}

void SynchTimer::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgHaltBlinking) {
        if (!halted_ && !clients_.IsEmpty()) {
            StopPulse(kXPulseBlink);
            halted_ = true;
        }
        for (int32 i = 0; i < clients_.CountItems(); ++i) {
            auto* v = static_cast<XView*>(clients_.ItemAt(i));
            v->InvalidateRect(v->Bounds(true));
        }
        return;
    }
    XHandler::MessageReceived(message);
}

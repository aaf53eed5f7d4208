// XBlinkTimer: the shared blink timer of a toolkit edition, built on that edition's view
// class (View) and named by the edition's own class (Self, which derives from it).
//
// One invisible view per process, made on first use (and added to the application
// looper) and kept until the process ends. Blinking views register with it; while it has
// clients it flips one phase every 300 ms (pulse 10) and redraws them, so they all flash
// in step. The message 'blnk' pauses it for good (XBlinkClients).
//
// GUI thread only.
#pragma once

#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XTypes.h"
#include "models/XButtonModel.h"

template <class View, class Self>
class XBlinkTimer : public View {
public:
    ~XBlinkTimer() override {
        if (instance_ == this) instance_ = nullptr;
    }

    // The process's blink timer, made (and added to the application looper) on first use.
    static Self* Instance() {
        if (!instance_) {
            instance_ = new Self();
            if (XApplication* app = GetApplication()) app->AddHandler(instance_);
        }
        return instance_;
    }
    // The blink timer when it exists, else null.
    static Self* Existing() { return instance_; }

    // The first client starts pulse 10 (unless paused), joining the application looper
    // first when the timer is not on one yet.
    void AddClient(View* view) {
        if (!view) return;
        if (clients_.Count() == 0 && !this->Looper())
            if (XApplication* app = GetApplication()) app->AddHandler(this);
        if (clients_.Add(view)) this->StartPulse(kXPulseBlink, kXBlinkPeriodMs, false);
    }
    // The last client to leave stops the pulse (unless paused).
    void RemoveClient(View* view) {
        if (clients_.Remove(view)) this->StopPulse(kXPulseBlink);
    }

    // Pulse 10 flips the phase and redraws every client.
    void HandlePulse(int32 code) override {
        if (code != kXPulseBlink) return;
        clients_.Flip();
        InvalidateClients();
    }
    // 'blnk' pauses the timer and redraws every client; other messages go to the view.
    void MessageReceived(XMessage* message) override {
        if (message && message->What() == kXMsgHaltBlinking) {
            if (clients_.Pause()) this->StopPulse(kXPulseBlink);
            InvalidateClients();
            return;
        }
        View::MessageReceived(message);
    }

    bool Phase() const { return clients_.Phase(); }
    bool IsPaused() const { return clients_.IsPaused(); }
    int32 CountClients() const { return clients_.Count(); }
    bool HasClient(View* view) const { return clients_.Has(view); }

private:
    void InvalidateClients() {
        for (int32 i = 0; i < clients_.Count(); ++i) {
            auto* v = static_cast<View*>(clients_.At(i));
            v->InvalidateRect(v->Bounds(true));
        }
    }

    static inline Self* instance_ = nullptr;
    XBlinkClients clients_;
};

// XTouchKey, the picture switch for touch screens, and SynchTimer, the shared blink timer.
//
// A touch key sends its message the moment it is touched (with the value before the touch),
// repeats it every 80 ms from 400 ms on while held (pulse 4001), and acts on its parameter
// only while held unless its style says "notmomentary" (then each touch toggles it). One
// process-wide flag says whether a touch key is held: releasing any touch key clears it, so
// it also stops the repeats of another key still held.
//
// SynchTimer is one invisible view per process, created by the first picture switch and
// kept until the process ends. Blinking picture switches register with it; while it has
// clients it flips a common phase every 300 ms (pulse 10) and redraws them, so they all
// flash in step. The message 'blnk' stops the blinking for good: clients are still accepted
// and redrawn, but the phase no longer changes.
//
// GUI thread only.
#pragma once

#include "core/XObjectList.h"
#include "core/XTypes.h"
#include "qt/XView.h"
#include "widgets/XButton.h"

constexpr int32 kXPulseTouchRepeat = 4001;
constexpr int kXTouchRepeatMs = 80;
// Repeats start with this pulse of a press (400 ms at 80 ms each).
constexpr int32 kXTouchRepeatFirst = 5;

constexpr int32 kXPulseBlink = 10;
constexpr int kXBlinkPeriodMs = 300;
constexpr int32 kXMsgHaltBlinking = 0x626C6E6B;  // 'blnk'

class XTouchKey : public XImageButton {
public:
    XTouchKey();
    ~XTouchKey() override;

    void Configure(const XMessage& attrs) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseUp(const XPoint& p, int button) override;
    void HandlePulse(int32 code) override;

    int32 RepeatCount() const { return repeatCount_; }
    // Whether any touch key is held.
    static bool IsTouchKeyHeld();

private:
    int32 repeatCount_ = 0;
};

class SynchTimer : public XView {
public:
    SynchTimer();
    ~SynchTimer() override;

    // The process's blink timer, created (and added to the application looper) on first use.
    static SynchTimer* Instance();
    // The blink timer when it exists, else null.
    static SynchTimer* Existing();

    void AddClient(XView* view);
    void RemoveClient(XView* view);

    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;

    bool Phase() const { return phase_; }
    bool IsHalted() const { return halted_; }
    int32 CountClients() const { return clients_.CountItems(); }
    bool HasClient(XView* view) const { return clients_.HasItem(view); }

private:
    bool halted_ = false;
    bool phase_ = false;
    XObjectList clients_;
};

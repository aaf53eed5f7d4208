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

#include "models/XBlinkTimer.h"
#include "models/XButtonModel.h"
#include "models/XTouchKeyModel.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"
#include "qt/widgets/XButton.h"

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

class SynchTimer : public XBlinkTimer<XView, SynchTimer> {
public:
    SynchTimer();
};

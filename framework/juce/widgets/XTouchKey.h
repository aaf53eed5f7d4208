// XTouchKey on JUCE (layout keyword "touchkey"): a key of a keyboard drawn on a touch
// screen.
//
// A touch key is a transparent button that is momentary, takes no focus and repeats. It
// sends its message the moment it is touched and, while held, again every 80 ms from 400 ms
// on (pulse 4001). Bound to a parameter without a message, a momentary key holds the
// parameter at 1 while touched; a "notmomentary" key toggles it on each touch (the Caps
// Lock key bound to "keyboard\caps"). One process-wide flag says whether a touch key is
// held: releasing any touch key clears it, so it also stops the repeats of another key
// still held. Drawing, lighting, pictures and following the parameter are the button's.
//
// GUI thread only.
#pragma once

#include "models/XTouchKeyModel.h"
#include "core/XTypes.h"
#include "juce/widgets/XButton.h"

inline namespace juce_edition {

class XTouchKey : public XButton {
public:
    XTouchKey();

    // The button's keys with "momentary" (unless the style says "notmomentary"), "noFocus"
    // and "repeatClick".
    void Configure(const XMessage& attrs) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    void HandlePulse(int32 code) override;

    bool IsTouched() const { return touched_; }
    int32 RepeatCount() const { return repeatCount_; }
    // Whether any touch key is held.
    static bool IsTouchKeyHeld() { return XTouchKeyHeld(); }

private:
    int32 repeatCount_ = 0;
    bool touched_ = false;
};

}  // namespace juce_edition

// The toolkit-free parts of the knob.
#include "models/XKnobModel.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/XMessage.h"

// Turns a parameter step into a pointer angle or a picture index, works out the knob's frame,
// centre and radius from rectangles and template values, and turns keys and drags into changes of
// the parameter. Nothing is kept between calls, so the functions can be called in any order.
int32 XKnobAngle(uint32 step, uint32 steps) {
    if (steps < 2) return 22;
    // Dividing by steps - 1 puts the last step exactly at 338; step 5 of 11 gives 5 / 10 * 316 +
    // 22 = 180, straight up.
    return static_cast<int32>(static_cast<double>(step) / (steps - 1) * 316.0 + 22.0);
}

int32 XKnobFrameIndex(uint32 step, uint32 steps, int32 frames) {
    if (frames <= 0) return -1;
    if (steps < 2 || step == 0) return 0;
    // The added 0.5 makes the cast round to the nearest frame: step 3 of 11 over 5 frames is 0.3 *
    // 4 + 0.5 = 1.7, so frame 1.
    const int32 k = static_cast<int32>(static_cast<double>(step) / (steps - 1) * (frames - 1) + 0.5);
    // A step past steps - 1 would index beyond the strip, so it shows the last frame.
    return std::clamp(k, 0, frames - 1);
}

XRect XKnobFrame(const XRect& frame, int32 pictureWidth, int32 pictureHeight) {
    if (pictureWidth >= 0) return XRect(frame.left, frame.top, frame.left + pictureWidth, frame.top + pictureHeight);
    const int32 side = std::min(std::abs(frame.right - frame.left), std::abs(frame.bottom - frame.top));
    return XRect(frame.left, frame.top, frame.left + side, frame.top + side);
}

void XKnobCentreAndRadius(const XMessage& attrs, const XRect& bounds, XPoint& centre, int16& radius) {
    XPoint c;
    if (attrs.FindPoint("center", &c) == kXOk)
        centre = c;
    else
        centre = XPoint(bounds.left + std::abs(bounds.right - bounds.left) / 2,
                        bounds.top + std::abs(bounds.bottom - bounds.top) / 2);
    // The default radius is measured from the centre just chosen, so a template "center" moves it
    // too: bounds from 0 to 60 give centre y 30 and radius 25.
    int32 r = 0;
    if (attrs.FindInt32("radius", &r) == kXOk && r >= 0)
        radius = static_cast<int16>(std::min(r, 32767));
    else
        radius = static_cast<int16>(std::clamp(centre.y - bounds.top - 5, 0, 32767));
}

int32 XKnobType(const char* word) {
    if (word && !strcasecmp(word, "pan")) return kXKnobPan;
    if (word && !strcasecmp(word, "fan")) return kXKnobFan;
    return kXKnobPlain;
}

bool XKnobKeySteps(int32 key, float scale, int32& steps) {
    switch (key) {
        case kXKeyUp: steps = static_cast<int32>(std::trunc(scale)); return true;
        case kXKeyDown: steps = static_cast<int32>(std::trunc(-scale)); return true;
        case kXKeyPageUp: steps = static_cast<int32>(std::trunc(10 * scale)); return true;
        case kXKeyPageDown: steps = static_cast<int32>(std::trunc(-10 * scale)); return true;
        default: return false;
    }
}

XParamAction XKnobDragAction(int32 movement, float step, bool fine, uint32 now) {
    XParamAction action;
    action.kind = XParamAction::kMoveSteps;
    action.amount = static_cast<float>(-movement) * step * (fine ? 0.5f : 2.0f);
    action.time = now;
    return action;
}

// XScrollBarState: a bitmap scroll bar's range, steps, presses and auto-repeat.
#include "models/XScrollBarState.h"

#include <algorithm>

// Sets up a bar's range and steps, then drives the repeats of a held press until its release.
// Configure resets first, so each template replaces the range and steps but only adds to the
// target names. Press sets the held flags and step count that Repeat reads and Release clears;
// changed survives Release for its caller.
void XScrollBarState::Reset(bool toHorizontal) {
    horizontal = toHorizontal;
    minimum = 0;
    maximum = 1000;
    smallStep = 1;
    bigStep = 10;
    thumbProportion = 0.1f;
    repeatSteps = 1;
    repeatRamp = 0;
    changed = dragging = forwardHeld = backwardHeld = false;
}

void XScrollBarState::Configure(const XScrollBarKeys& keys) {
    Reset(keys.horizontal);
    minimum = keys.minimum;
    maximum = keys.maximum;
    smallStep = keys.smallStep;
    bigStep = keys.bigStep;
    if (targetNames.Length() > 0 && keys.targetNames.Length() > 0) targetNames += ",";
    targetNames += keys.targetNames;
}

const XScrollBarGeometry& XScrollBarState::Geometry(const XRect& at, int32 pictureLength) {
    bounds = at;
    thumbPictureLength = pictureLength;
    return *this;
}

int32 XScrollBarState::Held(int32 v) const {
    return std::max(0, std::min(v, maximum));
}

bool XScrollBarState::Repeat(int32 value, int64& next) {
    const int64 step = int64(repeatSteps) * smallStep;
    if (forwardHeld)
        next = int64(value) + step;
    else if (backwardHeld && value != 0)
        next = int64(value) - step;
    else
        return false;
    // After a press the first delay is 200 milliseconds, then 180, 160 and so on down to 20.
    repeatRamp = XScrollRepeatRamp(repeatRamp);
    return true;
}

bool XScrollBarState::Release() {
    repeatSteps = 1;
    dragging = forwardHeld = backwardHeld = false;
    return changed;
}

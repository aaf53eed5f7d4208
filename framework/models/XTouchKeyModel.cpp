// What the touch key of both toolkit editions shares.
#include "models/XTouchKeyModel.h"

#include "core/XParam.h"

namespace {
bool gTouchKeyHeld = false;
}  // namespace

bool XTouchKeyHeld() {
    return gTouchKeyHeld;
}

void SetTouchKeyHeld(bool held) {
    gTouchKeyHeld = held;
}

bool XTouchKeyPressParam(XParam* param, bool momentary) {
    if (!momentary) {
        // Only an exact 0.0 switches on: a value of 0.3 goes to 0.0.
        param->SetValueApproved(param->Value() == 0.0 ? 1.0 : 0.0, true);
        return true;
    }
    param->SetValueApproved(1.0, true);
    return false;
}

bool XTouchKeyRepeats(int32& count) {
    // The count belongs to the caller and must start at 0 for each press: pulses 1 to 4 give
    // false, pulse 5 true.
    ++count;
    return count >= kXTouchRepeatFirst;
}

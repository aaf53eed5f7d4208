// The fill view's effect keys, read the same way by both toolkit editions.
#pragma once

#include "core/XTypes.h"

class XMessage;

// The effects of a fill view.
enum : int32 {
    kFillPlain = 0,
    kFillSunken = 1,
};

// "effectsize" (0 or more, held to 32767) and "effect" exactly "sunken" (case matters);
// missing or bad values keep what they are.
void ReadFillEffect(const XMessage& attrs, int32& effect, int16& effectSize);

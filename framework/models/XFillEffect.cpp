// The fill view's effect keys.
#include "models/XFillEffect.h"

#include <cstring>

#include "core/XMessage.h"

// Writes each output only when its attribute is present and usable, so callers set defaults first;
// a size of 40000 becomes 32767 before narrowing.
void ReadFillEffect(const XMessage& attrs, int32& effect, int16& effectSize) {
    int32 size = 0;
    if (attrs.FindInt32("effectsize", &size) == kXOk && size >= 0)
        effectSize = static_cast<int16>(size > 32767 ? 32767 : size);
    const char* text = nullptr;
    if (attrs.FindString("effect", &text) == kXOk && text && std::strcmp(text, "sunken") == 0) effect = kFillSunken;
}

// The shape views' template rules.
#include "models/XShapeRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/XMessage.h"

// Both outputs are written only when a key fits, so the caller's earlier values survive a missing
// or unsuitable key; antialias can be switched on here but not off.
void ReadCircleKeys(const XMessage& attrs, bool& antialias, int32& lineWidth) {
    const char* effect = nullptr;
    if (attrs.FindString("effect", &effect) == kXOk && effect && std::strcmp(effect, "antialias") == 0)
        antialias = true;
    int32 width = 0;
    if (attrs.FindInt32("linewidth", &width) == kXOk && width > 0) lineWidth = width;
}

XRect SquareFrame(const XRect& frame) {
    XRect f = frame;
    const int32 w = f.right - f.left;
    const int32 h = f.bottom - f.top;
    // A frame 30 wide and 20 high pulls its right edge in to 20 from the left.
    if (w > h)
        f.right = f.left + std::abs(h);
    else
        f.bottom = f.top + std::abs(w);
    return f;
}

XLineSpan LineSpan(const XMessage& attrs, const XRect& frame, const XRect& bounds) {
    XLineSpan span;
    XPoint first;
    XPoint second;
    const bool haveFirst = attrs.FindPoint("location", &first, 0) == kXOk;
    const bool haveSecond = attrs.FindPoint("location", &second, 1) == kXOk;
    XRect f = frame;
    if (haveFirst || haveSecond) {
        f.Set(std::min(first.x, second.x), std::min(first.y, second.y), std::max(first.x, second.x),
              std::max(first.y, second.y));
        // End points are taken relative to the new frame: locations (50,10) and (20,40) give the
        // frame 20,10,50,40, start (30,0) and end (0,30).
        span.start = XPoint(first.x - f.left, first.y - f.top);
        span.end = XPoint(second.x - f.left, second.y - f.top);
    } else {
        span.start = XPoint(bounds.left, bounds.top);
        span.end = XPoint(bounds.right, bounds.bottom);
    }
    // Flatness is noted before the edges grow, as the extra pixel would hide it; start and end are
    // already fixed and do not move.
    const bool flatX = f.right == f.left;
    const bool flatY = f.bottom == f.top;
    if (flatX) f.right += 1;
    if (flatY) f.bottom += 1;
    span.frame = f;
    span.flat = flatX || flatY;
    return span;
}

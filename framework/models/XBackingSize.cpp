/*
 * Works out size limits in two steps: XBackingLimit derives one from the desktop and the edition's
 * rules, and the other two functions cut a picture or a window to it.
 */
#include "models/XBackingSize.h"

#include <algorithm>

#include "core/XLog.h"

XPoint XBackingLimit(int32 desktopWidth, int32 desktopHeight, const XBackingEdition& rules) {
    XPoint limit(std::max(desktopWidth, rules.minWidth), std::max(desktopHeight, rules.minHeight));
    if (rules.maxSide > 0) {
        limit.x = std::min(limit.x, rules.maxSide);
        // Applied after the floor, so the ceiling wins if the two conflict.
        limit.y = std::min(limit.y, rules.maxSide);
    }
    return limit;
}

XPoint XBackingPictureSize(int32 width, int32 height, XPoint limit, const XBackingEdition& rules) {
    int32 w = width, h = height;
    if (rules.maxSide > 0) {
        w = std::clamp(width, 0, rules.maxSide);
        h = std::clamp(height, 0, rules.maxSide);
    }
    const XPoint size(std::min(w, limit.x), std::min(h, limit.y));
    // Compares against the clamped sides, not the final size. With a ceiling of 32767 and a limit
    // of 1920, a width of 5000 becomes 1920 silently, while 40000 becomes 1920 with a log line.
    if (w != width || h != height)
        LogPrintf("ERROR: drawing port size %d x %d is out of range (0 to %d a side); %d x %d is used", width, height,
                  rules.maxSide, size.x, size.y);
    return size;
}

bool XCutWindowSize(const char* name, int32& width, int32& height, XPoint limit, const XBackingEdition& rules) {
    // Width and height stay untouched unless a side exceeds the limit.
    if (width <= limit.x && height <= limit.y) return false;
    const int32 w = std::min(width, limit.x), h = std::min(height, limit.y);
    LogPrintf("ERROR: window \"%s\" size %d x %d is larger than the %s can show; %d x %d is used", name ? name : "",
              width, height, rules.desktopWord ? rules.desktopWord : "screens", w, h);
    width = w;
    height = h;
    return true;
}

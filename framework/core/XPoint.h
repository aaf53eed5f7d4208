// A point of two 32-bit coordinates.
#pragma once

#include "core/XTypes.h"

struct XPoint {
    int32 x = 0;
    int32 y = 0;

    XPoint() = default;
    XPoint(int32 px, int32 py) : x(px), y(py) {}
    XPoint(const XPoint&) = default;
    // Being written out, this assignment makes the type not trivially copyable.
    XPoint& operator=(const XPoint& other) {
        if (this != &other) {
            x = other.x;
            y = other.y;
        }
        return *this;
    }
    bool operator==(const XPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const XPoint& other) const { return !(*this == other); }
};
// A further field, a wider coordinate or a virtual method would stop the build here.
static_assert(sizeof(XPoint) == 8, "XPoint is two 32-bit coordinates");

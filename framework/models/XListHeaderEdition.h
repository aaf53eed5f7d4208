// XListHeaderEdition: how an edition's list header differs from the other's in the
// column-resize drag. Each edition fills one with designated initialisers and hands it to
// its header's press (XListHeaderPress) when the header is built.
#pragma once

#include "core/XTypes.h"

struct XListHeaderEdition {
    // The right stop comes once the column's right edge passes the header's right edge
    // less this many pixels; the column is then cut to end 3 pixels inside the header.
    int32 rightStopInset;
    // After the right stop, moves are ignored until the pointer is back left of the
    // header's right edge (else the moves go on resizing, and each one that passes the
    // stop is cut again).
    bool holdAtRightStop;
    // After the width stop (the narrowest width), moves are ignored while the pointer is
    // left of the column's right edge, or on it when this is set ...
    bool widthStopHoldsOnTheEdge;
    // ... and, when this is set, only while the pointer is outside the header.
    bool widthStopHoldsOnlyOutside;
};

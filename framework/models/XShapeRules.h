// The shape views' template rules, shared by both toolkit editions: circle keys and their
// square frame, and the span of a line between its two locations.
#pragma once

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

// "effect" exactly "antialias" sets antialias; "linewidth" above 0 sets the line width.
void ReadCircleKeys(const XMessage& attrs, bool& antialias, int32& lineWidth);

// The frame made square: the longer side shrinks to the shorter one, left and top kept.
XRect SquareFrame(const XRect& frame);

// A line view's frame and end points (view coordinates). With a "location" (parent
// coordinates; the first is the start, the second the end) the frame is the box of the
// two points, whichever way the line runs; without one the line runs from the bounds'
// top-left to their bottom-right. A frame of no width or height grows by one pixel (flat).
struct XLineSpan {
    XRect frame;
    XPoint start;
    XPoint end;
    bool flat = false;
};
XLineSpan LineSpan(const XMessage& attrs, const XRect& frame, const XRect& bounds);

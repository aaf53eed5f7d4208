// The plain look shared by the scroll bars: the bevel colours taken from the back colour,
// and an arrow button drawn in them.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"

class XView;

// The back colour darkened by 50 on each channel (by the smallest channel when that is
// below 50).
XColor XScrollDarker(const XColor& c);
// The back colour brightened by up to amount on each channel (never past 255 on any).
XColor XScrollBrighter(const XColor& c, int amount);
// An arrow button in r of the view's port: erased to the back colour, raised by a bevel
// unless pressed, with an arrow a third of its smaller side in the fore colour. Port arrow
// directions: 0 up, 1 down, 2 right, 3 left.
void XDrawScrollArrow(XView& view, const XRect& r, bool pressed, int direction);

// XBackingSize: how large a drawing backing or a native window may be, in both editions.
//
// A port draws into a picture of its own and the toolkit backs a top-level window with one
// as large as the window, so a picture is never made larger than the desktop can show (all
// screens together), but at least a floor, so that a window somewhat larger than a small
// screen still paints whole as it is dragged across it. An edition may also hold every side
// within a ceiling (the X11 window sides, the largest picture it makes at all). A port keeps
// the size asked for beyond its picture and draws into the part it has; a window is cut.
#pragma once

#include "core/XPoint.h"
#include "core/XTypes.h"
#include "models/XBackingEdition.h"

// The largest backing for a desktop of that size: each side at least the floor, at most the
// ceiling.
XPoint XBackingLimit(int32 desktopWidth, int32 desktopHeight, const XBackingEdition& rules);

// The size of a port's picture for a port of width x height: each side held within the
// ceiling (a side outside it is logged), then cut to limit.
XPoint XBackingPictureSize(int32 width, int32 height, XPoint limit, const XBackingEdition& rules);

// A top-level window's size cut to limit, with a line in the log naming the window; true
// when it was cut.
bool XCutWindowSize(const char* name, int32& width, int32& height, XPoint limit, const XBackingEdition& rules);

// XSizerRules: the geometry of a splitter bar ("sizer") and its neighbours, shared by the
// sizers of both toolkit editions.
//
// A bar wider than high is horizontal and moves up and down; any other bar is vertical.
// Attached, the bar becomes kXSizerThickness pixels thick across its length (0 when it
// does not draw). The views before it (above a horizontal bar, left of a vertical one)
// end at the bar; the views after it start at it. A drag moves the bar by a delta that
// leaves every view on the shrinking side at least the minimum size.
#pragma once

#include <cstddef>

#include "core/XRect.h"
#include "core/XTypes.h"

// Thickness across the bar, and the smallest width or height a neighbour is given.
constexpr int32 kXSizerThickness = 5;
constexpr int32 kXSizerMinimumSize = 10;
// Cursor ids: up-down resize for a horizontal bar, left-right for a vertical one.
constexpr int32 kXSizerCursorHorizontal = 8;
constexpr int32 kXSizerCursorVertical = 7;

namespace XSizerRules {

// Whether a bar of that frame is horizontal (wider than high).
bool IsHorizontal(const XRect& frame);
// The attached bar's frame: kXSizerThickness (or 0 without drawing) across it.
XRect BarFrame(const XRect& frame, bool horizontal, bool draw);

// A view before the bar, fitted against it: a horizontal bar cuts its right edge to the
// bar's right, raises its left to the bar's left when it lies left of it, and makes the
// bar's top its bottom; a vertical bar does the same with the axes swapped.
XRect FitBefore(const XRect& view, const XRect& bar, bool horizontal);
// A view after the bar: moved (size kept) to start at the bar's far side and, along the
// bar, no earlier than the bar's start, then cut at the bar's end.
XRect FitAfter(const XRect& view, const XRect& bar, bool horizontal);
// The resize-mask bit that a neighbour loses: the edge next to the bar no longer follows
// the parent (bottom 8 or right 2 for views before, top 4 or left 1 for views after).
uint32 FollowBitNextToBar(bool before, bool horizontal);

// The part of a wanted move d that keeps each of the count frames (the views on the side
// that shrinks: before the bar for d < 0, after it for d > 0) at minSize or more; d itself
// when none limits it. Never reverses d's direction.
int32 AllowedMove(int32 d, const XRect* shrinking, size_t count, bool horizontal, int32 minSize);
// The neighbour's frame with the edge next to the bar moved by d.
XRect MoveEdgeNextToBar(const XRect& view, int32 d, bool before, bool horizontal);

}  // namespace XSizerRules

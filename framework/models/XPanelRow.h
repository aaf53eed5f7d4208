// The panel container's rules, shared by both toolkit editions: the row's total length,
// panels laid end to end, where a new panel goes, where a dragged panel is dropped and
// lands, whether the bar is needed, and how far the row scrolls.
//
// Frames are the panels' frames in row order (left, top, right, bottom in the content's
// coordinates); "along" is x for a horizontal row, else y. Moved edges are held to the
// 32-bit range, whatever sizes a template gave.
#pragma once

#include <vector>

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;
struct XParamDesc;

namespace XPanelRow {

// A panel container's keys: "style" word "horizontal", "useScalerImages" (true when
// missing) and "hideMaxScrollbar" (false when missing).
struct Keys {
    bool horizontal = false;
    bool useScalerImages = true;
    bool hideMaxScrollbar = false;
};
void ReadKeys(const XMessage& attrs, Keys& keys);

// A panel's own parameter: "state", 0 to 1 in two steps.
const XParamDesc* StateParamDesc();

// A panel's hit box (edges included) and what a left press in it does (kToggleOpen flips
// the panel's open state); a panel starts with one box at (10, 3)-(25, 18).
constexpr int32 kToggleOpen = 0;
struct HitBox {
    XRect box;
    int32 action;
};
inline const HitBox kDefaultHitBox{XRect(10, 3, 25, 18), kToggleOpen};

// How far a bar's step moves the row.
constexpr int32 kStep = 15;

// A value held to the 32-bit range.
int32 Held(int64 v);
// The frame's leading edge along the row (left or top) to start, its length kept, both
// edges held.
void MoveAlong(XRect& f, int64 start, bool horizontal);

// The sum of the panels' widths (horizontal) or heights, held to 2^30.
int32 TotalLength(const std::vector<XRect>& frames, bool horizontal);

// From the second panel on, each starts where the previous one ends (sizes kept).
void LayOut(std::vector<XRect>& frames, bool horizontal);

// The frame of a panel added behind last: moved by last's right edge (horizontal), or by
// its bottom edge plus one.
XRect AddedFrame(const XRect& panel, const XRect& last, bool horizontal);

// The panels placed end to end from origin along the row (sizes and the other axis kept).
void PlaceEndToEnd(std::vector<XRect>& frames, bool horizontal, int32 origin);

// Where the panel at index from goes when it is dropped behind the panel at index target
// (-1: none, to the front): its index once it is taken out of the row.
int32 MoveIndex(int32 from, int32 target);

// The panel a drag at position (along the row) drops behind: dragged itself (no move) for a
// negative position; else, of the panels that start at or before the position, the last
// one other than dragged whose far half holds it; -1 when none does.
int32 DropTarget(const std::vector<XRect>& frames, int32 dragged, int32 position, bool horizontal);

// Whether the bar shows when it may hide: the row is at least as long as the container.
inline bool BarNeeded(int32 total, int32 length) {
    return total >= length;
}

// The scroll position a bar asks for (negative and NaN count as 0), held to total - length;
// 0 while the row fits.
int32 PositionFor(double requested, int32 total, int32 length);

// One step of kStep from at towards the start or the end, never past either; at stays
// while the row fits.
int32 Stepped(int32 at, bool backwards, int32 total, int32 length);

}  // namespace XPanelRow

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
#include <vector>

#include "core/XObjectList.h"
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

// The same rules over a bar's neighbour lists (XObjectLists of View*, not owned), for the
// view classes of either edition; invalidate(view) asks for a view's repaint.

// Fits the view against the bar, stops its edge next to the bar following the parent and
// appends it to list (once).
template <class View, class Invalidate>
void AttachNeighbour(View* view, const XRect& bar, bool before, bool horizontal, XObjectList& list,
                     Invalidate invalidate) {
    view->SetResizeMask(view->ResizeMask() & ~FollowBitNextToBar(before, horizontal));
    const XRect f = view->Frame();
    view->SetFrame(before ? FitBefore(f, bar, horizontal) : FitAfter(f, bar, horizontal));
    (void)list.AddItem(view, true);  // refused when already listed: it stays listed once
    invalidate(view);
}

// AllowedMove over the frames of the views before the bar (d < 0) or after it.
template <class View>
int32 AllowedMove(int32 d, const XObjectList& before, const XObjectList& after, bool horizontal, int32 minSize) {
    const XObjectList& shrinking = d < 0 ? before : after;
    std::vector<XRect> frames;
    for (int32 i = 0; i < shrinking.CountItems(); ++i)
        frames.push_back(static_cast<View*>(shrinking.ItemAt(i))->Frame());
    return AllowedMove(d, frames.data(), frames.size(), horizontal, minSize);
}

// Moves the edge next to the bar of every view in the list by d.
template <class View, class Invalidate>
void MoveEdgesNextToBar(const XObjectList& views, int32 d, bool before, bool horizontal, Invalidate invalidate) {
    for (int32 i = 0; i < views.CountItems(); ++i) {
        auto* v = static_cast<View*>(views.ItemAt(i));
        v->SetFrame(MoveEdgeNextToBar(v->Frame(), d, before, horizontal));
        invalidate(v);
    }
}

// Moves the edges next to the bar of the views before it by dBefore and of those after it
// by dAfter.
template <class View, class Invalidate>
void MoveNeighbours(const XObjectList& before, const XObjectList& after, int32 dBefore, int32 dAfter, bool horizontal,
                    Invalidate invalidate) {
    MoveEdgesNextToBar<View>(before, dBefore, true, horizontal, invalidate);
    MoveEdgesNextToBar<View>(after, dAfter, false, horizontal, invalidate);
}

}  // namespace XSizerRules

// A drag of the bar, followed along its axis in a frame that does not move with the bar (the
// window's or the screen's). A move cut short by a neighbour's minimum size blocks the drag
// until the pointer turns back.
struct XSizerDrag {
    bool dragging = false;
    bool blocked = false;
    // The blocked move went towards smaller coordinates.
    bool blockedTowardsStart = false;
    // The pointer's last position along the axis.
    int32 last = -1;

    void Begin(int32 along) {
        last = along;
        blocked = false;
        dragging = true;
    }
    void End() { dragging = blocked = false; }
    // The pointer now at along. turn tells where it stands against the point the edition
    // measures a turn from: above 0 after it, below 0 before it; a turn away from the
    // blocked direction lets the drag go on. allowed(d) gives the part of a wanted move d
    // that the neighbours allow. Answers the move to make (0: none).
    template <class Allowed>
    int32 Follow(int32 along, int32 turn, Allowed allowed) {
        if (blocked && (blockedTowardsStart ? turn > 0 : turn < 0)) blocked = false;
        if (along == last) return 0;
        const int32 d = along - last;
        last = along;
        if (blocked) return 0;
        const int32 a = allowed(d);
        if (a != d) {
            blocked = true;
            blockedTowardsStart = d < 0;
        }
        return a;
    }
};

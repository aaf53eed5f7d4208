// XSizerRules: fitting neighbours against the bar and limiting its moves.
#include "models/XSizerRules.h"

#include <algorithm>
#include <climits>

namespace XSizerRules {

bool IsHorizontal(const XRect& frame) {
    return frame.Height() < frame.Width();
}

// Left and top stay put; only the far edge across the bar moves.
XRect BarFrame(const XRect& frame, bool horizontal, bool draw) {
    XRect f = frame;
    const int32 thickness = draw ? kXSizerThickness : 0;
    if (horizontal)
        f.bottom = f.top + thickness;
    else
        f.right = f.left + thickness;
    return f;
}

XRect FitBefore(const XRect& view, const XRect& bar, bool horizontal) {
    XRect f = view;
    if (horizontal) {
        f.right = std::min(f.right, bar.right);
        f.left = std::max(f.left, bar.left);
        // The edge facing the bar is assigned, not limited, so a view that ended short of the bar
        // is stretched to meet it.
        f.bottom = bar.top;
    } else {
        f.bottom = std::min(f.bottom, bar.bottom);
        f.top = std::max(f.top, bar.top);
        f.right = bar.left;
    }
    return f;
}

namespace {

// Moves lo (and hi with it) up to at least edge.
void StartNoEarlier(int32& lo, int32& hi, int32 edge) {
    if (lo >= edge) return;
    // The size is taken in 64 bits because hi - lo can overflow int32. Moving 0..30 to edge 10
    // gives 10..40.
    const int64 size = int64(hi) - lo;
    lo = edge;
    hi = static_cast<int32>(std::clamp<int64>(int64(edge) + size, INT_MIN, INT_MAX));
}

}  // namespace

XRect FitAfter(const XRect& view, const XRect& bar, bool horizontal) {
    XRect f = view;
    if (horizontal) {
        StartNoEarlier(f.left, f.right, bar.left);
        // The cut has to follow the shift: against a bar from 10 to 100, a view at 0..95 moves to
        // 10..105 and is then cut to 10..100. Cutting first would leave it overrunning the bar.
        f.right = std::min(f.right, bar.right);
        StartNoEarlier(f.top, f.bottom, bar.bottom);
    } else {
        StartNoEarlier(f.top, f.bottom, bar.top);
        f.bottom = std::min(f.bottom, bar.bottom);
        StartNoEarlier(f.left, f.right, bar.right);
    }
    return f;
}

uint32 FollowBitNextToBar(bool before, bool horizontal) {
    if (before) return horizontal ? 8u : 2u;
    return horizontal ? 4u : 1u;
}

int32 AllowedMove(int32 d, const XRect* shrinking, size_t count, bool horizontal, int32 minSize) {
    if (d == 0) return 0;
    // Widened before negating, since -INT_MIN does not fit in int32.
    const int64 wanted = d < 0 ? -int64(d) : int64(d);
    int64 allowed = wanted;
    for (size_t i = 0; i < count; ++i) {
        const XRect& f = shrinking[i];
        const int64 size = horizontal ? int64(f.bottom) - f.top : int64(f.right) - f.left;
        // A view already below minSize has room 0 and stops the move. For d = -30, sizes 50 and 25
        // and a minimum of 10, the rooms are 40 and 15, so the answer is -15.
        const int64 room = std::max<int64>(0, size - minSize);
        allowed = std::min(allowed, room);
    }
    return static_cast<int32>(d < 0 ? -allowed : allowed);
}

XRect MoveEdgeNextToBar(const XRect& view, int32 d, bool before, bool horizontal) {
    XRect f = view;
    // The reference picks one of four edges to change; the opposite edge stays, so the view is
    // resized, not moved.
    int32& edge = before ? (horizontal ? f.bottom : f.right) : (horizontal ? f.top : f.left);
    edge = static_cast<int32>(std::clamp<int64>(int64(edge) + d, INT_MIN, INT_MAX));
    return f;
}

}  // namespace XSizerRules

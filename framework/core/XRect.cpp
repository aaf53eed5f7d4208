/*
 * Combines and places rectangles by comparing their edges.
 */
#include "core/XRect.h"

#include <algorithm>
#include <cstdlib>

void XRect::Intersect(XRect& out, const XRect& other) const {
    // Computed aside, because out may be this rectangle or other.
    XRect r(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom));
    out = r;
}

bool XRect::Intersection(const XRect& a, const XRect& b, XRect& out) {
    if (a.left > b.right || a.right < b.left || a.top > b.bottom || a.bottom < b.top) return false;
    out.Set(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    return true;
}

void XRect::Union(const XRect& a, const XRect& b) {
    Set(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
}

void XRect::CenterIn(XRect& inner, const XRect& outer) {
    const int32 w = inner.Width();
    const int32 h = inner.Height();
    int32 t = outer.top + outer.Height() / 2 - h / 2;
    // Each half rounds down: width 20 in an outer 0..101 starts at 50 - 10 = 40. Width 140 in
    // 0..100 gives 50 - 70 = -20, which is raised to 0, so inner then ends at 140, beyond outer.
    int32 l = outer.left + outer.Width() / 2 - w / 2;
    if (t < 0) t = 0;
    if (l < 0) l = 0;
    inner.Set(l, t, l + w, t + h);
}

// A rectangle of four 32-bit coordinates left, top, right, bottom.
//
// Drawing and layout code treats right and bottom as exclusive (width = right - left);
// Contains counts all four edges. The default rectangle is empty (right and bottom -1).
#pragma once

#include "core/XTypes.h"

class QRect;

struct XRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = -1;
    int32 bottom = -1;

    XRect() = default;
    XRect(int32 l, int32 t, int32 r, int32 b) : left(l), top(t), right(r), bottom(b) {}
    XRect(const XRect&) = default;
    XRect& operator=(const XRect& other) {
        if (this != &other) {
            left = other.left;
            top = other.top;
            right = other.right;
            bottom = other.bottom;
        }
        return *this;
    }
    bool operator==(const XRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const XRect& o) const { return !(*this == o); }

    // Stores the four values in that order and returns the rectangle.
    XRect& Set(int32 l, int32 t, int32 r, int32 b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }
    // The distance between the edges, at most the largest int32.
    int32 Width() const { return Span(left, right); }
    int32 Height() const { return Span(top, bottom); }
    static int32 Span(int32 a, int32 b) {
        const int64 d = b >= a ? int64(b) - a : int64(a) - b;
        return d > 0x7FFFFFFF ? 0x7FFFFFFF : int32(d);
    }
    // Right >= left and bottom >= top.
    bool IsValid() const { return right >= left && bottom >= top; }
    // The circle inscribed at the top-left: radius half the smaller of |width| and |height|
    // (rounded down), centre (left + radius, top + radius).
    void InscribedCircle(int32& cx, int32& cy, int32& radius) const {
        radius = (Width() < Height() ? Width() : Height()) / 2;
        cx = left + radius;
        cy = top + radius;
    }
    // Edges included.
    bool Contains(int32 x, int32 y) const { return left <= x && x <= right && top <= y && y <= bottom; }
    // Keeps the size; left and top become 0.
    void MoveToOrigin() {
        right -= left;
        bottom -= top;
        left = 0;
        top = 0;
    }
    void OffsetBy(int32 dx, int32 dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // out = (larger left, larger top, smaller right, smaller bottom); no emptiness test.
    void Intersect(XRect& out, const XRect& other) const;
    // False (out untouched) when the rectangles are apart; touching rectangles intersect.
    static bool Intersection(const XRect& a, const XRect& b, XRect& out);
    // this = bounding box of a and b.
    void Union(const XRect& a, const XRect& b);
    // Centres inner in outer, not above or left of 0; keeps inner's size.
    static void CenterIn(XRect& inner, const XRect& outer);

    // The toolkit's inclusive rectangle (right = left + |width| - 1, bottom = top + |height| - 1).
    // A template so that the core does not depend on the toolkit: it is instantiated only
    // where QRect is complete.
    template <typename R = QRect>
    R ToQRect() const {
        return R(left, top, Width(), Height());
    }
    // From the toolkit's rectangle, the partner of ToQRect: right = x + width, bottom = y + height.
    template <typename R>
    static XRect FromQRect(const R& r) {
        return XRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
    }
};
static_assert(sizeof(XRect) == 16, "XRect is four 32-bit coordinates");

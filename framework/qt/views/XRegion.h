// XRegion: an area of pixels as horizontal bands of x spans.
//
// A region is either a plain rectangle (no bands, its bounds), empty (no bands, empty
// bounds) or a list of bands in ascending y. A band covers the rows from its y up to the
// next band's y; its ascending x list holds pairs (x1, x2) covering x1 <= x < x2. The last
// band has an empty list and marks the bottom. The bounds of a banded region are a
// bounding box that may be larger than the area after a difference.
//
// Union, intersection and difference run one merge walk over two band lists; a plain
// rectangle added to a banded region changes the bands it covers in place instead, with
// the same bands as a result. Region
// objects made with new, bands and x nodes come from shared block pools; an operand that
// is a plain rectangle is walked as two bands on the stack and allocates nothing.
// GUI thread only: nothing is locked.
#pragma once

#include <QRegion>

#include "core/XBlockPool.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XBuffer;
class XNativeRegion;

class XRegion : public XPooledNew<XRegion> {
public:
    struct XNode {
        XNode* next;
        int32 x;
    };
    struct XBand {
        XBand* next;
        int32 y;
        XNode* xs;
    };

    XRegion();
    XRegion(const XRegion& other);
    // The native region's rectangles, coalesced.
    explicit XRegion(const XNativeRegion& native);
    // A copy of source cut to rect; with toLocal moved by (-rect.left, -rect.top); coalesced.
    XRegion(const XRegion& source, const XRect& rect, bool toLocal);
    // A plain rectangle.
    explicit XRegion(const XRect& rect);
    ~XRegion();

    XRegion& operator=(const XRegion& other);

    // Region objects made with new come from the region pool.
    static XBlockPool* Pool();

    // With free, bands and nodes go back to their pools; afterwards no bands, zero bounds.
    void Clear(bool free = true);
    void Offset(int32 dx, int32 dy);
    // this = this | (other moved by dx, dy).
    void Include(const XRegion& other, int32 dx = 0, int32 dy = 0);
    void IncludeRect(const XRect& r);
    // this = this - other; false when this was empty.
    bool Exclude(const XRegion& other);
    XRegion& ExcludeRegion(const XRegion& other);
    void ExcludeRect(const XRect& r);
    // this = this & other.
    void Intersect(const XRegion& other);
    void IntersectRect(const XRect& r);
    // A new pooled region a & b.
    static XRegion* Intersection(const XRegion& a, const XRegion& b);
    // Touching plain rectangles intersect (as XRect::Intersection).
    bool Intersects(const XRegion& other) const;
    bool IntersectsRect(const XRect& r) const;

    typedef void (*RectCallback)(const XRect& r, void* userData);
    // A band-less region calls back once with its bounds (even when they are empty).
    void ForEachRect(RectCallback callback, void* userData) const;
    // Empties out and appends every rectangle as a 16-byte record (left, top, right, bottom).
    void GetRects(XBuffer& out) const;
    // Merges stacked bands whose non-empty x lists are equal.
    void Coalesce();

    // No bands and empty bounds.
    bool IsEmpty() const;
    bool IsBanded() const { return bands_ != nullptr; }
    const XRect& Bounds() const { return bounds_; }
    const XBand* FirstBand() const { return bands_; }
    // The same pixels as a toolkit region (inclusive rectangles), moved by (dx, dy).
    QRegion ToQRegion(int32 dx = 0, int32 dy = 0) const;

private:
    // Gives this plain rectangle its two bands.
    void MakeBands();
    void SetBandsOrClear(XBand* bands);
    // this = this | r for a non-empty r, changing the bands that r covers in place.
    void IncludeRectInPlace(const XRect& r);

    XRect bounds_;
    XBand* bands_;
    // A band above the last rectangle included in place, where the search for the next
    // one's rows starts when that lies lower (rectangles often come top to bottom); null
    // when the bands changed otherwise.
    XBand* above_ = nullptr;
};

// Adds to a pending update region, made on the first call; the region is deleted and the
// pointer cleared when it comes out empty.
void XIncludePending(XRegion*& pending, const XRect& r);
void XIncludePending(XRegion*& pending, const XRegion& region);

// The toolkit's native region, the update area a paint event reports, converted into an
// XRegion without any limit on its number of rectangles.
class XNativeRegion {
public:
    XNativeRegion() = default;
    explicit XNativeRegion(const QRegion& region) : region_(region) {}

    QRegion& Handle() { return region_; }
    const QRegion& Handle() const { return region_; }
    // Clears out, then adds every rectangle; answers the number of rectangles.
    int32 ToRegion(XRegion& out) const;

private:
    QRegion region_;
};

#include "qt/views/XRegion.h"

#include <QRect>
#include <QVector>
#include <cstring>
#include <new>
#include <optional>

#include "core/XBlockPool.h"
#include "core/XBuffer.h"
#include "core/XGlobalObjects.h"
#include "qt/views/XViewGlobalObjects.h"

namespace {

typedef XRegion::XBand XBand;
typedef XRegion::XNode XNode;

// The three shared pools are made before main (BuildViewGlobalObjects), ahead of every
// object that owns a region, so at exit they go after those objects.
XBlockPool& RegionPool() {
    static XBlockPool* pool = NewGlobalObject<XBlockPool>("region pool", uint32(sizeof(XRegion)), 50, 0, "XRegion");
    return *pool;
}
XBlockPool& BandPool() {
    static XBlockPool* pool = NewGlobalObject<XBlockPool>("band pool", uint32(sizeof(XBand)), 100, 0, "XRegion bands");
    return *pool;
}
XBlockPool& NodePool() {
    static XBlockPool* pool = NewGlobalObject<XBlockPool>("node pool", uint32(sizeof(XNode)), 500, 0, "XRegion nodes");
    return *pool;
}

const XRect kZeroRect(0, 0, 0, 0);

bool RectEmpty(const XRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// A plain rectangle as two bands, built in place without allocating.
struct RectBands {
    XNode right;
    XNode left;
    XBand bottom;
    XBand top;

    explicit RectBands(const XRect& r) {
        right.next = nullptr;
        right.x = r.right;
        left.next = &right;
        left.x = r.left;
        bottom.next = nullptr;
        bottom.y = r.bottom;
        bottom.xs = nullptr;
        top.next = &bottom;
        top.y = r.top;
        top.xs = &left;
    }
    RectBands(const RectBands&) = delete;
    RectBands& operator=(const RectBands&) = delete;
};

bool InSet(int state, int op) {
    switch (op) {
        case 0: return state != 0;   // union: inside either
        case 1: return state == 3;   // intersection: inside both
        default: return state == 1;  // difference: inside the first only
    }
}

enum class Op { Union, Intersect, Difference };

// ---- nodes --------------------------------------------------------------------------------

// Bands and x nodes that regions gave up wait on two free lists for their next use, so the
// merge walk does not go through the shared pools' lock for every node. Regions belong to
// the GUI thread, which alone touches these lists.
XBand* gFreeBands = nullptr;
XNode* gFreeNodes = nullptr;

// An item from the free list, or a new one from the pool.
template <typename T>
T* TakeFree(T*& freeList, XBlockPool& pool) {
    T* item = freeList;
    if (item) {
        freeList = item->next;
        return item;
    }
    item = static_cast<T*>(pool.Alloc(sizeof(T)));
    if (!item) throw std::bad_alloc();
    return item;
}

XBand* NewBand(int32 y, XBand* next) {
    XBand* band = TakeFree(gFreeBands, BandPool());
    band->next = next;
    band->y = y;
    band->xs = nullptr;
    return band;
}

XNode* NewNode(int32 x) {
    XNode* node = TakeFree(gFreeNodes, NodePool());
    node->next = nullptr;
    node->x = x;
    return node;
}

void FreeNodes(XNode* node) {
    if (!node) return;
    XNode* last = node;
    while (last->next) last = last->next;
    last->next = gFreeNodes;
    gFreeNodes = node;
}

void FreeBands(XBand* band) {
    if (!band) return;
    XBand* last = band;
    for (;;) {
        FreeNodes(last->xs);
        last->xs = nullptr;
        if (!last->next) break;
        last = last->next;
    }
    last->next = gFreeBands;
    gFreeBands = band;
}

XNode* CopyNodes(const XNode* n, int32 dx) {
    XNode* head = nullptr;
    XNode** link = &head;
    for (; n; n = n->next) {
        XNode* c = NewNode(n->x + dx);
        *link = c;
        link = &c->next;
    }
    return head;
}

XBand* CopyBands(const XBand* band, int32 dx, int32 dy) {
    XBand* head = nullptr;
    XBand** link = &head;
    for (; band; band = band->next) {
        XBand* copy = NewBand(band->y + dy, nullptr);
        *link = copy;
        link = &copy->next;
        copy->xs = CopyNodes(band->xs, dx);
    }
    return head;
}

// xs = xs | [l, r) on an ascending list of pairs, in place: pairs that overlap or touch
// the span become one, as the merge walk's union makes them.
void IncludeSpan(XNode*& xs, int32 l, int32 r) {
    XNode** link = &xs;
    while (*link && (*link)->next && (*link)->next->x < l) link = &(*link)->next->next;
    XNode* start = *link;
    if (!start || !start->next || start->x > r) {
        XNode* left = NewNode(l);
        XNode* right = NewNode(r);
        left->next = right;
        right->next = start;
        *link = left;
        return;
    }
    if (start->x > l) start->x = l;
    XNode* end = start->next;
    // Later pairs that start at or before r are swallowed.
    while (end->next && end->next->next && end->next->x <= r) {
        XNode* nextStart = end->next;
        XNode* nextEnd = nextStart->next;
        end->next = nullptr;
        nextStart->next = nullptr;
        FreeNodes(end);
        FreeNodes(nextStart);
        end = nextEnd;
    }
    if (end->x < r) end->x = r;
    start->next = end;
}

}  // namespace

void BuildRegionPools() {
    NodePool();
    BandPool();
    RegionPool();
}

XBlockPool* XRegion::Pool() {
    return &RegionPool();
}

// ---- construction -------------------------------------------------------------------------

XRegion::XRegion() : bounds_(kZeroRect), bands_(nullptr) {}

XRegion::XRegion(const XRegion& other) : bounds_(other.bounds_), bands_(CopyBands(other.bands_, 0, 0)) {}

XRegion::XRegion(const XRect& rect) : bounds_(rect), bands_(nullptr) {
    if (RectEmpty(bounds_)) bounds_ = kZeroRect;
}

XRegion::XRegion(const XNativeRegion& native) : XRegion() {
    native.ToRegion(*this);
    Coalesce();
}

XRegion::XRegion(const XRegion& source, const XRect& rect, bool toLocal) : XRegion(source) {
    IntersectRect(rect);
    if (toLocal) Offset(-rect.left, -rect.top);
    Coalesce();
}

XRegion::~XRegion() {
    FreeBands(bands_);
}

XRegion& XRegion::operator=(const XRegion& other) {
    if (this == &other) return *this;
    Clear(true);
    bounds_ = other.bounds_;
    bands_ = CopyBands(other.bands_, 0, 0);
    return *this;
}

void XRegion::Clear(bool free) {
    if (free) FreeBands(bands_);
    bands_ = nullptr;
    above_ = nullptr;
    bounds_ = kZeroRect;
}

bool XRegion::IsEmpty() const {
    return bands_ == nullptr && RectEmpty(bounds_);
}

void XRegion::MakeBands() {
    if (bands_) return;
    XBand* bottom = NewBand(bounds_.bottom, nullptr);
    XBand* top = NewBand(bounds_.top, bottom);
    top->xs = NewNode(bounds_.left);
    top->xs->next = NewNode(bounds_.right);
    bands_ = top;
}

void XRegion::SetBandsOrClear(XBand* bands) {
    above_ = nullptr;
    if (!bands) {
        Clear(true);
        return;
    }
    bands_ = bands;
}

// ---- the merge walk -----------------------------------------------------------------------

namespace {

// Steps two x lists to the next x at which either changes (b's moved by dx): the lists
// that change there advance and flip their bit of state (1 for a, 2 for b). Answers that x.
inline int32 NextX(const XNode*& a, const XNode*& b, int32 dx, int& state) {
    const int32 x = a && (!b || a->x <= b->x + dx) ? a->x : b->x + dx;
    if (a && a->x == x) {
        state ^= 1;
        a = a->next;
    }
    if (b && b->x + dx == x) {
        state ^= 2;
        b = b->next;
    }
    return x;
}

// Merges two x lists (b moved by dx) into a new list under the operation's rule.
XNode* MergeLists(const XNode* a, const XNode* b, int32 dx, int op, XNode* (*newNode)(int32)) {
    XNode* head = nullptr;
    XNode** link = &head;
    int state = 0;
    while (a || b) {
        const int before = state;
        const int32 x = NextX(a, b, dx, state);
        if (InSet(before, op) != InSet(state, op)) {
            XNode* n = newNode(x);
            *link = n;
            link = &n->next;
        }
    }
    return head;
}

bool ListsIntersect(const XNode* a, const XNode* b) {
    int state = 0;
    while (a || b) {
        const int before = state;
        NextX(a, b, 0, state);
        if (before == 3 || state == 3) return true;
    }
    return false;
}

// Collects output bands in order. No empty band is emitted before the first non-empty
// one, and an empty band right after another empty band adds nothing.
struct BandSink {
    XBand* head = nullptr;
    XBand* tail = nullptr;
    bool lastEmpty = false;

    // Takes band (already allocated) or gives it back through freeBand when redundant.
    bool Accept(XBand* band) {
        const bool empty = band->xs == nullptr;
        if (empty && (!head || lastEmpty)) return false;
        band->next = nullptr;
        if (tail)
            tail->next = band;
        else
            head = band;
        tail = band;
        lastEmpty = empty;
        return true;
    }
};

// Moves an existing band of this region into the output, or frees it when redundant.
void KeepBand(BandSink& sink, XBand* band) {
    band->next = nullptr;
    if (!sink.Accept(band)) FreeBands(band);
}

// Moves the remaining bands of this region, a well-formed list, into the output at once.
void RelinkTail(BandSink& sink, XBand* band) {
    if (!band) return;
    XBand* rest = band->next;
    KeepBand(sink, band);
    if (!rest) return;
    // After the first band the list is as good as the output needs: no two empty bands in
    // a row. The sink's tail is not followed any further.
    if (sink.tail)
        sink.tail->next = rest;
    else
        sink.head = rest;
}

// Keeps the bands of this region above y as the start of the output; answers the first band
// at or below y and sets cur to the list that covers y.
XBand* KeepBandsAbove(BandSink& sink, XBand* bands, int32 y, const XNode*& cur) {
    XBand* prev = nullptr;
    XBand* a = bands;
    while (a && a->y < y) {
        prev = a;
        a = a->next;
    }
    if (prev) {
        prev->next = nullptr;
        sink.head = bands;
        sink.tail = prev;
        sink.lastEmpty = prev->xs == nullptr;
        cur = prev->xs;
    }
    return a;
}

int OpCode(Op op) {
    return op == Op::Union ? 0 : op == Op::Intersect ? 1 : 2;
}

// The bands a walk takes from a region: its own, or a plain rectangle's two built in plain.
const XBand* WalkBands(const XRegion& region, std::optional<RectBands>& plain) {
    if (const XBand* bands = region.FirstBand()) return bands;
    plain.emplace(region.Bounds());
    return &plain->top;
}

// Steps two band lists to the next y at which either starts a band (b's moved by dy): the
// lists starting there advance and their x lists become current. Answers that y.
template <typename Band>
inline int32 NextY(Band*& a, const XNode*& curA, const XBand*& b, const XNode*& curB, int32 dy) {
    const int32 y = a && (!b || a->y <= b->y + dy) ? a->y : b->y + dy;
    if (a && a->y == y) {
        curA = a->xs;
        a = a->next;
    }
    if (b && b->y + dy == y) {
        curB = b->xs;
        b = b->next;
    }
    return y;
}

// Adds a band at y over the merged list xs, unless the sink would drop an empty one.
void EmitBand(BandSink& sink, int32 y, XNode* xs) {
    if (!xs && (!sink.head || sink.lastEmpty)) return;
    XBand* band = NewBand(y, nullptr);
    band->xs = xs;
    sink.Accept(band);
}

// The new bands of a & b.
XBand* IntersectBands(const XBand* a, const XBand* b) {
    BandSink sink;
    const XNode* curA = nullptr;
    const XNode* curB = nullptr;
    while (a || b) {
        // Past the end of either operand nothing more is inside both.
        if ((!a && !curA) || (!b && !curB)) break;
        const int32 y = NextY(a, curA, b, curB, 0);
        EmitBand(sink, y, MergeLists(curA, curB, 0, OpCode(Op::Intersect), &NewNode));
    }
    return sink.head;
}

// The walk of a region's own bands (a on, curA the list covering the rows above a) against
// the other's b moved by (dx, dy), into a sink that already holds this region's bands above.
// Once the other has ended, the rest of this region's bands move to the output as they are;
// the bands the walk consumed are freed.
void WalkInPlace(BandSink& sink, XBand* a, const XNode* curA, const XBand* b, int32 dx, int32 dy, Op op) {
    const int opCode = OpCode(op);
    XBand* consumed = a;
    XBand* lastConsumed = nullptr;
    const XNode* curB = nullptr;
    while (a || b) {
        if (!a && !curA && op != Op::Union) break;  // nothing of this is left to subtract from
        if (!b && !curB) {
            // The other region is behind: the remaining bands of this are the result.
            if (lastConsumed)
                lastConsumed->next = nullptr;
            else
                consumed = nullptr;
            RelinkTail(sink, a);
            break;
        }
        XBand* const before = a;
        const int32 y = NextY(a, curA, b, curB, dy);
        if (a != before) lastConsumed = before;
        EmitBand(sink, y, MergeLists(curA, curB, dx, opCode, &NewNode));
    }
    FreeBands(consumed);
}

bool WalkIntersects(const XBand* a, const XBand* b) {
    const XNode* curA = nullptr;
    const XNode* curB = nullptr;
    while (a || b) {
        if ((!a && !curA) || (!b && !curB)) return false;
        NextY(a, curA, b, curB, 0);
        if (ListsIntersect(curA, curB)) return true;
    }
    return false;
}

}  // namespace

// ---- operations ---------------------------------------------------------------------------

void XRegion::Offset(int32 dx, int32 dy) {
    if ((dx == 0 && dy == 0) || RectEmpty(bounds_)) return;
    bounds_.OffsetBy(dx, dy);
    for (XBand* band = bands_; band; band = band->next) {
        band->y += dy;
        for (XNode* n = band->xs; n; n = n->next) n->x += dx;
    }
}

void XRegion::Include(const XRegion& other, int32 dx, int32 dy) {
    if (other.IsEmpty()) return;
    XRect moved = other.bounds_;
    moved.OffsetBy(dx, dy);
    if (IsEmpty()) {
        Clear(true);
        bounds_ = moved;
        bands_ = CopyBands(other.bands_, dx, dy);
        return;
    }
    if (!other.bands_) {
        IncludeRectInPlace(moved);
        return;
    }
    if (this == &other) {
        // A region united with a moved copy of itself: walk against a snapshot.
        XRegion copy(other);
        Include(copy, dx, dy);
        return;
    }
    XRect bounds;
    bounds.Union(bounds_, moved);

    MakeBands();
    std::optional<RectBands> plain;
    const XBand* b = WalkBands(other, plain);

    // Bands of this above the other's first band stay as they are; the rest is merged.
    BandSink sink;
    const XNode* curA = nullptr;
    XBand* a = KeepBandsAbove(sink, bands_, b->y + dy, curA);
    WalkInPlace(sink, a, curA, b, dx, dy, Op::Union);
    bands_ = nullptr;
    SetBandsOrClear(sink.head);
    if (bands_) bounds_ = bounds;
}

void XRegion::IncludeRectInPlace(const XRect& r) {
    XRect bounds;
    bounds.Union(bounds_, r);
    MakeBands();
    // prev: the last band above r's top row, the search starting from above_ when it can.
    XBand* prev = above_ && above_->y < r.top ? above_ : nullptr;
    XBand* next = prev ? prev->next : bands_;
    while (next && next->y < r.top) {
        prev = next;
        next = next->next;
    }
    // A band starts at r's top row: a copy of the band it splits.
    XBand* band = next;
    if (!band || band->y != r.top) {
        band = NewBand(r.top, next);
        band->xs = CopyNodes(prev ? prev->xs : nullptr, 0);
        if (prev)
            prev->next = band;
        else
            bands_ = band;
    }
    // Every band down to r's bottom takes the span; a band starts at the bottom row too, a
    // copy of the band it splits taken before that band changes.
    XBand* bottom = nullptr;
    while (!bottom) {
        XBand* after = band->next;
        if (!after || after->y > r.bottom) {
            bottom = NewBand(r.bottom, after);
            bottom->xs = CopyNodes(band->xs, 0);
            band->next = bottom;
        } else if (after->y == r.bottom) {
            bottom = after;
        }
        IncludeSpan(band->xs, r.left, r.right);
        band = after;
    }
    // As in the merge walk, an empty band right after an empty band goes.
    XBand* following = bottom->next;
    if (!bottom->xs && following && !following->xs) {
        bottom->next = following->next;
        following->next = nullptr;
        FreeBands(following);
    }
    above_ = prev;
    bounds_ = bounds;
}

void XRegion::IncludeRect(const XRect& r) {
    XRegion plain(r);
    Include(plain, 0, 0);
}

bool XRegion::Exclude(const XRegion& other) {
    if (IsEmpty()) {
        Clear(true);
        return false;
    }
    if (other.IsEmpty()) return true;
    if (this == &other) {
        Clear(true);
        return true;
    }
    MakeBands();
    std::optional<RectBands> plain;
    const XBand* b = WalkBands(other, plain);
    const int32 top = bands_->y < b->y ? bands_->y : b->y;

    BandSink sink;
    const XNode* curA = nullptr;
    XBand* a = KeepBandsAbove(sink, bands_, b->y, curA);
    WalkInPlace(sink, a, curA, b, 0, 0, Op::Difference);
    bands_ = nullptr;
    SetBandsOrClear(sink.head);
    if (bands_) bounds_.top = top;
    return true;
}

XRegion& XRegion::ExcludeRegion(const XRegion& other) {
    Exclude(other);
    return *this;
}

void XRegion::ExcludeRect(const XRect& r) {
    XRegion plain(r);
    Exclude(plain);
}

XRegion* XRegion::Intersection(const XRegion& a, const XRegion& b) {
    XRegion* out = new XRegion();
    if (a.IsEmpty() || b.IsEmpty()) return out;
    XRect bounds;
    if (!XRect::Intersection(a.bounds_, b.bounds_, bounds)) return out;
    if (!a.bands_ && !b.bands_) {
        out->bounds_ = bounds;
        return out;
    }
    std::optional<RectBands> plainA;
    std::optional<RectBands> plainB;
    out->bands_ = IntersectBands(WalkBands(a, plainA), WalkBands(b, plainB));
    if (out->bands_) out->bounds_ = bounds;
    return out;
}

void XRegion::Intersect(const XRegion& other) {
    XRegion* result = Intersection(*this, other);
    Clear(true);
    bounds_ = result->bounds_;
    bands_ = result->bands_;
    result->bands_ = nullptr;
    delete result;
}

void XRegion::IntersectRect(const XRect& r) {
    XRegion plain(r);
    Intersect(plain);
}

bool XRegion::Intersects(const XRegion& other) const {
    if (IsEmpty() || other.IsEmpty()) return false;
    XRect out;
    if (!bands_ && !other.bands_) return XRect::Intersection(bounds_, other.bounds_, out);
    std::optional<RectBands> plainA;
    std::optional<RectBands> plainB;
    return WalkIntersects(WalkBands(*this, plainA), WalkBands(other, plainB));
}

namespace {
struct HitTest {
    const XRect* rect;
    bool hit;
};
void TestRect(const XRect& r, void* user) {
    HitTest* t = static_cast<HitTest*>(user);
    XRect out;
    if (!t->hit && XRect::Intersection(r, *t->rect, out)) t->hit = true;
}
}  // namespace

bool XRegion::IntersectsRect(const XRect& r) const {
    XRect out;
    if (!bands_) return XRect::Intersection(bounds_, r, out);
    HitTest test{&r, false};
    ForEachRect(&TestRect, &test);
    return test.hit;
}

void XRegion::ForEachRect(RectCallback callback, void* userData) const {
    if (!bands_) {
        callback(bounds_, userData);
        return;
    }
    for (const XBand* band = bands_; band && band->next; band = band->next) {
        const int32 bottom = band->next->y;
        for (const XNode* n = band->xs; n && n->next; n = n->next->next)
            callback(XRect(n->x, band->y, n->next->x, bottom), userData);
    }
}

namespace {
struct RecordSink {
    XBuffer* buffer;
    int32 index;
};
void AddRecord(const XRect& r, void* user) {
    RecordSink* sink = static_cast<RecordSink*>(user);
    XRecord16 record;
    static_assert(sizeof(record) == sizeof(r), "a rectangle is one 16-byte record");
    std::memcpy(record.bytes, &r, sizeof(r));
    (void)sink->buffer->SetRecord16(sink->index++, record);  // a region's rectangles stay far below 2 GB
}
}  // namespace

void XRegion::GetRects(XBuffer& out) const {
    out.Clear();
    RecordSink sink{&out, 0};
    ForEachRect(&AddRecord, &sink);
}

void XRegion::Coalesce() {
    above_ = nullptr;
    XBand* prev = nullptr;
    for (XBand* band = bands_; band;) {
        if (prev && prev->xs && band->xs) {
            const XNode* p = prev->xs;
            const XNode* q = band->xs;
            while (p && q && p->x == q->x) {
                p = p->next;
                q = q->next;
            }
            if (!p && !q) {
                prev->next = band->next;
                band->next = nullptr;
                FreeBands(band);
                band = prev->next;
                continue;
            }
        }
        prev = band;
        band = band->next;
    }
}

QRegion XRegion::ToQRegion(int32 dx, int32 dy) const {
    QRegion result;
    if (!bands_) {
        if (!RectEmpty(bounds_))
            result = QRegion(bounds_.left + dx, bounds_.top + dy, bounds_.right - bounds_.left,
                             bounds_.bottom - bounds_.top);
        return result;
    }
    // Band order is the toolkit's y-x banded order, so the rectangles go in at once.
    QVector<QRect> rects;
    for (const XBand* band = bands_; band && band->next; band = band->next) {
        const int32 h = band->next->y - band->y;
        for (const XNode* n = band->xs; n && n->next; n = n->next->next)
            if (n->next->x > n->x && h > 0) rects.append(QRect(n->x + dx, band->y + dy, n->next->x - n->x, h));
    }
    result.setRects(rects.constData(), int(rects.size()));
    return result;
}

// ---- the native region --------------------------------------------------------------------

int32 XNativeRegion::ToRegion(XRegion& out) const {
    out.Clear(true);
    int32 count = 0;
    for (const QRect& r : region_) {
        out.IncludeRect(XRect::FromQRect(r));
        ++count;
    }
    return count;
}

void XIncludePending(XRegion*& pending, const XRect& r) {
    if (!pending)
        pending = new XRegion(r);
    else
        pending->IncludeRect(r);
    if (pending->IsEmpty()) {
        delete pending;
        pending = nullptr;
    }
}

void XIncludePending(XRegion*& pending, const XRegion& region) {
    if (!pending)
        pending = new XRegion(region);
    else
        pending->Include(region);
    if (pending->IsEmpty()) {
        delete pending;
        pending = nullptr;
    }
}

// Regions: band structure of union, difference and intersection, the edge rules of the
// rectangle and region tests, and agreement with QRegion on random operation sequences.
#include "qt/views/XRegion.h"

#include <QRegion>
#include <QVector>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/XBuffer.h"

namespace {

// "y:(x1,x2,...) y:() ..." for a banded region, "rect(l,t,r,b)" for a plain one, "empty".
std::string Describe(const XRegion& r) {
    // Emptiness is asked first, since an empty region would otherwise print as a rectangle of its
    // zero bounds.
    if (r.IsEmpty()) return "empty";
    const XRect& b = r.Bounds();
    if (!r.IsBanded())
        return "rect(" + std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
               std::to_string(b.bottom) + ")";
    std::string out;
    // A band holds from its y down to the y of the next one, and its x values are pairs of span
    // start and end. The last band has no spans and only closes the one above, so 0 to 10 high and
    // 0 to 20 wide prints as "0:(0,20) 10:()".
    for (const XRegion::XBand* band = r.FirstBand(); band; band = band->next) {
        if (!out.empty()) out += " ";
        out += std::to_string(band->y) + ":(";
        for (const XRegion::XNode* n = band->xs; n; n = n->next) {
            out += std::to_string(n->x);
            if (n->next) out += ",";
        }
        out += ")";
    }
    return out;
}

// Adds the rectangles in list order with IncludeRect. The band layout may depend on how the area
// was put together, so the order in a table row is part of the case.
XRegion FromRects(const std::vector<XRect>& rects) {
    XRegion r;
    for (const XRect& rect : rects) r.IncludeRect(rect);
    return r;
}

// The pixels of a region through ForEachRect, as a toolkit region.
QRegion Pixels(const XRegion& r) {
    QRegion out;
    r.ForEachRect(
        [](const XRect& rect, void* user) {
            // An empty region still calls back once with a zero rectangle, so rectangles without
            // area are left out here.
            if (rect.right > rect.left && rect.bottom > rect.top)
                *static_cast<QRegion*>(user) +=
                    QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        },
        &out);
    return out;
}

// Right and bottom are exclusive edges, so the differences are the width and height.
QRect Q(const XRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

enum class Op { Union, Difference, Intersection };

// One row of the table: a and b are rectangle lists for FromRects, and bands is the exact text
// Describe must give for the result.
struct Case {
    const char* name;
    Op op;
    std::vector<XRect> a;
    std::vector<XRect> b;
    const char* bands;
};

TEST(RegionOps, BandStructureTable) {
    // In the "hole" row the band at 10 loses 10..20 from 0..30 and becomes (0,10,20,30), while the
    // bands above and below stay whole. In "stacked equal bands" the second band repeats the spans
    // of the first and is still kept, because a union does not merge equal bands; Coalesce does
    // that.
    const Case cases[] = {
        {"touching union joins", Op::Union, {{0, 0, 10, 10}}, {{10, 0, 20, 10}}, "0:(0,20) 10:()"},
        {"overlapping union", Op::Union, {{0, 0, 10, 10}}, {{5, 5, 15, 15}}, "0:(0,10) 5:(0,15) 10:(5,15) 15:()"},
        {"side by side with gap", Op::Union, {{0, 0, 10, 10}}, {{20, 0, 30, 10}}, "0:(0,10,20,30) 10:()"},
        {"stacked equal bands", Op::Union, {{0, 0, 10, 5}}, {{0, 5, 10, 10}}, "0:(0,10) 5:(0,10) 10:()"},
        {"vertical gap", Op::Union, {{0, 0, 10, 5}}, {{0, 10, 10, 15}}, "0:(0,10) 5:() 10:(0,10) 15:()"},
        {"other above this", Op::Union, {{0, 10, 10, 20}}, {{0, 0, 5, 5}}, "0:(0,5) 5:() 10:(0,10) 20:()"},
        {"contained rect", Op::Union, {{0, 0, 30, 30}}, {{10, 10, 20, 20}}, "0:(0,30) 10:(0,30) 20:(0,30) 30:()"},
        {"union into banded", Op::Union, {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{10, 0, 20, 10}}, "0:(0,30) 10:()"},
        {"right half removed", Op::Difference, {{0, 0, 10, 10}}, {{5, 0, 10, 10}}, "0:(0,5) 10:()"},
        {"hole", Op::Difference, {{0, 0, 30, 30}}, {{10, 10, 20, 20}}, "0:(0,30) 10:(0,10,20,30) 20:(0,30) 30:()"},
        {"bottom removed", Op::Difference, {{0, 0, 10, 10}}, {{0, 5, 10, 10}}, "0:(0,10) 5:()"},
        {"top removed by higher other", Op::Difference, {{0, 10, 10, 20}}, {{0, 0, 10, 15}}, "15:(0,10) 20:()"},
        {"fully covered", Op::Difference, {{0, 0, 10, 10}}, {{-5, -5, 15, 15}}, "empty"},
        {"disjoint difference", Op::Difference, {{0, 0, 10, 10}}, {{20, 20, 30, 30}}, "0:(0,10) 10:()"},
        {"gap of banded removed",
         Op::Difference,
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         {{10, 0, 20, 10}},
         "0:(0,10,20,30) 10:()"},
        {"plain intersection", Op::Intersection, {{0, 0, 10, 10}}, {{5, 5, 15, 15}}, "rect(5,5,10,10)"},
        {"disjoint intersection", Op::Intersection, {{0, 0, 10, 10}}, {{20, 0, 30, 10}}, "empty"},
        {"touching intersection", Op::Intersection, {{0, 0, 10, 10}}, {{10, 0, 20, 10}}, "empty"},
        {"banded with rect",
         Op::Intersection,
         {{0, 0, 10, 10}, {20, 0, 30, 10}},
         {{5, 5, 25, 20}},
         "5:(5,10,20,25) 10:()"},
        {"banded with gap only", Op::Intersection, {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{12, 0, 18, 10}}, "empty"},
        {"two banded",
         Op::Intersection,
         {{0, 0, 10, 10}, {0, 20, 10, 30}},
         {{5, 5, 15, 25}, {40, 0, 50, 50}},
         "5:(5,10) 10:() 20:(5,10) 25:()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XRegion a = FromRects(c.a);
        const XRegion b = FromRects(c.b);
        // Taken before the operation, because Include and Exclude change a in place.
        QRegion expected = Pixels(a);
        switch (c.op) {
            case Op::Union:
                a.Include(b);
                expected += Pixels(b);
                break;
            case Op::Difference:
                a.Exclude(b);
                expected -= Pixels(b);
                break;
            case Op::Intersection: {
                XRegion* out = XRegion::Intersection(a, b);
                expected &= Pixels(b);
                // Intersection hands back a new object. It is copied into a, so the checks below
                // serve all three operations, and then deleted.
                a = *out;
                delete out;
                break;
            }
        }
        // The text checks the exact bands. The two checks after it compare only pixels, once
        // through ForEachRect and once through ToQRegion: an empty exclusive-or means both cover
        // the same area, however it is split into rectangles.
        EXPECT_EQ(Describe(a), c.bands);
        EXPECT_TRUE((Pixels(a) ^ expected).isEmpty());
        EXPECT_TRUE((a.ToQRegion() ^ expected).isEmpty());
    }
}

TEST(RegionOps, DifferenceKeepsWideBoundsAndEmptyRules) {
    XRegion r(XRect(0, 0, 10, 10));
    EXPECT_TRUE(r.Exclude(XRegion(XRect(5, 0, 10, 10))));
    EXPECT_EQ(Describe(r), "0:(0,5) 10:()");
    EXPECT_EQ(r.Bounds().right, 10);  // a bounding box, not the tight area

    XRegion empty;
    // Exclude answers false when the region it is called on is empty. With area present it
    // answered true above, and does so below even for an empty operand that removes nothing, so
    // the result does not tell whether pixels changed.
    EXPECT_FALSE(empty.Exclude(XRegion(XRect(0, 0, 5, 5))));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(r.Exclude(XRegion()));
    EXPECT_EQ(Describe(r), "0:(0,5) 10:()");

    // Removing the last of the area also resets the bounds to zeros, unlike the partial removal
    // above, which left them wide.
    r.ExcludeRect(XRect(0, 0, 5, 10));
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(r.Bounds(), XRect(0, 0, 0, 0));
}

TEST(RegionOps, IncludeMovesTheOtherRegionAndCopiesIntoEmpty) {
    XRegion hole(XRect(0, 0, 30, 30));
    hole.ExcludeRect(XRect(10, 10, 20, 20));

    XRegion empty;
    // The offset is added to every x and y of the operand as it is copied: the hole at 10..20 by
    // 10..20 lands at 110..120 by 60..70.
    empty.Include(hole, 100, 50);
    EXPECT_EQ(Describe(empty), "50:(100,130) 60:(100,110,120,130) 70:(100,130) 80:()");
    EXPECT_EQ(empty.Bounds(), XRect(100, 50, 130, 80));

    XRegion r(XRect(0, 0, 10, 10));
    // Moved 5 right, the ring covers 5..35 with its hole at 15..25. The region itself ends at x =
    // 10, so the hole stays open and the bounds grow to 0,0,35,30.
    r.Include(hole, 5, 0);
    QRegion expected = QRegion(0, 0, 10, 10) + (Pixels(hole).translated(5, 0));
    EXPECT_TRUE((Pixels(r) ^ expected).isEmpty());
    EXPECT_EQ(r.Bounds(), XRect(0, 0, 35, 30));

    // A region united with itself moved.
    XRegion self(XRect(0, 0, 10, 10));
    // The operand is the object being changed, so its old content has to be read before it is
    // overwritten. 0..10 and its copy at 10..20 touch and join into 0..20.
    self.Include(self, 10, 0);
    EXPECT_EQ(Describe(self), "0:(0,20) 10:()");
}

TEST(RegionOps, IntersectInPlaceAndSubRegionConstructor) {
    XRegion r = FromRects({{0, 0, 10, 10}, {20, 0, 30, 10}});
    // The clip cuts the outer ends of both spans but keeps the gap 10..20, and the bands start and
    // end at the clip's 2 and 8. The bounds shrink along with it.
    r.IntersectRect(XRect(5, 2, 25, 8));
    EXPECT_EQ(Describe(r), "2:(5,10,20,25) 8:()");
    EXPECT_EQ(r.Bounds(), XRect(5, 2, 25, 8));

    const XRegion source = FromRects({{0, 0, 10, 10}, {0, 10, 10, 20}});
    // The clip leaves 5..10 by 5..20 in two equal bands split at y = 10. With true the rectangle's
    // corner 5,5 is subtracted, giving 0..5 by 0..15.
    const XRegion local(source, XRect(5, 5, 50, 50), true);
    EXPECT_EQ(Describe(local), "0:(0,5) 15:()");  // moved to the rectangle's corner and coalesced
    // With false the result stays in the coordinates of the source; the two equal bands are merged
    // here as well.
    const XRegion window(source, XRect(5, 5, 50, 50), false);
    EXPECT_EQ(Describe(window), "5:(5,10) 20:()");

    XRegion disjoint(XRect(0, 0, 10, 10));
    // Clipping to a region elsewhere has to leave a properly empty region, not a rectangle without
    // area.
    disjoint.Intersect(XRegion(XRect(50, 50, 60, 60)));
    EXPECT_TRUE(disjoint.IsEmpty());
}

TEST(RegionOps, IntersectsRules) {
    // Starting values that no result below shares, so it shows whether the call wrote to out.
    XRect out(1, 2, 3, 4);
    // Edges that only touch count as meeting for plain rectangles: the call answers true with a
    // rectangle of zero width at x = 10.
    EXPECT_TRUE(XRect::Intersection(XRect(0, 0, 10, 10), XRect(10, 0, 20, 10), out));
    EXPECT_EQ(out, XRect(10, 0, 10, 10));
    out.Set(1, 2, 3, 4);
    // One pixel apart there is no contact. The call answers false and must leave out as it was,
    // hence the reset before it.
    EXPECT_FALSE(XRect::Intersection(XRect(0, 0, 10, 10), XRect(11, 0, 20, 10), out));
    EXPECT_EQ(out, XRect(1, 2, 3, 4));

    // Touching plain rectangles intersect.
    EXPECT_TRUE(XRegion(XRect(0, 0, 10, 10)).Intersects(XRegion(XRect(10, 0, 20, 10))));
    // The zero bounds of an empty region touch the corner of this rectangle, so a comparison of
    // bounds alone would answer true. Emptiness has to decide first.
    EXPECT_FALSE(XRegion().Intersects(XRegion(XRect(0, 0, 10, 10))));

    const XRegion spans = FromRects({{0, 0, 10, 10}, {20, 0, 30, 10}});
    // 12..18 lies inside the bounds but wholly in the gap 10..20, so the spans must be compared,
    // not just the bounds. The next check reaches back to 8 and so meets the span 0..10.
    EXPECT_FALSE(spans.Intersects(XRegion(XRect(12, 2, 18, 8))));
    EXPECT_TRUE(spans.Intersects(XRegion(XRect(8, 2, 18, 8))));
    EXPECT_FALSE(spans.IntersectsRect(XRect(12, 2, 18, 8)));
    // Overlaps only in the last row and the right-hand span: 25..30 by 9..10.
    EXPECT_TRUE(spans.IntersectsRect(XRect(25, 9, 40, 40)));
    EXPECT_FALSE(spans.Intersects(FromRects({{0, 20, 30, 30}})));
    EXPECT_TRUE(XRegion(XRect(0, 0, 10, 10)).IntersectsRect(XRect(5, 5, 6, 6)));
}

TEST(RegionOps, ForEachRectGetRectsAndOffset) {
    int calls = 0;
    // Starts with nines so that the zero rectangle expected from the callback cannot be mistaken
    // for an untouched value.
    XRect seen(9, 9, 9, 9);
    // The callback has no captures and gets a single pointer, so both results travel through one
    // struct.
    struct Sink {
        int* calls;
        XRect* seen;
    } sink{&calls, &seen};
    XRegion().ForEachRect(
        [](const XRect& r, void* user) {
            Sink* s = static_cast<Sink*>(user);
            ++*s->calls;
            *s->seen = r;
        },
        &sink);
    // An empty region does not skip the callback: it comes once with a zero rectangle, so callers
    // that draw or add up must allow for a rectangle without area.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, XRect(0, 0, 0, 0));

    XRegion hole(XRect(0, 0, 30, 30));
    hole.ExcludeRect(XRect(10, 10, 20, 20));
    // Offset moves the band positions, the spans and the bounds together; negative coordinates are
    // allowed.
    hole.Offset(5, -5);
    EXPECT_EQ(Describe(hole), "-5:(5,35) 5:(5,15,25,35) 15:(5,35) 25:()");
    EXPECT_EQ(hole.Bounds(), XRect(5, -5, 35, 25));

    XBuffer buffer;
    // Four stray bytes go in first. The size check below expects exactly 64, so GetRects must
    // replace the content rather than add to it.
    EXPECT_EQ(kXOk, buffer.Append("junk", 4));
    hole.GetRects(buffer);
    ASSERT_EQ(buffer.Size(), 4u * 16u);
    // Rectangles come band by band from the top and from left to right within a band, so the two
    // sides of the hole sit between the full-width strips.
    const XRect expected[] = {{5, -5, 35, 5}, {5, 5, 15, 15}, {25, 5, 35, 15}, {5, 15, 35, 25}};
    for (int i = 0; i < 4; ++i) {
        XRecord16 record;
        ASSERT_EQ(buffer.GetRecord16(i, record), kXOk);
        int32 v[4];
        // Each 16 byte record holds four 32-bit integers in the order left, top, right, bottom.
        // Copying them out avoids reading the bytes through a pointer of another type.
        std::memcpy(v, record.bytes, sizeof(v));
        EXPECT_EQ(XRect(v[0], v[1], v[2], v[3]), expected[i]) << i;
    }

    XRegion empty;
    // Moving an empty region must not turn its zero bounds into 10,10,10,10.
    empty.Offset(10, 10);
    EXPECT_EQ(empty.Bounds(), XRect(0, 0, 0, 0));
}

TEST(RegionOps, CoalesceMergesEqualStackedBandsOnly) {
    XRegion r = FromRects({{0, 0, 10, 5}, {0, 5, 10, 10}});
    // The band at 5 repeats the spans of the band at 0, so it can go: the first band then simply
    // runs on to 10.
    r.Coalesce();
    EXPECT_EQ(Describe(r), "0:(0,10) 10:()");

    XRegion gap = FromRects({{0, 0, 10, 5}, {0, 10, 10, 15}});
    // The empty band at 5 stands between the two equal ones. They are not neighbours, and dropping
    // it would fill the gap 5..10.
    gap.Coalesce();
    EXPECT_EQ(Describe(gap), "0:(0,10) 5:() 10:(0,10) 15:()");
}

TEST(RegionOps, CopyAndAssignAreDeep) {
    XRegion a = FromRects({{0, 0, 10, 10}, {20, 0, 30, 10}});
    XRegion b(a);
    XRegion c;
    c = a;
    // Empties the source after copying. If b or c shared its bands, the checks below would find
    // them gone or changed.
    a.ExcludeRect(XRect(0, 0, 100, 100));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(Describe(b), "0:(0,10,20,30) 10:()");
    EXPECT_EQ(Describe(c), "0:(0,10,20,30) 10:()");
    // Assignment to itself must not release the bands before they have been copied.
    c = c;
    EXPECT_EQ(Describe(c), "0:(0,10,20,30) 10:()");

    // Copy construction and deletion through the heap, where the other copies here live on the
    // stack.
    XRegion* pooled = new XRegion(b);
    EXPECT_EQ(Describe(*pooled), Describe(b));
    delete pooled;
}

TEST(RegionOps, NativeRegionConvertsEveryRectangle) {
    // Far more rectangles than would fit a fixed 8 KiB transfer buffer.
    QRegion native;
    QVector<QRect> rects;
    // setRects needs its rectangles sorted by row, then by column, and not overlapping, so the row
    // loop is the outer one. Squares of 2 at steps of 4 and 3 never touch, so all 40 x 30 = 1200
    // stay separate.
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 30; ++col) rects.append(QRect(col * 4, row * 3, 2, 2));
    native.setRects(rects.constData(), int(rects.size()));
    ASSERT_EQ(native.rectCount(), 1200);

    XNativeRegion handle(native);
    // Filled with an area outside the grid, so leftovers would show up in the pixel comparison if
    // ToRegion added to the target instead of replacing it.
    XRegion out(XRect(500, 500, 600, 600));
    EXPECT_EQ(handle.ToRegion(out), 1200);
    EXPECT_TRUE((Pixels(out) ^ native).isEmpty());

    const XRegion built(handle);
    EXPECT_TRUE((built.ToQRegion() ^ native).isEmpty());

    XNativeRegion none;
    // An empty handle reports 0 rectangles and still clears what the target held from the call
    // before.
    EXPECT_EQ(none.ToRegion(out), 0);
    EXPECT_TRUE(out.IsEmpty());
}

// Random operation sequences agree with the toolkit's region arithmetic pixel for pixel,
// and every result keeps the band invariants.
TEST(RegionOps, RandomSequencesMatchQRegion) {
    // A fixed seed makes a failing round and step come up again on the next run with the same
    // library.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(-20, 120);
    std::uniform_int_distribution<int> size(1, 50);
    std::uniform_int_distribution<int> pick(0, 5);
    for (int round = 0; round < 300; ++round) {
        XRegion r;
        QRegion q;
        for (int step = 0; step < 12; ++step) {
            XRegion other;
            QRegion qother;
            // One to three rectangles, so the operand is sometimes a plain rectangle and sometimes
            // several pieces.
            const int parts = 1 + pick(rng) % 3;
            for (int i = 0; i < parts; ++i) {
                const int l = coord(rng);
                const int t = coord(rng);
                // Sizes start at 1, so no rectangle is empty. Whatever order the two draws are
                // made in, both regions receive the same rect.
                const XRect rect(l, t, l + size(rng), t + size(rng));
                other.IncludeRect(rect);
                qother += Q(rect);
            }
            // Offsets run from -2 to 3. They are drawn on every step, though only the union and
            // the move use them.
            const int dx = pick(rng) - 2;
            const int dy = pick(rng) - 2;
            // Of six equally likely values two give a union, two a difference, one an
            // intersection, and the last moves the region and checks Intersects against the
            // operand.
            switch (pick(rng)) {
                case 0:
                case 1:
                    r.Include(other, dx, dy);
                    q += qother.translated(dx, dy);
                    break;
                case 2:
                case 3:
                    r.Exclude(other);
                    q -= qother;
                    break;
                case 4:
                    r.Intersect(other);
                    q &= qother;
                    break;
                default: {
                    r.Offset(dx, dy);
                    if (!r.IsEmpty()) q.translate(dx, dy);
                    // Banded operands meet only where pixels overlap; plain ones also when
                    // they touch.
                    const bool overlap = !(q & qother).isEmpty();
                    if (r.IsBanded() || other.IsBanded()) {
                        EXPECT_EQ(r.Intersects(other), overlap);
                    } else if (overlap) {
                        EXPECT_TRUE(r.Intersects(other));
                    }
                    break;
                }
            }
            ASSERT_TRUE((Pixels(r) ^ q).isEmpty()) << "round " << round << " step " << step << ": " << Describe(r);
            // Invariants: ascending bands and x lists, even list lengths, empty last band,
            // area inside the bounds,
            // no two empty bands in a row and none first.
            int32 lastY = INT32_MIN;
            // Starts as true, so the check that catches two empty bands in a row also catches an
            // empty first band.
            bool lastEmpty = true;
            for (const XRegion::XBand* band = r.FirstBand(); band; band = band->next) {
                ASSERT_GT(band->y, lastY);
                lastY = band->y;
                ASSERT_FALSE(lastEmpty && band->xs == nullptr);
                lastEmpty = band->xs == nullptr;
                int count = 0;
                int32 lastX = INT32_MIN;
                for (const XRegion::XNode* n = band->xs; n; n = n->next, ++count) {
                    ASSERT_GT(n->x, lastX);
                    lastX = n->x;
                }
                // The x values are start and end pairs; an odd count would leave a span without
                // its end.
                ASSERT_EQ(count % 2, 0);
                if (!band->next) {
                    ASSERT_EQ(band->xs, nullptr);
                }
            }
            if (!r.IsEmpty()) {
                // Containment and not equality, because a difference may leave the bounds wider
                // than the area. Empty regions are skipped, since QRect does not count a null
                // rectangle as contained.
                ASSERT_TRUE(Q(r.Bounds()).contains(q.boundingRect()));
            }
        }
    }
}

}  // namespace

// A rectangle added to a banded region changes its bands in place; the result has the very
// bands that the merge walk gives for the same rectangle as a banded operand, whatever
// order the rectangles come in (top to bottom, which the in-place search starts from the
// last place for, or at random, with touching, overlapping and swallowing spans).
TEST(RegionOps, RectanglesAddedInPlaceGiveTheMergeWalksBands) {
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> coord(0, 60);
    std::uniform_int_distribution<int> size(1, 25);
    for (int round = 0; round < 400; ++round) {
        // Even rounds add from top to bottom, odd rounds in random order.
        const bool topDown = round % 2 == 0;
        std::vector<XRect> rects;
        for (int i = 0; i < 15; ++i) {
            const int l = coord(rng);
            // Tops rise strictly when going down: i = 2 gives 8 to 10 and i = 3 gives 12 to 14.
            // Heights run from 1 to 8, so a rectangle can still overlap several of those before
            // it.
            const int t = topDown ? i * 4 + coord(rng) % 3 : coord(rng);
            rects.emplace_back(l, t, l + size(rng), t + size(rng) % 8 + 1);
        }
        // A rectangle made banded (a difference with a far rectangle keeps its pixels and
        // gives it bands), so that a union with it runs the merge walk.
        auto banded = [](const XRect& rect) {
            // Random rectangles reach at most x = 85, so the one at 1000 takes nothing away.
            XRegion r(rect);
            r.ExcludeRect(XRect(1000, 1000, 1001, 1001));
            return r;
        };
        // Both regions start banded with the same small rectangle, so even the first addition goes
        // into existing bands.
        XRegion inPlace = banded(XRect(30, 30, 31, 31));
        XRegion walked = banded(XRect(30, 30, 31, 31));
        for (const XRect& rect : rects) {
            inPlace.IncludeRect(rect);
            walked.Include(banded(rect));
            // Compared after each rectangle, so a failure shows up at the addition that caused it
            // and not after fifteen.
            ASSERT_EQ(Describe(inPlace), Describe(walked)) << "round " << round;
            ASSERT_EQ(inPlace.Bounds(), walked.Bounds()) << "round " << round;
        }
        // Other operations in between leave the in-place search a valid place to start.
        inPlace.Coalesce();
        walked.Coalesce();
        // Removes the same rectangle from both, so the band list changes under any remembered
        // position before the next addition in place.
        inPlace.ExcludeRect(rects[3]);
        walked.ExcludeRect(rects[3]);
        inPlace.IncludeRect(rects[7]);
        walked.Include(XRegion(rects[7]), 0, 0);
        EXPECT_EQ(Describe(inPlace), Describe(walked)) << "round " << round;
    }
}

TEST(RegionOps, InPlaceUnionTable) {
    // Hides the Case of the operations table inside this test. The rectangles are added in the
    // order listed, each changing what the previous ones left.
    struct Case {
        std::vector<XRect> rects;
        const char* bands;
    } cases[] = {
        // Touching spans join; a span that swallows two pairs leaves one.
        {{XRect(0, 0, 10, 10), XRect(20, 0, 30, 10), XRect(10, 0, 20, 10)}, "0:(0,30) 10:()"},
        {{XRect(0, 0, 5, 4), XRect(10, 0, 15, 4), XRect(20, 0, 25, 4), XRect(3, 0, 22, 4)}, "0:(0,25) 4:()"},
        // A rectangle above, below and across the existing bands.
        {{XRect(0, 10, 10, 20), XRect(0, 0, 10, 5)}, "0:(0,10) 5:() 10:(0,10) 20:()"},
        {{XRect(0, 0, 10, 5), XRect(0, 10, 10, 20)}, "0:(0,10) 5:() 10:(0,10) 20:()"},
        {{XRect(0, 0, 10, 10), XRect(5, 5, 20, 15)}, "0:(0,10) 5:(0,20) 10:(5,20) 15:()"},
        // Filling the gap between two bands keeps the bands the walk would give.
        {{XRect(0, 0, 10, 5), XRect(0, 10, 10, 20), XRect(0, 5, 10, 10)}, "0:(0,10) 5:(0,10) 10:(0,10) 20:()"},
    };
    // In the last row the first two rectangles leave an empty band at 5, and the third gives it
    // the spans (0,10). The three equal bands stay separate, since nothing here calls Coalesce.
    for (const Case& c : cases) {
        XRegion r;
        for (const XRect& rect : c.rects) r.IncludeRect(rect);
        EXPECT_EQ(Describe(r), c.bands);
    }
}

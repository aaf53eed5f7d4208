// Region arithmetic against QRegion doing the same work in the same run: building a
// region rectangle by rectangle, then union, difference, intersection and the
// intersection test of two regions of 10, 100 and 1000 rectangles.
#include <QRect>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <vector>

#include "qt/views/XRegion.h"

namespace {

// n separate 20 x 10 rectangles in rows of ten, like the damaged areas of a busy window.
std::vector<XRect> Grid(int n, int dx, int dy) {
    std::vector<XRect> rects;
    for (int i = 0; i < n; ++i) {
        // Columns are 30 apart for 20-wide rectangles and rows 14 apart for 10-high ones, so no
        // two touch. Each row is also shifted by 0, 4 or 8, so neighbouring rows have different
        // spans: i = 25 is column 5 of row 2 and, with no offset, gives 158..178 by 28..38.
        const int l = (i % 10) * 30 + dx + (i / 10 % 3) * 4;
        const int t = (i / 10) * 14 + dy;
        rects.emplace_back(l, t, l + 20, t + 10);
    }
    return rects;
}

// Adds the rectangles one at a time through IncludeRect, so the build benchmark measures n
// successive additions. Grid hands them over top to bottom, left to right.
XRegion MakeX(const std::vector<XRect>& rects) {
    XRegion r;
    for (const XRect& rect : rects) r.IncludeRect(rect);
    return r;
}

QRegion MakeQ(const std::vector<XRect>& rects) {
    QRegion r;
    // XRect holds right and bottom edges while QRect takes a width and a height, hence the
    // subtractions.
    for (const XRect& rect : rects) r += QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return r;
}

void XRegionBuild(benchmark::State& state) {
    // The list is made before the loop, so only building the region is timed.
    const auto rects = Grid(int(state.range(0)), 0, 0);
    for (auto _ : state) {
        XRegion r = MakeX(rects);
        // Reading the first band and passing it on keeps the compiler from dropping the work as
        // unused.
        benchmark::DoNotOptimize(r.FirstBand());
    }
}
void QRegionBuild(benchmark::State& state) {
    const auto rects = Grid(int(state.range(0)), 0, 0);
    for (auto _ : state) {
        QRegion r = MakeQ(rects);
        benchmark::DoNotOptimize(r.rectCount());
    }
}

void XRegionUnion(benchmark::State& state) {
    const XRegion a = MakeX(Grid(int(state.range(0)), 0, 0));
    // The second operand lies 10 right and 5 down, so the two partly overlap: the first
    // rectangles, 0..20 by 0..10 and 10..30 by 5..15, share 10..20 by 5..10.
    const XRegion b = MakeX(Grid(int(state.range(0)), 10, 5));
    for (auto _ : state) {
        // Include changes the region in place, so each pass starts from a fresh copy and the copy
        // is part of the time.
        XRegion r(a);
        r.Include(b);
        benchmark::DoNotOptimize(r.FirstBand());
    }
}
void QRegionUnion(benchmark::State& state) {
    const QRegion a = MakeQ(Grid(int(state.range(0)), 0, 0));
    const QRegion b = MakeQ(Grid(int(state.range(0)), 10, 5));
    for (auto _ : state) {
        QRegion r = a | b;
        benchmark::DoNotOptimize(r.rectCount());
    }
}

void XRegionDifference(benchmark::State& state) {
    const XRegion a = MakeX(Grid(int(state.range(0)), 0, 0));
    const XRegion b = MakeX(Grid(int(state.range(0)), 10, 5));
    for (auto _ : state) {
        XRegion r(a);
        r.Exclude(b);
        benchmark::DoNotOptimize(r.FirstBand());
    }
}
void QRegionDifference(benchmark::State& state) {
    const QRegion a = MakeQ(Grid(int(state.range(0)), 0, 0));
    const QRegion b = MakeQ(Grid(int(state.range(0)), 10, 5));
    for (auto _ : state) {
        QRegion r = a - b;
        benchmark::DoNotOptimize(r.rectCount());
    }
}

void XRegionIntersection(benchmark::State& state) {
    const XRegion a = MakeX(Grid(int(state.range(0)), 0, 0));
    const XRegion b = MakeX(Grid(int(state.range(0)), 10, 5));
    for (auto _ : state) {
        XRegion* r = XRegion::Intersection(a, b);
        benchmark::DoNotOptimize(r->FirstBand());
        // Intersection returns a heap object that the caller owns. Allocating and deleting it
        // falls inside the timed loop.
        delete r;
    }
}
void QRegionIntersection(benchmark::State& state) {
    const QRegion a = MakeQ(Grid(int(state.range(0)), 0, 0));
    const QRegion b = MakeQ(Grid(int(state.range(0)), 10, 5));
    for (auto _ : state) {
        QRegion r = a & b;
        benchmark::DoNotOptimize(r.rectCount());
    }
}

// Clipping a region to a rectangle covering about a quarter of it (a view's bounds).
void XRegionClipToRect(benchmark::State& state) {
    const XRegion a = MakeX(Grid(int(state.range(0)), 0, 0));
    const XRect& b = a.Bounds();
    // Half the width and half the height of the bounds. For n = 10 the bounds are 0,0,290,10 and
    // the clip is 0,0,145,5.
    const XRect quarter(b.left, b.top, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    for (auto _ : state) {
        XRegion r(a);
        r.IntersectRect(quarter);
        benchmark::DoNotOptimize(r.FirstBand());
    }
}
void QRegionClipToRect(benchmark::State& state) {
    const QRegion a = MakeQ(Grid(int(state.range(0)), 0, 0));
    const QRect b = a.boundingRect();
    // The same quarter as in the XRegion benchmark, given as a size because QRect takes width and
    // height.
    const QRect quarter(b.left(), b.top(), b.width() / 2, b.height() / 2);
    for (auto _ : state) {
        QRegion r = a & quarter;
        benchmark::DoNotOptimize(r.rectCount());
    }
}

// The intersection test answers at the first overlap; the other region is moved so that
// the two only meet at their last rows.
void XRegionIntersects(benchmark::State& state) {
    const int n = int(state.range(0));
    const XRegion a = MakeX(Grid(n, 0, 0));
    // For n = 100 the vertical offset is 128. The last row of a is 126..136, so only the first row
    // of b, 128..138, reaches it, and the 5 pixel shift leaves 5..20 shared in the first column.
    const XRegion b = MakeX(Grid(n, 5, (n / 10) * 14 - 12));
    for (auto _ : state) benchmark::DoNotOptimize(a.Intersects(b));
}
void QRegionIntersects(benchmark::State& state) {
    const int n = int(state.range(0));
    const QRegion a = MakeQ(Grid(n, 0, 0));
    const QRegion b = MakeQ(Grid(n, 5, (n / 10) * 14 - 12));
    for (auto _ : state) benchmark::DoNotOptimize(a.intersects(b));
}

// The arguments are multiples of ten because Grid fills rows of ten: they give 1, 10 and 100 full
// rows.
#define REGION_BENCH(name) BENCHMARK(name)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)
REGION_BENCH(XRegionBuild);
REGION_BENCH(QRegionBuild);
REGION_BENCH(XRegionUnion);
REGION_BENCH(QRegionUnion);
REGION_BENCH(XRegionDifference);
REGION_BENCH(QRegionDifference);
REGION_BENCH(XRegionIntersection);
REGION_BENCH(QRegionIntersection);
REGION_BENCH(XRegionClipToRect);
REGION_BENCH(QRegionClipToRect);
REGION_BENCH(XRegionIntersects);
REGION_BENCH(QRegionIntersects);

}  // namespace

// This defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();

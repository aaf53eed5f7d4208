// The scroll pane's and the panel row's shared rules: template keys, which bars a content
// needs, where steps and bar positions scroll to, and the row's layout, drops and moves.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/XMessage.h"
#include "models/XPanelRow.h"
#include "models/XScrollPaneRules.h"

namespace {

// These tests call the scroll pane's and the panel row's rules directly on plain values, so no
// window or live pane is involved. The pane tests fill one message for two key readers, then check
// the choice of bars and the arithmetic of a single axis. The row tests work on vectors of
// rectangles, where a flag picks the axis: true runs along x, false along y. Many rows sit at the
// ends of the integer range or use NaN, because positions and sizes have to be held there instead
// of overflowing.
TEST(ScrollPaneRules, KeysTakeStyleWordsAndKeepDefaultsForBadValues) {
    XMessage attrs(0);
    attrs.AddString("style", "showHScroll, marquee");
    // The style field is added twice, and words from both entries count whatever their case: this
    // one sets showVScroll.
    attrs.AddString("style", "SHOWVSCROLL");
    attrs.AddBool("drawFrame", true);
    attrs.AddInt32("useScrollImages", 0);  // not a bool: the default stays
    attrs.AddColor("scrollForecolor", XColor(1, 2, 3, 255));
    attrs.AddInt32("stepsize", 0);
    attrs.AddInt32("marquee period", -4);
    XScrollPaneKeys pane;
    pane.Read(attrs);
    EXPECT_TRUE(pane.showHScroll);
    EXPECT_TRUE(pane.showVScroll);
    EXPECT_TRUE(pane.drawFrame);
    EXPECT_TRUE(pane.useScrollImages);
    EXPECT_EQ(pane.scrollFore, XColor(1, 2, 3, 255));
    EXPECT_EQ(pane.scrollBack, XColor(180, 180, 180, 255));
    // The same message serves both readers. The step of 0 and the period of -4 are not positive,
    // so the defaults 10 and 150 stand.
    XScrollContentKeys content;
    content.Read(attrs);
    EXPECT_TRUE(content.marquee);
    EXPECT_EQ(content.stepSize, 10);
    EXPECT_EQ(content.marqueePeriod, 150);
}

TEST(ScrollPaneRules, BarsAreWantedWhenTheContentOverflowsOrTheStyleAsks) {
    struct Case {
        int32 cw, ch, pw, ph;
        bool showH, showV;
        bool wantH, wantV;
    } cases[] = {
        {50, 50, 100, 100, false, false, false, false},   // fits
        {100, 99, 100, 100, false, false, false, false},  // as wide fits
        {101, 50, 100, 100, false, false, true, false},
        {50, 100, 100, 100, false, false, false, true},  // as tall needs the bar
        {50, 50, 100, 100, true, true, true, true},
    };
    for (const Case& c : cases) {
        // The axes treat an exact fit differently: 100 wide in a 100 pane wants no bar, 100 tall
        // in a 100 pane does. A bar the style asks for is wanted even when 50 x 50 fits.
        const XScrollBarsWanted w = ScrollBarsWanted(c.cw, c.ch, c.pw, c.ph, c.showH, c.showV);
        EXPECT_EQ(w.horizontal, c.wantH) << c.cw << "x" << c.ch;
        EXPECT_EQ(w.vertical, c.wantV) << c.cw << "x" << c.ch;
    }
}

TEST(ScrollPaneRules, StepsAndPositionsStayWithinTheContent) {
    // 300 long in a 100 pane beside a 20 bar: the last position is 220.
    const XScrollAxis axis{300, 100, 20};
    // The bar covers part of the pane, so its thickness is added to the room: 300 - 100 + 20 =
    // 220.
    EXPECT_EQ(axis.Limit(), 220);
    struct Step {
        int64 at, step;
        bool backwards, wrap;
        int64 to;
    } steps[] = {
        {0, 10, true, false, 0},   {5, 10, true, false, 0},      {50, 10, true, false, 40},
        {0, 10, false, false, 10}, {215, 10, false, false, 220}, {220, 10, false, false, 220},
        {220, 10, false, true, 0}, {400, 1, false, true, 0},
    };
    // A step is cut at the ends: 5 - 10 gives 0 and 215 + 10 gives 220. With wrap, a forward step
    // from the limit or from beyond it, as at 400, starts again at 0; without wrap it stays at
    // 220.
    for (const Step& s : steps)
        EXPECT_EQ(axis.Stepped(s.at, s.step, s.backwards, s.wrap), s.to) << s.at << (s.backwards ? " back" : " on");
    struct Position {
        double requested;
        int64 to;
    } positions[] = {
        {-5, 0}, {0, 0}, {99.9, 99}, {500, 220}, {1e300, 220}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // Fractions are dropped, so 99.9 gives 99. 1e300 has to be held before it becomes an integer,
    // since converting a double that does not fit is undefined, and NaN needs its own answer
    // because every ordered comparison with it is false.
    for (const Position& p : positions) EXPECT_EQ(axis.PositionFor(p.requested), p.to) << p.requested;
    // A content shorter than its pane never scrolls.
    EXPECT_EQ((XScrollAxis{50, 100, 0}).PositionFor(30), 0);
    // The room here is 50 - 100 = -50, which has to count as 0, or a step forward would land on a
    // negative position.
    EXPECT_EQ((XScrollAxis{50, 100, 0}).Stepped(0, 10, false, false), 0);
}

// Builds touching panels from x = 0, each 100 high, so {100, 50, 80} gives 0-100, 100-150 and
// 150-230. The widths must add up to a value that fits an int32.
std::vector<XRect> Row(std::initializer_list<int32> widths) {
    std::vector<XRect> frames;
    int32 x = 0;
    for (int32 w : widths) {
        frames.emplace_back(x, 0, x + w, 100);
        x += w;
    }
    return frames;
}

TEST(PanelRowRules, TheRowTotalsAndLaysItsPanelsOutEndToEnd) {
    EXPECT_EQ(XPanelRow::TotalLength(Row({100, 50, 80}), true), 230);
    // Along y the heights count, 3 x 100, although the frames lie side by side.
    EXPECT_EQ(XPanelRow::TotalLength(Row({100, 50, 80}), false), 300);
    // Three such widths do not fit an int32; the total is held at 1 << 30.
    EXPECT_EQ(XPanelRow::TotalLength(std::vector<XRect>(3, XRect(0, 0, 0x7FFFFFFF, 1)), true), 1 << 30);

    std::vector<XRect> frames{XRect(5, 0, 105, 100), XRect(0, 7, 50, 100), XRect(0, 0, 80, 100)};
    // Only the first frame's place along the row matters. The second starts at its right edge,
    // 105, and ends at 105 + 50 = 155, while its offset of 7 across the row is kept.
    XPanelRow::LayOut(frames, true);
    EXPECT_EQ(frames[0], XRect(5, 0, 105, 100)) << "the first panel stays";
    EXPECT_EQ(frames[1], XRect(105, 7, 155, 100));
    EXPECT_EQ(frames[2], XRect(155, 0, 235, 100));
    // This works on the frames the call above wrote: the second keeps x at 105-155 and its height
    // of 93, so it runs from 100 to 193.
    XPanelRow::LayOut(frames, false);
    EXPECT_EQ(frames[1], XRect(105, 100, 155, 193));

    EXPECT_EQ(XPanelRow::AddedFrame(XRect(5, 0, 55, 40), XRect(0, 0, 100, 40), true), XRect(105, 0, 155, 40));
    EXPECT_EQ(XPanelRow::AddedFrame(XRect(0, 0, 100, 40), XRect(0, 0, 100, 40), false), XRect(0, 41, 100, 81))
        << "one pixel below";

    // Template sizes at the ends of the range: edges are held, never wrapped.
    const int32 kMax = std::numeric_limits<int32>::max();
    // The second panel's length, twice kMax, does not fit an int32 and is held at kMax. Laid out
    // from kMax, its far edge is held there too, which leaves it no width.
    std::vector<XRect> huge{XRect(0, 0, kMax, 10), XRect(-kMax, 0, kMax, 10)};
    XPanelRow::LayOut(huge, true);
    EXPECT_EQ(huge[1], XRect(kMax, 0, kMax, 10));
    // The first panel ends at -kMax + kMax = 0, and the second starts there with the zero width
    // LayOut left it.
    XPanelRow::PlaceEndToEnd(huge, true, -kMax);
    EXPECT_EQ(huge[0], XRect(-kMax, 0, 0, 10));
    EXPECT_EQ(huge[1], XRect(0, 0, 0, 10)) << "its length was held before";
    EXPECT_EQ(XPanelRow::AddedFrame(XRect(0, 0, 10, 10), XRect(0, 0, 10, kMax), false).bottom, kMax);

    std::vector<XRect> moved = Row({50, 80, 100});
    // Unlike LayOut, the start is given here, as for a scrolled row: the panels take -30..20,
    // 20..100 and 100..200.
    XPanelRow::PlaceEndToEnd(moved, true, -30);
    EXPECT_EQ(moved[0], XRect(-30, 0, 20, 100));
    EXPECT_EQ(moved[2], XRect(100, 0, 200, 100));
}

TEST(PanelRowRules, DropsLandBehindThePanelWhoseFarHalfHoldsThePointer) {
    const std::vector<XRect> row = Row({100, 50, 80});  // 0-100, 100-150, 150-230
    struct Case {
        int32 dragged, position, target;
    } cases[] = {
        {0, -1, 0},    // before the row: no move
        {0, 40, -1},   // the dragged panel's own half: none
        {0, 120, -1},  // the second's near half: none, to the front
        {0, 130, 1},   // its far half
        {0, 200, 2},  {0, 500, 2}, {2, 40, -1}, {2, 60, 0}, {2, 210, 1}, {1, 125, 0},
    };
    // The target is the panel to land behind, with -1 for the front of the row. The dragged panel
    // itself is passed over: with panel 2 dragged, 210 lies in its own far half, yet the target is
    // panel 1.
    for (const Case& c : cases)
        EXPECT_EQ(XPanelRow::DropTarget(row, c.dragged, c.position, true), c.target)
            << "panel " << c.dragged << " at " << c.position;

    // Indexes once the panel is out of the row: behind an earlier target, a later one, or first.
    EXPECT_EQ(XPanelRow::MoveIndex(0, 2), 2);
    // Taking out panel 2 leaves panel 0 in place, so behind it is index 1. Above, taking out panel
    // 0 moves panel 2 down to index 1, so behind it is 2.
    EXPECT_EQ(XPanelRow::MoveIndex(2, 0), 1);
    EXPECT_EQ(XPanelRow::MoveIndex(2, -1), 0);
}

TEST(PanelRowRules, TheRowScrollsIn15PixelStepsWithinItsEnds) {
    struct Case {
        int32 at;
        bool backwards;
        int32 total, length, to;
    } cases[] = {
        {0, false, 230, 200, 15}, {15, false, 230, 200, 30}, {30, false, 230, 200, 30}, {30, true, 230, 200, 15},
        {10, true, 230, 200, 0},  {0, true, 230, 200, 0},    {0, false, 150, 200, 0},   {40, false, 200, 200, 0},
    };
    // The last position is 230 - 200 = 30, so a step from 30 stays and one back from 10 stops at
    // 0. A row that fits goes to 0 even from 40.
    for (const Case& c : cases)
        EXPECT_EQ(XPanelRow::Stepped(c.at, c.backwards, c.total, c.length), c.to) << c.at << " of " << c.total;
    EXPECT_EQ(XPanelRow::PositionFor(-3, 230, 200), 0);
    EXPECT_EQ(XPanelRow::PositionFor(25.7, 230, 200), 25);
    EXPECT_EQ(XPanelRow::PositionFor(99, 230, 200), 30);
    EXPECT_EQ(XPanelRow::PositionFor(99, 150, 200), 0);
    EXPECT_EQ(XPanelRow::PositionFor(std::numeric_limits<double>::quiet_NaN(), 230, 200), 0);
    EXPECT_TRUE(XPanelRow::BarNeeded(230, 200));
    EXPECT_FALSE(XPanelRow::BarNeeded(230, 300));
}

}  // namespace

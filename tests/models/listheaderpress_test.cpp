// A press in a list's header strip: the column it resizes or the title it takes, the
// release, and the resize drag with its stops in both editions' forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/XListHeaderEdition.h"
#include "models/XListHeaderPress.h"
#include "models/XListModel.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"

namespace {

// Three titles in display order: 0 .. 50, 50 .. 120, 120 .. 200.
const std::vector<XListColumnSpan> kSpans = {{0, 50, 2}, {50, 120, 0}, {120, 200, 1}};

// The editions' two ways to stop a resize drag (kQtListHeaderEdition, kJuceListHeaderEdition):
// held at both stops until the pointer is back (cut from 3 pixels inside the header), and
// held only outside the header at the narrowest width (cut from the header's edge, never
// held there).

TEST(ListHeaderPress, APressResizesSortsOrMoves) {
    int to = 0;
    XListHeaderPress press(kQtListHeaderEdition);
    // On a divider: the column left of it is resized, and the release does nothing else.
    press.Press(kSpans, XPoint(52, 5), true);
    EXPECT_TRUE(press.down);
    EXPECT_EQ(press.resizing, 0);
    EXPECT_EQ(press.column, -1);
    EXPECT_EQ(press.Release(kSpans, 80, to), XListHeaderRelease::kNone);
    press.Reset();
    EXPECT_FALSE(press.down);
    EXPECT_EQ(press.resizing, -1);

    // A title pressed and released in place sorts by it.
    press.Press(kSpans, XPoint(80, 5), false);
    EXPECT_EQ(press.column, 1);
    EXPECT_EQ(press.last, XPoint(80, 5));
    EXPECT_EQ(press.Release(kSpans, 80, to), XListHeaderRelease::kSort);
    press.Reset();

    // Dragged: the pointer keeps its place in the title; dropped past the titles, it goes last.
    press.Press(kSpans, XPoint(80, 5), false);
    EXPECT_EQ(press.DragLeft(90, 50), 50);
    EXPECT_EQ(press.DragLeft(130, 60), 90);
    EXPECT_TRUE(press.dragged);
    press.ghost = XRect(90, 0, 160, 20);
    EXPECT_EQ(press.Release(kSpans, 500, to), XListHeaderRelease::kMove);
    EXPECT_EQ(to, 2);
    EXPECT_EQ(press.Release(kSpans, -3, to), XListHeaderRelease::kMove);
    EXPECT_EQ(to, 0);
    press.Reset();
    EXPECT_EQ(press.ghost, XRect());
    EXPECT_FALSE(press.dragged);
    EXPECT_EQ(press.grab, -1);

    // Grabbed left of the title's edge (the title moved under the pointer): held at the edge.
    press.Press(kSpans, XPoint(10, 5), false);
    EXPECT_EQ(press.DragLeft(10, 30), 10);
    EXPECT_EQ(press.grab, 0);
    // A press beside the titles takes none, and its release does nothing.
    press.Reset();
    press.Press(kSpans, XPoint(300, 5), false);
    EXPECT_EQ(press.Release(kSpans, 300, to), XListHeaderRelease::kNone);
    EXPECT_EQ(to, -1);
}

// Moves of a resize drag, one after the other, on the column 50 .. 120 of a header strip
// 0 .. 200 x 0 .. 20 pressed on its divider at x 120.
TEST(ListHeaderPress, ResizeDragsStopAtTheNarrowestWidthAndBeforeTheRightEdge) {
    struct Move {
        int32 x, y;
        bool taken;
        int32 width;  // after the move (unchanged when not taken)
        XListResizeStop stop;
    };
    struct Case {
        const char* what;
        const XListHeaderEdition* edition;
        std::vector<Move> moves;
    };
    using S = XListResizeStop;
    const Case cases[] = {
        {"widened and narrowed by the pointer's moves",
         &kQtListHeaderEdition,
         {{130, 5, true, 80, S::kNone}, {100, 5, true, 50, S::kNone}, {100, 30, true, 50, S::kNone}}},
        {"the narrowest width, held until the pointer passes the column's edge",
         &kQtListHeaderEdition,
         {{52, 5, true, 3, S::kWidth},
          {40, 5, false, 3, S::kWidth},
          {53, 5, false, 3, S::kWidth},  // on the column's right edge (50 + 3): still held
          {54, 30, true, 5, S::kNone},   // past it, outside the strip too: 2 from 52
          {80, 5, true, 31, S::kNone}}},
        {"the narrowest width, held only outside the header and left of the edge",
         &kJuceListHeaderEdition,
         {{52, 5, true, 3, S::kWidth},
          {-10, 5, false, 3, S::kWidth},  // outside and left: ignored
          {40, 30, false, 3, S::kWidth},
          {40, 5, true, 3, S::kWidth},   // inside: taken, and narrower still: 3 again
          {53, 30, true, 16, S::kNone},  // outside on the edge: taken, 13 from 40
          {58, 5, true, 21, S::kNone}}},
        {"the right stop: cut 3 pixels inside, held until the pointer is back inside",
         &kQtListHeaderEdition,
         {{190, 5, true, 140, S::kNone},
          {198, 5, true, 147, S::kRight},  // 148 would end at 198, past 197
          {230, 5, false, 147, S::kRight},
          {200, 5, false, 147, S::kRight},
          {195, 5, true, 144, S::kNone},  // back inside: from 198 the move is -3 (147 - 3)
          {150, 5, true, 99, S::kNone}}},
        {"the right stop: cut when the edge passes the header's, every move resizing",
         &kJuceListHeaderEdition,
         {{198, 5, true, 148, S::kNone},  // ends at 198: no stop yet
          {201, 5, true, 147, S::kNone},  // 151 would end at 201: cut to end at 197
          {230, 5, true, 147, S::kNone},
          {190, 5, true, 107, S::kNone}}},  // 147 - 40
        {"a drag back from the right stop",
         &kJuceListHeaderEdition,
         {{300, 5, true, 147, S::kNone}, {250, 5, true, 97, S::kNone}, {120, 5, true, 3, S::kWidth}}},
    };
    for (const Case& c : cases) {
        XListHeaderPress press(*c.edition);
        press.Press(kSpans, XPoint(120, 5), true);
        ASSERT_EQ(press.resizing, 1) << c.what;
        int32 width = 70;
        XPoint last(120, 5);
        for (size_t i = 0; i < c.moves.size(); ++i) {
            const Move& m = c.moves[i];
            const std::string at = std::string(c.what) + ", move " + std::to_string(i);
            int32 next = -1;
            const bool taken = press.ResizeTo(XPoint(m.x, m.y), 50, width, XRect(0, 0, 200, 20), next);
            EXPECT_EQ(taken, m.taken) << at;
            if (taken) {
                width = next;
                last = XPoint(m.x, m.y);
            }
            EXPECT_EQ(width, m.width) << at;
            EXPECT_EQ(press.stop, m.stop) << at;
            EXPECT_EQ(press.last, last) << at;
        }
        // A new press and a release let go of any stop.
        press.Reset();
        EXPECT_EQ(press.stop, XListResizeStop::kNone);
    }
}

}  // namespace

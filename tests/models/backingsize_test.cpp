// The size cap of drawing pictures and top-level windows both editions share: the limit from
// the desktop's size, a port's picture within it, and a window cut to it with a log line.
#include <gtest/gtest.h>

#include <string>

#include "LogSupport.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"
#include "models/XBackingSize.h"

namespace {

// Turns a desktop size into a limit point and then applies such a limit to a port's picture and to
// a window, each rule driven by a table of cases. The two cutting tests pass a fixed limit of 4000
// x 3000 rather than a computed one, so a fault in the first rule does not spread to them. They
// also capture the log, since a cut may have to be reported as well as made, and the edition
// passed in decides the ceiling and the wording.
TEST(BackingSize, TheLimitIsTheDesktopWithinFloorAndCeiling) {
    struct Case {
        const char* what;
        const XBackingEdition& edition;
        int32 desktopWidth, desktopHeight;
        XPoint limit;
    } cases[] = {
        {"no desktop: the floor (Qt)", kQtBackingEdition, 0, 0, XPoint(3200, 2400)},
        {"no desktop: the floor (JUCE)", kJuceBackingEdition, 0, 0, XPoint(3200, 2400)},
        {"a small screen: the floor", kQtBackingEdition, 1280, 1024, XPoint(3200, 2400)},
        {"a wide desktop on one side", kQtBackingEdition, 5120, 1440, XPoint(5120, 2400)},
        {"a huge desktop without a ceiling", kQtBackingEdition, 20000, 9000, XPoint(20000, 9000)},
        {"a huge desktop within the ceiling", kJuceBackingEdition, 20000, 9000, XPoint(8192, 8192)},
        {"a desktop at the ceiling", kJuceBackingEdition, 8192, 1000, XPoint(8192, 2400)},
    };
    for (const Case& c : cases) {
        // A 5120 x 1440 desktop keeps its width, which is over the floor of 3200, while its height
        // is raised to 2400: each side is settled on its own.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XBackingLimit(c.desktopWidth, c.desktopHeight, c.edition), c.limit);
    }
    // A ceiling below the floor wins.
    constexpr XBackingEdition lowCeiling{
        .minWidth = 3200, .minHeight = 2400, .maxSide = 3000, .desktopWord = "screens"};
    // 100 x 100 is first raised to 3200 x 2400, then 3000 cuts the width only. With the ceiling
    // applied before the floor, the width would come out as 3200.
    EXPECT_EQ(XBackingLimit(100, 100, lowCeiling), XPoint(3000, 2400));
}

TEST(BackingSize, APortPictureIsHeldWithinTheCeilingAndCutToTheLimit) {
    struct Case {
        const char* what;
        const XBackingEdition& edition;
        int32 width, height;
        XPoint size;
        // A line is due only for a side outside 0 to the ceiling. A cut to the limit alone is
        // silent, as with 6000 becoming 4000.
        bool logged;
    } cases[] = {
        {"within the limit", kJuceBackingEdition, 640, 480, XPoint(640, 480), false},
        {"past the limit, within the ceiling", kJuceBackingEdition, 6000, 300, XPoint(4000, 300), false},
        {"at the ceiling", kJuceBackingEdition, 8192, 10, XPoint(4000, 10), false},
        {"past the ceiling", kJuceBackingEdition, 9000, 10, XPoint(4000, 10), true},
        {"negative sides", kJuceBackingEdition, -5, 20, XPoint(0, 20), true},
        {"no ceiling: cut to the limit only", kQtBackingEdition, 9000, 10, XPoint(4000, 10), false},
        {"no ceiling: a negative side stays", kQtBackingEdition, -5, 20, XPoint(-5, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case keeps one case's line from satisfying the next.
        th::test::LogCapture log;
        EXPECT_EQ(XBackingPictureSize(c.width, c.height, XPoint(4000, 3000), c.edition), c.size);
        // The line reports the final size, after both cuts: 9000 x 10 is logged as 4000 x 10, not
        // 8192 x 10.
        EXPECT_EQ(log.Has("ERROR: drawing port size " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                          " is out of range (0 to 8192 a side); " + std::to_string(c.size.x) + " x " +
                          std::to_string(c.size.y) + " is used"),
                  c.logged);
    }
}

TEST(BackingSize, AWindowIsCutToTheLimitWithALineNamingIt) {
    struct Case {
        const char* what;
        const char* name;
        int32 width, height;
        bool cut;
        int32 cutWidth, cutHeight;
        const char* line;
    } cases[] = {
        {"fits", "Main", 800, 600, false, 800, 600, nullptr},
        {"exactly the limit", "Main", 4000, 3000, false, 4000, 3000, nullptr},
        {"too wide", "Main", 4001, 600, true, 4000, 600,
         "ERROR: window \"Main\" size 4001 x 600 is larger than the displays can show; 4000 x 600 is used"},
        {"too large both ways, no name", nullptr, 9000, 9000, true, 4000, 3000,
         "ERROR: window \"\" size 9000 x 9000 is larger than the displays can show; 4000 x 3000 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th::test::LogCapture log;
        // The function writes the cut size back through its arguments, so it gets copies and the
        // table stays intact.
        int32 w = c.width, h = c.height;
        EXPECT_EQ(XCutWindowSize(c.name, w, h, XPoint(4000, 3000), kJuceBackingEdition), c.cut);
        EXPECT_EQ(w, c.cutWidth);
        EXPECT_EQ(h, c.cutHeight);
        // Without an expected line, no window error of any wording may appear, which is stricter
        // than missing one exact text.
        if (c.line)
            EXPECT_TRUE(log.Has(c.line)) << log.Text();
        else
            EXPECT_EQ(log.Count("ERROR: window"), 0);
    }
    // Each edition names its desktop.
    th::test::LogCapture log;
    // One side over the limit is enough for a cut; the height of 10 is left out of it.
    int32 w = 5000, h = 10;
    EXPECT_TRUE(XCutWindowSize("Pane", w, h, XPoint(4000, 3000), kQtBackingEdition));
    EXPECT_TRUE(log.Has("larger than the screens can show")) << log.Text();
}

}  // namespace

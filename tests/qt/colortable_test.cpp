// The colour table: names without regard to case, the colour file and where its reading
// stops; the colour picker control.
#include "qt/XColorTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "QtTestApp.h"
#include "TestRoot.h"

namespace {

// Drops the result code, so a missing name shows up as opaque red.
XColor Lookup(const XColorTable& t, const char* name) {
    XColor c;
    t.GetColor(name, c);
    return c;
}

TEST(ColorTable, NamesIgnoreCaseAndMissingNamesAnswerRed) {
    XColorTable t;
    t.SetColor("lcdForeColor", XColor(1, 2, 3, 4));
    XColor c;
    EXPECT_EQ(t.GetColor("LCDFORECOLOR", c), kXOk);
    EXPECT_EQ(c, XColor(1, 2, 3, 4));
    // The same name in another case replaces the entry instead of adding one, so the count stays
    // 1.
    t.SetColor("LcdForeColor", XColor(9, 9, 9, 255));
    EXPECT_EQ(Lookup(t, "lcdforecolor"), XColor(9, 9, 9, 255));
    EXPECT_EQ(t.CountColors(), 1);
    EXPECT_EQ(t.GetColor("nothing", c), kXErrFailed);
    // A failed lookup still writes to c: the earlier colour is replaced by red.
    EXPECT_EQ(c, XColor(255, 0, 0, 255));
    EXPECT_EQ(t.GetColor(nullptr, c), kXErrFailed);
}

TEST(ColorTable, ColourFileEntriesAndWhereReadingStops) {
    struct Case {
        const char* text;
        int count;        // colours entered
        const char* last; // a name that must be present (or "")
    };
    // Entries need no separator beyond a blank, and ":" serves as well as "=". Reading stops at
    // the first thing that does not fit, and what was entered before it stays: "a = 1,2,3; b =
    // 4,5,6" keeps a and loses b.
    const Case cases[] = {
        {"a = 1,2,3\nb = 4,5,6\n", 2, "b"},
        {"a = 1,2,3 b = 4,5,6 c : 7,8,9", 3, "c"},
        {"// comment\na = 1,2,3 /* block */ b = 4,5,6", 2, "b"},
        {"a = 1,2,3; b = 4,5,6", 1, "a"},         // ";" is read where a name is expected
        {"a = 1,2,3 Begin = 4,5,6 c = 1,1,1", 1, "a"},  // a keyword is no name
        {"a = 1,2,3,4 b = 4,5,6", 0, ""},          // four components form a rectangle
        {"a = 1,2,3 true = 4,5,6", 1, "a"},
        {"\"q\" = 1,2,3", 0, ""},
        {"a = 7", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        XColorTable t;
        // The length is passed without the terminating null, so the empty text is a load of 0
        // bytes.
        t.LoadText(c.text, static_cast<uint32>(std::string(c.text).size()));
        EXPECT_EQ(t.CountColors(), c.count) << c.text;
        if (*c.last) {
            XColor out;
            EXPECT_EQ(t.GetColor(c.last, out), kXOk) << c.text;
            // Three components leave alpha unset in the text, and it becomes 255.
            EXPECT_EQ(out.alpha, 255);
        }
    }
}

TEST(ColorTable, LoadFileReadsGlobalColors) {
    const auto dir = th::test::MakeTempDir("colors");
    const auto path = dir / "GlobalColors.dat";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFile opens it.
    std::ofstream(path) << "lcdBackColor = 0,0,0\nlcdForeColor = 20,200,40\nlcdForeColorLit = 250,250,250\n";
    XColorTable t;
    EXPECT_EQ(t.LoadFile(path.string().c_str()), kXOk);
    EXPECT_EQ(Lookup(t, "LCDFORECOLOR"), XColor(20, 200, 40, 255));
    EXPECT_EQ(Lookup(t, "lcdforecolorlit"), XColor(250, 250, 250, 255));
    t.SetColor("keep", XColor(1, 1, 1, 255));
    EXPECT_EQ(t.LoadFile((dir / "missing.dat").string().c_str()), kXErrFailed);
    // Three colours from the file and "keep" make 4: a load that fails leaves the table as it was.
    EXPECT_EQ(t.CountColors(), 4);
    // Each call must answer the same table, so that a colour set through one call is seen through
    // the next.
    EXPECT_EQ(&GlobalColorTable(), &GlobalColorTable());
}

}  // namespace

// The LCD grid's view steps (attachment, new size, new font) and its store, driven through a
// grid whose port records what the steps do to it.
#include "models/XLCDGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A grid without a window: its port is a flag and a width. The using lines make the view steps
// callable from the tests, and the overrides record the calls those steps make.
class FakeGrid : public XLCDGrid {
public:
    using XLCDGrid::GridAttached;
    using XLCDGrid::GridFontChanged;
    using XLCDGrid::GridResized;

    int32 CellHeight() const override { return 10; }

    bool port = false;
    int32 width = 100;    // the view's (and a new port's) width
    int32 portWidth = 0;  // the width of the port made last
    std::vector<std::string> log;
    // Counted apart from the log, so the log holds just the order of port making and erasing.
    int cellsDrawn = 0;

protected:
    bool HasPort() const override { return port; }
    void MakePort() override {
        port = true;
        portWidth = width;
        log.push_back("port");
    }
    // Gives the width kept when the port was made, not the view's present one, so a change of
    // width shows only once MakePort runs again.
    int32 PortWidth() const override { return portWidth; }
    void SyncPortStyle() override {}
    void ErasePort() override { log.push_back("erase"); }
    void DrawCell(const XRect&, char, unsigned, unsigned, bool) override { ++cellsDrawn; }
    void InvalidateCells(const XRect&) override {}
    void InvalidateGrid() override {}
    int32 RightEdge() const override { return width; }
    void RestartLitPulse(int32, uint32) override {}
};

}  // namespace

TEST(LCDGrid, AttachmentHoldsTheCountsMakesThePortAndDrawsEveryCell) {
    struct Case {
        const char* what;
        uint32 cols, rows, fields;
        uint32 heldCols, heldRows, heldFields;
    } cases[] = {
        {"within the limits", 10, 2, 2, 10, 2, 2},
        {"no fields", 10, 2, 0, 10, 2, 1},
        {"too many columns and rows", 1000, 100, 1, kLCDMaxCols, kLCDMaxRows, 1},
        {"an empty grid", 0, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGrid grid;
        grid.numCols = c.cols;
        grid.numRows = c.rows;
        grid.numFields = c.fields;
        grid.GridAttached();
        EXPECT_EQ(grid.numCols, c.heldCols);
        EXPECT_EQ(grid.numRows, c.heldRows);
        EXPECT_EQ(grid.numFields, c.heldFields);
        // The store follows the held counts, not the ones asked for: 10 columns by 2 rows give 20
        // characters.
        EXPECT_EQ(grid.Characters().size(), size_t(c.heldCols) * c.heldRows);
        EXPECT_EQ(grid.log, (std::vector<std::string>{"port", "erase"}));
        EXPECT_EQ(grid.cellsDrawn, int(c.heldCols * c.heldRows));
        // The port's 100 pixels are shared among the held columns, so 10 columns give 10 pixels
        // each; no columns must give 0 instead of a division by zero.
        EXPECT_FLOAT_EQ(grid.textWidth, c.heldCols ? 100.0f / float(c.heldCols) : 0.0f);
    }
}

TEST(LCDGrid, ANewSizeRemakesAnExistingPortAndKeepsTheText) {
    FakeGrid grid;
    grid.numCols = 10;
    grid.numRows = 2;
    grid.GridResized();
    EXPECT_TRUE(grid.log.empty()) << "no port before the attachment: nothing to remake";
    EXPECT_FALSE(grid.port);

    grid.GridAttached();
    grid.SetRowText("HELLO", 1);
    // Forgets what the attachment recorded, so the checks below see the resize alone.
    grid.log.clear();
    grid.cellsDrawn = 0;
    grid.width = 200;
    grid.GridResized();
    EXPECT_EQ(grid.log, (std::vector<std::string>{"port", "erase"}));
    EXPECT_EQ(grid.cellsDrawn, 20) << "every cell drawn again from the store";
    // The new port is 200 pixels wide, and 200 / 10 columns is 20.
    EXPECT_FLOAT_EQ(grid.textWidth, 20.0f);
    EXPECT_EQ(grid.RowText(1).substr(0, 5), "HELLO");
    // HELLO fills columns 0 to 4, so column 5 is the first one still blank.
    EXPECT_EQ(grid.CharAt(5, 1), ' ');
}

TEST(LCDGrid, ANewFontWorksTheAutomaticCellWidthOutAgainWithAPortOnly) {
    struct Case {
        const char* what;
        bool attached, automatic;
        float width;  // the cell width after the port grew to 300 pixels
    } cases[] = {
        {"no port", false, true, 15.0f},
        {"automatic width", true, true, 30.0f},
        {"fixed width", true, false, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGrid grid;
        grid.numCols = 10;
        grid.numRows = 1;
        grid.autoTextWidth = c.automatic;
        if (c.attached) grid.GridAttached();
        // Set after the attachment, which works out a width of its own. Neither 100 / 10 nor 300 /
        // 10 gives 15, so a width left alone can be told from one worked out again.
        grid.textWidth = 15.0f;
        // Widens the port directly, without MakePort, so only the font step can bring the cell
        // width to 300 / 10 = 30.
        grid.portWidth = 300;
        grid.GridFontChanged();
        EXPECT_FLOAT_EQ(grid.textWidth, c.width);
        EXPECT_EQ(grid.port, c.attached) << "a new font makes no port";
    }
}

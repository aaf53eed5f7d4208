// The matrix on JUCE: its keyword and sizes from templates (derived and held), the cell
// under a press or click reported to the source with the screen position, a matrix smaller
// than its headers, and the drawing of header bands, grid lines, texts and the selection.
#include "juce/widgets/XMatrix.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JuceWidgetTestSupport.h"
#include "core/XMessage.h"
#include "juce/views/XFont.h"

namespace {

using th::test::Pixel;

const XColor kBack(20, 20, 20, 255);
const XColor kFore(200, 200, 200, 255);
const XColor kColumnHeader(0, 0, 200, 255);

struct Hit {
    int column, row, kind;
    XPoint at;
};

class Source : public XMatrixSource {
public:
    const char* CellText(XMatrix*, int, int) override { return "X"; }
    const char* ColumnHeaderText(XMatrix*, int) override { return "C"; }
    const char* RowHeaderText(XMatrix*, int) override { return "R"; }
    bool ColumnHeaderColor(XMatrix*, XColor& colour) override {
        colour = kColumnHeader;
        return true;
    }
    bool RowHeaderColor(XMatrix*, XColor&) override { return false; }
    void CellClicked(XMatrix*, int column, int row, int kind, XMessage* m) override {
        XPoint at;
        (void)m->FindPoint("clickedPos", &at);  // a missing field reads as 0
        hits.push_back({column, row, kind, at});
    }
    std::vector<Hit> hits;
};

class JuceMatrix : public th::test::JuceWidgetTest {
protected:
    XMatrix* MakeMatrix(XMessage attrs, XRect frame = XRect(10, 20, 210, 120)) {
        attrs.AddColor("backcolor", kBack);
        attrs.AddColor("forecolor", kFore);
        auto* m = new XMatrix();
        m->SetFont(XFontRegistry::GetFont("arial", 10, false, false, false));
        attrs.AddRect("frame", frame);
        m->Configure(attrs);
        root_.AddChild(m);
        return m;
    }
    static XMessage Grid(int rows, int cols, int headerWidth, int headerHeight) {
        XMessage attrs(0);
        attrs.AddInt32("numRows", rows);
        attrs.AddInt32("numCols", cols);
        attrs.AddInt32("rowHeaderWidth", headerWidth);
        attrs.AddInt32("colHeaderHeight", headerHeight);
        return attrs;
    }
    // The same grid with cells of 50 x 20: a 200 x 100 matrix with 50-pixel row headers and
    // 20-pixel column headers.
    static XMessage Sized(int rows, int cols, int headerWidth, int headerHeight) {
        XMessage attrs = Grid(rows, cols, headerWidth, headerHeight);
        attrs.AddInt32("rowHeight", 20);
        attrs.AddInt32("colWidth", 50);
        return attrs;
    }
    Source source_;
};

TEST_F(JuceMatrix, SizesComeFromTemplatesOrTheBounds) {
    std::unique_ptr<XView> made(XView::CreateView("matrix"));
    EXPECT_NE(dynamic_cast<XMatrix*>(made.get()), nullptr);

    struct Case {
        int rows, cols, rowHeight, colWidth;
        int wantRowHeight, wantColWidth;
        XRect wantFrame;
    };
    // A 200 x 100 frame, 50-pixel row headers and 20-pixel column headers. Each key is followed
    // by a fit, so a derived size follows the frame the keys before it left: 4 rows fit the
    // frame to 100 tall and no width, the row headers then make it 98 wide (columns of
    // |0 - 50| / 3), the column headers leave rows of 20.
    const Case cases[] = {
        {4, 3, 0, 0, 20, 16, XRect(10, 20, 108, 120)},
        {4, 3, 10, 30, 10, 30, XRect(10, 20, 150, 80)},
        {-2, 3, 0, 0, 0, 16, XRect(10, 20, 108, 40)},
        {4, 200000, 0, 0, 20, 0, XRect(10, 20, 60, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        XMessage attrs = Grid(c.rows, c.cols, 50, 20);
        if (c.rowHeight) attrs.AddInt32("rowHeight", c.rowHeight);
        if (c.colWidth) attrs.AddInt32("colWidth", c.colWidth);
        XMatrix* m = MakeMatrix(attrs);
        int rh = -1, cw = -1;
        m->CellSize(rh, cw);
        EXPECT_EQ(rh, c.wantRowHeight);
        EXPECT_EQ(cw, c.wantColWidth);
        EXPECT_EQ(m->Frame(), c.wantFrame);
    }
}

TEST_F(JuceMatrix, PressesAndClicksOnCellsReachTheSource) {
    XMatrix* m = MakeMatrix(Sized(4, 3, 50, 20));
    // Without a source nothing is a cell.
    EXPECT_FALSE(m->HandleClick(XPoint(60, 30), 0));
    m->SetSource(&source_);
    Press(m, 60, 30);
    EXPECT_TRUE(m->Click(XPoint(199, 99)));
    EXPECT_FALSE(m->HandleClick(XPoint(40, 50), 1));   // the row header strip
    EXPECT_FALSE(m->HandleClick(XPoint(120, 10), 1));  // the column header strip
    ASSERT_EQ(source_.hits.size(), 2u);
    EXPECT_EQ(source_.hits[0].column, 0);
    EXPECT_EQ(source_.hits[0].row, 0);
    EXPECT_EQ(source_.hits[0].kind, 0);
    XPoint screen(60, 30);
    m->LocalToScreenPoint(screen);
    EXPECT_EQ(source_.hits[0].at, screen);
    EXPECT_EQ(source_.hits[1].column, 2);
    EXPECT_EQ(source_.hits[1].row, 3);
    EXPECT_EQ(source_.hits[1].kind, 1);

    // Fewer pixels than rows and columns: the derived cell size is 0 and no press is a cell.
    XMatrix* tiny = MakeMatrix(Grid(4, 3, 0, 0), XRect(0, 0, 2, 2));
    tiny->SetSource(&source_);
    int rh = -1, cw = -1;
    tiny->CellSize(rh, cw);
    EXPECT_EQ(rh, 0);
    EXPECT_EQ(cw, 0);
    EXPECT_FALSE(tiny->HandleClick(XPoint(1, 1), 0));
    EXPECT_EQ(source_.hits.size(), 2u);
}

TEST_F(JuceMatrix, DrawsHeaderBandsGridTextsAndTheSelection) {
    XMatrix* m = MakeMatrix(Sized(4, 3, 50, 20));
    m->SetSource(&source_);
    m->SetShowSelection(true);
    m->SetSelectedCell(1, 2);
    const juce::Image shot = Snapshot(m);
    // The column header band in the source's colour, the row header band at 115 percent.
    EXPECT_EQ(Pixel(shot, 52, 3), kColumnHeader);
    XColor rowBand = kBack;
    rowBand.ScalePercent(115);
    EXPECT_EQ(Pixel(shot, 40, 82), rowBand);
    // The double outline and a grid line between columns 0 and 1.
    EXPECT_EQ(Pixel(shot, 0, 50), kFore);
    EXPECT_EQ(Pixel(shot, 1, 50), kFore);
    EXPECT_EQ(Pixel(shot, 100, 30), kFore);
    // The selected cell (100, 60) - (150, 80) outlined in yellow.
    EXPECT_EQ(Pixel(shot, 120, 60), XColor(255, 255, 0, 255));
    // Each cell carries its text in the fore colour (the view's text colour follows it).
    int ink = 0;
    for (int y = 21; y < 39; ++y)
        for (int x = 52; x < 98; ++x) ink += Pixel(shot, x, y).green > 120;
    EXPECT_GT(ink, 0);
}

TEST_F(JuceMatrix, TextsAreDrawnInTheTextColourAndLinesInTheForeColour) {
    XMessage attrs = Sized(4, 3, 50, 20);
    attrs.AddColor("textcolor", XColor(255, 0, 0, 255));
    XMatrix* m = MakeMatrix(attrs);
    m->SetSource(&source_);
    const juce::Image shot = Snapshot(m);
    EXPECT_EQ(Pixel(shot, 75, 40), kFore) << "grid lines stay in the fore colour";
    EXPECT_EQ(Pixel(shot, 199, 50), kFore);
    // Header and cell texts: reddish ink, and no ink of the grey fore colour inside them.
    const XRect texts[] = {XRect(52, 2, 98, 19), XRect(2, 21, 48, 39), XRect(52, 21, 98, 39)};
    for (const XRect& r : texts) {
        int red = 0, grey = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const XColor c = Pixel(shot, x, y);
                red += c.red > 120 && c.green < 60;
                grey += c.green > 120;
            }
        EXPECT_GT(red, 0) << r.left << "," << r.top;
        EXPECT_EQ(grey, 0) << r.left << "," << r.top;
    }
}

}  // namespace

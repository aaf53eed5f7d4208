// The matrix: fitting its frame to headers and cells, derived cell sizes, cell rectangles,
// clicks reported to the source (none for headers, none when a derived size is 0), header
// bands and grid in pixels, and sizes out of range.
#include "qt/widgets/XMatrix.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "qt/views/XControlRegistry.h"
#include "qt/widgets/XWidgetControls.h"

using th::test::CountColor;
using th::test::HostImage;

namespace {

class FakeSource : public XMatrixSource {
public:
    const char* CellText(XMatrix*, int, int) override { return "%s%n"; }
    const char* ColumnHeaderText(XMatrix*, int) override { return "C"; }
    const char* RowHeaderText(XMatrix*, int) override { return nullptr; }
    bool ColumnHeaderColor(XMatrix*, XColor& c) override {
        c = XColor(0, 200, 0, 255);
        return true;
    }
    bool RowHeaderColor(XMatrix*, XColor&) override { return false; }
    void CellClicked(XMatrix*, int column, int row, int kind, XMessage* m) override {
        XPoint p;
        (void)m->FindPoint("clickedPos", &p);  // a missing field reads as 0
        clicks.push_back({column, row, kind, p});
    }
    struct Click {
        int column, row, kind;
        XPoint where;
    };
    std::vector<Click> clicks;
};

class Matrices : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::WidgetApp();
        XView::ResetTemplateDefaults();
        host = th::test::ShowHost(320, 240);
    }
    void TearDown() override { th::test::DeleteHost(host); }
    XMatrix* Make(const XRect& frame, int rows, int cols, int rh, int cw, int hw, int hh) {
        auto* m = new XMatrix();
        XMessage a(0);
        a.AddRect("frame", frame);
        a.AddInt32("numRows", rows);
        a.AddInt32("numCols", cols);
        a.AddInt32("rowHeight", rh);
        a.AddInt32("colWidth", cw);
        a.AddInt32("rowHeaderWidth", hw);
        a.AddInt32("colHeaderHeight", hh);
        a.AddColor("forecolor", XColor(255, 255, 255, 255));
        a.AddColor("backcolor", XColor(100, 100, 100, 255));
        m->Configure(a);
        host->AddView(m);
        return m;
    }
    XQView* host = nullptr;
};

TEST_F(Matrices, FitsItsFrameAndDerivesCellSizes) {
    XMatrix* m = Make(XRect(10, 10, 20, 20), 4, 8, 20, 30, 40, 25);
    EXPECT_EQ(m->Frame(), XRect(10, 10, 290, 115));
    EXPECT_EQ(m->CellRect(2, 1), XRect(100, 45, 130, 65));
    EXPECT_EQ(m->CellRect(-1, 1), XRect(1, 46, 39, 64));
    EXPECT_EQ(m->CellRect(2, -1), XRect(101, 1, 129, 24));
    EXPECT_EQ(m->CellRect(-1, -1), XRect(0, 0, 0, 0));
    EXPECT_EQ(m->CellRect(8, 0), XRect(0, 0, 0, 0));

    // Derived rows: 100 tall with a 20-pixel header and 4 rows gives 20.
    XMatrix* d = Make(XRect(0, 0, 100, 100), 4, 2, 0, 50, 0, 20);
    int rh = 0, cw = 0;
    d->CellSize(rh, cw);
    EXPECT_EQ(rh, 20);
    EXPECT_EQ(cw, 50);
    EXPECT_EQ(d->Frame(), XRect(0, 0, 100, 100));
}

// Each key present is followed by a fit, so a derived size sees the frame the keys before it
// fitted: a 103-pixel frame with 4 rows first fits to 100 (rows of 25), then the 3-pixel header
// leaves rows of 24. Only the keys named are given.
TEST_F(Matrices, FitsAfterEachKey) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int32>> keys;
        XRect frame;
        int rowHeight, colWidth;
    } cases[] = {
        {"derived rows after a header",
         {{"numRows", 4}, {"numCols", 2}, {"colWidth", 30}, {"colHeaderHeight", 3}},
         XRect(0, 0, 60, 99),
         24,
         30},
        {"header first in the message, applied last",
         {{"colHeaderHeight", 3}, {"numCols", 2}, {"colWidth", 30}, {"numRows", 4}},
         XRect(0, 0, 60, 99),
         24,
         30},
        {"fixed sizes fit as before",
         {{"numRows", 4}, {"rowHeight", 10}, {"colHeaderHeight", 3}},
         XRect(0, 0, 0, 43),
         10,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* m = new XMatrix();
        XMessage a(0);
        a.AddRect("frame", XRect(0, 0, 300, 103));
        for (const auto& [key, value] : c.keys) a.AddInt32(key, value);
        m->Configure(a);
        EXPECT_EQ(m->Frame(), c.frame);
        int rh = -1, cw = -1;
        m->CellSize(rh, cw);
        EXPECT_EQ(rh, c.rowHeight);
        EXPECT_EQ(cw, c.colWidth);
        delete m;
    }
}

TEST_F(Matrices, ClicksReportTheCell) {
    FakeSource source;
    XMatrix* m = Make(XRect(10, 10, 20, 20), 4, 8, 20, 30, 40, 25);
    // Without a source nothing is reported and the click falls through.
    EXPECT_FALSE(m->HandleClick(XPoint(101, 26), 0));
    m->SetSource(&source);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(10 + 40 + 60 + 1, 10 + 25 + 1));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(10 + 40 + 60 + 1, 10 + 25 + 1));
    ASSERT_EQ(source.clicks.size(), 1u);
    EXPECT_EQ(source.clicks[0].column, 2);
    EXPECT_EQ(source.clicks[0].row, 0);
    EXPECT_EQ(source.clicks[0].kind, 0);
    EXPECT_EQ(source.clicks[0].where, XPoint(111, 36));
    EXPECT_EQ(m->Click(XPoint(279, 104)), m);
    EXPECT_EQ(source.clicks.back().column, 7);
    EXPECT_EQ(source.clicks.back().row, 3);
    EXPECT_EQ(source.clicks.back().kind, 1);
    // Headers are not cells.
    EXPECT_FALSE(m->HandleClick(XPoint(5, 50), 0));
    EXPECT_FALSE(m->HandleClick(XPoint(100, 5), 0));
    EXPECT_EQ(source.clicks.size(), 2u);
}

TEST_F(Matrices, ZeroDerivedCellSizeReportsNothing) {
    FakeSource source;
    // Fewer pixels than rows and columns: the derived cell sizes are 0.
    XMatrix* m = Make(XRect(0, 0, 2, 2), 3, 3, 0, 0, 0, 0);
    m->SetSource(&source);
    int rh = -1, cw = -1;
    m->CellSize(rh, cw);
    EXPECT_EQ(rh, 0);
    EXPECT_EQ(cw, 0);
    EXPECT_FALSE(m->HandleClick(XPoint(0, 0), 0));
    EXPECT_FALSE(m->HandleClick(XPoint(1, 1), 1));
    EXPECT_TRUE(source.clicks.empty());
    (void)HostImage(host);
}

TEST_F(Matrices, DrawsHeaderBandsAndGrid) {
    XMatrix* bare = Make(XRect(0, 0, 10, 10), 2, 2, 20, 30, 20, 20);
    FakeSource source;
    XMatrix* sourced = Make(XRect(150, 0, 160, 10), 2, 2, 20, 30, 20, 20);
    sourced->SetSource(&source);
    (void)bare;
    const QImage image = HostImage(host);
    // Without a source both bands are the background lightened to 115 %.
    EXPECT_EQ(image.pixelColor(40, 10).rgb(), QColor(115, 115, 115).rgb());
    EXPECT_EQ(image.pixelColor(10, 30).rgb(), QColor(115, 115, 115).rgb());
    EXPECT_EQ(image.pixelColor(45, 30).rgb(), QColor(100, 100, 100).rgb());  // a cell
    EXPECT_EQ(image.pixelColor(50, 30).rgb(), QColor(255, 255, 255).rgb());  // a grid line
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(255, 255, 255).rgb());    // the frame
    // The source's column colour; its row colour declined.
    EXPECT_EQ(image.pixelColor(150 + 45, 4).rgb(), QColor(0, 200, 0).rgb());
    EXPECT_EQ(image.pixelColor(150 + 10, 50).rgb(), QColor(115, 115, 115).rgb());
    EXPECT_EQ(image.pixelColor(150 + 10, 30).rgb(), QColor(115, 115, 115).rgb());
}

TEST_F(Matrices, SizesOutOfRange) {
    struct Case {
        const char* what;
        int rows, cols, rh, cw, hw, hh;
        XRect frame;
    } cases[] = {
        {"negative counts are none", -3, -1, 20, 20, 10, 10, XRect(0, 0, 10, 10)},
        {"negative header sizes are none", 2, 2, 10, 10, -5, -5, XRect(0, 0, 20, 20)},
        {"huge sizes are held", 1 << 30, 1 << 30, 1 << 30, 1 << 30, 0, 0, XRect(0, 0, 100000, 100000)},
    };
    for (const Case& c : cases) {
        XMatrix* m = Make(XRect(0, 0, 50, 50), c.rows, c.cols, c.rh, c.cw, c.hw, c.hh);
        EXPECT_EQ(m->Frame(), c.frame) << c.what;
        host->RemoveView(m);
        delete m;
    }
}

TEST_F(Matrices, RegisteredUnderItsKeyword) {
    RegisterWidgetControls();
    XViewCreator make = XControlRegistry::Find("matrix");
    ASSERT_NE(make, nullptr);
    XView* v = make();
    EXPECT_NE(dynamic_cast<XMatrix*>(v), nullptr);
    delete v;
}

}  // namespace

// The list view: template keys, rows and selection by mouse and keys with the selection
// and double-click messages and signals, sorting by header clicks, column resizing and
// reordering through the header, scrolling, and the cells drawn column by column.
#include <gtest/gtest.h>

#include <QApplication>

#include <QMouseEvent>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "FakeInput.h"
#include "WidgetTestSupport.h"
#include "core/XHandler.h"
#include "models/XInputState.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XFont.h"
#include "qt/widgets/XImageScrollBar.h"
#include "qt/widgets/XListView.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

using th::test::SameColor;

// Modifier keys the tests hold down.
th::test::FakeInput gKeys;
void SetShiftDown(bool on) {
    gKeys.shift = on;
}
void SetControlDown(bool on) {
    gKeys.control = on;
}

// Records the list's messages.
class Recorder : public XHandler {
public:
    void MessageReceived(XMessage* m) override {
        int32 a = 0, b = 0;
        if (m->what == kXMsgListSelection) {
            (void)m->FindInt32("nFirstRow", &a);  // a missing field reads as 0
            (void)m->FindInt32("nLastRow", &b);   // a missing field reads as 0
        } else if (m->what == kXMsgListDoubleClick) {
            (void)m->FindInt32("rowIndex", &a);  // a missing field reads as 0
            (void)m->FindInt32("column", &b);    // a missing field reads as 0
        }
        got.push_back({m->what, a, b});
    }
    struct Got {
        int32 what, a, b;
    };
    std::vector<Got> got;
};

class ListViews : public th::test::WidgetHost {
protected:
    void SetUp() override {
        WidgetHost::SetUp();
        saved = InputSource();
        SetInputSource(&gKeys);
        th::test::WidgetApp().AddHandler(&recorder);
    }
    void TearDown() override {
        th::test::WidgetApp().RemoveHandler(&recorder);
        SetInputSource(saved);
        WidgetHost::TearDown();
    }
    XInputSource* saved = nullptr;
    XListView* MakeList(const XRect& frame, int rows, const char* style = nullptr) {
        auto* list = new XListView();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(255, 255, 255, 255));
        m.AddString("insertcolumn", "Name,100,left");
        m.AddString("insertcolumn", "Size,80,right,sizekey");
        m.AddInt32("rowHeight", 12);
        if (style) m.AddString("style", style);
        list->Configure(m);
        for (int i = 0; i < rows; ++i) {
            auto* row = new XListStringRow(i);
            row->AddCell(("row" + std::to_string(i)).c_str());
            row->AddCell(std::to_string(900 - i).c_str());
            list->AddRow(row, false);
        }
        EXPECT_EQ(kXOk, list->SetTarget(&recorder, nullptr));
        background->AddChild(list);
        list->Refresh();
        return list;
    }
    std::vector<int> Selected(XListView* list) {
        std::vector<int> out;
        for (int i = 0; i < list->CountRows(); ++i)
            if (list->IsRowSelected(i)) out.push_back(i);
        return out;
    }
    // A press on row r of the container (pitch 15).
    void Click(XListView* list, int r) {
        list->RowsContainer()->MouseDown(XPoint(10, r * 15 + 5), 1);
        list->RowsContainer()->MouseUp(XPoint(10, r * 15 + 5), 1);
    }
    Recorder recorder;
};

TEST_F(ListViews, ConfigureMakesColumnsAndRows) {
    auto* list = new XListView();
    XMessage m(0);
    m.AddRect("frame", XRect(0, 0, 200, 100));
    m.AddString("insertcolumn", "Name,120,center");
    m.AddString("insertcolumn", "X,-5,bogus,key,with,commas");
    m.AddString("addrow", "a,b,,c");
    m.AddString("style", "nosort,drawdividers");  // two words in one value match neither
    m.AddString("style", "NOHEADER");
    m.AddString("headerfont", "arial,,1");  // the size keeps its default of 10
    list->Configure(m);
    ASSERT_NE(list->Header()->Font(), nullptr);
    EXPECT_EQ(list->Header()->Font(), XFontRegistry::GetFont("arial", 10, true, false, false));
    XListScrollContainer* c = list->RowsContainer();
    ASSERT_EQ(c->CountColumns(), 2);
    EXPECT_EQ(c->ColumnViewAt(0)->Width(), 119);  // frame (0, 0, width - 1, ...)
    EXPECT_EQ(c->ColumnViewAt(0)->Justification(), 1);
    EXPECT_EQ(c->ColumnViewAt(0)->Label(), QString("Name"));
    EXPECT_EQ(c->ColumnViewAt(1)->Justification(), 0);
    ASSERT_EQ(list->CountRows(), 1);
    XString cell;
    list->RowAt(0)->GetCellText(1, cell);
    EXPECT_STREQ(cell.CStr(), "b");
    EXPECT_EQ(static_cast<XListStringRow*>(list->RowAt(0))->CountCells(), 2);
    EXPECT_EQ(list->RowAt(0)->tag, -1);
    EXPECT_TRUE(c->IsSortable());
    EXPECT_FALSE(c->Dividers());
    EXPECT_FALSE(list->HasHeader());
    delete list;

    InstallWidgetControls();
    InitGuiModule();
    XView* v = CreateViewByKeyword("list");
    EXPECT_NE(dynamic_cast<XListView*>(v), nullptr);
    delete v;
}

TEST_F(ListViews, MouseSelectionAndMessages) {
    XListView* list = MakeList(XRect(0, 0, 200, 200), 8);
    QSignalSpy rowSpy(list, &XListView::RowSelected);
    QSignalSpy selSpy(list, &XListView::SelChanged);
    Click(list, 2);
    EXPECT_EQ(Selected(list), std::vector<int>({2}));
    SetControlDown(true);
    Click(list, 4);
    Click(list, 2);  // Control-click on a selected row deselects it
    SetControlDown(false);
    EXPECT_EQ(Selected(list), std::vector<int>({4}));
    Click(list, 4);  // a plain click: row 4 alone, and the first selected row
    SetShiftDown(true);
    Click(list, 6);  // from the first selected row (4) to 6
    SetShiftDown(false);
    EXPECT_EQ(Selected(list), std::vector<int>({4, 5, 6}));
    Click(list, 7);
    EXPECT_EQ(Selected(list), std::vector<int>({7}));
    Click(list, 12);  // outside the rows: all deselected
    EXPECT_TRUE(Selected(list).empty());
    ASSERT_TRUE(th::test::DispatchUntil([&] { return recorder.got.size() >= static_cast<size_t>(selSpy.count()); }));
    ASSERT_FALSE(recorder.got.empty());
    EXPECT_EQ(recorder.got[0].what, kXMsgListSelection);
    EXPECT_EQ(recorder.got[0].a, 2);
    EXPECT_EQ(static_cast<int>(recorder.got.size()), selSpy.count());  // one message per change
    EXPECT_EQ(rowSpy.count(), selSpy.count());

    XObjectList out;
    list->SelectRange(1, 3, true);
    EXPECT_EQ(list->GetSelectedRows(&out), kXOk);
    EXPECT_EQ(out.CountItems(), 3);
    EXPECT_EQ(list->GetSelectedRows(nullptr), static_cast<XResult>(0x80000002));

    // Double click: message and signal.
    QSignalSpy dbl(list, &XListView::DoubleClicked);
    recorder.got.clear();
    EXPECT_TRUE(list->DoubleClickAt(XPoint(5, 3 * 15 + 2), 1));
    ASSERT_TRUE(th::test::DispatchUntil(
        [&] { return !recorder.got.empty() && recorder.got.back().what == kXMsgListDoubleClick; }));
    EXPECT_EQ(recorder.got.back().a, 3);
    EXPECT_EQ(recorder.got.back().b, 1);
    ASSERT_EQ(dbl.count(), 1);

    // A touch tap on a selected row is a double click; on another row a plain selection.
    list->SelectRow(5, true);
    host->SetTouching(true);
    Click(list, 5);
    Click(list, 6);
    host->SetTouching(false);
    ASSERT_EQ(dbl.count(), 2);
    EXPECT_EQ(dbl.last().at(0).value<XListRow*>(), list->RowAt(5));
    EXPECT_EQ(Selected(list), std::vector<int>({6}));

    rowSpy.clear();
    list->RemoveAllRows();
    ASSERT_GE(rowSpy.count(), 1);
    EXPECT_EQ(rowSpy.last().at(0).value<XListRow*>(), nullptr);
    delete list;
}

TEST_F(ListViews, ToggleSelectionsAndUnsignedShiftRange) {
    XListView* list = MakeList(XRect(0, 0, 200, 200), 6, "toggleselections");
    Click(list, 1);
    Click(list, 3);
    EXPECT_EQ(Selected(list), std::vector<int>({1, 3}));
    Click(list, 1);
    EXPECT_EQ(Selected(list), std::vector<int>({3}));
    delete list;

    XListView* other = MakeList(XRect(0, 0, 200, 200), 6);
    SetShiftDown(true);
    Click(other, 3);  // the first selected row is -1: row 3 and every row after it
    SetShiftDown(false);
    EXPECT_EQ(Selected(other), std::vector<int>({3, 4, 5}));
    delete other;
}

TEST_F(ListViews, KeysMoveTheSelection) {
    XListView* list = MakeList(XRect(0, 0, 200, 100), 30);
    int mods = 0;
    auto* empty = MakeList(XRect(0, 0, 200, 100), 0);
    EXPECT_FALSE(empty->KeyDown(30, &mods));
    delete empty;
    EXPECT_TRUE(list->KeyDown(30, &mods));  // nothing selected: row 0
    EXPECT_EQ(Selected(list), std::vector<int>({0}));
    list->KeyDown(31, &mods);
    list->KeyDown(31, &mods);
    EXPECT_EQ(Selected(list), std::vector<int>({2}));
    const int page = list->RowsContainer()->Height() / 15;
    list->KeyDown(12, &mods);
    EXPECT_EQ(Selected(list), std::vector<int>({2 + page}));
    // The cursor row is scrolled into view.
    const double start = list->RowsContainer()->ScrollStart(false);
    EXPECT_GE((2 + page + 1) * 15, start);
    EXPECT_LE((2 + page + 1) * 15, start + list->RowsContainer()->Height() + 1);
    for (int i = 0; i < 10; ++i) list->KeyDown(12, &mods);
    EXPECT_EQ(Selected(list), std::vector<int>({29}));  // stops at the last row
    int shift = 1;
    list->KeyDown(30, &shift);
    EXPECT_EQ(Selected(list), std::vector<int>({28, 29}));
    EXPECT_FALSE(list->KeyDown(10, &mods));
    EXPECT_TRUE(list->KeyDown(127, &mods));  // deletes the first selected row
    EXPECT_EQ(list->CountRows(), 29);
    delete list;
}

TEST_F(ListViews, HeaderClicksSortAndToggle) {
    XListView* list = MakeList(XRect(0, 0, 200, 200), 5);
    XListHeaderView* header = list->Header();
    auto first = [&] {
        XString s;
        list->RowAt(0)->GetCellText(0, s);
        return std::string(s.CStr());
    };
    // Row 0 is "row0" with size 900; sorting by Size ascending puts row4 (896) first.
    header->MouseDown(XPoint(130, 10), 1);
    header->MouseUp(XPoint(130, 10), 1);
    EXPECT_EQ(first(), "row4");
    header->MouseDown(XPoint(130, 10), 1);
    header->MouseUp(XPoint(130, 10), 1);
    EXPECT_EQ(first(), "row0");
    EXPECT_TRUE(list->RowsContainer()->IsDescending());
    // Shift reverses any sort.
    list->SortByColumn(0, false);
    EXPECT_EQ(first(), "row0");
    SetShiftDown(true);
    list->SortByColumn(0, false);
    SetShiftDown(false);
    EXPECT_EQ(first(), "row4");
    delete list;
}

// A text row that counts how often its cell texts are copied out.
class CopyCountingRow : public XListStringRow {
public:
    explicit CopyCountingRow(int tag) : XListStringRow(tag) {}
    void GetCellText(int column, XString& out) override {
        ++copies;
        XListStringRow::GetCellText(column, out);
    }
    static inline int copies = 0;
};

// Sorting compares the rows' texts where they are: no cell text is copied for it, for text
// rows of a kind of their own (sorted through their Compare) as for plain ones (sorted by
// their texts found once); and both give the order of Compare, case ignored, for texts
// that differ only past their 16th character, that are prefixes of each other or equal.
TEST_F(ListViews, SortingComparesCellTextsWithoutCopying) {
    const std::vector<std::string> texts = {
        "beta",
        "Alpha",
        "alpha",
        "",
        "alphabet soup with more",
        "ALPHABET SOUP WITH MORE",
        "alphabet soup wi",
        "Gamma",
        "b",
        "zeta",
        "alphabet soup with less",
        "alphabet soup w",
        "Beta",
        "a\xe9",
        "A\xc9",
    };
    for (bool counting : {true, false}) {
        XListView* list = MakeList(XRect(0, 0, 200, 200), 0);
        for (size_t i = 0; i < texts.size() * 3; ++i) {
            XListStringRow* row = counting ? new CopyCountingRow(int(i)) : new XListStringRow(int(i));
            row->AddCell(texts[(i * 7) % texts.size()].c_str());
            row->AddCell(std::to_string(i).c_str());
            list->AddRow(row, false);
        }
        CopyCountingRow::copies = 0;
        for (bool descending : {false, true}) {
            list->SortByColumn(0, descending);  // the second call toggles to descending
            EXPECT_EQ(CopyCountingRow::copies, 0);
            ASSERT_EQ(list->CountRows(), int(texts.size() * 3));
            for (int i = 0; i + 1 < list->CountRows(); ++i) {
                const int c = list->RowAt(i)->Compare(list->RowAt(i + 1), 0);
                EXPECT_TRUE(descending ? c >= 0 : c <= 0) << "rows " << i << " and " << i + 1;
            }
        }
        delete list;
    }
}

TEST_F(ListViews, TheHostsMouseReachesRowsTitlesAndCells) {
    XListView* list = MakeList(XRect(0, 0, 200, 200), 6);
    QSignalSpy dbl(list, &XListView::DoubleClicked);
    // A host point inside the view, from the view's own coordinates.
    auto at = [](XView* v, int x, int y) {
        XPoint p(x, y);
        v->LocalToWindowPoint(p);
        return QPoint(p.x, p.y);
    };
    XListScrollContainer* rows = list->RowsContainer();
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, at(rows, 10, 3 * 15 + 5));
    EXPECT_EQ(Selected(list), std::vector<int>({3}));
    // A click on the Size title sorts by it: row5 (895) comes first.
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, at(list->Header(), 130, 5));
    XString first;
    list->RowAt(0)->GetCellText(0, first);
    EXPECT_STREQ(first.CStr(), "row5");

    // A double click on a cell reaches the list.
    QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, at(rows->ColumnViewAt(0), 10, 2 * 15 + 5));
    EXPECT_GE(dbl.count(), 1);
    delete list;
}

TEST_F(ListViews, HeaderResizesAndReordersColumns) {
    XListView* list = MakeList(XRect(0, 0, 300, 200), 3);
    XListHeaderView* header = list->Header();
    XListScrollContainer* c = list->RowsContainer();
    const int edge = c->ColumnViewAt(0)->Frame().right;  // 99
    EXPECT_EQ(header->CursorAt(XPoint(edge - 4, 5)), 7);
    EXPECT_EQ(header->CursorAt(XPoint(edge + 4, 5)), 7);
    EXPECT_NE(header->CursorAt(XPoint(edge - 10, 5)), 7);
    header->MouseDown(XPoint(edge + 3, 5), 1);  // right of the boundary: the left column
    EXPECT_EQ(header->ResizingColumn(), 0);
    header->MouseMoved(XPoint(edge + 13, 5), 1);
    EXPECT_EQ(c->ColumnViewAt(0)->Width(), 109);
    EXPECT_EQ(c->ColumnViewAt(1)->Frame().left, 109);
    header->MouseMoved(XPoint(-200, 5), 1);  // narrowest: 3 pixels
    EXPECT_EQ(c->ColumnViewAt(0)->Width(), 3);
    header->MouseUp(XPoint(-200, 5), 1);

    // Dragging the second title onto the first swaps them; the cells follow.
    header->MouseDown(XPoint(40, 5), 1);
    header->MouseUp(XPoint(40, 5), 1);  // a click: sorts by column 1? no: position of x 40
    const int secondX = c->ColumnViewAt(1)->Frame().left + 20;
    header->MouseDown(XPoint(secondX, 5), 1);
    const QImage before = Shown();
    header->MouseMoved(XPoint(secondX - 10, 5), 1);
    header->MouseMoved(XPoint(1, 5), 1);
    {
        // The ghost of the dragged title, laid over the strip at the left edge, changes
        // some pixels there (its title) and leaves the strip right of it alone.
        const QImage during = Shown();
        int changed = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) changed += before.pixelColor(x, y) != during.pixelColor(x, y);
        EXPECT_GT(changed, 0);
        EXPECT_EQ(before.pixelColor(290, 10), during.pixelColor(290, 10));
    }
    header->MouseUp(XPoint(1, 5), 1);
    EXPECT_EQ(c->ColumnIndexAt(0), 1);
    EXPECT_EQ(c->ColumnIndexAt(1), 0);
    EXPECT_EQ(c->ColumnViewAt(0)->Frame().left, 0);
    // One filler: total 300 with narrower columns.
    EXPECT_EQ(header->ScrollTotal(true), std::max(300, c->TotalColumnWidth()));
    delete list;
}

TEST_F(ListViews, CellsDrawWithStripesAndSelection) {
    auto* list = new XListView();
    XMessage m(0);
    m.AddRect("frame", XRect(0, 0, 200, 120));
    m.AddColor("forecolor", XColor(0, 0, 0, 255));
    m.AddColor("backcolor", XColor(255, 255, 255, 255));
    m.AddColor("color3", XColor(0, 0, 255, 255));
    m.AddColor("color1", XColor(0, 255, 0, 255));
    m.AddString("insertcolumn", "A,100");
    m.AddInt32("rowHeight", 12);
    list->Configure(m);
    for (int i = 0; i < 3; ++i) {
        auto* row = new XListStringRow(0);
        row->AddCell("");
        list->AddRow(row, false);
    }
    background->AddChild(list);
    list->Refresh();
    list->SelectRow(2, true);
    const QImage image = Shown();
    // Header strip 20 high in color1; rows of pitch 15 below it.
    EXPECT_TRUE(SameColor(At(image, 50, 10), QColor(0, 255, 0)));
    EXPECT_TRUE(SameColor(At(image, 95, 20 + 7), QColor(255, 255, 255)));   // row 0
    EXPECT_TRUE(SameColor(At(image, 95, 20 + 22), QColor(0, 0, 255)));      // row 1: stripe
    EXPECT_TRUE(SameColor(At(image, 95, 20 + 37), QColor(172, 156, 87)));   // row 2: selected
    EXPECT_TRUE(SameColor(At(image, 95, 20 + 52), QColor(255, 255, 255)));  // past the rows: background
    delete list;
}

TEST_F(ListViews, ScrollBarAppearsAndScrollingStaysInRange) {
    XListView* list = MakeList(XRect(0, 0, 200, 100), 3);
    EXPECT_TRUE(list->VerticalBar() == nullptr || !list->VerticalBar()->IsHidden() == false);
    for (int i = 0; i < 20; ++i) {
        auto* row = new XListStringRow(0);
        row->AddCell("x");
        list->AddRow(row, true);
    }
    ASSERT_NE(list->VerticalBar(), nullptr);
    EXPECT_TRUE(list->VerticalBar()->IsHidden() == false);
    XListScrollContainer* c = list->RowsContainer();
    c->ScrollToPosition(100000, false);
    EXPECT_EQ(c->ScrollStart(false), 23 * 15 - c->Height());
    list->MouseWheel(XPoint(0, 0), 1);
    EXPECT_EQ(c->ScrollStart(false), 23 * 15 - c->Height() - 15);
    c->ScrollToRow(0, false);
    EXPECT_EQ(c->ScrollStart(false), 0);
    list->RemoveAllRows();
    EXPECT_FALSE(list->VerticalBar()->IsHidden() == false);
    EXPECT_EQ(c->ScrollStart(false), 0);
    delete list;
}

}  // namespace

namespace {

class ListEditing : public th::test::WidgetHost {};

TEST_F(ListEditing, EditorOpensOverTheCellAndReturnsTheFocus) {
    auto* list = new XListView();
    XMessage m(0);
    m.AddRect("frame", XRect(10, 10, 210, 130));
    m.AddString("insertcolumn", "A,80");
    m.AddString("insertcolumn", "B,100");
    m.AddInt32("rowHeight", 12);
    list->Configure(m);
    for (int i = 0; i < 4; ++i) {
        auto* row = new XListStringRow(0);
        row->AddCell("a");
        row->AddCell(("cell" + std::to_string(i)).c_str());
        list->AddRow(row, false);
    }
    background->AddChild(list);
    list->Refresh();
    list->EditCell(1, 1);  // no editor: nothing
    EXPECT_FALSE(list->IsEditing());
    auto* editor = new XTextEditView();
    list->SetEditor(editor);
    list->EditCell(9, 1);  // no such row
    list->EditCell(1, 5);  // no such column
    EXPECT_FALSE(list->IsEditing());
    list->EditCell(2, 1);
    ASSERT_TRUE(list->IsEditing());
    EXPECT_EQ(list->EditedColumn(), 1);
    EXPECT_EQ(editor->Parent(), list);
    // Over column B of row 2: header 20 + 2 x 15.
    EXPECT_EQ(editor->Frame(), XRect(79, 50, 178, 65));  // columns are width - 1 wide
    EXPECT_EQ(editor->Label(), QString("cell2"));
    XMessage done(kXMsgEditFinished);
    done.AddPointer("texteditview", editor);
    list->MessageReceived(&done);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_TRUE(list->RowsContainer()->HasFocus());
    delete list;
}

}  // namespace

namespace {

// A row that counts the cells it draws.
class CountingRow : public XListStringRow {
public:
    CountingRow() : XListStringRow(0) { AddCell("x"); }
    void Draw(const XRect& cell, XListCellPainter& painter, int column, bool selected, bool lit, bool focus,
              bool dividers) override {
        ++drawn;
        XListStringRow::Draw(cell, painter, column, selected, lit, focus, dividers);
    }
    static int drawn;
};
int CountingRow::drawn = 0;

class ListDrawing : public th::test::WidgetHost {};

TEST_F(ListDrawing, OnlyTheRowsShownAreDrawn) {
    auto* list = new XListView();
    XMessage m(0);
    m.AddRect("frame", XRect(0, 0, 200, 170));  // 150 pixels of rows: 10 rows of pitch 15
    m.AddString("insertcolumn", "A,100");
    m.AddInt32("rowHeight", 12);
    list->Configure(m);
    for (int i = 0; i < 1000; ++i) list->AddRow(new CountingRow(), false);
    background->AddChild(list);
    list->Refresh();
    Shown();
    CountingRow::drawn = 0;
    Shown();
    EXPECT_GT(CountingRow::drawn, 0);
    EXPECT_LE(CountingRow::drawn, 12);
    // A scroll step repaints at most the rows then shown.
    CountingRow::drawn = 0;
    list->MouseWheel(XPoint(5, 5), -1);
    host->FlushUpdate();
    EXPECT_EQ(list->RowsContainer()->ScrollStart(false), 15);
    EXPECT_LE(CountingRow::drawn, 12);
    delete list;
}

}  // namespace

namespace {

// A row whose cells are filled with one colour per column; it counts the cells it draws.
class ColourRow : public XListStringRow {
public:
    ColourRow() : XListStringRow(0) {
        for (int i = 0; i < 3; ++i) AddCell("x");
    }
    void Draw(const XRect& cell, XListCellPainter& painter, int column, bool, bool, bool, bool) override {
        ++drawn;
        auto* view = dynamic_cast<XView*>(&painter);
        static const XColor colours[] = {XColor(255, 0, 0, 255), XColor(0, 255, 0, 255), XColor(0, 0, 255, 255)};
        view->FillRectColor(cell, colours[column % 3]);
    }
    static int drawn;
};
int ColourRow::drawn = 0;

class ListSideways : public th::test::WidgetHost {
protected:
    // A list of three 150-pixel columns (447 pixels in all) in the frame; the styles are
    // separate "style" entries.
    XListView* MakeWide(const XRect& frame, int rows, std::vector<const char*> styles, int columnWidth = 150) {
        auto* list = new XListView();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(255, 255, 255, 255));
        const std::string width = std::to_string(columnWidth);
        for (const char* title : {"A", "B", "C"}) m.AddString("insertcolumn", (title + ("," + width)).c_str());
        m.AddInt32("rowHeight", 12);
        for (const char* s : styles) m.AddString("style", s);
        list->Configure(m);
        for (int i = 0; i < rows; ++i) list->AddRow(new ColourRow(), false);
        background->AddChild(list);
        list->Refresh();
        return list;
    }
    static bool Visible(XImageScrollBar* bar) { return bar && !bar->IsHidden(); }
};

TEST_F(ListSideways, HorizontalBarOnlyWithTheStyleAndWhileTheColumnsAreWider) {
    struct Case {
        std::vector<const char*> styles;
        int columnWidth;
        bool bar;
    } cases[] = {
        {{}, 150, false},
        {{"noscrollbarimages"}, 150, false},
        {{"forceHorizScrollBar, noscrollbarimages"}, 150, false},  // one value, two words: neither
        {{"forceHorizScrollBar", "noscrollbarimages"}, 150, true},
        {{"FORCEHORIZSCROLLBAR"}, 150, true},
        {{"forceHorizScrollBar", "noscrollbarimages"}, 60, false},  // 177 pixels fit in 200
    };
    for (const Case& c : cases) {
        XListView* list = MakeWide(XRect(0, 0, 200, 150), 3, c.styles, c.columnWidth);
        EXPECT_EQ(Visible(list->HorizontalBar()), c.bar) << c.columnWidth << " " << c.styles.size();
        EXPECT_FALSE(Visible(list->VerticalBar()));
        if (c.bar) {
            // A strip along the bottom; the header and the rows end above it.
            const XRect bar = list->HorizontalBar()->Frame();
            EXPECT_EQ(bar.left, 0);
            EXPECT_EQ(bar.right, 200);
            EXPECT_EQ(bar.bottom, 150);
            EXPECT_GT(bar.Height(), 0);
            EXPECT_EQ(list->Header()->Frame(), XRect(0, 0, 200, bar.top));
            EXPECT_EQ(list->RowsContainer()->Height(), bar.top - 20);
            EXPECT_TRUE(list->HorizontalBar()->IsHorizontal());
            EXPECT_EQ(list->HorizontalBar()->TargetAt(0), static_cast<IScrollTarget*>(list->Header()));
        } else {
            EXPECT_EQ(list->Header()->Frame(), XRect(0, 0, 200, 150));
            EXPECT_EQ(list->RowsContainer()->Height(), 130);
        }
        delete list;
    }
}

TEST_F(ListSideways, BothBarsShareTheCornerAndTheRangeEndsAtTheLastColumn) {
    XListView* list = MakeWide(XRect(0, 0, 200, 150), 40, {"forceHorizScrollBar", "noscrollbarimages"});
    ASSERT_TRUE(Visible(list->HorizontalBar()));
    ASSERT_TRUE(Visible(list->VerticalBar()));
    const XRect h = list->HorizontalBar()->Frame();
    const XRect v = list->VerticalBar()->Frame();
    EXPECT_EQ(v, XRect(h.right, 0, 200, h.top));    // the vertical bar ends above the horizontal one
    EXPECT_EQ(h, XRect(0, v.bottom, v.left, 150));  // and the horizontal one left of the vertical
    XListHeaderView* header = list->Header();
    EXPECT_EQ(header->Frame(), XRect(0, 0, v.left, h.top));
    EXPECT_EQ(header->ScrollTotal(true), 447);
    EXPECT_EQ(header->ScrollEnd(true) - header->ScrollStart(true), header->Width());
    // Scrolled as far as it goes, the last column's right edge meets the header's.
    header->ScrollToPosition(100000, true);
    EXPECT_EQ(header->ScrollStart(true), 447 - header->Width());
    header->StepScroll(false, true);
    EXPECT_EQ(header->ScrollStart(true), 447 - header->Width());
    header->StepScroll(true, true);
    EXPECT_EQ(header->ScrollStart(true), 437 - header->Width());
    header->ScrollToPosition(-30, true);
    EXPECT_EQ(header->ScrollStart(true), 0);
    // Eight rows (120 pixels) fit in the 130 below the strip, but not above the bar.
    XListView* eight = MakeWide(XRect(0, 0, 200, 150), 8, {"forceHorizScrollBar", "noscrollbarimages"});
    EXPECT_TRUE(Visible(eight->HorizontalBar()));
    EXPECT_TRUE(Visible(eight->VerticalBar()));
    XListView* seven = MakeWide(XRect(0, 0, 200, 150), 7, {"forceHorizScrollBar", "noscrollbarimages"});
    EXPECT_TRUE(Visible(seven->HorizontalBar()));
    EXPECT_FALSE(Visible(seven->VerticalBar()));
    delete eight;
    delete seven;
    // Vertical scrolling leaves the horizontal offset alone, and the other way round.
    header->ScrollToPosition(50, true);
    list->RowsContainer()->ScrollToPosition(60, false);
    EXPECT_EQ(header->ScrollStart(true), 50);
    EXPECT_EQ(list->RowsContainer()->ScrollStart(false), 60);
    list->Refresh();  // a new layout keeps both
    EXPECT_EQ(header->ScrollStart(true), 50);
    EXPECT_EQ(list->RowsContainer()->Frame().left, -50);
    EXPECT_EQ(list->RowsContainer()->ScrollStart(false), 60);
    delete list;
}

TEST_F(ListSideways, ColumnsNarrowedToFitHideTheBarAndScrollBack) {
    XListView* list = MakeWide(XRect(0, 0, 200, 150), 3, {"forceHorizScrollBar", "noscrollbarimages"});
    ASSERT_TRUE(Visible(list->HorizontalBar()));
    XListHeaderView* header = list->Header();
    header->ScrollToPosition(120, true);
    ASSERT_EQ(header->ScrollStart(true), 120);
    XListScrollContainer* c = list->RowsContainer();
    for (int i = 0; i < 3; ++i) {
        XListColumnView* col = c->ColumnViewAt(i);
        XRect f = col->Frame();
        f.right = f.left + 50;
        col->SetFrame(f);
    }
    c->LayoutColumns();
    list->Refresh();
    EXPECT_FALSE(Visible(list->HorizontalBar()));
    EXPECT_EQ(header->ScrollStart(true), 0);
    EXPECT_EQ(c->Frame().left, 0);
    EXPECT_EQ(header->Frame(), XRect(0, 0, 200, 150));
    EXPECT_EQ(header->ScrollTotal(true), 200);  // the filler: nothing to scroll
    header->StepScroll(false, true);
    EXPECT_EQ(header->ScrollStart(true), 0);
    delete list;
}

TEST_F(ListSideways, TheBarMovesTitlesAndCellsTogether) {
    XListView* list = MakeWide(XRect(0, 0, 200, 150), 3, {"forceHorizScrollBar", "noscrollbarimages"});
    XImageScrollBar* bar = list->HorizontalBar();
    ASSERT_TRUE(Visible(bar));
    // The title cells' right edges have a line in the header colour less 30.
    const QColor dark(222 - 30, 223 - 30, 216 - 30);
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    auto check = [&](const QImage& image, int s) {
        for (int k = 0; k < 3; ++k) {
            const int edge = 149 * (k + 1) - s;  // the column's right edge in the list
            if (edge - 1 >= 0 && edge - 1 < 200) {
                EXPECT_TRUE(SameColor(At(image, edge - 1, 10), dark)) << "title " << k << " at scroll " << s;
            }
            const QColor colour = k == 0 ? red : (k == 1 ? green : blue);
            for (int x : {edge - 149, edge - 1}) {
                if (x < 0 || x >= 200) continue;
                for (int y : {25, 40, 55}) EXPECT_TRUE(SameColor(At(image, x, y), colour)) << x << "," << y;
            }
        }
    };
    check(Shown(), 0);
    // A press near the right end of the track scrolls the header, and the rows with it.
    const XRect f = bar->Frame();
    const QPoint press(f.right - 30, (f.top + f.bottom) / 2);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, press);
    const int s = static_cast<int>(list->Header()->ScrollStart(true));
    EXPECT_GT(s, 100);
    EXPECT_LE(s, 447 - 200);
    EXPECT_EQ(list->RowsContainer()->Frame().left, -s);
    check(Shown(), s);
    // Right of the last column, at the far end: the cells of column C reach the edge.
    list->Header()->ScrollToPosition(1000, true);
    const QImage end = Shown();
    EXPECT_TRUE(SameColor(At(end, 199, 25), blue));
    check(end, 247);
    delete list;
}

TEST_F(ListSideways, ScrollingSidewaysDrawsOnlyTheRowsShown) {
    XListView* list = MakeWide(XRect(0, 0, 200, 170), 1000, {"forceHorizScrollBar", "noscrollbarimages"});
    ASSERT_TRUE(Visible(list->HorizontalBar()));
    Shown();
    ColourRow::drawn = 0;
    list->Header()->StepScroll(false, true);
    host->FlushUpdate();
    EXPECT_EQ(list->Header()->ScrollStart(true), 10);
    // At most 10 rows of pitch 15 are shown (plus the two cut at the edges), in at most two
    // of the three columns.
    EXPECT_GT(ColourRow::drawn, 0);
    EXPECT_LE(ColourRow::drawn, 12 * 2);
    delete list;
}

}  // namespace

// The list view on JUCE: template keys and their bounds, selection by mouse (JUCE events)
// and keys with the messages and broadcasters, sorting, resizing and moving columns
// through the header, scroll bars and scrolling, the in-place cell editor, and the cells
// drawn through the look-and-feel (only the rows shown).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FakeInput.h"
#include "JucePixelSupport.h"
#include "WidgetJuceSupport.h"
#include "models/XColorTable.h"
#include "models/XInputState.h"
#include "core/XObjectList.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/widgets/XImageScrollBar.h"
#include "juce/widgets/XListView.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using th::test::NearColor;

// Records what the list's broadcasters say.
class Listener : public XListener {
public:
    void OnSel(int32 first, int32 last) { sel.push_back({first, last}); }
    void OnRow(XListRow* row, bool on) { rows.push_back({row, on}); }
    void OnActive(bool on) { active.push_back(on); }
    void OnDouble(XListRow* row, int32 column) { doubles.push_back({row, column}); }
    std::vector<std::pair<int32, int32>> sel;
    std::vector<std::pair<XListRow*, bool>> rows;
    std::vector<bool> active;
    std::vector<std::pair<XListRow*, int32>> doubles;
};

class JuceLists : public th::test::JuceWidgetFixture {
protected:
    void SetUp() override {
        JuceWidgetFixture::SetUp();
        SetInputSource(&input);
        SetDefaultGuiStyle(&look);
    }
    void TearDown() override {
        JuceWidgetFixture::TearDown();
        SetDefaultGuiStyle(nullptr);
        SetInputSource(nullptr);
    }

    // A list of two columns ("Name" 100 wide, "Size" 80 wide, right-aligned) with n rows
    // "row<i>" / 900 - i, rows 12 pixels high (pitch 15), in a 200 x 200 frame.
    XListView* MakeList(int n, std::vector<const char*> styles = {}, XRect frame = XRect(0, 0, 200, 200)) {
        auto* list = new XListView();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(255, 255, 255, 255));
        m.AddColor("color3", XColor(230, 230, 240, 255));
        m.AddString("insertcolumn", "Name,100");
        m.AddString("insertcolumn", "Size,80,right");
        m.AddInt32("rowHeight", 12);
        for (const char* s : styles) m.AddString("style", s);
        list->Configure(m);
        for (int i = 0; i < n; ++i) {
            auto* row = new XListStringRow(i);
            row->AddCell(("row" + std::to_string(i)).c_str());
            row->AddCell(std::to_string(900 - i).c_str());
            list->AddRow(row, false);
        }
        EXPECT_EQ(kXOk, list->SetTarget(&recorder, &looper));
        root.AddChild(list);
        list->Refresh();
        list->SelChanged.Connect(&listener, &Listener::OnSel);
        list->RowSelected.Connect(&listener, &Listener::OnRow);
        list->WasActivated.Connect(&listener, &Listener::OnActive);
        list->DoubleClicked.Connect(&listener, &Listener::OnDouble);
        return list;
    }
    // A left click at (x, y) of the rows container, delivered as JUCE delivers it: to the
    // column view under the point.
    void Click(XListView* list, int x, int y, int clicks = 1) {
        XListScrollContainer* c = list->RowsContainer();
        juce::Component* target = c->getComponentAt(x, y);
        ASSERT_NE(target, nullptr);
        const auto at = target->getLocalPoint(c, juce::Point<int>(x, y));
        auto* view = dynamic_cast<XView*>(target);
        ASSERT_NE(view, nullptr);
        const auto e = th::test::MouseAt(*target, float(at.x), float(at.y), th::test::kLeftButton, clicks);
        if (clicks == 2)
            view->mouseDoubleClick(e);
        else
            view->mouseDown(e);
        view->mouseUp(th::test::MouseAt(*target, float(at.x), float(at.y), juce::ModifierKeys(), clicks));
    }
    std::vector<int> Selected(XListView* list) {
        std::vector<int> out;
        for (int i = 0; i < list->CountRows(); ++i)
            if (list->IsRowSelected(i)) out.push_back(i);
        return out;
    }
    std::string CellOf(XListView* list, int row, int column = 0) {
        XString s;
        list->RowAt(row)->GetCellText(column, s);
        return s.CStr();
    }
    std::vector<std::pair<int32, int32>> SelectionMessages() {
        Deliver();
        std::vector<std::pair<int32, int32>> out;
        for (const XMessage& m : Got(kXMsgListSelection))
            out.push_back({m.GetInt32("nFirstRow"), m.GetInt32("nLastRow")});
        recorder.got.clear();
        return out;
    }

    th::test::FakeInput input;
    XLookAndFeel look;
    Listener listener;
};

TEST_F(JuceLists, TemplateKeysMakeColumnsAndRowsWithinBounds) {
    RegisterWidgetControls();
    XView* made = XView::CreateView("LIST");
    ASSERT_NE(dynamic_cast<XListView*>(made), nullptr);
    delete made;

    auto* list = new XListView();
    XMessage m(0);
    m.AddRect("frame", XRect(0, 0, 300, 200));
    m.AddString("insertcolumn", "Name,50");
    m.AddString("insertcolumn", "Kind,120,right");
    m.AddString("insertcolumn", "Mid,40,center,key");
    m.AddString("insertcolumn", "Neg,-40");
    m.AddString("insertcolumn", "Huge,99999999999");
    m.AddString("addrow", "a,,c");
    m.AddString("addrow", "x,y");
    m.AddInt32("rowHeight", 30);
    list->Configure(m);
    root.AddChild(list);
    XListScrollContainer* c = list->RowsContainer();
    ASSERT_EQ(c->CountColumns(), 5);
    EXPECT_EQ(c->ColumnViewAt(1)->Width(), 120);
    EXPECT_EQ(c->ColumnViewAt(1)->Frame().left, 50) << "after the first column";
    EXPECT_EQ(c->ColumnViewAt(1)->Alignment(), kXJustifyRight);
    EXPECT_EQ(c->ColumnViewAt(2)->Alignment(), kXJustifyCentre);
    EXPECT_EQ(c->ColumnViewAt(0)->Alignment(), kXJustifyLeft);
    EXPECT_EQ(c->ColumnViewAt(3)->Width(), 0) << "a negative width is held to 0";
    EXPECT_EQ(c->ColumnViewAt(4)->Width(), XListTemplate::kMaxColumnWidth) << "a huge one to the largest";
    ASSERT_EQ(list->CountRows(), 2);
    EXPECT_EQ(static_cast<XListStringRow*>(list->RowAt(0))->CountCells(), 1) << "an empty text ends the row";
    EXPECT_EQ(static_cast<XListStringRow*>(list->RowAt(1))->CountCells(), 2);
    EXPECT_EQ(list->RowAt(0)->tag, -1);
    EXPECT_EQ(c->RowPitch(), 33) << "rowHeight 30 and the spacing of 3";

    struct Case {
        int32 rowHeight;
        int32 pitch;  // the font's 12 pixels + 3 unless the key holds
    } cases[] = {{0, 15}, {-5, 15}, {200000, 15}, {20, 23}};
    for (const Case& k : cases) {
        auto* l = new XListView();
        XMessage t(0);
        t.AddRect("frame", XRect(0, 0, 100, 100));
        t.AddInt32("rowHeight", k.rowHeight);
        l->Configure(t);
        root.AddChild(l);
        EXPECT_EQ(l->RowsContainer()->RowPitch(), k.pitch) << k.rowHeight;
    }

    // So many widest columns that their sum overflows: the total is held, and the columns
    // past it stay at its end.
    auto* wide = new XListView();
    XMessage w(0);
    w.AddRect("frame", XRect(0, 0, 100, 100));
    for (int i = 0; i < 200; ++i) w.AddString("insertcolumn", "W,100000");
    wide->Configure(w);
    root.AddChild(wide);
    EXPECT_EQ(wide->RowsContainer()->TotalColumnsWidth(), XListTemplate::kMaxTotalWidth);
    EXPECT_LE(wide->RowsContainer()->ColumnViewAt(199)->Frame().left, XListTemplate::kMaxTotalWidth);
}

TEST_F(JuceLists, ClicksSelectWithShiftAndControlAndReportIt) {
    XListView* list = MakeList(10);
    Click(list, 20, 3 * 15 + 5);
    EXPECT_EQ(Selected(list), std::vector<int>({3}));
    EXPECT_EQ(SelectionMessages(), (std::vector<std::pair<int32, int32>>{{3, -1}}));
    ASSERT_FALSE(listener.rows.empty());
    EXPECT_EQ(listener.rows.back(), std::make_pair(list->RowAt(3), true));
    EXPECT_EQ(listener.sel.back(), std::make_pair(3, -1));
    EXPECT_EQ(list->CurrentRow(), list->RowAt(3));
    ASSERT_FALSE(listener.active.empty());
    EXPECT_TRUE(listener.active.back()) << "WasActivated: the rows took the focus";

    input.shift = true;
    Click(list, 120, 6 * 15 + 5);
    input.shift = false;
    EXPECT_EQ(Selected(list), std::vector<int>({3, 4, 5, 6}));
    input.control = true;
    Click(list, 20, 4 * 15 + 5);
    input.control = false;
    EXPECT_EQ(Selected(list), std::vector<int>({3, 5, 6}));
    Click(list, 20, 8 * 15 + 5);
    EXPECT_EQ(Selected(list), std::vector<int>({8}));
    // Below the rows: nothing selected, no current row.
    Click(list, 20, 175);
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(list->CurrentRow(), nullptr);
    // Shift with no current row: the rows from the first to the clicked one.
    input.shift = true;
    Click(list, 20, 4 * 15 + 5);
    input.shift = false;
    EXPECT_EQ(Selected(list), std::vector<int>({0, 1, 2, 3, 4}));

    XObjectList got;
    list->SelectRange(2, 4, true);
    EXPECT_EQ(list->GetSelectedRows(&got), kXOk);
    EXPECT_EQ(got.CountItems(), 3);
    EXPECT_EQ(list->GetSelectedRows(nullptr), static_cast<XResult>(0x80000002));
}

TEST_F(JuceLists, SingleSelectionClicksToggleTheOneRow) {
    XListView* list = MakeList(5);
    list->SetMultipleSelection(false);
    input.shift = true;  // no ranges with single selection
    Click(list, 20, 1 * 15 + 5);
    input.shift = false;
    EXPECT_EQ(Selected(list), std::vector<int>({1}));
    Click(list, 20, 1 * 15 + 5);
    EXPECT_TRUE(Selected(list).empty()) << "a selected row clicked again leaves none";
    Click(list, 20, 2 * 15 + 5);
    EXPECT_EQ(Selected(list), std::vector<int>({2}));
    const auto sent = SelectionMessages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), std::make_pair(2, -1));
}

TEST_F(JuceLists, ArrowAndPageKeysMoveTheRangeAndDeleteRemovesTheCurrentRow) {
    XListView* list = MakeList(40);  // 180 pixels of rows: 12 whole rows per page
    XListScrollContainer* c = list->RowsContainer();
    EXPECT_TRUE(c->KeyDown(31, 0));
    EXPECT_EQ(Selected(list), std::vector<int>({0})) << "Down with no current row";
    EXPECT_TRUE(c->KeyDown(31, 0));
    EXPECT_EQ(Selected(list), std::vector<int>({1}));
    EXPECT_TRUE(c->KeyDown(31, 1));  // Shift: the range grows
    EXPECT_EQ(Selected(list), std::vector<int>({1, 2}));
    EXPECT_TRUE(c->KeyDown(12, 0));  // Page Down
    EXPECT_EQ(Selected(list), std::vector<int>({14}));
    EXPECT_GT(c->Position(false), 0.0) << "scrolled to keep the row in view";
    for (int i = 0; i < 5; ++i) c->KeyDown(12, 0);
    EXPECT_EQ(Selected(list), std::vector<int>({39})) << "never past the last row";
    EXPECT_TRUE(c->KeyDown(11, 0));
    EXPECT_EQ(Selected(list), std::vector<int>({27}));
    EXPECT_TRUE(c->KeyDown(30, 0));
    EXPECT_EQ(Selected(list), std::vector<int>({26}));
    EXPECT_FALSE(c->KeyDown(10, 0)) << "Enter passes on";
    EXPECT_FALSE(c->KeyDown('a', 0));

    // Shown lists sort their rows (by name here): the row after the current one moves up.
    const std::string next = CellOf(list, 27);
    EXPECT_TRUE(list->KeyDown(127, 0));
    EXPECT_EQ(list->CountRows(), 39);
    EXPECT_EQ(CellOf(list, 26), next);

    list->RemoveAllRows();
    EXPECT_EQ(listener.rows.back(), std::make_pair(static_cast<XListRow*>(nullptr), false));
    EXPECT_EQ(listener.sel.back(), std::make_pair(-1, -1));
    EXPECT_FALSE(c->KeyDown(127, 0)) << "keys on an empty list are not handled";
    EXPECT_FALSE(c->KeyDown(31, 0));
}

TEST_F(JuceLists, TitleClicksSortAndToggleAndRowsSortInPlace) {
    XListView* list = MakeList(12);
    XListHeaderView* header = list->Header();
    // "Size" ascending puts row11 (889) first; again, descending, row0 (900).
    header->MouseDown(XPoint(130, 10), 1);
    header->MouseUp(XPoint(130, 10), 1);
    EXPECT_EQ(CellOf(list, 0), "row11");
    header->MouseDown(XPoint(130, 10), 1);
    header->MouseUp(XPoint(130, 10), 1);
    EXPECT_EQ(CellOf(list, 0), "row0");
    EXPECT_TRUE(list->RowsContainer()->IsDescending());
    // By name, case ignored: row0, row1, row10, row11, row2, ...
    list->SortByColumn(0, false);
    EXPECT_EQ(CellOf(list, 2), "row10");
    // "nosort" lists never sort.
    XListView* fixed = MakeList(3, {"nosort"});
    fixed->SortByColumn(1, false);
    EXPECT_EQ(CellOf(fixed, 0), "row0");
}

TEST_F(JuceLists, TheHeaderResizesColumnsNeverBelow3PixelsAndMovesThem) {
    XListView* list = MakeList(3);
    XListHeaderView* header = list->Header();
    XListScrollContainer* c = list->RowsContainer();
    const int edge = c->ColumnViewAt(0)->Frame().right;  // 100
    EXPECT_EQ(header->CursorAt(XPoint(edge + 2, 10)), 7);
    EXPECT_EQ(header->CursorAt(XPoint(50, 10)), 0);
    header->MouseDown(XPoint(edge, 10), 1);
    EXPECT_EQ(header->ResizedColumn(), 0);
    header->MouseMoved(XPoint(edge + 20, 10), 1);
    EXPECT_EQ(list->ColumnWidth(0), 120);
    header->MouseMoved(XPoint(-300, 10), 1);
    EXPECT_EQ(list->ColumnWidth(0), 3);
    EXPECT_FALSE(header->MouseMoved(XPoint(-310, 10), 1)) << "ignored outside while stopped";
    EXPECT_EQ(list->ColumnWidth(0), 3);
    header->MouseUp(XPoint(-310, 10), 1);
    EXPECT_EQ(c->ColumnViewAt(1)->Frame().left, 3);

    // Dragging "Size" to the left end makes it the first column shown.
    const int size = c->ColumnViewAt(1)->Frame().left + 20;
    header->MouseDown(XPoint(size, 10), 1);
    EXPECT_EQ(header->PressedColumn(), 1);
    header->MouseMoved(XPoint(size - 10, 10), 1);
    header->MouseUp(XPoint(1, 10), 1);
    EXPECT_STREQ(c->ColumnViewAt(0)->Label().CStr(), "Size");
    EXPECT_EQ(c->ColumnViewAt(0)->Frame().left, 0);
    EXPECT_EQ(c->ColumnViewAt(1)->Frame().left, 80);
    EXPECT_EQ(CellOf(list, 0), "row0") << "a drag does not sort";
}

TEST_F(JuceLists, ScrollBarsComeWhenNeededAndTheWheelStepsOneRow) {
    XListView* few = MakeList(5);
    EXPECT_EQ(few->VerticalBar(), nullptr);
    XListView* list = MakeList(100);
    ASSERT_NE(list->VerticalBar(), nullptr);
    EXPECT_TRUE(list->VerticalBar()->isVisible());
    EXPECT_EQ(list->VerticalBar()->Frame(), XRect(180, 0, 200, 200)) << "20 pixels without pictures";
    EXPECT_EQ(list->Header()->Frame(), XRect(0, 0, 180, 200));
    XListScrollContainer* c = list->RowsContainer();
    c->MouseWheel(XPoint(5, 5), -1);
    EXPECT_EQ(c->Position(false), 15);
    c->MouseWheel(XPoint(5, 5), 3);
    EXPECT_EQ(c->Position(false), 0);
    list->ScrollToRow(99, false);
    EXPECT_EQ(c->Position(false), 100 * 15 - 180) << "the last row at the bottom edge";
    list->ScrollToRow(50, true);
    EXPECT_EQ(c->Position(false), 50 * 15 + 7 - 90);
    EXPECT_EQ(list->RowIndexAt(0), 0);
    EXPECT_EQ(list->RowIndexAt(1500), -1);
    // The bar drives the rows: a click on its track.
    list->VerticalBar()->MouseDown(XPoint(10, 100), 1);
    list->VerticalBar()->MouseUp(XPoint(10, 100), 1);
    EXPECT_GT(c->Position(false), 500);
    // Removing the rows hides the bar and scrolls back.
    list->RemoveAllRows();
    EXPECT_FALSE(list->VerticalBar()->isVisible());
    EXPECT_EQ(c->Position(false), 0);

    // Sideways only with "forceHorizScrollBar", while the columns are wider than the list.
    XListView* narrow = MakeList(3, {}, XRect(0, 0, 120, 100));
    EXPECT_EQ(narrow->HorizontalBar(), nullptr);
    XListView* forced = MakeList(3, {"forceHorizScrollBar"}, XRect(0, 0, 120, 100));
    ASSERT_NE(forced->HorizontalBar(), nullptr);
    EXPECT_TRUE(forced->HorizontalBar()->isVisible());
    forced->Header()->Step(false, true);
    EXPECT_EQ(forced->Header()->Position(true), 10);
    forced->SetColumnWidth(1, 10);
    EXPECT_FALSE(forced->HorizontalBar()->isVisible()) << "hidden once the columns fit";
    EXPECT_EQ(forced->Header()->Position(true), 0);
}

TEST_F(JuceLists, NoHeaderRowsStartAtTheTopAndDoubleClicksReport) {
    XListView* list = MakeList(5, {"noheader"});
    EXPECT_EQ(list->RowsContainer()->Frame().top, 0);
    Click(list, 20, 1 * 15 + 5);
    EXPECT_EQ(Selected(list), std::vector<int>({1}));
    Click(list, 120, 2 * 15 + 5, 2);
    Deliver();
    const auto doubles = Got(kXMsgListDoubleClick);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0].GetInt32("rowIndex"), 2);
    EXPECT_EQ(doubles[0].GetInt32("column"), 1);
    ASSERT_EQ(listener.doubles.size(), 1u);
    EXPECT_EQ(listener.doubles[0], std::make_pair(list->RowAt(2), 1));
    EXPECT_TRUE(list->DoubleClickAt(XPoint(0, 500), 0));
    EXPECT_EQ(listener.doubles.back(), std::make_pair(static_cast<XListRow*>(nullptr), 0));
}

// The in-place editor: any view that takes the template keys.
class EditorView : public XView {
public:
    void Configure(const XMessage& attrs) override {
        XView::Configure(attrs);
        const char* t = attrs.GetString("text");
        text = t ? t : "";
        (void)attrs.FindRect("frame", &frame);  // missing: the frame stays as it was
    }
    std::string text;
    XRect frame;
};

TEST_F(JuceLists, CellsAreEditedInPlaceUntilTheEditorIsDone) {
    XListView* list = MakeList(5);
    auto* editor = new EditorView();
    list->SetCellEditor(editor);
    list->EditCell(2, 1);
    EXPECT_TRUE(list->IsEditing());
    EXPECT_EQ(list->EditedCell(), 1);
    EXPECT_EQ(editor->text, "898");
    EXPECT_EQ(editor->frame, XRect(100, 30, 180, 45));
    EXPECT_EQ(editor->ParentView(), list->RowsContainer());
    list->EditCell(3, 0);  // one edit at a time
    EXPECT_EQ(editor->text, "898");
    XMessage other(kXMsgEditFinished);
    other.AddPointer("texteditview", list);
    list->MessageReceived(&other);
    EXPECT_TRUE(list->IsEditing()) << "another view's end of edit";
    XMessage done(kXMsgEditFinished);
    done.AddPointer("texteditview", static_cast<XView*>(editor));
    list->MessageReceived(&done);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_EQ(list->RowsContainer()->Container().FocusView(), nullptr);
    EXPECT_EQ(root.Container().FocusView(), list->RowsContainer()) << "the focus back on the rows";
}

// A row that counts the cells it draws.
class CountingRow : public XListStringRow {
public:
    CountingRow() : XListStringRow(0) { AddCell("x"); }
    void Draw(const XRect& cell, XListCellPainter& painter, int column, bool selected, bool lit, bool focus,
              bool dividers) override {
        ++drawn;
        XListStringRow::Draw(cell, painter, column, selected, lit, focus, dividers);
    }
    static inline int drawn = 0;
};

TEST_F(JuceLists, RowsAreDrawnThroughTheLookAndFeelAndOnlyTheRowsShown) {
    XListView* list = MakeList(0, {}, XRect(0, 0, 200, 170));  // 150 pixels of rows: 10 rows
    for (int i = 0; i < 1000; ++i) list->AddRow(new CountingRow(), false);
    list->Refresh();
    CountingRow::drawn = 0;
    juce::Image shot = root.createComponentSnapshot(juce::Rectangle<int>(0, 0, 400, 300));
    EXPECT_GT(CountingRow::drawn, 0);
    EXPECT_LE(CountingRow::drawn, 2 * 12) << "two columns of at most 12 rows";
    CountingRow::drawn = 0;
    list->RowsContainer()->MouseWheel(XPoint(5, 5), -1);
    shot = root.createComponentSnapshot(juce::Rectangle<int>(0, 0, 400, 300));
    EXPECT_EQ(list->RowsContainer()->Position(false), 15);
    EXPECT_LE(CountingRow::drawn, 2 * 12);
}

TEST_F(JuceLists, CellsShowAlternateAndSelectedColoursAndTheHeaderItsTitles) {
    GlobalColorTable().SetColor("listBackColor", XColor(250, 250, 200, 255));
    GlobalColorTable().SetColor("listForeColor", XColor(0, 0, 0, 255));
    GlobalColorTable().SetColor("listSelectedRowBack", XColor(0, 0, 200, 255));
    XLookAndFeel fresh;  // reads the table on its first cell
    SetDefaultGuiStyle(&fresh);
    XListView* list = MakeList(6);
    list->SelectRow(2);
    const juce::Image shot = root.createComponentSnapshot(juce::Rectangle<int>(0, 0, 200, 200));
    auto at = [&](int x, int y) {
        const juce::Colour c = shot.getPixelAt(x, y);
        return XColor(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
    };
    const int strip = 20;
    // Rows in the table's list colour; past the last row, odd bands in color3 and even
    // ones in the back colour.
    EXPECT_TRUE(NearColor(at(90, strip + 1 * 15 + 2), XColor(250, 250, 200)));
    EXPECT_TRUE(NearColor(at(90, strip + 7 * 15 + 2), XColor(230, 230, 240))) << "color3";
    EXPECT_TRUE(NearColor(at(90, strip + 8 * 15 + 2), XColor(255, 255, 255)));
    // The selected row: a gradient around the selection colour, darkest at the edges.
    const XColor middle = at(90, strip + 2 * 15 + 7);
    EXPECT_GT(middle.blue, 150);
    EXPECT_LT(middle.red, 40);
    // The header: its back colour with a title in black, and black below the cells.
    EXPECT_TRUE(NearColor(at(90, 10), XColor(222, 223, 216), 30));
    bool text = false;
    for (int x = 2; x < 60 && !text; ++x)
        for (int y = 3; y < 17 && !text; ++y) text = at(x, y).red < 80;
    EXPECT_TRUE(text) << "the title \"Name\"";
    SetDefaultGuiStyle(&look);
}

}  // namespace

namespace {

// A list deleted on its own takes its header, rows container, columns, bars and rows along
// (the sanitizer build finds what it leaves or frees twice); the cell editor it was given
// stays its owner's.
TEST_F(JuceLists, AListDeletedOnItsOwnTakesItsPartsAlong) {
    XListView* list = MakeList(50, {"forceHorizScrollBar"}, XRect(0, 0, 120, 100));
    ASSERT_NE(list->VerticalBar(), nullptr);
    ASSERT_NE(list->HorizontalBar(), nullptr);
    EditorView editor;
    list->SetCellEditor(&editor);
    list->EditCell(1, 0);
    ASSERT_EQ(editor.ParentView(), list->RowsContainer());
    root.RemoveChild(list);
    delete list;
    EXPECT_EQ(editor.getParentComponent(), nullptr);
}

}  // namespace

namespace {

// The column titles sit in the 20-pixel strip as the cells' texts sit in their rows: centred
// by the font's own ascent and descent, the descender of "g" clear of the strip's bottom edge,
// and starting at the cell's left edge.
TEST_F(JuceLists, TitlesAreCentredInTheStripFromTheCellsLeftEdge) {
    for (const char* headerFont : {"", "arial,13", "arial,10", "DejaVu Sans,13"}) {
        SCOPED_TRACE(headerFont);
        auto* list = new XListView();
        XMessage m(0);
        m.AddRect("frame", XRect(0, 0, 300, 100));
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(255, 255, 255, 255));
        m.AddString("insertcolumn", "Package,150");
        m.AddString("style", "nosort");
        if (*headerFont) m.AddString("headerfont", headerFont);
        list->Configure(m);
        root.AddChild(list);
        list->Refresh();
        const juce::Image shot = root.createComponentSnapshot(juce::Rectangle<int>(0, 0, 300, 100));
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 150; ++x) {
                const juce::Colour c = shot.getPixelAt(x, y);
                if (c.getRed() + c.getGreen() + c.getBlue() >= 300) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(right, 0) << "the title is drawn";
        EXPECT_GE(top, 2);
        EXPECT_LE(bottom, 17) << "the descender stays above the strip's bottom edge (row 19)";
        // Centred: the room above the capitals and below the descender differ by little.
        EXPECT_LE(std::abs(top - (19 - bottom)), 3) << "ink rows " << top << " to " << bottom;
        EXPECT_LE(left, 3) << "from the cell's left edge, as the header's text flags place it";
        root.RemoveChild(list);
        delete list;
    }
}

}  // namespace

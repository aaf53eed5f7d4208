// The list view's toolkit-free rules: the template's style words and colours, where the
// header and the bars go, what a press in the header strip means, the column order, the
// list's messages, and a press in the rows (XListModel::HitPosition and PressCell).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/XMessage.h"
#include "core/XMessageCodes.h"
#include "models/XListModel.h"
#include "models/XListRow.h"
#include "models/XListViewRules.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"

namespace {

using XListViewRules::Style;

// One row of the style table. Each entry of values becomes a separate "style" string in the
// message, so a case can tell several values apart from one value holding a comma list.
struct StyleCase {
    const char* what;
    std::vector<const char*> values;
    bool splitWords;  // the JUCE edition, else the Qt edition
    Style want;
};

// Builds an expected Style from the five flags the table varies. The other three keep the defaults
// of Style and are checked apart from it.
Style Flags(bool noHeader, bool drawFrame, bool drawDividers, bool noSort, bool forceHoriz) {
    Style s;
    s.noHeader = noHeader;
    s.drawFrame = drawFrame;
    s.drawDividers = drawDividers;
    s.noSort = noSort;
    s.forceHorizScrollBar = forceHoriz;
    return s;
}

// ReadStyle compares words without regard to case, and the edition decides what a word is. With
// the Qt rules each value is one word, so "noheader,drawframe" matches nothing. With the JUCE
// rules the value is cut at commas, blanks and tabs around a piece are dropped, and empty pieces
// are skipped. A near miss such as "drawdividerz" sets no flag.
TEST(ListViewRules, StyleWordsWholeOrSplit) {
    const StyleCase cases[] = {
        {"none", {}, false, Style{}},
        {"one word, case ignored", {"NoHeader"}, false, Flags(true, false, false, false, false)},
        {"several values", {"drawframe", "nosort"}, false, Flags(false, true, false, true, false)},
        {"a list is no word when whole", {"noheader,drawframe"}, false, Style{}},
        {"a list split", {"noheader, drawframe"}, true, Flags(true, true, false, false, false)},
        {"blanks and empty words",
         {" drawdividers ,, forcehorizscrollbar\t"},
         true,
         Flags(false, false, true, false, true)},
        {"unknown words", {"bold", "drawdividerz"}, true, Style{}},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        XMessage attrs(0);
        for (const char* v : c.values) attrs.AddString("style", v);
        const Style got = XListViewRules::ReadStyle(attrs, c.splitWords ? kJuceListViewEdition : kQtListViewEdition);
        EXPECT_EQ(got.noHeader, c.want.noHeader);
        EXPECT_EQ(got.drawFrame, c.want.drawFrame);
        EXPECT_EQ(got.drawDividers, c.want.drawDividers);
        EXPECT_EQ(got.noSort, c.want.noSort);
        EXPECT_EQ(got.forceHorizScrollBar, c.want.forceHorizScrollBar);
        // No case in the table names these three words, so they must stay off whatever else was
        // read.
        EXPECT_FALSE(got.attachBottomRight);
        EXPECT_FALSE(got.toggleSelections);
        EXPECT_FALSE(got.noScrollBarImages);
    }
    XMessage rest(0);
    // All three words sit in one value, so this needs the edition that splits. Read whole, it
    // would be a single unknown word.
    rest.AddString("style", "attachbottomright,toggleselections,noscrollbarimages");
    const Style got = XListViewRules::ReadStyle(rest, kJuceListViewEdition);
    EXPECT_TRUE(got.attachBottomRight && got.toggleSelections && got.noScrollBarImages);
}

// Without attributes the two header colours are fixed values, while the alternate row colour falls
// back to the list background passed in, so the rows look alike. When given, color1, color2 and
// color3 fill the header background, header text and alternate rows in that order.
TEST(ListViewRules, ColoursTakeTheirDefaults) {
    const XColor listBack(10, 20, 30, 255);
    XMessage none(0);
    const XListViewRules::Colors d = XListViewRules::ReadColors(none, listBack);
    EXPECT_EQ(d.headerBack, XColor(222, 223, 216, 255));
    EXPECT_EQ(d.headerFore, XColor(0, 0, 0, 255));
    EXPECT_EQ(d.alternateRows, listBack);

    XMessage all(0);
    all.AddColor("color1", XColor(1, 2, 3, 255));
    all.AddColor("color2", XColor(4, 5, 6, 255));
    all.AddColor("color3", XColor(7, 8, 9, 255));
    const XListViewRules::Colors g = XListViewRules::ReadColors(all, listBack);
    EXPECT_EQ(g.headerBack, XColor(1, 2, 3, 255));
    EXPECT_EQ(g.headerFore, XColor(4, 5, 6, 255));
    EXPECT_EQ(g.alternateRows, XColor(7, 8, 9, 255));
}

// Each "addrow" value makes one row, and its commas separate the cells: "a,b" gives a row whose
// cell 1 is "b", and "c" a second row.
TEST(ListViewRules, TemplateRowsAndHeaderFont) {
    XMessage attrs(0);
    attrs.AddString("addrow", "a,b");
    attrs.AddString("addrow", "c");
    attrs.AddInt32("rowHeight", 30);
    XListModel rows(kQtListViewEdition);
    // ReadRows hands each finished row to the callback and does not add it itself. The count of 2
    // relies on that, since adding in both places would give 4.
    XListViewRules::ReadRows(attrs, rows, [&rows](XListRow* row) { rows.AddRow(row); });
    ASSERT_EQ(rows.CountRows(), 2);
    XString text;
    rows.RowAt(0)->GetCellText(1, text);
    EXPECT_STREQ(text.CStr(), "b");
    EXPECT_EQ(rows.RowHeight(), 30);

    XListTemplate::Font font;
    // No "headerfont" attribute at all means no font even with the JUCE rules, where an empty
    // value does give one. Absent and empty are different inputs.
    EXPECT_FALSE(XListViewRules::ReadHeaderFont(attrs, kJuceListViewEdition, font));
    XMessage named(0);
    named.AddString("headerfont", "Sans,12,1");
    ASSERT_TRUE(XListViewRules::ReadHeaderFont(named, kQtListViewEdition, font));
    EXPECT_STREQ(font.face.CStr(), "Sans");
    EXPECT_EQ(font.size, 12);
    // An empty value is the default font in one edition and no font in the other.
    XMessage empty(0);
    empty.AddString("headerfont", "");
    EXPECT_FALSE(XListViewRules::ReadHeaderFont(empty, kQtListViewEdition, font));
    ASSERT_TRUE(XListViewRules::ReadHeaderFont(empty, kJuceListViewEdition, font));
    // The last successful read left size 12 in the same font object, so 10 shows that the default
    // was written over it.
    EXPECT_EQ(font.size, 10);
}

// PlaceParts takes the frame off first, 2 on each side, then the bars, and the header gets the
// rest. For both bars in a framed 200 by 100 list, the inset gives 2..198 by 2..98. The vertical
// bar of 16 takes 182..198 and the horizontal one of 20 takes 78..98, which leaves 2..182 by
// 2..78. The corner where the bars would meet belongs to neither. A bar wider than the list is cut
// to the list's width and leaves a header of no width.
TEST(ListViewRules, PartsShareTheBounds) {
    struct Case {
        const char* what;
        XRect bounds;
        bool frame, vertical;
        int32 vWidth;
        bool horizontal;
        int32 hHeight;
        XRect header, vBar, hBar;
    };
    const Case cases[] = {
        {"all header", {0, 0, 200, 100}, false, false, 0, false, 0, {0, 0, 200, 100}, {}, {}},
        {"framed", {0, 0, 200, 100}, true, false, 0, false, 0, {2, 2, 198, 98}, {}, {}},
        {"an empty frame is not inset", {0, 0, 0, 100}, true, false, 0, false, 0, {0, 0, 0, 100}, {}, {}},
        {"vertical bar", {0, 0, 200, 100}, false, true, 16, false, 0, {0, 0, 184, 100}, {184, 0, 200, 100}, {}},
        {"both bars, framed",
         {0, 0, 200, 100},
         true,
         true,
         16,
         true,
         20,
         {2, 2, 182, 78},
         {182, 2, 198, 78},
         {2, 78, 182, 98}},
        {"a bar wider than the list", {0, 0, 10, 100}, false, true, 16, false, 0, {0, 0, 0, 100}, {0, 0, 10, 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XListViewRules::Parts p =
            XListViewRules::PlaceParts(c.bounds, c.frame, c.vertical, c.vWidth, c.horizontal, c.hHeight);
        EXPECT_EQ(p.header, c.header);
        // The bar rectangles are compared only for bars that are shown. The empty ones in the
        // table are fillers, not expected results.
        if (c.vertical) {
            EXPECT_EQ(p.vBar, c.vBar);
        }
        if (c.horizontal) {
            EXPECT_EQ(p.hBar, c.hBar);
        }
    }
}

// Three columns shown at 0..50, 50..120 and 120..200 (column indices 2, 0, 1).
const std::vector<XListColumnSpan> kSpans = {{0, 50, 2}, {50, 120, 0}, {120, 200, 1}};

// The answers are positions on screen, not column indices: x = 10 gives position 0 although column
// 2 is shown there. A span includes its left edge but not its right, so 50 belongs to position 1.
// A press in a column's left half resizes the column before it: the middle of 50..120 is 85, so 55
// means position 0 and 100 means position 1. Outside the titles on either side, the last column is
// resized, while a drop goes to the nearer end.
TEST(ListViewRules, HeaderPressesMeanAColumn) {
    struct Case {
        int x;
        int position, resized, drop;
        // True within 4 of a column's right edge, on both sides: 46 and 54 count for the divider
        // at 50, and 55 does not. The left edge of the first column is no divider, so 0 is false.
        bool divider;
    };
    const Case cases[] = {
        {-5, -1, 2, 0, false},   // left of the titles
        {0, 0, 0, 0, false},     // a first column's left half still resizes the first
        {10, 0, 0, 0, false},    //
        {46, 0, 0, 0, true},     // 4 before the first divider
        {49, 0, 0, 0, true},     //
        {50, 1, 0, 1, true},     // on the divider: the column left of it
        {54, 1, 0, 1, true},     // 4 after
        {55, 1, 0, 1, false},    //
        {100, 1, 1, 1, false},   // right half
        {199, 2, 2, 2, true},    // the last divider
        {204, -1, 2, 2, true},   // past the columns: the last one
        {300, -1, 2, 2, false},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(XListViewRules::PositionAt(kSpans, c.x), c.position);
        EXPECT_EQ(XListViewRules::ResizedPosition(kSpans, c.x), c.resized);
        EXPECT_EQ(XListViewRules::DropPosition(kSpans, c.x), c.drop);
        EXPECT_EQ(XListViewRules::NearDivider(kSpans, c.x), c.divider);
    }
    // With no columns there is no position to answer and no edge to be near, even at x = 0.
    const std::vector<XListColumnSpan> none;
    EXPECT_EQ(XListViewRules::PositionAt(none, 3), -1);
    EXPECT_FALSE(XListViewRules::NearDivider(none, 0));
}

// The target is the place after the entry was taken out: moving 0 to 2 in {0, 1, 2} first leaves
// {1, 2}, then puts 0 at the end. A target out of range is pulled to the nearest end (99 to the
// last place, -4 to the first), but a source out of range (3 or -1) leaves the order as it was.
TEST(ListViewRules, ColumnsMoveInTheOrder) {
    struct Case {
        int from, to;
        std::vector<int32> want;
    };
    const Case cases[] = {
        {0, 2, {1, 2, 0}},  {2, 0, {2, 0, 1}}, {1, 1, {0, 1, 2}},  {0, 99, {1, 2, 0}},
        {2, -4, {2, 0, 1}}, {3, 0, {0, 1, 2}}, {-1, 0, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // MoveInOrder changes the vector in place, so each case starts from a fresh order.
        std::vector<int32> order = {0, 1, 2};
        XListViewRules::MoveInOrder(order, c.from, c.to);
        EXPECT_EQ(order, c.want);
    }
}

TEST(ListViewRules, MessagesCarryTheirFields) {
    int32 a = 0;
    int32 b = 0;
    const XMessage sel = XListViewRules::SelectionMessage(3, 7);
    EXPECT_EQ(sel.what, kXMsgListSelection);
    ASSERT_EQ(sel.FindInt32("nFirstRow", &a), kXOk);
    ASSERT_EQ(sel.FindInt32("nLastRow", &b), kXOk);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 7);
    // A row index of -1 has to arrive unchanged; the message does not clamp or drop it.
    const XMessage dbl = XListViewRules::DoubleClickMessage(-1, 2);
    EXPECT_EQ(dbl.what, kXMsgListDoubleClick);
    ASSERT_EQ(dbl.FindInt32("rowIndex", &a), kXOk);
    ASSERT_EQ(dbl.FindInt32("column", &b), kXOk);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 2);

    // The time flag only adds the "timeformat" field. Every other field is expected to be the same
    // both ways.
    for (bool time : {false, true}) {
        const XMessage ed = XListViewRules::CellEditorMessage(XRect(1, 2, 3, 4), "L", "T", XColor(1, 1, 1, 255),
                                                              XColor(2, 2, 2, 255), time);
        XRect r;
        XColor c;
        const char* s = nullptr;
        bool focus = false;
        ASSERT_EQ(ed.FindRect("frame", &r), kXOk);
        EXPECT_EQ(r, XRect(1, 2, 3, 4));
        ASSERT_EQ(ed.FindString("label", &s), kXOk);
        EXPECT_STREQ(s, "L");
        ASSERT_EQ(ed.FindString("text", &s), kXOk);
        EXPECT_STREQ(s, "T");
        ASSERT_EQ(ed.FindColor("forecolor", &c), kXOk);
        EXPECT_EQ(c, XColor(1, 1, 1, 255));
        ASSERT_EQ(ed.FindColor("backcolor", &c), kXOk);
        EXPECT_EQ(c, XColor(2, 2, 2, 255));
        ASSERT_EQ(ed.FindString("style", &s), kXOk);
        EXPECT_STREQ(s, "simpleframe");
        ASSERT_EQ(ed.FindBool("defaultFocus", &focus), kXOk);
        EXPECT_TRUE(focus);
        // Checks absence as well as presence: an ordinary cell's message must not have the field.
        // The text is compared only when the lookup succeeded.
        EXPECT_EQ(ed.FindString("timeformat", &s) == kXOk, time);
        if (time) {
            EXPECT_STREQ(s, "SMPTE");
        }
    }
}

// Every part needs two digits, and a dot may stand before the last pair. The text may go on after
// the code, as the trailing blank shows. Length alone is not enough: "0102030405 " is as long as a
// time code but has no separators.
TEST(ListViewRules, TimeCodeTexts) {
    const std::pair<const char*, bool> cases[] = {
        {"01:02:03:04", true}, {"01:02:03.04 ", true}, {"1:02:03:04", false}, {"01:02:03:0", false},
        {"", false},           {"0102030405 ", false},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(XListViewRules::IsTimeCodeText(XString(text)), want) << text;
}

// A row whose cells of column 1 do not take presses.
class PickyRow : public XListStringRow {
public:
    PickyRow() : XListStringRow(0) {}
    bool HitCell(int column, const XRect& cell, XPoint point) override {
        // The column here is the column index, not its position on screen. The cell is recorded
        // before the answer, so the test can see which rectangle was asked about.
        lastCell = cell;
        (void)point;
        return column != 1;
    }
    XRect lastCell;
};

// The vector keeps a second set of pointers to the rows given to the model, so that a test can
// read lastCell without a cast.
struct PressedRows {
    XListModel model{kQtListViewEdition};
    std::vector<PickyRow*> rows;
    explicit PressedRows(int n) {
        for (int i = 0; i < n; ++i) {
            rows.push_back(new PickyRow());
            model.AddRow(rows.back());
        }
        model.SetRowHeight(17);  // a pitch of 20
        model.SetMultipleSelection(true);
    }
};

TEST(ListViewRules, APressHitsACellOfARow) {
    PressedRows r(3);
    // The arguments after the spans are the row and the y of its top; the answer is a position in
    // the spans.
    EXPECT_EQ(r.model.HitPosition(kSpans, 1, 20, XPoint(10, 25)), 0);
    // The cell is as wide as its span and as high as the pitch, not the row height: 20 + 20 = 40.
    EXPECT_EQ(r.rows[1]->lastCell, XRect(0, 20, 50, 40));
    // Column 1 is at position 2 and its cells refuse.
    EXPECT_EQ(r.model.HitPosition(kSpans, 1, 20, XPoint(150, 25)), -1);
    // Three more misses: a point right of the last span, a row past the last of the three, and a
    // negative row.
    EXPECT_EQ(r.model.HitPosition(kSpans, 1, 20, XPoint(250, 25)), -1);
    EXPECT_EQ(r.model.HitPosition(kSpans, 3, 60, XPoint(10, 65)), -1);
    EXPECT_EQ(r.model.HitPosition(kSpans, -1, -20, XPoint(10, -15)), -1);
}

TEST(ListViewRules, APressSelectsOrClears) {
    int first = 0;
    int last = 0;
    PressedRows r(4);
    r.model.PressCell(1, 0, false, false, first, last);
    EXPECT_TRUE(r.model.IsRowSelected(1));
    EXPECT_EQ(r.model.ClickedColumn(), 0);
    // A last of -1 tells the caller that there is no range left to select, because the press has
    // already selected the row.
    EXPECT_EQ(last, -1);

    // Shift answers the range from the current row; the caller selects it.
    r.model.SetSelectionBounds(1, 1);
    r.model.PressCell(3, 1, true, false, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(r.model.ClickedColumn(), 1);

    // A press beside the cells clears everything, and so does one past the rows.
    for (int row : {2, 9}) {
        // Selected again on each pass, because the press before it cleared the selection and there
        // would be nothing left to clear.
        r.model.SetRowSelected(2, true, false);
        r.model.SetSelectionBounds(2, 2);
        r.model.PressCell(row, row == 2 ? -1 : 0, false, false, first, last);
        EXPECT_FALSE(r.model.AnyRowSelected()) << row;
        EXPECT_EQ(r.model.FirstSelected(), -1);
        EXPECT_EQ(r.model.LastSelected(), -1);
        // On the first pass these still hold 1 and 3 from the Shift press, so -1 shows that a
        // clearing press resets the range too.
        EXPECT_EQ(first, -1);
        EXPECT_EQ(last, -1);
    }
}

}  // namespace

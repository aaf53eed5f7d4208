// The LCD text grid: cell writes and their limits, column changes, fields that brighten
// and dim, and three grids in one host fed from another thread through the looper.
#include "qt/widgets/XLCDText.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ControlTestSupport.h"
#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XQtAppGlue.h"

using th::test::DispatchRounds;
using th::test::DispatchUntil;

namespace {

// Text and lit colours are pure green and pure red on black, so CountInk can tell them apart by
// channel alone. New colours here have to keep that separation or its thresholds stop working.
const XColor kBack(0, 0, 0, 255);
const XColor kFore(0, 255, 0, 255);
const XColor kLit(255, 0, 0, 255);

XQtApplication& App() {
    return th::test::FrameworkApp("lcdgrid");
}

// Returns a grid that no host holds yet, 560 by 40 pixels with 8 fields in each row. With the
// default 56 columns a field is 7 columns wide, which the field numbers in the tests rely on.
// Brightening is off, so a test that wants it has to switch it on before Attach draws the grid for
// the first time.
XLCDView* MakeGrid(int x, int y, uint32 cols = 56) {
    auto* lcd = new XLCDView();
    lcd->SetFrame(XRect(x, y, x + 560, y + 40));
    lcd->numRows = 2;
    lcd->numCols = cols;
    lcd->numFields = 8;
    lcd->topIndent = 3;
    lcd->lineSpacing = 3;
    lcd->brighten = false;
    lcd->litColor = kLit;
    lcd->SetForeColor(kFore);
    lcd->SetBackColor(kBack);
    return lcd;
}

enum class Ink { Fore, Lit, Any };

// Pixels of the image inside r that carry text of the given colour.
int CountInk(const QImage& image, const XRect& r, Ink ink) {
    // Smoothed glyph edges blend towards black, so a pixel counts only above 100 in one channel
    // and below 100 in the other: (0,128,0) is Fore, while (0,60,0) counts as nothing. A count of
    // 0 therefore means no clearly coloured pixel, not a perfectly black rectangle.
    return th::test::CountWhere(image, r, [ink](const QColor& c) {
        const bool fore = c.green() > 100 && c.red() < 100;
        const bool lit = c.red() > 100 && c.green() < 100;
        return (ink == Ink::Fore && fore) || (ink == Ink::Lit && lit) || (ink == Ink::Any && (fore || lit));
    });
}

// The rectangle is in the grid's own port coordinates; to look at the host's image the caller must
// shift it by the grid's frame. The cast drops a fractional width, so a 9.5 pixel cell is examined
// over 9 pixels.
XRect CellRect(const XLCDView& lcd, unsigned col, unsigned row) {
    const int32 left = lcd.ColumnLeft(col);
    return XRect(left, lcd.RowTop(row), left + static_cast<int32>(lcd.textWidth), lcd.RowTop(row) + lcd.CellHeight());
}

// The image is a snapshot: later writes to the grid do not show in it, so tests fetch it again
// after each change. The grid must already have its offscreen port, which it has once attached.
QImage GridImage(const XLCDView& lcd) {
    return lcd.OffscreenPort()->Pixmap()->toImage();
}

XMessage TextMessage(const char* text, int32 row, int32 col) {
    XMessage m(kXMsgLCDText);
    m.AddString("lcd_text", text);
    m.AddInt32("row", row);
    m.AddInt32("col", col);
    return m;
}

class LcdGrid : public ::testing::Test {
protected:
    void SetUp() override {
        // Called for its effect alone: Qt needs the application object before any widget is
        // created, so this has to precede ShowHost.
        App();
        XView::ResetTemplateDefaults();
        host = th::test::ShowHost(600, 200);
    }
    void TearDown() override { th::test::DeleteHost(host); }
    // Attaching gives the grid its cell store and port and draws every row, so settings meant to
    // affect that first drawing must be made before this call. The pointer is handed back so that
    // making and attaching fit in one expression.
    XLCDView* Attach(XLCDView* lcd) {
        host->AddView(lcd);
        return lcd;
    }
    XQView* host = nullptr;
};

TEST_F(LcdGrid, WritesStoreCellsAndDrawThem) {
    XLCDView* lcd = Attach(MakeGrid(0, 0));
    ASSERT_NE(lcd->OffscreenPort(), nullptr);
    // Two rows of 56 columns, stored row after row, make 112 cells.
    EXPECT_EQ(lcd->Characters().size(), 112u);
    EXPECT_EQ(lcd->RowText(0), std::string(56, ' '));  // the first redraw blanks every row

    XMessage text = TextMessage("HELLO", 0, 3);
    lcd->MessageReceived(&text);
    EXPECT_EQ(lcd->RowText(0).substr(0, 10), "   HELLO  ");
    const QImage image = GridImage(*lcd);
    EXPECT_GT(CountInk(image, CellRect(*lcd, 3, 0), Ink::Fore), 0);
    // HELLO fills columns 3 to 7, so column 9 is past the text with one blank column between, and
    // row 1 was never written. Ink in either place would mean drawing outside the written cells.
    EXPECT_EQ(CountInk(image, CellRect(*lcd, 9, 0), Ink::Any), 0);
    EXPECT_EQ(CountInk(image, CellRect(*lcd, 3, 1), Ink::Any), 0);

    // Bytes outside 0x20..0x7E are stored as spaces.
    XMessage ch(kXMsgLCDChar);
    ch.AddData("lcd_char", kXTypeInt8, "\x07", 1);
    ch.AddInt32("col", 4);
    ch.AddInt32("row", 0);
    lcd->MessageReceived(&ch);
    EXPECT_EQ(lcd->CharAt(4, 0), ' ');
    lcd->PutChar('\0', 5, 0, true, false);
    // Where char is signed, 0xC8 is a negative value, so a test for the upper limit alone would
    // let it through.
    lcd->PutChar(static_cast<char>(0xC8), 6, 0, true, false);
    // Columns 4, 5 and 6 held E, L and L and have each been replaced by a space, while H in column
    // 3 and O in column 7 stay.
    EXPECT_EQ(lcd->RowText(0).substr(3, 5), "H   O");
}

TEST_F(LcdGrid, TextIsCutAtTheLastColumnAndBadPositionsAreIgnored) {
    XLCDView* lcd = Attach(MakeGrid(0, 0));
    lcd->PutText("0123456789", 1, 50);
    // Ten characters starting at column 50 would reach column 59; only the six for columns 50 to
    // 55 fit.
    EXPECT_EQ(lcd->RowText(1).substr(50), "012345");
    // Column 56 and row 2 are each the first value past the end, which an off-by-one limit would
    // accept.
    lcd->PutText("XYZ", 1, 56);
    lcd->PutText("XYZ", 2, 0);
    EXPECT_EQ(lcd->RowText(1).substr(0, 3), "   ");

    // A column or row of -1 in a message writes nothing (it must not wrap to the row start).
    const std::string before = lcd->Characters();
    // Each bad position is sent both as a text and as a single character, since the two messages
    // carry their data differently. Comparing the whole store afterwards catches a stray write in
    // whichever cell it lands.
    for (const auto& [row, col] : {std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, -100}}) {
        XMessage m = TextMessage("WRAP", row, col);
        lcd->MessageReceived(&m);
        XMessage c(kXMsgLCDChar);
        c.AddData("lcd_char", kXTypeInt8, "W", 1);
        c.AddInt32("col", col);
        c.AddInt32("row", row);
        lcd->MessageReceived(&c);
    }
    XMessage rowText(kXMsgLCDRowText);
    rowText.AddString("lcd_text", "WRAP");
    rowText.AddInt32("row", -1);
    lcd->MessageReceived(&rowText);
    EXPECT_EQ(lcd->Characters(), before);

    // A short row text blanks the rest of the row; a long one is cut.
    lcd->SetRowText(std::string(56, 'x').c_str(), 0);
    lcd->SetRowText("short", 0);
    EXPECT_EQ(lcd->RowText(0), "short" + std::string(51, ' '));
    lcd->SetRowText(std::string(70, 'y').c_str(), 0);
    EXPECT_EQ(lcd->RowText(0), std::string(56, 'y'));

    // 1004010 blanks every row and keeps the column count.
    XMessage clear(kXMsgLCDClear);
    lcd->MessageReceived(&clear);
    EXPECT_EQ(lcd->RowText(0), std::string(56, ' '));
    EXPECT_EQ(lcd->RowText(1), std::string(56, ' '));
    EXPECT_EQ(lcd->numCols, 56u);
}

TEST_F(LcdGrid, ColumnChangesKeepTheStoreAndGrowIt) {
    XLCDView* lcd = Attach(MakeGrid(0, 0));
    XMessage cols(kXMsgLCDCols);
    cols.AddInt32("numLCDCols", 40);
    lcd->MessageReceived(&cols);
    EXPECT_EQ(lcd->numCols, 40u);
    lcd->SetRowText(std::string(40, 'b').c_str(), 1);
    // A cell's index is row times the current column count plus column, so with 40 columns row 1
    // occupies 40 to 79. Changing the count moves where each row after the first begins.
    EXPECT_EQ(lcd->Characters().substr(40, 40), std::string(40, 'b'));
    XMessage back(kXMsgLCDCols);
    back.AddInt32("numLCDCols", 56);
    lcd->MessageReceived(&back);
    lcd->PutChar('z', 55, 1, true, false);
    // Back at 56 columns, column 55 of row 1 is index 56 + 55 = 111, the last of the 112 cells.
    // The store must not have shrunk while the grid had 40 columns.
    EXPECT_EQ(lcd->Characters()[111], 'z');

    // A grid first attached with 40 columns takes all 56 columns of row 1 after 'cols' 56.
    XLCDView* narrow = Attach(MakeGrid(0, 50, 40));
    EXPECT_EQ(narrow->Characters().size(), 80u);
    narrow->MessageReceived(&back);
    // Row 1 now covers indexes 56 to 111, beyond the 80 cells the grid started with, so the column
    // change has to enlarge the store before this write.
    narrow->SetRowText(std::string(56, 'q').c_str(), 1);
    EXPECT_EQ(narrow->RowText(1), std::string(56, 'q'));
    EXPECT_EQ(narrow->Characters().size(), 112u);
}

TEST_F(LcdGrid, DegenerateCountsAreClamped) {
    // 'cols' 0 and a huge 'cols' are held to 1..256; the grid stays usable and fast.
    XLCDView* lcd = Attach(MakeGrid(0, 0));
    // Brightening makes the writes go through the field arithmetic as well. With 8 fields over a
    // single column, a whole-number field width would round down to 0.
    lcd->brighten = true;
    // The list compiles only while the three pairs have the same type, so the expected counts are
    // unsigned like kLCDMaxCols.
    for (const auto& [asked, kept] : {std::pair{0, 1u}, std::pair{-5, 1u}, std::pair{2000000000, kLCDMaxCols}}) {
        XMessage cols(kXMsgLCDCols);
        cols.AddInt32("numLCDCols", asked);
        const auto start = std::chrono::steady_clock::now();
        lcd->MessageReceived(&cols);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // upper bound only
        EXPECT_EQ(lcd->numCols, kept) << asked;
        lcd->PutText("ok", 1, 0);
        // With one column only the "o" fits, so the expected text is cut to the same length.
        EXPECT_EQ(lcd->RowText(1).substr(0, kept < 2 ? 1 : 2), std::string("ok").substr(0, kept < 2 ? 1 : 2));
    }

    // A template without columns and with 0 fields: no division by zero anywhere.
    XMessage attrs(0);
    attrs.AddInt32("numRows", 2);
    attrs.AddInt32("numFields", 0);
    attrs.AddBool("brighten", true);
    auto* empty = new XLCDView();
    empty->SetFrame(XRect(0, 100, 200, 140));
    empty->Configure(attrs);
    EXPECT_EQ(empty->numFields, 1u);
    Attach(empty);
    empty->PutText("x", 0, 0);
    EXPECT_EQ(empty->FieldOf(0, 0), 0u);
    empty->SetNumFields(0);
    EXPECT_EQ(empty->numFields, 1u);
    XMessage texW(kXMsgLCDTextWidth);
    texW.AddInt32("textWidth", 0);
    // Nothing is compared after this; returning from the call with a width of 0 is the result
    // being tested.
    empty->MessageReceived(&texW);
    SUCCEED();
}

TEST_F(LcdGrid, WrittenFieldsBrightenAndDimAfterTheirTimeout) {
    XLCDView* lcd = MakeGrid(0, 0);
    lcd->brighten = true;
    lcd->brightTimeout = 60;
    Attach(lcd);
    // The first full redraw lit every field; wait for them to dim.
    ASSERT_TRUE(DispatchUntil(App(), [&] {
        // Fields are numbered across both rows, 8 per row, giving 0 to 15.
        for (unsigned f = 0; f < 16; ++f)
            if (lcd->IsFieldLit(f)) return false;
        return true;
    }));

    lcd->PutText("A", 1, 10);
    // Column 10 lies in the second group of 7 columns, so its number is 1 * 8 + 10 / 7 = 9. Field
    // 8 is its left neighbour, columns 0 to 6 of the same row, and must stay dim.
    EXPECT_EQ(lcd->FieldOf(10, 1), 9u);
    EXPECT_TRUE(lcd->IsFieldLit(9));
    EXPECT_FALSE(lcd->IsFieldLit(8));
    QImage image = GridImage(*lcd);
    EXPECT_GT(CountInk(image, CellRect(*lcd, 10, 1), Ink::Lit), 0);
    EXPECT_EQ(CountInk(image, CellRect(*lcd, 10, 1), Ink::Fore), 0);

    // The host shows the lit cell after a flush.
    host->FlushUpdate();
    // The host's pixmap takes over the grid's pixels only at the flush. This grid sits at 0,0 in
    // the host, so its cell rectangles apply here without a shift.
    const QImage shown = host->WidgetPort()->Pixmap()->toImage();
    EXPECT_GT(CountInk(shown, CellRect(*lcd, 10, 1), Ink::Lit), 0);

    ASSERT_TRUE(DispatchUntil(App(), [&] { return !lcd->IsFieldLit(9); }));
    image = GridImage(*lcd);
    // Dimming has to draw the stored character again in the normal colour, not merely clear the
    // lit flag.
    EXPECT_GT(CountInk(image, CellRect(*lcd, 10, 1), Ink::Fore), 0);
    EXPECT_EQ(CountInk(image, CellRect(*lcd, 10, 1), Ink::Lit), 0);
}

TEST_F(LcdGrid, WritingIntoALitFieldDoesNotExtendItsTimeout) {
    // The clock has to be replaced before Attach, because the first drawing already sets the
    // time-outs from it.
    th::test::FakeClock clock;
    XLCDView* lcd = MakeGrid(0, 0);
    lcd->brighten = true;
    lcd->brightTimeout = 500;
    Attach(lcd);  // the first full redraw lights every field until 1500
    clock.Set(1499);
    DispatchRounds(App());
    EXPECT_TRUE(lcd->IsFieldLit(0));
    clock.Set(1501);
    DispatchRounds(App());
    for (unsigned f = 0; f < 16; ++f) EXPECT_FALSE(lcd->IsFieldLit(f)) << f;

    clock.Set(2000);
    lcd->PutText("A", 1, 10);  // lights field 9 (columns 7-13 of row 1) until 2500
    EXPECT_TRUE(lcd->IsFieldLit(9));
    clock.Set(2400);
    // Column 13 is the last one of field 9. Had this write restarted the time-out, the field would
    // stay lit until 2900 and the check at 2501 would fail.
    lcd->PutText("B", 1, 13);  // same field: the running time-out stays
    EXPECT_EQ(lcd->FieldOf(13, 1), 9u);
    EXPECT_GT(CountInk(GridImage(*lcd), CellRect(*lcd, 13, 1), Ink::Lit), 0);
    clock.Set(2499);
    DispatchRounds(App());
    EXPECT_TRUE(lcd->IsFieldLit(9));
    clock.Set(2501);
    DispatchRounds(App());
    EXPECT_FALSE(lcd->IsFieldLit(9));
    const QImage image = GridImage(*lcd);
    // Both characters must return to the normal colour, including the B written while the field
    // was already lit.
    for (unsigned col : {10u, 13u}) {
        EXPECT_GT(CountInk(image, CellRect(*lcd, col, 1), Ink::Fore), 0) << col;
        EXPECT_EQ(CountInk(image, CellRect(*lcd, col, 1), Ink::Lit), 0) << col;
    }
    // A field lit again after dimming gets a fresh time-out.
    clock.Set(3000);
    lcd->PutChar('C', 8, 1, true, true);
    EXPECT_TRUE(lcd->IsFieldLit(9));
    clock.Set(3499);
    DispatchRounds(App());
    EXPECT_TRUE(lcd->IsFieldLit(9));
    clock.Set(3501);
    DispatchRounds(App());
    EXPECT_FALSE(lcd->IsFieldLit(9));
}

TEST_F(LcdGrid, ANewFrameGetsANewPortWithTheSameText) {
    XLCDView* lcd = Attach(MakeGrid(0, 0));
    lcd->PutText("KEEP", 1, 20);
    lcd->SetFrame(XRect(0, 0, 580, 60));
    ASSERT_NE(lcd->OffscreenPort(), nullptr);
    // The port follows the frame's size, 580 by 60 instead of 560 by 40, so its pixels have to be
    // drawn anew from the stored characters.
    EXPECT_EQ(lcd->OffscreenPort()->Pixmap()->size(), QSize(580, 60));
    EXPECT_EQ(lcd->RowText(1).substr(20, 4), "KEEP");
    EXPECT_GT(CountInk(GridImage(*lcd), CellRect(*lcd, 20, 1), Ink::Fore), 0);
    EXPECT_EQ(lcd->Characters().size(), 112u);
}

TEST_F(LcdGrid, TextWidthFollowsTheFontWhenAutomatic) {
    XLCDView* lcd = Attach(MakeGrid(0, 0));
    const float automatic = lcd->textWidth;
    EXPECT_GT(automatic, 0.0f);
    XMessage texW(kXMsgLCDTextWidth);
    texW.AddInt32("textWidth", 3);
    lcd->MessageReceived(&texW);
    // While the width is automatic, a width sent by message does not replace the computed one.
    EXPECT_EQ(lcd->textWidth, automatic);

    XMessage fixed(0);
    fixed.AddInt32("textWidth", 9);
    fixed.AddInt32("numRows", 2);
    fixed.AddInt32("numCols", 10);
    auto* manual = new XLCDView();
    manual->SetFrame(XRect(0, 50, 200, 90));
    manual->Configure(fixed);
    Attach(manual);
    EXPECT_EQ(manual->textWidth, 9.0f);
    // A configured width is used as given: column 3 starts at 3 * 9 = 27, with no indent added.
    EXPECT_EQ(manual->ColumnLeft(3), 27);

    // A view no wider than its indent gets cells of width 0.
    auto* thin = MakeGrid(0, 100);
    thin->SetFrame(XRect(0, 100, 4, 140));
    thin->leftIndent = 10;
    Attach(thin);
    // The view is 4 pixels wide and its indent is 10, which leaves -6 pixels for text; the width
    // is held at 0 rather than going negative.
    EXPECT_EQ(thin->textWidth, 0.0f);
}

TEST_F(LcdGrid, ThreeGridsFedFromAnotherThreadThroughTheLooper) {
    XLCDView* grids[3];
    for (int i = 0; i < 3; ++i) grids[i] = Attach(MakeGrid(20, 10 + 60 * i));
    host->FlushUpdate();

    XMessenger targets[3] = {XMessenger(grids[0]), XMessenger(grids[1]), XMessenger(grids[2])};
    const char* texts[3] = {"UNIT ONE", "UNIT TWO", "UNIT THREE"};
    std::thread feeder([&] {
        for (int unit = 0; unit < 3; ++unit)
            for (int row = 0; row < 2; ++row) {
                // Each text starts at a different field boundary: columns 0 and 7 for unit 0, 7
                // and 14 for unit 1, 14 and 21 for unit 2.
                XMessage m = TextMessage(texts[unit], row, 7 * (unit + row));
                m.AddInt32("surfaceIndex", unit);
                EXPECT_EQ(kXOk, targets[unit].SendMessage(&m));
            }
    });
    // The feeder ends before this thread runs the looper again, so SendMessage has to queue the
    // message and return without waiting for the grid to handle it.
    feeder.join();
    ASSERT_TRUE(DispatchUntil(App(), [&] {
        // Row 1 is sent last for each grid, so finding its text implies that row 0 was handled
        // too, as long as messages are handled in the order they were posted.
        for (int unit = 0; unit < 3; ++unit)
            if (grids[unit]->RowText(1).find(texts[unit]) == std::string::npos) return false;
        return true;
    }));
    host->FlushUpdate();
    const QImage shown = host->WidgetPort()->Pixmap()->toImage();
    for (int unit = 0; unit < 3; ++unit) {
        XLCDView* lcd = grids[unit];
        for (unsigned row = 0; row < 2; ++row) {
            const unsigned col = 7 * (unit + row);
            EXPECT_EQ(lcd->RowText(row).substr(col, std::strlen(texts[unit])), texts[unit]);
            XRect cell = CellRect(*lcd, col, row);
            // The image is the host's, so the cell moves by the grid's position, for example 20,70
            // for unit 1.
            cell.OffsetBy(lcd->Frame().left, lcd->Frame().top);
            EXPECT_GT(CountInk(shown, cell, Ink::Fore), 0) << unit << "," << row;
            // The blank cell before the text shows no ink.
            if (col > 0) {
                XRect blank = CellRect(*lcd, col - 1, row);
                blank.OffsetBy(lcd->Frame().left, lcd->Frame().top);
                EXPECT_EQ(CountInk(shown, blank, Ink::Any), 0) << unit << "," << row;
            }
        }
    }
}

}  // namespace

// Grids drawing written runs at once and grids drawing one character at a time through the
// toolkit's text drawing, set up alike and given the same writes, show the same pixels after
// every step: fonts whose glyphs fit their cells, glyphs wider than their cells (cut by the
// next cell's erase), fractional cell widths, indents, brightening and dimming.
TEST_F(LcdGrid, RunsDrawTheSamePixelsAsCharacterByCharacter) {
    struct Case {
        const char* name;
        const char* face;  // null: the view's own font
        int size;
        float textWidth;  // 0: automatic
        int32 leftIndent;
        bool brighten;
    };
    const Case cases[] = {
        {"own font, automatic width", nullptr, 0, 0.0f, 0, true},
        {"mono, automatic width, indent", "DejaVu Sans Mono", 13, 0.0f, 2, true},
        {"mono, cells narrower than glyphs", "DejaVu Sans Mono", 13, 6.0f, 0, true},
        {"sans, fractional width", "DejaVu Sans", 11, 9.5f, 1, false},
        {"mono, wide cells", "DejaVu Sans Mono", 10, 9.0f, 3, true},
    };
    // These are the 95 characters from space to tilde, the same range the grid stores unchanged.
    const std::string printable = [] {
        std::string s;
        for (int c = 0x20; c <= 0x7E; ++c) s += char(c);
        return s;
    }();
    struct Step {
        const char* name;
        // A std::function is needed because one step captures printable, which plain function
        // pointers could not do. The capture is by reference, so printable must outlive the steps.
        std::function<void(XLCDView*)> run;
    };
    const Step steps[] = {
        {"text across fields", [](XLCDView* v) { v->PutText("Track 1 Volume -12.5dB", 0, 3); }},
        {"every printable character",
         [&](XLCDView* v) {
             v->PutText(printable.c_str(), 0, 0);
             // Row 0 takes the first 56 characters and cuts the rest; row 1 continues with the
             // remaining 39, so each one is drawn once.
             v->PutText(printable.c_str() + 56, 1, 0);
         }},
        {"short row text", [](XLCDView* v) { v->SetRowText("Wg_|MW", 1); }},
        {"single characters",
         [](XLCDView* v) {
             XMessage ch(kXMsgLCDChar);
             ch.AddData("lcd_char", kXTypeInt8, "W", 1);
             ch.AddInt32("col", 20);
             ch.AddInt32("row", 0);
             v->MessageReceived(&ch);
             v->PutChar('_', 21, 0, true, false);
         }},
        {"fields dim",
         [](XLCDView* v) {
             // The pulses are delivered by hand, one per field, so both grids dim at the same
             // step. No looper rounds run in this test, so real time-outs cannot dim one grid
             // between two comparisons.
             for (unsigned f = 0; f < 16; ++f) v->HandlePulse(kLCDLitPulse + int32(f));
         }},
        {"cleared row", [](XLCDView* v) { v->ClearRow(0); }},
        {"text into a lit field", [](XLCDView* v) { v->PutText("@#%&", 1, 30); }},
        {"column change",
         [](XLCDView* v) {
             XMessage cols(kXMsgLCDCols);
             cols.AddInt32("numLCDCols", 40);
             v->MessageReceived(&cols);
             v->PutText("forty columns ___ WWW", 1, 15);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frames differ only in position, so the two ports have the same size and can be
        // compared pixel by pixel.
        XLCDView* grids[2] = {MakeGrid(0, 0), MakeGrid(0, 50)};
        for (XLCDView* lcd : grids) {
            lcd->brighten = c.brighten;
            lcd->leftIndent = c.leftIndent;
            if (c.face) lcd->SetFont(XFontRegistry::GetFont(c.face, c.size, false, false, false));
            if (c.textWidth > 0) {
                lcd->textWidth = c.textWidth;
                // Without this the width would be computed from the font again and the case's own
                // value lost.
                lcd->autoTextWidth = false;
            }
        }
        // grids[0] draws character by character, grids[1] in runs.
        SetLCDDrawsCharByChar(true);
        // The drawing mode is one switch shared by all grids, not a property of each. As Attach
        // already draws, the switch must be set before each grid is attached, and again before
        // each step below.
        Attach(grids[0]);
        SetLCDDrawsCharByChar(false);
        Attach(grids[1]);
        EXPECT_TRUE(GridImage(*grids[0]) == GridImage(*grids[1])) << "first drawing";
        for (const Step& step : steps) {
            SetLCDDrawsCharByChar(true);
            step.run(grids[0]);
            SetLCDDrawsCharByChar(false);
            step.run(grids[1]);
            const QImage a = GridImage(*grids[0]);
            const QImage b = GridImage(*grids[1]);
            // The loop below reads both images with the same coordinates, so unequal sizes must
            // end the test here. By this point the switch is back to drawing in runs, so leaving
            // early does not change the mode for later tests.
            ASSERT_EQ(a.size(), b.size());
            int differing = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
            EXPECT_EQ(differing, 0) << step.name;
            // Two empty images would also be equal, so this makes sure that something was drawn.
            EXPECT_GT(CountInk(b, XRect(0, 0, b.width(), b.height()), Ink::Any), 0) << step.name;
        }
        // Each case uses the same host, so its grids have to go before the next pair arrives. A
        // grid is taken out of the host first and deleted after, so the host is never left holding
        // a deleted view.
        for (XLCDView* lcd : grids) {
            host->RemoveView(lcd);
            delete lcd;
        }
    }
}

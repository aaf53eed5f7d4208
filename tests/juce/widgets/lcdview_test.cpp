// The LCD grid on JUCE: its keyword and template limits, the cell messages and their
// limits, column and width changes, the automatic cell width, fields lighting for the
// bright timeout, and the painting of the offscreen port (red without one).
#include "juce/widgets/XLCDView.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "JuceWidgetTestSupport.h"
#include "core/XMessage.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"

namespace {

using th::test::Dispatch;
using th::test::Pixel;

const XColor kBack(0, 0, 0, 255);
const XColor kFore(0, 255, 0, 255);
const XColor kLit(255, 0, 0, 255);

enum class Ink { Fore, Lit };

// Pixels of image in r that carry text of the colour.
int CountInk(const juce::Image& image, const XRect& r, Ink ink) {
    int n = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, image.getHeight()); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, image.getWidth()); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            const bool fore = c.getGreen() > 100 && c.getRed() < 100;
            const bool lit = c.getRed() > 100 && c.getGreen() < 100;
            n += (ink == Ink::Fore && fore) || (ink == Ink::Lit && lit);
        }
    return n;
}

class JuceLcd : public th::test::JuceWidgetTest {
protected:
    // A 2 x 40 grid, 10 pixels a cell, in four fields.
    XLCDView* MakeGrid(XMessage attrs = XMessage(0), XRect frame = XRect(0, 0, 400, 40)) {
        if (!attrs.FindField("numRows", 0)) attrs.AddInt32("numRows", 2);
        if (!attrs.FindField("numCols", 0)) attrs.AddInt32("numCols", 40);
        if (!attrs.FindField("numFields", 0)) attrs.AddInt32("numFields", 4);
        attrs.AddInt32("topIndent", 3);
        attrs.AddInt32("lineSpacing", 3);
        attrs.AddColor("litColor", kLit);
        attrs.AddColor("forecolor", kFore);
        attrs.AddColor("backcolor", kBack);
        auto* lcd = new XLCDView();
        lcd->SetFont(XFontRegistry::GetFont("arial", 10, false, false, false));
        attrs.AddRect("frame", frame);
        lcd->Configure(attrs);
        root_.AddChild(lcd);
        return lcd;
    }
    static void Send(XLCDView* lcd, int32 what, int32 col, int32 row, const char* text) {
        XMessage m(what);
        if (col != -100) m.AddInt32("col", col);
        m.AddInt32("row", row);
        if (text) m.AddString(what == kXMsgLCDChar ? "unused" : "lcd_text", text);
        lcd->MessageReceived(&m);
    }
    static void SendChar(XLCDView* lcd, int32 col, int32 row, int8 ch) {
        XMessage m(kXMsgLCDChar);
        m.AddInt32("col", col);
        m.AddInt32("row", row);
        m.AddData("lcd_char", kXTypeInt8, &ch, 1);
        lcd->MessageReceived(&m);
    }
    // The cells from col to col + count of row.
    static XRect Cells(XLCDView* lcd, unsigned col, unsigned count, unsigned row) {
        const int32 top = lcd->RowTop(row);
        return XRect(lcd->ColumnLeft(col), top, lcd->ColumnLeft(col + count), top + lcd->CellHeight());
    }
    juce::Image PortImage(XLCDView* lcd) { return lcd->OffscreenPort()->Image(); }
};

TEST_F(JuceLcd, MessagesWriteCellsWithinTheGrid) {
    std::unique_ptr<XView> made(XView::CreateView("lcdview"));
    EXPECT_NE(dynamic_cast<XLCDView*>(made.get()), nullptr);

    XLCDView* lcd = MakeGrid();
    ASSERT_NE(lcd->OffscreenPort(), nullptr);
    EXPECT_FLOAT_EQ(lcd->textWidth, 10.0f);  // (400 - 0) / 40
    Send(lcd, kXMsgLCDRowText, -100, 0, std::string(40, 'x').c_str());
    Send(lcd, kXMsgLCDText, 35, 0, "ABCDEFGHIJ");  // cut at the last column
    EXPECT_EQ(lcd->RowText(0), std::string(35, 'x') + "ABCDE");
    Send(lcd, kXMsgLCDRowText, -100, 0, "Hi");  // shorter than the row: the rest is cleared
    EXPECT_EQ(lcd->RowText(0), "Hi" + std::string(38, ' '));
    SendChar(lcd, 3, 1, 'Q');
    SendChar(lcd, 4, 1, 7);  // a bell is shown as a space
    EXPECT_EQ(lcd->CharAt(3, 1), 'Q');
    EXPECT_EQ(lcd->CharAt(4, 1), ' ');

    // Positions outside the grid change nothing.
    const std::string before = lcd->Characters();
    SendChar(lcd, -1, 0, 'Z');
    SendChar(lcd, 40, 0, 'Z');
    SendChar(lcd, 0, 2, 'Z');
    Send(lcd, kXMsgLCDText, 0, -1, "Z");
    Send(lcd, kXMsgLCDText, 40, 0, "Z");
    Send(lcd, kXMsgLCDRowText, -100, 5, "Z");
    EXPECT_EQ(lcd->Characters(), before);

    // The written cells carry ink in the fore colour; cleared cells none; the view shows
    // the port.
    const juce::Image port = PortImage(lcd);
    EXPECT_GT(CountInk(port, Cells(lcd, 0, 2, 0), Ink::Fore), 0);
    EXPECT_EQ(CountInk(port, Cells(lcd, 2, 38, 0), Ink::Fore), 0);
    EXPECT_GT(CountInk(port, Cells(lcd, 3, 1, 1), Ink::Fore), 0);
    EXPECT_EQ(CountInk(port, Cells(lcd, 4, 1, 1), Ink::Fore), 0);
    const juce::Image shown = Snapshot(lcd);
    EXPECT_EQ(CountInk(shown, Cells(lcd, 0, 2, 0), Ink::Fore), CountInk(port, Cells(lcd, 0, 2, 0), Ink::Fore));

    // Clearing leaves spaces and no ink in the cells (a glyph reaching below its cell, such
    // as a tail, keeps what is outside them).
    XMessage clear(kXMsgLCDClear);
    lcd->MessageReceived(&clear);
    EXPECT_EQ(lcd->RowText(0), std::string(40, ' '));
    EXPECT_EQ(CountInk(PortImage(lcd), Cells(lcd, 0, 40, 0), Ink::Fore), 0);
    EXPECT_EQ(CountInk(PortImage(lcd), Cells(lcd, 0, 40, 1), Ink::Fore), 0);
}

TEST_F(JuceLcd, ColumnAndWidthChangesClearTheGrid) {
    XLCDView* lcd = MakeGrid();
    Send(lcd, kXMsgLCDRowText, -100, 0, "Track 1");
    struct Case {
        int32 cols;
        uint32 want;
    };
    // Held to 1..256; the automatic width follows the count.
    for (const Case& c : {Case{20, 20}, Case{0, 1}, Case{-5, 1}, Case{100000, 256}}) {
        SCOPED_TRACE(c.cols);
        XMessage m(kXMsgLCDCols);
        m.AddInt32("numLCDCols", c.cols);
        lcd->MessageReceived(&m);
        EXPECT_EQ(lcd->numCols, c.want);
        EXPECT_FLOAT_EQ(lcd->textWidth, 400.0f / float(c.want));
        EXPECT_EQ(lcd->RowText(0), std::string(c.want, ' '));
        Send(lcd, kXMsgLCDRowText, -100, 0, "Track 1");
    }

    // 'texW' while the width is automatic: the rows are cleared and the width worked out
    // again; a template width stays as given.
    XMessage width(kXMsgLCDTextWidth);
    width.AddInt32("textWidth", 7);
    lcd->MessageReceived(&width);
    EXPECT_EQ(lcd->RowText(0), std::string(256, ' '));
    XMessage fixed(0);
    fixed.AddInt32("textWidth", 9);
    XLCDView* given = MakeGrid(fixed, XRect(0, 50, 400, 90));
    EXPECT_FALSE(given->autoTextWidth);
    EXPECT_FLOAT_EQ(given->textWidth, 9.0f);
    given->MessageReceived(&width);
    EXPECT_FLOAT_EQ(given->textWidth, 7.0f);
}

TEST_F(JuceLcd, TemplateCountsAreHeldToTheirLimits) {
    struct Case {
        int32 rows, cols, fields;
        uint32 wantRows, wantCols, wantFields;
        float wantWidth;
    };
    // No columns gives no cell width (nothing to divide the width by).
    const Case cases[] = {
        {1000, 1000, 0, 64, 256, 1, 400.0f / 256},
        {-3, -3, -3, 0, 0, 1, 0.0f},
        {2, 0, 4, 2, 0, 4, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " " << c.cols << " " << c.fields);
        XMessage attrs(0);
        attrs.AddInt32("numRows", c.rows);
        attrs.AddInt32("numCols", c.cols);
        attrs.AddInt32("numFields", c.fields);
        XLCDView* lcd = MakeGrid(attrs);
        EXPECT_EQ(lcd->numRows, c.wantRows);
        EXPECT_EQ(lcd->numCols, c.wantCols);
        EXPECT_EQ(lcd->numFields, c.wantFields);
        EXPECT_FLOAT_EQ(lcd->textWidth, c.wantWidth);
        EXPECT_EQ(lcd->Characters().size(), size_t(c.wantRows) * c.wantCols);
        SendChar(lcd, 0, 0, 'A');
        Send(lcd, kXMsgLCDRowText, -100, 0, "abc");
    }
}

TEST_F(JuceLcd, AWrittenFieldLightsForTheBrightTimeout) {
    XMessage attrs(0);
    attrs.AddBool("brighten", true);
    attrs.AddInt32("brightTimeout", 150);
    XLCDView* lcd = MakeGrid(attrs);
    Send(lcd, kXMsgLCDRowText, -100, 0, std::string(40, 'M').c_str());
    // The whole row was written: every field of row 0 lit; wait for them to go dark.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto anyLit = [lcd] {
        for (unsigned f = 0; f < 8; ++f)
            if (lcd->IsFieldLit(f)) return true;
        return false;
    };
    while (anyLit() && std::chrono::steady_clock::now() < deadline) {
        Dispatch(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(anyLit());

    // Column 12 of 40 in four fields: field 1, cells 10 to 19, lights up.
    const auto written = std::chrono::steady_clock::now();
    SendChar(lcd, 12, 0, 'W');
    EXPECT_TRUE(lcd->IsFieldLit(1));
    EXPECT_FALSE(lcd->IsFieldLit(0));
    EXPECT_FALSE(lcd->IsFieldLit(2));
    juce::Image port = PortImage(lcd);
    EXPECT_GT(CountInk(port, Cells(lcd, 10, 10, 0), Ink::Lit), 0);
    EXPECT_EQ(CountInk(port, Cells(lcd, 10, 10, 0), Ink::Fore), 0);
    EXPECT_GT(CountInk(port, Cells(lcd, 0, 10, 0), Ink::Fore), 0);
    EXPECT_EQ(CountInk(port, Cells(lcd, 0, 10, 0), Ink::Lit), 0);

    while (lcd->IsFieldLit(1) && std::chrono::steady_clock::now() < deadline) {
        Dispatch(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(lcd->IsFieldLit(1));
    EXPECT_GE(std::chrono::steady_clock::now() - written, std::chrono::milliseconds(140));
    port = PortImage(lcd);
    EXPECT_EQ(CountInk(port, Cells(lcd, 10, 10, 0), Ink::Lit), 0);
    EXPECT_GT(CountInk(port, Cells(lcd, 10, 10, 0), Ink::Fore), 0);
}

TEST_F(JuceLcd, PaintsRedWithoutAPort) {
    XLCDView loose;
    loose.SetFrame(XRect(0, 0, 20, 10));
    loose.setVisible(true);
    const juce::Image shot = loose.createComponentSnapshot(loose.getLocalBounds());
    EXPECT_EQ(Pixel(shot, 5, 5), XColor(255, 0, 0, 255));
    SendChar(&loose, 0, 0, 'A');  // no port: ignored
    EXPECT_TRUE(loose.Characters().empty());

    // A size change makes a port of the new size and draws the rows again.
    XLCDView* lcd = MakeGrid();
    Send(lcd, kXMsgLCDRowText, -100, 1, "Resized");
    lcd->SetFrame(XRect(0, 0, 200, 40));
    ASSERT_NE(lcd->OffscreenPort(), nullptr);
    EXPECT_EQ(PortImage(lcd).getWidth(), 200);
    EXPECT_FLOAT_EQ(lcd->textWidth, 5.0f);
    EXPECT_EQ(lcd->RowText(1).substr(0, 7), "Resized");
    EXPECT_GT(CountInk(PortImage(lcd), Cells(lcd, 0, 7, 1), Ink::Fore), 0);
}

}  // namespace

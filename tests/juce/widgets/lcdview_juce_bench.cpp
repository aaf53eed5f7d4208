// Benchmark of the LCD grid on JUCE: a full 2 x 56 grid written as the surface link does
// (16 fields of 7 characters, 1004009 messages) into the grid's offscreen port, beside the
// same 16 runs drawn into an image of the same size with bare juce::Graphics::drawText, in
// the same program. Their ratio shows what the grid's cell by cell drawing costs.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

#include "core/XMessage.h"
#include "juce/views/XFont.h"
#include "juce/widgets/XLCDView.h"

namespace {

constexpr int kRows = 2;
constexpr int kCols = 56;
constexpr int kFieldCols = 7;

XFont* GridFont() {
    return XFontRegistry::GetFont("arial", 10, false, false, false);
}

// The text of field f in iteration n: it changes every iteration.
void FieldText(char (&text)[8], int f, int n) {
    std::snprintf(text, sizeof text, "F%d %03d", f % 10, (n + f) % 1000);
}

void BM_GridWriteThroughPort(benchmark::State& state) {
    juce::ScopedJuceInitialiser_GUI gui;
    XLCDView lcd;
    lcd.SetFont(GridFont());
    lcd.SetFrame(XRect(0, 0, 560, 40));
    lcd.numRows = kRows;
    lcd.numCols = kCols;
    lcd.numFields = 8;
    lcd.topIndent = 3;
    lcd.lineSpacing = 3;
    lcd.SetForeColor(XColor(0, 200, 0, 255));
    lcd.SetBackColor(XColor(0, 0, 0, 255));
    lcd.Attach();
    lcd.Attached();
    if (!lcd.OffscreenPort() || lcd.textWidth != 10.0f) {
        state.SkipWithError("the grid has no port");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            for (int f = 0; f < kCols / kFieldCols; ++f) {
                char text[8];
                FieldText(text, f, n);
                XMessage m(kXMsgLCDText);
                m.AddInt32("col", f * kFieldCols);
                m.AddInt32("row", row);
                m.AddString("lcd_text", text);
                lcd.MessageReceived(&m);
            }
        ++n;
    }
}
BENCHMARK(BM_GridWriteThroughPort)->Unit(benchmark::kMicrosecond);

void BM_SameRunsWithBareDrawText(benchmark::State& state) {
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image image(juce::Image::ARGB, 560, 40, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const juce::Font font = GridFont()->JuceFont();
    g.setFont(font);
    const int cell = 560 / kCols;
    const int height = static_cast<int>(font.getHeight());
    int n = 0;
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            for (int f = 0; f < kCols / kFieldCols; ++f) {
                char text[8];
                FieldText(text, f, n);
                const juce::Rectangle<int> r(f * kFieldCols * cell, 3 + row * (height + 3), kFieldCols * cell, height);
                g.setColour(juce::Colours::black);
                g.fillRect(r);
                g.setColour(juce::Colour(0, 200, 0));
                g.drawText(text, r, juce::Justification::left, false);
            }
        ++n;
    }
}
BENCHMARK(BM_SameRunsWithBareDrawText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

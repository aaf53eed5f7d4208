// The look-and-feel's painters beside bare JUCE calls drawing the same rectangles and texts:
// 1000 list cells (texts, a selected row in ten with its gradient, markup cells with dots
// and arrows) and 100 generic buttons with their labels.
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "juce/views/XJuce.h"
#include "models/XColorTable.h"

namespace {

// The cells fill 100 rows of 20 pixels, which gives the 2000 in kHeight; the ten button rows, 30
// pixels apart, take the other 300.
constexpr int kCells = 1000;
constexpr int kButtons = 100;
constexpr int kWidth = 1000;
constexpr int kHeight = 2000 + 10 * 30;

// Cell i of a 10 x 100 grid of 100 x 20 cells.
XRect CellRect(int i) {
    // Column from the remainder, row from the quotient: cell 237 is column 7 of row 23, so it
    // covers (700, 460) to (800, 480).
    const int x = (i % 10) * 100, y = (i / 10) * 20;
    return XRect(x, y, x + 100, y + 20);
}

// Button i of a 10 x 10 grid of 96 x 26 buttons below the cells.
XRect ButtonRect(int i) {
    const int x = (i % 10) * 100, y = 2000 + (i / 10) * 30;
    return XRect(x, y, x + 96, y + 26);
}

// 20 of the 1000 cells are arrows and 20 are circles. They sit in grid rows ending in 0, 5, 2 or
// 7, so none of them falls into a selected row.
std::string CellText(int i) {
    if (i % 50 == 7) return ".renderArrow";
    if (i % 50 == 27) return ".renderCircle";
    return "Package " + std::to_string(i);
}

// Selects whole grid rows 3, 13, up to 93, so 100 of the 1000 cells are selected.
bool Selected(int i) {
    return (i / 10) % 10 == 3;
}

// The text is stored before timing starts, so the loop doesn't measure building it. The column
// argument is ignored, since each cell has a row object of its own.
struct Row : XPaintedListRow {
    XString text;
    XString CellText(int32) const override { return text; }
};

struct Button : XPaintedButton {
    XString label;
    XString Label() const override { return label; }
    XColor NormalColor() const override { return XColor(90, 90, 110, 255); }
    XColor LitColor() const override { return XColor(120, 120, 160, 255); }
    XColor TextColor() const override { return XColor(230, 230, 230, 255); }
};

// Has to run before the first cell is drawn, because a look-and-feel reads the list colours once.
void SetColours() {
    GlobalColorTable().SetColor("listBackColor", XColor(240, 240, 240, 255));
    GlobalColorTable().SetColor("listForeColor", XColor(10, 10, 10, 255));
    GlobalColorTable().SetColor("listSelectedRowBack", XColor(40, 60, 200, 255));
    GlobalColorTable().SetColor("listSelectedRowFore", XColor(255, 255, 255, 255));
    GlobalColorTable().SetColor("ListArrowColor", XColor(200, 0, 0, 255));
}

void BM_Painters(benchmark::State& state) {
    SetColours();
    XLookAndFeel look;
    XPixmapPort port(kWidth, kHeight, true);
    port.SetTextFlags(1);
    std::vector<Row> rows(kCells);
    for (int i = 0; i < kCells; ++i) rows[i].text = CellText(i).c_str();
    std::vector<Button> buttons(kButtons);
    for (int i = 0; i < kButtons; ++i) buttons[i].label = ("Install " + std::to_string(i)).c_str();
    XFont* buttonFont = XFontRegistry::GetFont("arial", 10, true, false, false);
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) {
            look.DrawListRow(&rows[i], CellRect(i), &port, 0, Selected(i), false, false, true);
        }
        // Set again on each pass, because drawing list cells leaves the list font on the port.
        port.SetFont(buttonFont);
        for (int i = 0; i < kButtons; ++i) look.DrawGenericButton(&buttons[i], ButtonRect(i), &port, false, i % 7 == 0);
    }
    benchmark::DoNotOptimize(port.Image().getPixelAt(5, 5));
}

void BM_BareJuce(benchmark::State& state) {
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    // Height 12 matches the port's font, where "arial" at size 10 has a height of 12.
    const juce::Font listFont("arial", 12.0f, juce::Font::plain);
    const juce::Font buttonFont("arial", 12.0f, juce::Font::bold);
    // The shade is 95 % of the selected colour, worked out by hand: 40, 60, 200 becomes 38, 57,
    // 190.
    const juce::Colour back(240, 240, 240), fore(10, 10, 10), selected(40, 60, 200), shade(38, 57, 190);
    std::vector<juce::String> texts;
    std::vector<juce::String> labels;
    for (int i = 0; i < kCells; ++i) texts.push_back(CellText(i));
    for (int i = 0; i < kButtons; ++i) labels.push_back("Install " + juce::String(i));
    for (auto _ : state) {
        g.setFont(listFont);
        for (int i = 0; i < kCells; ++i) {
            const XRect c = CellRect(i);
            const juce::Rectangle<int> r(c.left, c.top, c.Width(), c.Height());
            if (Selected(i)) {
                // The 20 pixel row is split into halves of 10. The first gradient runs from shade
                // to selected and the second back again, so the row is brightest at its middle.
                const auto top = r.withHeight(r.getHeight() / 2), bottom = r.withTrimmedTop(r.getHeight() / 2);
                g.setGradientFill(
                    juce::ColourGradient(shade, 0, float(top.getY()), selected, 0, float(top.getBottom()), false));
                g.fillRect(top);
                g.setGradientFill(juce::ColourGradient(selected, 0, float(bottom.getY()), shade, 0,
                                                       float(bottom.getBottom()), false));
                g.fillRect(bottom);
            } else {
                g.setColour(back);
                g.fillRect(r);
            }
            // This colour serves the text or marker and also the gridline below, so it has to be
            // set after the background fill.
            g.setColour(Selected(i) ? juce::Colours::white : fore);
            if (texts[i] == ".renderArrow") {
                // For cell 7 the centre is (750, 10), so the corners are (746, 6), (746, 14) and
                // (754, 10): a triangle pointing right.
                juce::Path arrow;
                arrow.addTriangle(float(r.getCentreX() - 4), float(r.getCentreY() - 4), float(r.getCentreX() - 4),
                                  float(r.getCentreY() + 4), float(r.getCentreX() + 4), float(r.getCentreY()));
                g.fillPath(arrow);
            } else if (texts[i] == ".renderCircle") {
                // Five pixels is a quarter of the cell's height of 20.
                g.fillEllipse(float(r.getX()), float(r.getY()), 5.0f, 5.0f);
            } else {
                g.drawText(texts[i], r.withTrimmedLeft(5), juce::Justification::centredLeft, true);
            }
            g.fillRect(r.getX(), r.getBottom() - 1, r.getWidth(), 1);
        }
        g.setFont(buttonFont);
        for (int i = 0; i < kButtons; ++i) {
            const XRect b = ButtonRect(i);
            const juce::Rectangle<int> r(b.left, b.top, b.Width(), b.Height());
            // Three nested fills leave a black outline, a one pixel ring and the face. The ring is
            // 60 % of the face colour: 90, 90, 110 gives 54, 54, 66.
            g.setColour(juce::Colours::black);
            g.fillRect(r);
            g.setColour(juce::Colour(54, 54, 66));
            g.fillRect(r.reduced(1));
            g.setColour(juce::Colour(90, 90, 110));
            g.fillRect(r.reduced(2));
            g.setColour(juce::Colour(230, 230, 230));
            g.drawText(labels[i], r, juce::Justification::centred, true);
        }
    }
    benchmark::DoNotOptimize(image.getPixelAt(5, 5));
}

}  // namespace

BENCHMARK(BM_Painters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJuce)->Unit(benchmark::kMillisecond);

// A main of its own keeps JUCE initialised around all the runs, as fonts and images are used
// inside them.
int main(int argc, char** argv) {
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

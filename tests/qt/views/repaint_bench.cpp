// Repaints of a 1400 x 40 host holding three text grids of 2 rows x 56 characters (the LCD
// window's content), through the offscreen port into the host's backing pixmap: the whole
// host, and one grid alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include <cstdlib>
#include <memory>

#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XView.h"

namespace {

// Two rows of 56 characters in a fixed-pitch font.
class TextGridView : public XView {
public:
    TextGridView(const XRect& frame, int unit) : XView(frame) {
        SetBackColor(XColor(10, 20, 60));
        SetForeColor(XColor(120, 220, 255));
        SetFont(XFontRegistry::GetFont("courier", 12, false, false, false));
        for (int row = 0; row < 2; ++row) {
            QString text;
            // 7 shares no factor with 26, so a row runs through all the letters before it repeats.
            // Row 0 of unit 0 starts A, H, O, V, C; row and unit shift the start, so the grids
            // differ.
            for (int i = 0; i < 56; ++i) text += QChar('A' + (i * 7 + row * 3 + unit) % 26);
            rows_[row] = text;
        }
    }
    void Draw() override {
        // Declared first so that it stays in scope for all the drawing below.
        XDrawSession session(this, false);
        ApplyColorsToPort();
        XGraphicsPort* port = Port();
        if (!port) return;
        const XRect b = Bounds(true);
        // Clears the whole view before the text, so no earlier letters show between the new ones.
        port->EraseRect(&b);
        for (int row = 0; row < 2; ++row) DrawText(XPoint(2, row * 20), rows_[row]);
    }

private:
    QString rows_[2];
};

struct Fixture {
    Fixture() {
        host = std::make_unique<XQView>();
        host->SetFrame(XRect(0, 0, 1400, 40));
        root = new XView(XRect(0, 0, 1400, 40));
        for (int unit = 0; unit < 3; ++unit) {
            // Frames of 466 give 0..466, 466..932 and 932..1398, leaving the last two pixels of
            // the root uncovered.
            grids[unit] = new TextGridView(XRect(unit * 466, 0, unit * 466 + 466, 40), unit);
            root->AddChild(grids[unit]);
        }
        host->AddView(root);
        host->show();
        // Carries out the first paint here, so that it is not counted in the first timed pass.
        host->FlushUpdate();
    }
    std::unique_ptr<XQView> host;
    XView* root = nullptr;
    TextGridView* grids[3] = {};
};

// Built on the first call, which comes from a benchmark run after main has made the QApplication
// that widgets need. Both benchmarks share it. It is not deleted, so no widget is destroyed after
// the application object.
Fixture& TheFixture() {
    static Fixture* f = new Fixture();
    return *f;
}

void BM_FullRepaint(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        // Marks the whole root as needing paint; the flush then paints inside the timed pass.
        f.root->Invalidate();
        f.host->FlushUpdate();
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

void BM_OneGridRepaint(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        f.grids[1]->Invalidate();
        f.host->FlushUpdate();
    }
}
BENCHMARK(BM_OneGridRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this when the application object is made, so it must be set before that. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the arguments it knows; anything left over ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of the LCD text grid: writing a full 2 x 56 grid as the surface link does
// (1004009 messages, one per field of 7 characters, through the application looper's port,
// drawn into the grid's port and flushed into the host's backing pixmap), and the latency
// from a post on another thread to the flushed pixels. The drawing alone, the same 16 fields
// written straight into a grid, is measured drawn in runs (charByChar 0) beside one
// character at a time through the toolkit's text drawing (charByChar 1), with the view's
// own font and with a monospaced font wider than the cells, as the surface window's narrow
// layout has it (font 1).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "../../support/QtBenchApp.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "qt/views/XFont.h"
#include "qt/views/XQView.h"
#include "qt/views/XQtAppGlue.h"
#include "qt/widgets/XLCDText.h"

namespace {

struct Fixture {
    Fixture() : app(&th::bench::QtBenchApp("lcdgrid_bench")), host(th::test::ShowHost(600, 200)) {
        for (int i = 0; i < 3; ++i) {
            auto* lcd = new XLCDView();
            lcd->SetFrame(XRect(10, 10 + 60 * i, 570, 50 + 60 * i));
            lcd->numRows = 2;
            lcd->numCols = 56;
            lcd->numFields = 8;
            lcd->topIndent = 3;
            lcd->lineSpacing = 3;
            lcd->brighten = true;
            lcd->litColor = XColor(255, 255, 255, 255);
            lcd->SetForeColor(XColor(0, 200, 0, 255));
            lcd->SetBackColor(XColor(0, 0, 0, 255));
            host->AddView(lcd);
            grids[i] = lcd;
        }
        host->FlushUpdate();
    }
    // One round of the looper without the application's 1 ms sleep.
    void Round() { app->XLooper::DispatchOnce(false); }

    XQtApplication* app = nullptr;
    XQView* host = nullptr;
    XLCDView* grids[3] = {};
};

Fixture& F() {
    static Fixture* f = new Fixture();
    return *f;
}

XMessage FieldMessage(const char* text, int32 row, int32 col, int32 unit) {
    XMessage m(kXMsgLCDText);
    m.AddString("lcd_text", text);
    m.AddInt32("row", row);
    m.AddInt32("col", col);
    m.AddInt32("surfaceIndex", unit);
    return m;
}

void BM_WriteFull2x56Grid(benchmark::State& state) {
    Fixture& f = F();
    XMessenger target(f.grids[0]);
    int n = 0;
    for (auto _ : state) {
        char text[16];
        for (int row = 0; row < 2; ++row)
            for (int field = 0; field < 8; ++field) {
                std::snprintf(text, sizeof text, "F%d%05d", field, n % 100000);
                XMessage m = FieldMessage(text, row, field * 7, 0);
                (void)target.SendMessage(&m);  // timed here; the tests check the result
            }
        f.Round();
        f.host->FlushUpdate();
        ++n;
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_WriteFull2x56Grid)->Unit(benchmark::kMicrosecond);

void BM_DrawFull2x56Grid(benchmark::State& state) {
    Fixture& f = F();
    XLCDView* lcd = f.grids[2];
    static XFont* const ownFont = lcd->Font();
    if (state.range(1) == 0) {
        lcd->SetFont(ownFont);
        lcd->autoTextWidth = true;
        state.SetLabel("own font");
    } else {
        lcd->SetFont(XFontRegistry::GetFont("DejaVu Sans Mono", 10, false, false, false));
        lcd->autoTextWidth = false;
        lcd->textWidth = 6.0f;
        state.SetLabel("mono 10 px in 6 px cells");
    }
    lcd->RedrawAllRows();
    SetLCDDrawsCharByChar(state.range(0) != 0);
    int n = 0;
    for (auto _ : state) {
        char text[16];
        for (int row = 0; row < 2; ++row)
            for (int field = 0; field < 8; ++field) {
                std::snprintf(text, sizeof text, "F%d%05d", field, n % 100000);
                lcd->PutText(text, unsigned(row), unsigned(field * 7));
            }
        ++n;
    }
    SetLCDDrawsCharByChar(false);
    state.SetItemsProcessed(state.iterations() * 112);
}
BENCHMARK(BM_DrawFull2x56Grid)
    ->ArgNames({"charByChar", "font"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_PostToFlushedPixels(benchmark::State& state) {
    Fixture& f = F();
    XMessenger target(f.grids[1]);
    int n = 0;
    for (auto _ : state) {
        char text[16];
        std::snprintf(text, sizeof text, "L%06d", n++ % 1000000);
        std::atomic<int64_t> posted{0};
        std::thread poster([&] {
            XMessage m = FieldMessage(text, 1, 14, 1);
            posted = std::chrono::steady_clock::now().time_since_epoch().count();
            (void)target.SendMessage(&m);  // timed here; the tests check the result
        });
        while (f.grids[1]->RowText(1).compare(14, 7, text) != 0) f.Round();
        f.host->FlushUpdate();
        const int64_t done = std::chrono::steady_clock::now().time_since_epoch().count();
        poster.join();
        state.SetIterationTime(static_cast<double>(done - posted.load()) * 1e-9);
    }
}
BENCHMARK(BM_PostToFlushedPixels)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Benchmarks of a file browser shown in an offscreen host on a folder of 10,000 files (and
// of 100 files beside it): navigating there (reading the folder, building the rows and
// sorting them by name), reversing the order by the name column, the folder read alone,
// and a full repaint of the list.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/XApplication.h"
#include "core/XFolderScan.h"
#include "filebrowser/XFileBrowser.h"
#include "platform/Paths.h"
#include "qt/XQView.h"
#include "qt/XQtAppGlue.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    Fixture() {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A machine root of its own, removed at exit.
        char pattern[] = "/tmp/listing_bench_XXXXXX";
        if (const char* dir = mkdtemp(pattern)) root = dir;
        setenv("TARNHOLT_ROOT", root.c_str(), 1);
        MakeFolder("C:\\Many", 10000);
        MakeFolder("C:\\Few", 100);
        static int argc = 1;
        static char name[] = "listing_bench";
        static char* argv[] = {name, nullptr};
        XApplication::SetExitPauses(0, 0);
        app = new XQtApplication(argc, argv, "listing_bench");
        host = new XQView();
        host->resize(820, 620);
        host->show();
        browser = new XFileBrowser("Bench");
        XMessage m(0);
        m.AddRect("frame", XRect(0, 0, 800, 600));
        browser->Configure(m);
        host->AddView(browser);
        host->FlushUpdate();
    }
    ~Fixture() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    // n files with names in no particular order.
    static void MakeFolder(const char* windowsPath, int n) {
        const fs::path folder = platform::ToHostPath(windowsPath);
        fs::create_directories(folder);
        for (int i = 0; i < n; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "take%05d.wav", (i * 7919) % n);
            std::ofstream(folder / file) << "x";
        }
    }

    std::string root;
    XQtApplication* app = nullptr;
    XQView* host = nullptr;
    XFileBrowser* browser = nullptr;
};

Fixture& F() {
    static Fixture* f = new Fixture();
    return *f;
}

const char* FolderOf(int64_t files) {
    return files > 100 ? "C:\\Many" : "C:\\Few";
}

void BM_Navigate(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        f.browser->Navigate(FolderOf(state.range(0)));
        benchmark::DoNotOptimize(f.browser->List()->CountRows());
    }
    state.counters["rows"] = f.browser->List()->CountRows();
}
BENCHMARK(BM_Navigate)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// A click on the name column's title: the rows reversed, and back on the next click.
void BM_SortToggle(benchmark::State& state) {
    Fixture& f = F();
    f.browser->Navigate(FolderOf(state.range(0)));
    for (auto _ : state) f.browser->List()->SortByColumn(1, true);
}
BENCHMARK(BM_SortToggle)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// The folder read alone (the listing the browser builds its rows from), for comparison.
void BM_ReadFolder(benchmark::State& state) {
    F();
    XFolderScan scan;
    for (auto _ : state) {
        scan.ScanPath(FolderOf(state.range(0)), true, "*");
        benchmark::DoNotOptimize(scan.CountEntries());
    }
}
BENCHMARK(BM_ReadFolder)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
    Fixture& f = F();
    f.browser->Navigate(FolderOf(state.range(0)));
    f.host->FlushUpdate();
    for (auto _ : state) {
        f.browser->List()->Invalidate();
        f.host->FlushUpdate();
    }
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

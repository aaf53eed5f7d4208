// Benchmarks of a file browser shown in an offscreen host on a folder of 10,000 files (and
// of 100 files beside it): navigating there (reading the folder, building the rows and
// sorting them by name), reversing the order by the name column, the folder read alone,
// and a full repaint of the list.
#include <benchmark/benchmark.h>

#include "../../support/BenchTempFolder.h"
#include "ListingBenchSupport.h"
#include "core/XFolderScan.h"
#include "qt/filebrowser/XFileBrowser.h"

namespace {

// The machine root is the program's temporary folder (see main).
struct Fixture {
    Fixture() {
        th::bench::MakeTakes("C:\\Many", 10000, 7919);
        th::bench::MakeTakes("C:\\Few", 100, 7919);
        host = th::bench::StartListingHost("listing_bench");
        browser = new XFileBrowser("Bench");
        XMessage m(0);
        m.AddRect("frame", XRect(0, 0, 800, 600));
        browser->Configure(m);
        host->AddView(browser);
        host->FlushUpdate();
    }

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
        (void)scan.ScanPath(FolderOf(state.range(0)), true, "*");  // timed here; the tests check the result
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

int main(int argc, char** argv) {
    return th::bench::RunInTempFolder(argc, argv, "listing-bench");
}

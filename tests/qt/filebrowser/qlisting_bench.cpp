// Benchmarks of the file browser pane shown in an offscreen host on a folder of 10,000
// files: going there (reading the folder, building the rows, sorting them by name) and
// reversing the order by the name column.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "../../support/BenchTempFolder.h"
#include "ListingBenchSupport.h"
#include "qt/filebrowser/XQFileBrowser.h"
#include "platform/Paths.h"

namespace {

// The machine root is the program's temporary folder (see main).
struct Fixture {
    Fixture() {
        th::bench::MakeTakes("C:\\Many", 10000, 1);
        std::filesystem::create_directories(platform::ToHostPath("C:\\Empty"));
        host = th::bench::StartListingHost("qlisting_bench");
        pane = new XQFileBrowser("Bench");
        pane->SetPath("C:\\Empty", true);
        pane->SetFrame(XRect(0, 0, 800, 600));
        host->AddView(pane);
    }

    XQView* host = nullptr;
    XQFileBrowser* pane = nullptr;
};

Fixture& Get() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_PaneEntersFolderOf10000Files(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        f.pane->SetPath("C:\\Many", true);
        benchmark::DoNotOptimize(f.pane->List()->CountRows());
        state.PauseTiming();
        f.pane->SetPath("C:\\Empty", true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaneEntersFolderOf10000Files)->Unit(benchmark::kMillisecond);

void BM_PaneReversesItsRowsByName(benchmark::State& state) {
    Fixture& f = Get();
    f.pane->SetPath("C:\\Many", true);
    for (auto _ : state) f.pane->List()->SortByColumn(1, true);
}
BENCHMARK(BM_PaneReversesItsRowsByName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return th::bench::RunInTempFolder(argc, argv, "qlisting-bench");
}

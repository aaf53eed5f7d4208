// Benchmarks of the file browser pane shown in an offscreen host on a folder of 10,000
// files: going there (reading the folder, building the rows, sorting them by name) and
// reversing the order by the name column.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/XApplication.h"
#include "filebrowser/XQFileBrowser.h"
#include "platform/Paths.h"
#include "qt/XQView.h"
#include "qt/XQtAppGlue.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    // The order matters: Qt picks its platform when the application object is built, so the
    // variable is set before that, and a platform already chosen outside is kept. The machine root
    // is set before the first Windows path is turned into a host path.
    Fixture() {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char pattern[] = "/tmp/qlisting_bench_XXXXXX";
        if (const char* dir = mkdtemp(pattern)) root = dir;
        setenv("TARNHOLT_ROOT", root.c_str(), 1);
        const fs::path folder = platform::ToHostPath("C:\\Many");
        fs::create_directories(folder);
        fs::create_directories(platform::ToHostPath("C:\\Empty"));
        for (int i = 0; i < 10000; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "take%05d.wav", i);
            std::ofstream(folder / file) << "x";
        }
        // Qt refers to argc and argv for as long as the application lives, so they are static and
        // not locals of the constructor.
        static int argc = 1;
        static char name[] = "qlisting_bench";
        static char* argv[] = {name, nullptr};
        XApplication::SetExitPauses(0, 0);
        app = new XQtApplication(argc, argv, "qlisting_bench");
        host = new XQView();
        host->resize(820, 620);
        host->show();
        pane = new XQFileBrowser("Bench");
        // The pane starts in the empty folder, so the first timed step already enters the large
        // folder from elsewhere.
        pane->SetPath("C:\\Empty", true);
        pane->SetFrame(XRect(0, 0, 800, 600));
        host->AddView(pane);
    }
    ~Fixture() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }

    std::string root;
    XQtApplication* app = nullptr;
    XQView* host = nullptr;
    XQFileBrowser* pane = nullptr;
};

// Built on first use and shared by both benchmarks, so the 10,000 files are written once per run.
Fixture& Get() {
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_PaneEntersFolderOf10000Files(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        f.pane->SetPath("C:\\Many", true);
        benchmark::DoNotOptimize(f.pane->List()->CountRows());
        // Going back to the empty folder is left out of the time, yet must happen each round so
        // that the next one really enters the large folder.
        state.PauseTiming();
        f.pane->SetPath("C:\\Empty", true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaneEntersFolderOf10000Files)->Unit(benchmark::kMillisecond);

void BM_PaneReversesItsRowsByName(benchmark::State& state) {
    Fixture& f = Get();
    // The folder is entered before the loop, so only the sorting is timed.
    f.pane->SetPath("C:\\Many", true);
    for (auto _ : state) f.pane->List()->SortByColumn(1, true);
}
BENCHMARK(BM_PaneReversesItsRowsByName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Log lines whose text argument grows by one folder per line (an installer's source folder
// set again and again), written as lines are now (text arguments bounded, lines written out
// every 100 ms) and as they were before (whole texts, a write per line), side by side:
// "before" 1 is the old way. The argument "lines" is the number of lines per log; the
// time per line should not grow with it.
#include <benchmark/benchmark.h>

#include <string>

#include "../support/BenchTempFolder.h"
#include "core/XLog.h"

namespace {

void BM_LogGrowingPath(benchmark::State& state) {
    const bool before = state.range(0) != 0;
    const int lines = int(state.range(1));
    SetLogLinesAsBefore(before);
    state.SetLabel(before ? "whole texts, a write per line" : "bounded texts, buffered");
    const std::string file = (th::bench::TempFolder() / "log.txt").string();
    for (auto _ : state) {
        XLog* log = OpenLog(false, file.c_str(), true);
        std::string folder = "C:\\Temp";
        for (int i = 0; i < lines; ++i) {
            folder += "\\Files";
            LogPrintfTo(log, "Set Source Dir: %s", folder.c_str());
        }
        CloseLog(log);
    }
    SetLogLinesAsBefore(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
}
BENCHMARK(BM_LogGrowingPath)
    ->ArgNames({"before", "lines"})
    ->Args({1, 5000})
    ->Args({0, 5000})
    ->Args({1, 20000})
    ->Args({0, 20000})
    ->Args({0, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return th::bench::RunInTempFolder(argc, argv, "log-bench");
}

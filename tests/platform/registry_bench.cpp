// Registry costs: value reads and writes through the cached prepared statements, and key
// opening. Runs in a temporary machine root of its own.
#include <benchmark/benchmark.h>

#include <string>

#include "../support/BenchTempFolder.h"
#include "platform/Registry.h"

using namespace platform;

namespace {

RegKey BenchKey() {
    static RegKey key = [] {
        RegKey k = 0;
        (void)RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Bench\\Prefs",
                           k);              // timed here; the tests check the result
        (void)RegSetDword(k, "dword", 42);  // timed here; the tests check the result
        (void)RegSetString(k, "string",
                           "gui\\LockWindow value of moderate length");  // timed here; the tests check the result
        for (int i = 0; i < 200; ++i)
            (void)RegSetDword(k, "filler" + std::to_string(i), uint32(i));  // timed here; the tests check the result
        return k;
    }();
    return key;
}

void BM_QueryDword(benchmark::State& state) {
    const RegKey k = BenchKey();
    uint32 v = 0;
    for (auto _ : state) {
        if (RegQueryDword(k, "Dword", v) != kXOk) state.SkipWithError("query failed");
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_QueryDword);

void BM_QueryString(benchmark::State& state) {
    const RegKey k = BenchKey();
    std::string s;
    for (auto _ : state) {
        if (RegQueryString(k, "string", s) != kXOk) state.SkipWithError("query failed");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_QueryString);

void BM_QueryMissing(benchmark::State& state) {
    const RegKey k = BenchKey();
    uint32 v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(RegQueryDword(k, "missing", v));
}
BENCHMARK(BM_QueryMissing);

void BM_SetDword(benchmark::State& state) {
    const RegKey k = BenchKey();
    uint32 i = 0;
    for (auto _ : state)
        if (RegSetDword(k, "counter", ++i) != kXOk) state.SkipWithError("write failed");
}
BENCHMARK(BM_SetDword);

void BM_SetString(benchmark::State& state) {
    const RegKey k = BenchKey();
    for (auto _ : state)
        if (RegSetString(k, "text", "1.2.3.4") != kXOk) state.SkipWithError("write failed");
}
BENCHMARK(BM_SetString);

void BM_OpenCloseKey(benchmark::State& state) {
    BenchKey();
    for (auto _ : state) {
        RegKey k = 0;
        if (RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Bench\\Prefs", k) != kXOk)
            state.SkipWithError("open failed");
        (void)RegCloseKey(k);  // timed here; the tests check the result
    }
}
BENCHMARK(BM_OpenCloseKey);

}  // namespace

int main(int argc, char** argv) {
    return th::bench::RunInTempFolder(argc, argv, "registry-bench", &RegShutdown);
}

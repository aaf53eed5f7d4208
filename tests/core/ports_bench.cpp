// Benchmarks of message ports across threads: producer threads posting to a running
// looper, and raw blocks from producer threads to a reader, each with every port keeping
// its own lock (shared 0) and with all port operations also taking one lock shared by all
// ports, as they did before (shared 1). The argument "producers" is the number of
// producer threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XPort.h"

#include "../support/BenchCounter.h"
#include "../support/BenchProducers.h"

namespace {

constexpr int kBatch = 2000;

// Both lock modes with one and with two producer threads.
void SharedAndProducers(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shared", "producers"})->Args({1, 1})->Args({0, 1})->Args({1, 2})->Args({0, 2});
}

void SetUp(benchmark::State& state) {
    SetPortsShareOneLock(state.range(0) != 0);
    state.SetLabel(state.range(0) != 0 ? "one lock for all ports" : "a lock per port");
}

// Producer threads post kBatch messages each to a handler of a running looper; one
// iteration ends when the looper has delivered them all.
void BM_ProducersToLooper(benchmark::State& state) {
    SetUp(state);
    PostFromProducers(state, int(state.range(1)), kBatch, "bench-ports");
    SetPortsShareOneLock(false);
}
BENCHMARK(BM_ProducersToLooper)->Apply(SharedAndProducers)->UseRealTime();

// Producer threads write 64-byte blocks to a port that this thread reads, waiting when
// it is empty, as a looper's round does.
void BM_ProducersToReader(benchmark::State& state) {
    SetUp(state);
    const int producers = int(state.range(1));
    const int32 port = CreatePort("bench", 255);
    {
        Producers threads(producers, [&](int) {
            uint8 data[64] = {};
            for (int i = 0; i < kBatch; ++i) WritePort(port, 1, data, sizeof data);
        });
        std::vector<uint8> buffer(256);
        for (auto _ : state) {
            threads.Start();
            int32 length = 0;
            for (int i = 0; i < kBatch * producers; ++i)
                if (ReadPortBlock(port, nullptr, buffer, &length, platform::kInfinite) != 0)
                    state.SkipWithError("read failed");
            threads.Finish();
        }
    }
    DeletePort(port);
    SetPortsShareOneLock(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch * producers);
}
BENCHMARK(BM_ProducersToReader)->Apply(SharedAndProducers)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

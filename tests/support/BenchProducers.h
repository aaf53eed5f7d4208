// Producer threads for the cross-thread benchmarks: each thread runs one job per round;
// the benchmark starts a round and waits until every producer has finished it.
#pragma once

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchCounter.h"
#include "core/XChunkPool.h"
#include "core/XLooper.h"

// Chunks that the message pools take from the heap once the first iteration has grown them:
// reported per 1,000 messages as "heap_chunks_per_1k" (0 when every message reuses pooled
// storage).
class ChunkCounter {
public:
    void AfterIteration() {
        const int64_t made = XChunkPool::AllStats().chunksMade;
        if (fIterations++ == 0) fFirst = made;
        fLast = made;
    }
    void Report(benchmark::State& state, int64_t messagesPerIteration) const {
        if (fIterations < 2) return;
        state.counters["heap_chunks_per_1k"] =
            double(fLast - fFirst) * 1000.0 / double(messagesPerIteration * (fIterations - 1));
    }

private:
    int64_t fIterations = 0;
    int64_t fFirst = 0;
    int64_t fLast = 0;
};

class Producers {
public:
    Producers(int count, std::function<void(int)> job) : fJob(std::move(job)) {
        for (int i = 0; i < count; ++i) fThreads.emplace_back([this, i] { Loop(i); });
    }
    ~Producers() {
        {
            std::lock_guard<std::mutex> g(fLock);
            fStop = true;
        }
        fGo.notify_all();
        for (auto& t : fThreads) t.join();
    }
    Producers(const Producers&) = delete;
    Producers& operator=(const Producers&) = delete;

    // Starts one round of every producer.
    void Start() {
        std::lock_guard<std::mutex> g(fLock);
        ++fRound;
        fBusy = int(fThreads.size());
        fGo.notify_all();
    }
    // Waits until every producer has finished its round.
    void Finish() {
        std::unique_lock<std::mutex> g(fLock);
        fDone.wait(g, [this] { return fBusy == 0; });
    }

private:
    void Loop(int index) {
        int64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> g(fLock);
                fGo.wait(g, [&] { return fStop || fRound != seen; });
                if (fStop) return;
                seen = fRound;
            }
            fJob(index);
            std::lock_guard<std::mutex> g(fLock);
            if (--fBusy == 0) fDone.notify_all();
        }
    }

    std::function<void(int)> fJob;
    std::vector<std::thread> fThreads;
    std::mutex fLock;
    std::condition_variable fGo, fDone;
    int64_t fRound = 0;
    int fBusy = 0;
    bool fStop = false;
};

// Producer threads post batch messages each (what 1000, int32 "value") to a handler of a
// running looper; one iteration ends when the looper has delivered them all.
inline void PostFromProducers(benchmark::State& state, int producers, int batch, const char* looperName) {
    XLooper looper(looperName);
    CountingHandler handler;
    looper.AddHandler(&handler);
    looper.Run();
    {
        Producers threads(producers, [&](int) {
            for (int i = 0; i < batch; ++i) {
                XMessage m(1000);
                m.AddInt32("value", i);
                (void)handler.PostMessage(&m);  // timed here; the tests check the result
            }
        });
        int64_t sent = 0;
        ChunkCounter chunks;
        for (auto _ : state) {
            sent += int64_t(batch) * producers;
            handler.counter.Expect(sent);
            threads.Start();
            handler.counter.Wait();
            threads.Finish();
            chunks.AfterIteration();
        }
        chunks.Report(state, int64_t(batch) * producers);
    }
    looper.StopThread();
    state.SetItemsProcessed(int64_t(state.iterations()) * batch * producers);
}

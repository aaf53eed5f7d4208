// Benchmarks of the message loop: posting and dispatching batches of 1,000 and 10,000
// messages on one thread and from 1, 2 and 4 producer threads to a running looper, beside
// Qt's postEvent and event loop doing the same work (into a QThread across threads), so that
// the cost per message can be compared at both depths; and flattening and reading back
// messages of 5, 50 and 500 fields.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"

#include "../support/BenchCounter.h"
#include "../support/BenchProducers.h"

#ifdef TH_BENCH_QT
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#endif

namespace {

// Every case runs with batches of 1,000 and 10,000 messages (the "batch" argument): ten
// times the messages should cost ten times the time, and items_per_second should stay.
void Batches(benchmark::internal::Benchmark* b) {
    b->ArgName("batch")->Arg(1000)->Arg(10000);
}
void ProducersAndBatches(benchmark::internal::Benchmark* b) {
    b->ArgNames({"producers", "batch"});
    for (int producers : {1, 2, 4})
        for (int batch : {1000, 10000}) b->Args({producers, batch});
    b->UseRealTime();
}

void BM_LooperSameThread(benchmark::State& state) {
    const int batch = int(state.range(0));
    XLooper looper("bench");
    CountingHandler handler;
    looper.AddHandler(&handler);
    ChunkCounter chunks;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            XMessage m(1000);
            m.AddInt32("value", i);
            (void)handler.PostMessage(&m);  // timed here; the tests check the result
        }
        looper.DispatchOnce(false);
        chunks.AfterIteration();
    }
    chunks.Report(state, batch);
    if (handler.counter.Count() != int64_t(state.iterations()) * batch) state.SkipWithError("lost messages");
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_LooperSameThread)->Apply(Batches);

// Producer threads post a batch of messages each to a handler of a running looper; one
// iteration ends when the looper has delivered them all.
void BM_LooperCrossThread(benchmark::State& state) {
    PostFromProducers(state, int(state.range(0)), int(state.range(1)), "bench-thread");
}
BENCHMARK(BM_LooperCrossThread)->Apply(ProducersAndBatches);

#ifdef TH_BENCH_QT

QCoreApplication* App() {
    static int argc = 1;
    static char name[] = "looper_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return app;
}

const QEvent::Type kBenchEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class ValueEvent : public QEvent {
public:
    explicit ValueEvent(int v) : QEvent(kBenchEvent), value(v) {}
    int value;
};

class CountingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kBenchEvent) {
            sum += static_cast<ValueEvent*>(e)->value;
            counter.Hit();
            return true;
        }
        return QObject::event(e);
    }
    Counter counter;
    int64_t sum = 0;
};

void BM_QtSameThread(benchmark::State& state) {
    const int batch = int(state.range(0));
    App();
    CountingObject receiver;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) QCoreApplication::postEvent(&receiver, new ValueEvent(i));
        QCoreApplication::processEvents();
    }
    if (receiver.counter.Count() != int64_t(state.iterations()) * batch) state.SkipWithError("lost events");
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_QtSameThread)->Apply(Batches);

// The same with Qt: producer threads post events to an object living in a QThread.
void BM_QtCrossThread(benchmark::State& state) {
    App();
    const int producers = int(state.range(0));
    const int batch = int(state.range(1));
    QThread thread;
    auto* receiver = new CountingObject;
    receiver->moveToThread(&thread);
    thread.start();
    {
        Producers threads(producers, [&](int) {
            for (int i = 0; i < batch; ++i) QCoreApplication::postEvent(receiver, new ValueEvent(i));
        });
        int64_t sent = 0;
        for (auto _ : state) {
            sent += int64_t(batch) * producers;
            receiver->counter.Expect(sent);
            threads.Start();
            receiver->counter.Wait();
            threads.Finish();
        }
    }
    thread.quit();
    thread.wait();
    delete receiver;
    state.SetItemsProcessed(int64_t(state.iterations()) * batch * producers);
}
BENCHMARK(BM_QtCrossThread)->Apply(ProducersAndBatches);

#endif  // TH_BENCH_QT

XMessage MessageOf(int fields) {
    XMessage m(2000);
    for (int i = 0; i < fields; ++i) {
        const std::string name = "field" + std::to_string(i);
        switch (i % 4) {
            case 0: m.AddInt32(name.c_str(), i); break;
            case 1: m.AddString(name.c_str(), "some text"); break;
            case 2: m.AddRect(name.c_str(), XRect(i, i, i + 10, i + 10)); break;
            default: m.AddFloat(name.c_str(), float(i)); break;
        }
    }
    return m;
}

// Seconds per field (shown with an SI prefix: "4.2n" is 4.2 ns).
void PerField(benchmark::State& state, int fields) {
    state.counters["time_per_field"] =
        benchmark::Counter(double(fields), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Flatten(benchmark::State& state) {
    const int fields = int(state.range(0));
    const XMessage m = MessageOf(fields);
    std::vector<uint8> buffer(m.FlattenedSize());
    for (auto _ : state) {
        m.Flatten(buffer.data(), uint32(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    PerField(state, fields);
}
BENCHMARK(BM_Flatten)->Arg(5)->Arg(50)->Arg(500);

void BM_Unflatten(benchmark::State& state) {
    const int fields = int(state.range(0));
    const XMessage m = MessageOf(fields);
    std::vector<uint8> buffer(m.FlattenedSize());
    m.Flatten(buffer.data(), uint32(buffer.size()));
    for (auto _ : state) {
        XMessage back;
        if (back.Unflatten(buffer.data(), buffer.size()) != 0) state.SkipWithError("unflatten failed");
        benchmark::DoNotOptimize(back.FlattenedSize());
    }
    PerField(state, fields);
}
BENCHMARK(BM_Unflatten)->Arg(5)->Arg(50)->Arg(500);

}  // namespace

BENCHMARK_MAIN();

// Delivery counting for the message benchmarks: a counter that wakes a waiter once a
// target count is reached, and a handler that sums the "value" of every message it gets.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/XHandler.h"
#include "core/XMessage.h"

// Counts deliveries and wakes a waiter once a target count is reached. The counter lies on
// cache lines of its own, so that the threads posting to the object that holds it do not
// slow down every count.
class alignas(64) Counter {
public:
    void Hit() {
        const int64_t n = ++fCount;
        if (n == fTarget.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> g(fLock);
            fDone.notify_all();
        }
    }
    void Expect(int64_t target) { fTarget = target; }
    void Wait() {
        std::unique_lock<std::mutex> g(fLock);
        fDone.wait(g, [this] { return fCount.load() >= fTarget.load(); });
    }
    int64_t Count() const { return fCount.load(); }

private:
    alignas(64) std::atomic<int64_t> fCount{0};
    std::atomic<int64_t> fTarget{-1};
    std::mutex fLock;
    std::condition_variable fDone;
};

class CountingHandler : public XHandler {
public:
    void MessageReceived(XMessage* m) override {
        sum += m->GetInt32("value");
        counter.Hit();
    }
    Counter counter;
    int64_t sum = 0;
};

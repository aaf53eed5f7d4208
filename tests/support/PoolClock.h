// Test support: the chunk pools' keep-window clock, moved by hand.
#pragma once

#include <atomic>

#include "core/XChunkPool.h"

namespace th::test {

inline std::atomic<int64> gPoolNow{1000000};
inline int64 PoolNow() {
    return gPoolNow.load();
}

// The pools' keep windows run on a clock that stands still unless moved, for the life of
// the guard: a test states when the windows pass, however long its work takes.
class PoolClock {
public:
    PoolClock() {
        gPoolNow = XChunkPool::Now();
        XChunkPool::SetClock(&PoolNow);
    }
    ~PoolClock() { XChunkPool::SetClock(nullptr); }
    PoolClock(const PoolClock&) = delete;
    PoolClock& operator=(const PoolClock&) = delete;

    void Advance(int64 ms) { gPoolNow += ms; }
};

}  // namespace th::test

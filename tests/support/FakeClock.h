// Test support: the looper's millisecond clock, moved by hand.
#pragma once

#include <atomic>

#include "core/XLooper.h"

namespace th::test {

// The fake time in milliseconds (atomic: loopers on other threads read it too).
inline std::atomic<uint32> gFakeTick{1000};
inline uint32 FakeTick() {
    return gFakeTick.load();
}

// The looper's pulses run on the fake clock for the life of the guard, starting at start.
class FakeClock {
public:
    explicit FakeClock(uint32 start = 1000) {
        gFakeTick = start;
        XLooper::SetTickSource(&FakeTick);
    }
    ~FakeClock() { XLooper::SetTickSource(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Advance(uint32 ms) { gFakeTick += ms; }
    void Set(uint32 ms) { gFakeTick = ms; }
};

}  // namespace th::test

// Clocks: the performance counter, the cycle counter and the tick count.
#pragma once

#include "platform/Types.h"

namespace platform {

// The monotonic clock in nanoseconds; its frequency is 1e9 per second.
uint64 PerformanceCounter();
uint64 PerformanceFrequency();
// The processor's time stamp counter on x86, else the monotonic clock in nanoseconds.
uint64 CycleCounter();
// Monotonic milliseconds; wraps at 32 bits.
uint32 TickCount();
void SleepMs(uint32 ms);

}  // namespace platform

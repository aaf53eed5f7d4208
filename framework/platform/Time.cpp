/*
 * Reads time from CLOCK_MONOTONIC, deriving the millisecond tick from the nanosecond counter, and
 * sleeps through nanosleep.
 */
#include "platform/Time.h"

#include <ctime>
#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace platform {

uint64 PerformanceCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64(ts.tv_sec) * 1000000000ull + uint64(ts.tv_nsec);
}

uint64 PerformanceFrequency() {
    return 1000000000ull;
}

uint64 CycleCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return PerformanceCounter();
#endif
}

uint32 TickCount() {
    return uint32(PerformanceCounter() / 1000000ull);
}

void SleepMs(uint32 ms) {
    timespec ts{};
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    // A signal that interrupts the sleep leaves the unslept time in ts, so the next pass sleeps
    // only for the remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

}  // namespace platform

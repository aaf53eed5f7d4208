// Threads and synchronisation: ids, priority levels, names, and Windows-shaped critical
// sections, semaphores and events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Types.h"

namespace platform {

constexpr uint32 kInfinite = 0xFFFFFFFF;

// The kernel's id of the calling thread (gettid).
uint32 CurrentThreadId();
uint32 CurrentProcessId();

// The framework's priority levels 0 (lowest) to 6 (highest), 3 normal. The level is
// recorded for the thread and mapped to a nice value where the process may set it; a
// refused change is never fatal. Levels outside 0..6 are clamped.
void SetCurrentThreadLevel(int32 level);
// The level last set on the calling thread (3 when never set).
int32 CurrentThreadLevel();
// The thread's name as the system shows it (at most 15 bytes are kept).
void SetCurrentThreadName(const char* name);
// The ids of the threads of a process (from /proc/<pid>/task); empty when it is gone.
std::vector<uint32> ListProcessThreads(uint32 pid);

// A critical section: a lock the owning thread may take again. Taking it when it is free
// costs one atomic operation, taking it again none, and leaving it one; a thread that finds
// it held by another sleeps on a futex until it is left.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock() {
        if (TryLock()) return;
        LockContended();
        owner_.store(Self(), std::memory_order_relaxed);
        depth_ = 1;
    }
    void Unlock() {
        if (--depth_ > 0) return;
        owner_.store(0, std::memory_order_relaxed);
        if (state_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) WakeOne();
    }
    // Whether a thread other than the holder has asked for the lock since it was taken (it
    // may have given up, or been served meanwhile); for the holder, which may then leave it
    // to them for a moment.
    bool Wanted() const { return state_.load(std::memory_order_relaxed) == kHeldWithSleepers; }
    bool TryLock() {
        const uintptr_t self = Self();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        uint32 free = kFree;
        if (!state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }

private:
    enum : uint32 { kFree = 0, kHeld = 1, kHeldWithSleepers = 2 };
    // Names the calling thread while it lives: its thread pointer.
    static uintptr_t Self() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
    void LockContended();
    void WakeOne();

    std::atomic<uint32> state_{kFree};
    // The holding thread (0 when none): only the holder sets it to itself, so a thread that
    // reads itself there holds the lock.
    std::atomic<uintptr_t> owner_{0};
    uint32 depth_ = 0;  // changed by the holder only
};

// Holds a RecursiveLock for a scope.
class ScopedLock {
public:
    explicit ScopedLock(RecursiveLock& lock) : lock_(lock) { lock_.Lock(); }
    ~ScopedLock() { lock_.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    RecursiveLock& lock_;
};

// A counting semaphore with a maximum count.
class Semaphore {
public:
    static constexpr int32 kAcquired = 0;
    static constexpr int32 kTimedOut = 2;

    explicit Semaphore(int32 initial, int32 maximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds count; false (and no change) when that would pass the maximum or count < 1.
    bool Release(int32 count = 1);
    // Takes one; kAcquired, or kTimedOut after timeoutMs (kInfinite waits for ever).
    int32 Acquire(uint32 timeoutMs);
    int32 Count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int32 count_;
    int32 maximum_;
};

// An event: manual-reset events stay set until reset and release every waiter;
// auto-reset events release one waiter and reset themselves.
class Event {
public:
    explicit Event(bool manualReset, bool initial = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was set within timeoutMs (kInfinite waits for ever).
    bool Wait(uint32 timeoutMs);
    bool IsSet() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool manualReset_;
    bool set_;
};

}  // namespace platform

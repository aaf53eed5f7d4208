// The framework's critical-section lock and the scope lock over any lockable object.
#pragma once

#include <atomic>

#include "core/XLockable.h"
#include "platform/Threads.h"

// A recursive lock with a nesting count over all threads.
// Threads: any thread; Unlock only by the thread that holds it.
class XLocker : public XLockable {
public:
    XLocker();
    ~XLocker() override;
    XLocker(const XLocker&) = delete;
    XLocker& operator=(const XLocker&) = delete;

    void Lock() override {
        lock_.Lock();
        // Only the holder changes the count, so plain loads and stores suffice.
        nesting_.store(nesting_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // Nesting - 1 unless already 0, then leaves the lock.
    void Unlock() override {
        int32 n = nesting_.load(std::memory_order_relaxed);
        if (n <= 0) return;  // unmatched unlock: a caller error that changes nothing
        nesting_.store(n - 1, std::memory_order_relaxed);
        lock_.Unlock();
    }
    // Nesting != 0: some thread holds the lock.
    bool IsLocked() override { return nesting_.load(std::memory_order_relaxed) != 0; }

    int32 Nesting() const { return nesting_.load(); }
    // For the holder: whether another thread waits for the lock.
    bool Wanted() const { return lock_.Wanted(); }

private:
    platform::RecursiveLock lock_;
    std::atomic<int32> nesting_;
};

// Locks a lockable object for a scope. Null does nothing.
class XAutolock {
public:
    explicit XAutolock(XLockable* lock);
    explicit XAutolock(XLockable& lock) : XAutolock(&lock) {}
    virtual ~XAutolock();
    XAutolock(const XAutolock&) = delete;
    XAutolock& operator=(const XAutolock&) = delete;

private:
    XLockable* lock_;
    bool locked_;
};

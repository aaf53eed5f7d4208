// The counting semaphore that ports wait on.
#pragma once

#include <memory>

#include "platform/Threads.h"
#include "core/XTypes.h"

// A base class of objects that count their live instances.
class XCountedObject {
public:
    XCountedObject();
    XCountedObject(const XCountedObject&);
    XCountedObject& operator=(const XCountedObject&) = default;
    virtual ~XCountedObject();
    // Objects of every XCountedObject subclass now alive.
    static int32 LiveCount();
};

// A counting semaphore starting at count 0 with a maximum. Copies share the counter;
// only the original owns it (a copy keeps it alive as long as the copy lives).
// Threads: any thread may release and acquire, on the original or a copy.
class XSemaphore : public XCountedObject {
public:
    // Acquire answers (the platform semaphore's, and two it never gives).
    static constexpr int32 kAcquired = platform::Semaphore::kAcquired;
    static constexpr int32 kAbandoned = 1;
    static constexpr int32 kTimedOut = platform::Semaphore::kTimedOut;
    static constexpr int32 kWaitFailed = 3;

    explicit XSemaphore(int32 maximum);
    XSemaphore(const XSemaphore& other);
    XSemaphore& operator=(const XSemaphore&) = delete;
    ~XSemaphore() override;

    // Count + 1; kXErrFailed (no change) when the count is at its maximum.
    XResult Release();
    // Waits up to timeoutMs (platform::kInfinite: no limit) for a count and takes it:
    // kAcquired, or kTimedOut.
    int32 Acquire(uint32 timeoutMs);

    int32 Maximum() const { return maximum_; }
    bool IsOwner() const { return owner_; }

private:
    std::shared_ptr<platform::Semaphore> handle_;
    int32 maximum_;
    bool owner_;
};

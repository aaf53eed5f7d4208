/*
 * Counts live objects in one atomic and wraps a shared platform semaphore whose count starts at 0,
 * so an Acquire waits until some Release has come first.
 */
#include "core/XSemaphore.h"

#include <atomic>

#include "core/XThreads.h"
#include "platform/Threads.h"

namespace {
std::atomic<int32> gLiveCounted{0};
}

XCountedObject::XCountedObject() {
    gLiveCounted.fetch_add(1);
}
// A copy is one more object to be destroyed, so it must be counted, or the destructor would take
// off too much.
XCountedObject::XCountedObject(const XCountedObject&) {
    gLiveCounted.fetch_add(1);
}
XCountedObject::~XCountedObject() {
    gLiveCounted.fetch_sub(1);
}
int32 XCountedObject::LiveCount() {
    return gLiveCounted.load();
}

XSemaphore::XSemaphore(int32 maximum) : maximum_(maximum), owner_(true) {
    if (maximum_ < 1) FatalExit("CreateSemaphore() failed");
    handle_ = std::make_shared<platform::Semaphore>(0, maximum_);
}

// Shares the handle, so a release through the copy can wake a waiter on the original.
XSemaphore::XSemaphore(const XSemaphore& other)
    : XCountedObject(other), handle_(other.handle_), maximum_(other.maximum_), owner_(false) {}

XSemaphore::~XSemaphore() = default;

XResult XSemaphore::Release() {
    if (!handle_) handle_ = std::make_shared<platform::Semaphore>(0, maximum_);
    return handle_->Release(1) ? kXOk : kXErrFailed;
}

int32 XSemaphore::Acquire(uint32 timeoutMs) {
    if (!handle_) handle_ = std::make_shared<platform::Semaphore>(0, maximum_);
    int32 r = handle_->Acquire(timeoutMs);
    if (r == platform::Semaphore::kAcquired) return kAcquired;
    if (r == platform::Semaphore::kTimedOut) return kTimedOut;
    // Any answer other than the two known ones is reported as a failed wait.
    return kWaitFailed;
}

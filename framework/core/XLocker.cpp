#include "core/XLocker.h"

XLocker::XLocker() : nesting_(0) {}

XLocker::~XLocker() = default;

void XLocker::Lock() {
    lock_.Lock();
    nesting_.fetch_add(1);
}

void XLocker::Unlock() {
    // A caller error (unlock without lock) must not drive the count below 0 nor release
    // a lock this thread does not hold.
    int32 n = nesting_.load();
    while (n > 0) {
        if (nesting_.compare_exchange_weak(n, n - 1)) {
            lock_.Unlock();
            return;
        }
    }
}

bool XLocker::IsLocked() { return nesting_.load() != 0; }

XAutolock::XAutolock(XLockable* lock) : lock_(lock), locked_(false) {
    if (lock_) {
        lock_->Lock();
        locked_ = true;
    }
}

XAutolock::~XAutolock() {
    if (locked_ && lock_->IsLocked()) lock_->Unlock();
}

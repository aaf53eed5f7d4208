/*
 * Takes a lock on construction and releases it on destruction only if IsLocked still reports it
 * held.
 */
#include "core/XLocker.h"

XLocker::XLocker() : nesting_(0) {}

XLocker::~XLocker() = default;

XAutolock::XAutolock(XLockable* lock) : lock_(lock), locked_(false) {
    if (lock_) {
        lock_->Lock();
        locked_ = true;
    }
}

XAutolock::~XAutolock() {
    if (locked_ && lock_->IsLocked()) lock_->Unlock();
}

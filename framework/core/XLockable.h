// The lock interface shared by containers, pools, queues and the log.
#pragma once

#include "core/XTypes.h"

// A nesting lock: a thread that holds it may lock it again and must unlock it as often.
class XLockable {
public:
    virtual ~XLockable() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // True while some thread holds the lock (not necessarily the caller).
    virtual bool IsLocked() = 0;
};

// XInvoker: a message with the messenger it is sent to; what a control sends when it acts.
#pragma once

#include "core/XMessenger.h"
#include "core/XTypes.h"

class XHandler;
class XLooper;
class XMessage;

class XInvoker {
public:
    explicit XInvoker(XHandler* target = nullptr);
    XInvoker(const XInvoker&) = delete;
    XInvoker& operator=(const XInvoker&) = delete;
    // Deletes its message when it owns it.
    virtual ~XInvoker();

    // Makes message the invoker's own (deleting the current one when owned); with owned
    // the invoker deletes it in its turn, else the caller keeps it. 0.
    virtual XResult SetMessage(XMessage* message, bool owned = true);
    // Copies the messenger and resolves it by name; kXErrFailed when no port is known.
    virtual XResult SetTarget(const XMessenger& target);
    virtual XResult SetTarget(XHandler* handler, XLooper* looper);
    virtual XResult SetReplyHandler(XHandler* handler);
    // Sends a copy of message (or of the invoker's own message) with the pointer field
    // "source" = this invoker added; the given message is never changed.
    virtual XResult Invoke(XMessage* message = nullptr);

    XMessage* Message() const { return fMessage; }
    XMessenger Messenger() const { return fTarget; }
    XMessenger Messenger(XMessenger& out) const {
        out = fTarget;
        return fTarget;
    }
    XHandler* ReplyHandler() const { return fReplyHandler; }
    // The target can still be reached: its looper's port exists and, when it names a
    // handler, that handler is still in the looper.
    bool IsTargetValid();

private:
    XMessage* fMessage = nullptr;
    bool fOwnsMessage = true;
    XMessenger fTarget;
    XHandler* fReplyHandler = nullptr;
};

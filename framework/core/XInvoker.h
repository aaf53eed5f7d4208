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
  // Deletes its message.
  virtual ~XInvoker();

  // Takes ownership of message (deleting the current one); 0.
  virtual XResult SetMessage(XMessage* message);
  // Copies the messenger and resolves it by name; 0x80000001 when no port is known.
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

 private:
  XMessage* fMessage = nullptr;
  XMessenger fTarget;
  XHandler* fReplyHandler = nullptr;
};

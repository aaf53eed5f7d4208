// XMessenger: the address of a handler (its looper's port id and its token), usable from
// any thread without touching the handler.
#pragma once

#include "core/XTypes.h"

class XHandler;
class XLooper;
class XMessage;

class XMessenger {
public:
    // Addresses handler in looper (or in the handler's own looper when none is given);
    // a looper alone addresses the looper itself (token -1).
    explicit XMessenger(XHandler* handler = nullptr, XLooper* looper = nullptr);
    XMessenger(const XMessenger& other);
    XMessenger& operator=(const XMessenger& other);
    ~XMessenger();

    // Resolves by name when needed; whether a port id is known.
    bool IsValid();
    // Posts message (which stays with the caller) to the address; kXErrFailed when the
    // address is unresolved, else the post's result.
    XResult SendMessage(XMessage* message, XHandler* replyHandler = nullptr);

    int32 PortId() const { return fPortId; }
    int32 HandlerToken() const { return fToken; }
    bool HasHandler() const { return fHasHandler; }
    const char* LooperName() const { return fLooperName; }
    const char* HandlerName() const { return fHandlerName; }

    // Gives the messenger names to be resolved on first use (FindLooper, then
    // FindHandlerByName in that looper); the port and token become unknown.
    void SetNames(const char* looperName, const char* handlerName);
    // Looks the names up; once the looper is found the names are dropped.
    void Resolve();

private:
    void FreeNames();
    void CopyNames(const XMessenger& other);

    char* fLooperName = nullptr;
    char* fHandlerName = nullptr;
    int32 fPortId = -1;
    int32 fToken = -1;
    bool fHasHandler = false;
};

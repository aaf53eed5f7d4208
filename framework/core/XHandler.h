// XHandler: the named message receiver with a process-unique token and a validity mark.
//
// Threads: PostMessage, PostCode and Notify from any thread; the handler's own calls run on its looper's thread.
#pragma once

#include <string>

#include "core/XTypes.h"

class XLooper;
class XMessage;
class XParam;

// The validity mark of a live handler.
constexpr int32 kXHandlerAlive = 12345678;

// A handler in a looper is delivered to on the looper's thread. Before a handler of a looper
// that runs on a thread of its own is destroyed, it leaves that looper: RemoveHandler (from
// any thread) before the delete, or the delete on the looper's own thread. Its destructor
// takes it out of the looper too, but only once the subclass's parts are gone: a round
// running meanwhile on the looper's thread delivers to a half-destroyed object, and the
// messages posted to it are lost.
class XHandler {
public:
    explicit XHandler(const char* name = nullptr);
    XHandler(const XHandler&) = delete;
    XHandler& operator=(const XHandler&) = delete;
    // Leaves its looper (its pulses go with it); the token is complemented and the
    // validity mark cleared. Call it on the looper's thread or after RemoveHandler (see
    // above): debug builds end the process with a message naming a handler destroyed on
    // another thread while still in a looper whose own thread runs.
    virtual ~XHandler();

    // A timed pulse is due; nothing by default.
    virtual void HandlePulse(int32 code);
    // 'pmsg' -> ParamChanged; otherwise passes the message on to the next handler.
    virtual void MessageReceived(XMessage* message);
    // Posts message to this handler (through its looper, or at once outside a looper).
    virtual XResult PostMessage(XMessage* message);
    virtual XResult PostCode(int32 what);
    // A watched parameter changed; nothing by default.
    virtual void ParamChanged(int32 code, XParam* source, int32 userData);
    // Delivers a change to ParamChanged on the handler's own thread: at once when called
    // there, else as a 'pmsg' message through the looper's port.
    virtual void Notify(int32 code, XParam* source, int32 userData);
    // The name, "" when it has none.
    virtual const char* Name() const;

    XLooper* Looper() const { return fLooper; }
    void SetName(const char* name);
    // Puts handler into the chain right after this one; null cuts the chain here.
    void InsertNextHandler(XHandler* handler);
    XHandler* NextHandler() const { return fNextHandler; }
    int32 Token() const { return fToken; }
    bool IsValid() const { return fValid == kXHandlerAlive; }

private:
    friend class XLooper;

    std::string fName;
    int32 fValid = kXHandlerAlive;
    XHandler* fNextHandler = nullptr;
    XLooper* fLooper = nullptr;
    int32 fToken;
};

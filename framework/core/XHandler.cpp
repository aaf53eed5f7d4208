#include "core/XHandler.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XThreads.h"

namespace {
std::atomic<int32> gNextToken{1};
}

XHandler::XHandler(const char* name) : fName(name != nullptr ? name : ""), fToken(gNextToken++) {}

XHandler::~XHandler() {
#ifndef NDEBUG
    // The looper's thread may be delivering to this handler right now, on an object whose
    // derived parts are gone: the handler had to leave the looper before its destruction.
    if (fLooper != nullptr && fLooper != this) {
        const uint32 thread = fLooper->RunningThreadId();
        if (thread != 0 && !IsCurrentThread(thread)) {
            std::fprintf(stderr,
                         "XHandler \"%s\" destroyed on another thread while in the looper \"%s\", which runs on "
                         "its own thread: call RemoveHandler first, or delete it on the looper's thread\n",
                         fName.c_str(), fLooper->Name());
            std::abort();
        }
    }
#endif
    if (fLooper != nullptr) fLooper->RemoveHandler(this);
    fToken = ~fToken;
    fValid = 0;
}

void XHandler::HandlePulse(int32 /*code*/) {}

void XHandler::MessageReceived(XMessage* message) {
    if (!IsValid() || message == nullptr) return;
    if (message->what == kXMsgParamChange) {
        ParamChanged(message->GetInt32("code"), static_cast<XParam*>(message->Source()), message->GetInt32("userData"));
        return;
    }
    // A next handler whose looper has gone no longer takes messages: the chain ends here.
    if (fLooper != nullptr && fNextHandler != nullptr) (void)fLooper->PostMessageFor(message, fNextHandler, nullptr);
}

XResult XHandler::PostMessage(XMessage* message) {
    if (!IsValid() || message == nullptr) return kXErrFailed;
    if (fLooper != nullptr) return fLooper->PostMessageFor(message, this, nullptr);
    MessageReceived(message);
    return kXOk;
}

XResult XHandler::PostCode(int32 what) {
    XMessage message(what);
    return PostMessage(&message);
}

void XHandler::ParamChanged(int32 /*code*/, XParam* /*source*/, int32 /*userData*/) {}

void XHandler::Notify(int32 code, XParam* source, int32 userData) {
    if (!IsValid()) return;
    XLooper* looper = fLooper;
    if (looper != nullptr && looper->ThreadId() != CurrentThreadId()) {
        XMessage message(kXMsgParamChange);
        message.AddInt32("code", code);
        message.SetSource(source);
        if (userData != 0) message.AddInt32("userData", userData);
        // Refused only once the looper is quitting, when no one waits for the change.
        (void)looper->PostMessageFor(&message, this, nullptr);
        return;
    }
    ParamChanged(code, source, userData);
}

const char* XHandler::Name() const {
    return fName.c_str();
}

void XHandler::SetName(const char* name) {
    fName = name != nullptr ? name : "";
}

void XHandler::InsertNextHandler(XHandler* handler) {
    if (handler != nullptr && fNextHandler != nullptr) handler->fNextHandler = fNextHandler;
    fNextHandler = handler;
}

/*
 * Turns a handler, a looper or a pair of names into a port id and token, and posts messages to
 * them. An address built from pointers is read once in the constructor; one given by names stays
 * at port -1 until IsValid or SendMessage calls Resolve, which swaps the names for ids. The names
 * are heap copies owned by one messenger, so copying duplicates them and replacing them frees the
 * old ones first.
 */
#include "core/XMessenger.h"

#include <cstdlib>
#include <cstring>

#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"

namespace {
// A copy of text, terminator included; an empty or missing text stays missing.
char* CopyName(const char* text) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}
}  // namespace

XMessenger::XMessenger(XHandler* handler, XLooper* looper) {
    // A handler that has no looper leaves the port at -1, and SendMessage then returns
    // kXErrFailed.
    if (looper == nullptr && handler != nullptr) looper = handler->Looper();
    if (looper != nullptr) {
        fPortId = looper->PortId();
        if (handler != nullptr) {
            fToken = handler->Token();
            fHasHandler = true;
        }
    }
}

XMessenger::XMessenger(const XMessenger& other)
    : fPortId(other.fPortId), fToken(other.fToken), fHasHandler(other.fHasHandler) {
    CopyNames(other);
}

XMessenger& XMessenger::operator=(const XMessenger& other) {
    // Without this test, self-assignment would free the names before CopyNames reads them.
    if (this == &other) return *this;
    FreeNames();
    fPortId = other.fPortId;
    fToken = other.fToken;
    fHasHandler = other.fHasHandler;
    CopyNames(other);
    return *this;
}

XMessenger::~XMessenger() {
    FreeNames();
}

void XMessenger::FreeNames() {
    std::free(fLooperName);
    std::free(fHandlerName);
    fLooperName = nullptr;
    fHandlerName = nullptr;
}

void XMessenger::CopyNames(const XMessenger& other) {
    fLooperName = CopyName(other.fLooperName);
    fHandlerName = CopyName(other.fHandlerName);
}

void XMessenger::SetNames(const char* looperName, const char* handlerName) {
    FreeNames();
    fLooperName = CopyName(looperName);
    fHandlerName = CopyName(handlerName);
    fPortId = -1;
    fToken = -1;
    fHasHandler = false;
}

void XMessenger::Resolve() {
    if (fLooperName == nullptr) return;
    XLooper* looper = FindLooper(fLooperName);
    if (looper == nullptr) return;  // names kept for a later attempt
    fPortId = looper->PortId();
    if (fHandlerName != nullptr && fHandlerName[0] != '\0') {
        // When no handler has this name the token stays -1, so the address becomes the looper
        // itself, and no later lookup follows because the names are freed below.
        if (XHandler* handler = looper->FindHandlerByName(fHandlerName)) {
            fToken = handler->Token();
            fHasHandler = fToken != -1;
        }
    }
    FreeNames();
}

bool XMessenger::IsValid() {
    if (fPortId == -1 && fLooperName != nullptr) Resolve();
    return fPortId != -1;
}

XResult XMessenger::SendMessage(XMessage* message, XHandler* replyHandler) {
    if (fPortId == -1 && fLooperName != nullptr) Resolve();
    if (fPortId == -1 || message == nullptr) return kXErrFailed;
    int32 replyPort = -1;
    int32 replyToken = -1;
    // Without a reply handler that sits in a looper, the reply address goes out as -1, -1.
    if (replyHandler != nullptr && replyHandler->Looper() != nullptr) {
        replyPort = replyHandler->Looper()->PortId();
        replyToken = replyHandler->Token();
    }
    return message->PostToPort(fPortId, fToken, replyPort, replyToken);
}

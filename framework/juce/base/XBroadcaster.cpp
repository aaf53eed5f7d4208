#include "juce/base/XBroadcaster.h"

#include <cstdio>
#include <cstdlib>

#include "core/XApplication.h"
#include "core/XGuiThread.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XThreads.h"

inline namespace juce_edition {

bool XOnGuiThread() {
    return XIsGuiThread();
}

#ifndef NDEBUG
void XFailOffGuiThread() {
    std::fprintf(stderr, "broadcasters and receivers are connected, disconnected and destroyed on the GUI thread\n");
    std::abort();
}
#endif

XListener::~XListener() {
#ifndef NDEBUG
    // A broadcaster of another thread may be calling this receiver right now, on an object
    // whose derived parts are gone: the most-derived destructor should have cut the links.
    bool calledFromElsewhere = false;
    Lock();
    for (XBroadcasterBase* broadcaster : fBroadcasters)
        if (broadcaster->EmittedOffGuiThread()) calledFromElsewhere = true;
    Unlock();
    if (calledFromElsewhere) {
        std::fprintf(stderr,
                     "a receiver of a broadcaster that emits on another thread calls DisconnectAll first in its "
                     "destructor\n");
        std::abort();
    }
#endif
    DisconnectAll();
}

void XListener::Add(XBroadcasterBase* broadcaster) {
    Lock();
    fBroadcasters.insert(broadcaster);
    Unlock();
}

void XListener::Remove(XBroadcasterBase* broadcaster) {
    Lock();
    fBroadcasters.erase(broadcaster);
    Unlock();
}

void XListener::DisconnectAll() {
    X_ASSERT_GUI_THREAD();
    std::set<XBroadcasterBase*> broadcasters;
    Lock();
    broadcasters.swap(fBroadcasters);
    Unlock();
    // The broadcasters are told without this receiver's lock held: they take theirs first
    // and this one second (Connect, their DisconnectAll, a call that locks the receiver),
    // so holding it here would invert that order. They are all alive: a broadcaster leaves
    // the set when it goes, and both go on this thread.
    for (XBroadcasterBase* broadcaster : broadcasters) broadcaster->ReceiverGone(this);
}

int XListener::CountBroadcasters() {
    Lock();
    const int n = int(fBroadcasters.size());
    Unlock();
    return n;
}

XEmitRelay::XEmitRelay(XLooper* looper) : XHandler("EmitRelay") {
    if (!looper) looper = GetApplication();
    if (looper) looper->AddHandler(this);
}

XEmitRelay::~XEmitRelay() {
    std::lock_guard<std::mutex> hold(fMutex);
    fPending.clear();
}

XResult XEmitRelay::Enqueue(std::function<void()> emission) {
    if (!Looper()) return kXErrFailed;
    {
        std::lock_guard<std::mutex> hold(fMutex);
        fPending.push_back(std::move(emission));
        // One message at a time wakes the looper, however fast a worker posts: the port
        // has room for a few hundred messages only.
        if (fWakePosted) return kXOk;
        fWakePosted = true;
    }
    XMessage wake(kXMsgRelayEmit);
    const XResult result = PostMessage(&wake);
    if (result != kXOk) {
        std::lock_guard<std::mutex> hold(fMutex);
        fWakePosted = false;
    }
    return result;
}

void XEmitRelay::MessageReceived(XMessage* message) {
    if (message->what != kXMsgRelayEmit) {
        XHandler::MessageReceived(message);
        return;
    }
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> hold(fMutex);
        due.swap(fPending);
        fWakePosted = false;
    }
    for (const auto& emission : due) emission();
}

int XEmitRelay::CountPending() {
    std::lock_guard<std::mutex> hold(fMutex);
    return int(fPending.size());
}
}  // namespace juce_edition

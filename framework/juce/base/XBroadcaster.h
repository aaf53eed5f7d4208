// Broadcasters and receivers: the installer's stand-in for toolkit signals. A broadcaster
// holds connections, each a receiver and one of its member operations, and calls them in
// connection order under its lock. A receiver (XListener) remembers the broadcasters that
// target it, so that whichever of the two goes first cuts the links between them.
//
// Threads: connecting, disconnecting and destroying happen on the GUI thread (checked in
// debug builds, see XOnGuiThread). Emit may run on any thread; its calls then run on that
// thread, and XEmitRelay carries an emission over to the GUI thread instead. Locks are
// only ever nested broadcaster first, receiver second.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/XHandler.h"
#include "core/XMessageCodes.h"
#include "core/XTypes.h"

class XLooper;
class XMessage;

inline namespace juce_edition {

// Whether the calling thread is the GUI thread (XIsGuiThread, core/XGuiThread.h): the
// application looper's thread while an application exists, else the thread registered as
// "Main". True when neither is known.
bool XOnGuiThread();

// Debug builds stop at once when a connection is made, cut or destroyed off the GUI
// thread; release builds check nothing.
#ifdef NDEBUG
#define X_ASSERT_GUI_THREAD() ((void)0)
#else
void XFailOffGuiThread();
#define X_ASSERT_GUI_THREAD() (XOnGuiThread() ? (void)0 : XFailOffGuiThread())
#endif

// A lock that nests on one thread.
class XSignalLock {
public:
    XSignalLock() = default;
    virtual ~XSignalLock() = default;
    XSignalLock(const XSignalLock&) = delete;
    XSignalLock& operator=(const XSignalLock&) = delete;

    virtual void Lock() { fMutex->lock(); }
    virtual void Unlock() { fMutex->unlock(); }

protected:
    // The mutex itself, shared: an operation that may outlive the object (Emit, when a
    // call destroys its broadcaster) keeps it and releases it at the end.
    const std::shared_ptr<std::recursive_mutex>& Mutex() const { return fMutex; }

private:
    std::shared_ptr<std::recursive_mutex> fMutex = std::make_shared<std::recursive_mutex>();
};

class XListener;

// What every broadcaster offers its receivers, whatever its argument list.
class XBroadcasterBase : public XSignalLock {
public:
    // Removes every connection whose receiver is the given one (the receiver is going).
    virtual void ReceiverGone(XListener* receiver) = 0;
    // Connects newReceiver to every operation that oldReceiver is connected to.
    virtual void CopyConnections(XListener* oldReceiver, XListener* newReceiver) = 0;

    // Debug builds: whether this broadcaster has emitted on a thread other than the GUI
    // thread (its receivers must then cut their connections first when they go).
    bool EmittedOffGuiThread() const { return fEmittedOffGuiThread.load(std::memory_order_relaxed); }

    // Expires with the broadcaster: an emission posted for later finds out whether the
    // broadcaster is still there.
    std::weak_ptr<const void> LifeToken() const { return fLife; }

protected:
    void NoteEmission() {
#ifndef NDEBUG
        if (!EmittedOffGuiThread() && !XOnGuiThread()) fEmittedOffGuiThread.store(true, std::memory_order_relaxed);
#endif
    }

private:
    std::atomic<bool> fEmittedOffGuiThread{false};
    std::shared_ptr<const void> fLife = std::make_shared<char>(0);
};

// The receiver part of an object: the broadcasters connected to it, ordered by address.
//
// A receiver that a broadcaster calls from another thread (a worker's progress, say) calls
// DisconnectAll first in the destructor of its most-derived class: that waits for a call
// in progress and stops later ones before the members the calls use are destroyed. By the
// time this base destructor runs, the derived parts are gone already. Debug builds check
// the rule here.
class XListener : public XSignalLock {
public:
    XListener() = default;
    // Cuts every connection that targets this receiver.
    ~XListener() override;

    void Add(XBroadcasterBase* broadcaster);
    void Remove(XBroadcasterBase* broadcaster);
    // Asks every broadcaster in the set to drop this receiver and empties the set. Waits
    // for a call to this receiver that another thread's Emit is making.
    void DisconnectAll();
    int CountBroadcasters();

private:
    std::set<XBroadcasterBase*> fBroadcasters;
};

// A broadcaster for one argument list: XBroadcaster<>, XBroadcaster<bool>,
// XBroadcaster<XListRow*, long>, ...
template <typename... Args>
class XBroadcaster : public XBroadcasterBase {
public:
    // One connection: a receiver and a member operation of its class.
    class XConnectionBase {
    public:
        virtual ~XConnectionBase() = default;
        virtual XListener* Receiver() const = 0;
        virtual void Call(Args... args) = 0;
        virtual XConnectionBase* Clone() const = 0;
        // The same operation on another receiver; null when that receiver is not of the
        // operation's class.
        virtual XConnectionBase* Rebind(XListener* receiver) const = 0;
        bool live = true;  // cleared, under the broadcaster's lock, when the connection is removed
    };

    template <class R>
    class XConnection : public XConnectionBase {
    public:
        using Operation = void (R::*)(Args...);
        XConnection(R* receiver, Operation operation) : fReceiver(receiver), fOperation(operation) {}
        XListener* Receiver() const override { return fReceiver; }
        void Call(Args... args) override { (fReceiver->*fOperation)(args...); }
        XConnectionBase* Clone() const override { return new XConnection(fReceiver, fOperation); }
        XConnectionBase* Rebind(XListener* receiver) const override {
            R* other = dynamic_cast<R*>(receiver);
            return other ? new XConnection(other, fOperation) : nullptr;
        }

    private:
        R* fReceiver;
        Operation fOperation;
    };

    XBroadcaster() = default;
    ~XBroadcaster() override { DisconnectAll(); }

    // Appends a connection (the same pair twice is called twice) and enters this
    // broadcaster in the receiver's set.
    template <class R>
    void Connect(R* receiver, void (R::*operation)(Args...)) {
        X_ASSERT_GUI_THREAD();
        if (!receiver || !operation) return;
        Hold hold(this);
        fConnections.emplace_back(new XConnection<R>(receiver, operation));
        static_cast<XListener*>(receiver)->Add(this);
    }

    // Calls every connection in connection order under the lock. A connection removed
    // during the walk (its own, or any other) is not called any more; connections made
    // during the walk wait for the next Emit. A call may destroy the broadcaster itself
    // (a receiver deleting the emitter's owner): the walk then calls nobody else and
    // touches nothing of the broadcaster but the lock it keeps.
    void Emit(Args... args) {
        const std::shared_ptr<std::recursive_mutex> mutex = Mutex();
        std::lock_guard<std::recursive_mutex> hold(*mutex);
        NoteEmission();
        const std::vector<std::shared_ptr<XConnectionBase>> walk = fConnections;
        for (const auto& connection : walk) {
            if (connection->live) connection->Call(args...);
        }
    }

    void DisconnectAll() {
        X_ASSERT_GUI_THREAD();
        Hold hold(this);
        std::vector<std::shared_ptr<XConnectionBase>> gone;
        gone.swap(fConnections);
        for (const auto& connection : gone) {
            connection->live = false;
            connection->Receiver()->Remove(this);
        }
    }

    void ReceiverGone(XListener* receiver) override {
        X_ASSERT_GUI_THREAD();
        Hold hold(this);
        std::erase_if(fConnections, [receiver](const std::shared_ptr<XConnectionBase>& c) {
            if (c->Receiver() != receiver) return false;
            c->live = false;
            return true;
        });
    }

    void CopyConnections(XListener* oldReceiver, XListener* newReceiver) override {
        X_ASSERT_GUI_THREAD();
        if (!newReceiver) return;
        Hold hold(this);
        const size_t n = fConnections.size();
        for (size_t i = 0; i < n; ++i) {
            if (fConnections[i]->Receiver() != oldReceiver) continue;
            if (XConnectionBase* copy = fConnections[i]->Rebind(newReceiver)) {
                fConnections.emplace_back(copy);
                newReceiver->Add(this);
            }
        }
    }

    int CountConnections() {
        Hold hold(this);
        return int(fConnections.size());
    }

private:
    struct Hold {
        explicit Hold(XSignalLock* lock) : fLock(lock) { fLock->Lock(); }
        ~Hold() { fLock->Unlock(); }
        XSignalLock* fLock;
    };

    std::vector<std::shared_ptr<XConnectionBase>> fConnections;
};

// The message that tells a relay to deliver what was posted to it.
constexpr int32 kXMsgRelayEmit = XFourCC("emit");

// Carries emissions made on any thread over to a looper (the application's by default),
// which emits them on its own thread: a worker posts, and the receivers are called on the
// GUI thread, in posting order, with copies of the arguments. Made and destroyed on the
// looper's thread, after the threads that post to it have ended. Emissions still waiting
// when the relay goes are dropped, and so is one whose broadcaster is gone by the time it
// is delivered.
class XEmitRelay : public XHandler {
public:
    // Joins the looper; null means the application. Without either nothing is delivered.
    explicit XEmitRelay(XLooper* looper = nullptr);
    ~XEmitRelay() override;

    // Queues broadcaster->Emit(values...) for the looper's thread. Answers the failure when
    // the looper cannot be told; what is queued then goes with the next post that can.
    template <typename... Args, typename... Values>
    XResult Post(XBroadcaster<Args...>* broadcaster, Values&&... values) {
        if (!broadcaster) return kXErrFailed;
        std::weak_ptr<const void> life = broadcaster->LifeToken();
        std::tuple<std::decay_t<Args>...> arguments(std::forward<Values>(values)...);
        return Enqueue([broadcaster, life = std::move(life), arguments = std::move(arguments)] {
            if (life.expired()) return;
            std::apply([broadcaster](const auto&... a) { broadcaster->Emit(a...); }, arguments);
        });
    }

    // kXMsgRelayEmit delivers every emission waiting; other messages go to the handler.
    void MessageReceived(XMessage* message) override;
    int CountPending();

private:
    XResult Enqueue(std::function<void()> emission);

    std::mutex fMutex;
    std::vector<std::function<void()>> fPending;
    bool fWakePosted = false;  // a kXMsgRelayEmit is on its way
};
}  // namespace juce_edition

// Broadcasters and receivers: the installer's stand-in for toolkit signals. A broadcaster
// holds connections, each a receiver and one of its member operations, and calls them in
// connection order under its lock. A receiver (XListener) remembers the broadcasters that
// target it, so that whichever of the two goes first cuts the links between them.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <vector>

inline namespace juce_edition {

// A lock that nests on one thread.
class XSignalLock {
public:
    XSignalLock() = default;
    virtual ~XSignalLock() = default;
    XSignalLock(const XSignalLock&) = delete;
    XSignalLock& operator=(const XSignalLock&) = delete;

    virtual void Lock() { fMutex.lock(); }
    virtual void Unlock() { fMutex.unlock(); }

private:
    std::recursive_mutex fMutex;
};

class XListener;

// What every broadcaster offers its receivers, whatever its argument list.
class XBroadcasterBase : public XSignalLock {
public:
    // Removes every connection whose receiver is the given one (the receiver is going).
    virtual void ReceiverGone(XListener* receiver) = 0;
    // Connects newReceiver to every operation that oldReceiver is connected to.
    virtual void CopyConnections(XListener* oldReceiver, XListener* newReceiver) = 0;
};

// The receiver part of an object: the broadcasters connected to it, ordered by address.
class XListener : public XSignalLock {
public:
    XListener() = default;
    // Cuts every connection that targets this receiver.
    ~XListener() override;

    void Add(XBroadcasterBase* broadcaster);
    void Remove(XBroadcasterBase* broadcaster);
    // Asks every broadcaster in the set to drop this receiver, then empties the set.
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
        bool live = true;  // cleared when the connection is removed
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
        if (!receiver || !operation) return;
        Hold hold(this);
        fConnections.emplace_back(new XConnection<R>(receiver, operation));
        static_cast<XListener*>(receiver)->Add(this);
    }

    // Calls every connection in connection order under the lock. A connection removed
    // during the walk (its own, or any other) is not called any more; connections made
    // during the walk wait for the next Emit.
    void Emit(Args... args) {
        Hold hold(this);
        const std::vector<std::shared_ptr<XConnectionBase>> walk = fConnections;
        for (const auto& connection : walk) {
            if (connection->live) connection->Call(args...);
        }
    }

    void DisconnectAll() {
        Hold hold(this);
        std::vector<std::shared_ptr<XConnectionBase>> gone;
        gone.swap(fConnections);
        for (const auto& connection : gone) {
            connection->live = false;
            connection->Receiver()->Remove(this);
        }
    }

    void ReceiverGone(XListener* receiver) override {
        Hold hold(this);
        std::erase_if(fConnections, [receiver](const std::shared_ptr<XConnectionBase>& c) {
            if (c->Receiver() != receiver) return false;
            c->live = false;
            return true;
        });
    }

    void CopyConnections(XListener* oldReceiver, XListener* newReceiver) override {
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

}  // namespace juce_edition

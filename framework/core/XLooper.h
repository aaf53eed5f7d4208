// XLooper: a handler that owns a port, a message queue, a table of handlers by token,
// observers by what code and a sorted list of timed pulses, and delivers messages to
// its handlers in dispatch rounds, on a thread of its own (Run) or driven by its owner
// (DispatchOnce).
//
// Threads: posts, Quit, StopThread, the tables and ids from any thread; DispatchOnce on the driving one (its own once Run).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/XHandler.h"
#include "core/XLocker.h"
#include "core/XMessage.h"
#include "core/XTypes.h"

// The lockable FIFO of messages, linked through their queue links. The caller holds the
// queue's lock around Push and Pop. Destroying the queue destroys the messages in it.
class XMessageQueue : public XLocker {
public:
    XMessageQueue() = default;
    XMessageQueue(const XMessageQueue&) = delete;
    XMessageQueue& operator=(const XMessageQueue&) = delete;
    virtual ~XMessageQueue();

    void Push(XMessage* message);
    XMessage* Pop();
    // Removes every message at once and answers the oldest; the rest follow it through
    // their queue links.
    XMessage* TakeAll();
    // Deletes first and the messages that follow it through their queue links, in order.
    static void DeleteLinked(XMessage* first);
    int32 Count() const { return fCount; }

private:
    XMessage* fFirst = nullptr;
    XMessage* fLast = nullptr;
    int32 fCount = 0;
};

// Capacity of a looper's port "LooperPort".
constexpr int32 kXLooperPortCapacity = 255;
// How long a looper thread without pulses waits for a message.
constexpr uint32 kXLooperIdleWait = 500000;

// Code of the empty block that wakes a waiting looper thread; empty blocks are never queued
// as messages.
constexpr int32 kXLooperWakeCode = XFourCC("wake");

// Idle work: what a part of the process does on a looper thread at the end of a round that
// leaves the port empty (never between the rounds of a burst), in two halves that its owner
// registers (SetIdleWork; the pools register theirs as the process starts). The work itself:
// msUntilDue and run; a looper thread waits no longer than msUntilDue says. And the wake: the
// looper hands the work a call (wake) that wakes one looper thread waiting with no work due,
// which the work makes whenever work comes due from then on; setWake(null) takes it back.
struct XLooperIdleWork {
    int64 (*msUntilDue)();            // milliseconds until work is due (at least 1), or -1 for none
    void (*run)();                    // does what is due
    void (*setWake)(void (*wake)());  // keeps wake until called again; may be null
};

class XLooper : public XHandler {
public:
    // The port "LooperPort" holds up to portCapacity messages.
    XLooper(const char* name = nullptr, int32 priorityLevel = 3, int32 portCapacity = kXLooperPortCapacity);
    // Leaves the looper list and deletes its port and pulses. A thread of the looper that
    // still runs is asked to end and waited for first (unless the destructor runs on that
    // thread); then the queue with its messages (owed replies are sent) and the tables go.
    ~XLooper() override;

    // --- handler operations ---
    // Posts to the looper's own port, unless AcceptMessage refuses it (answer 0).
    XResult PostMessage(XMessage* message) override;
    // 'remT' removes a pulse (see PostRemovePulse); everything else goes to the handler's
    // own handling.
    void MessageReceived(XMessage* message) override;

    // --- looper operations ---
    // Filter before a message is posted to this looper; true by default.
    virtual bool AcceptMessage(XMessage* message);
    // Asked when the quit request 10000033 arrives; true by default.
    virtual bool QuitRequested();
    // On the looper's own thread: deletes the looper once the current round has unwound
    // (the thread function then returns). From another thread: asks the looper's rounds to
    // end, as 10000034 does, once the round has delivered what waits in the port (a flag
    // and a wake that need no memory), and sleeps 50 ms.
    virtual void Quit();
    // Starts the looper's own thread. End requests that came while no thread ran (a second
    // Quit or StopThread that raced the one that ended the last run) are used up by that end:
    // the new thread runs until it is asked to end anew.
    virtual void Run();
    // First work on the looper's thread: records the thread id.
    virtual void ThreadInit();
    // Calls Quit.
    virtual void Terminate();
    // Whether the looper has idle work (then a looper thread never waits); false.
    virtual bool Idle();
    // Delivers one message to target, or to the looper's own MessageReceived.
    virtual void DispatchMessage(XMessage* message, XHandler* target);
    // One dispatch round; false when the looper is to stop. When the round ends with the
    // looper deleted (Quit on its own thread), the answer is false and the looper is gone.
    virtual bool DispatchOnce(bool block);

    void AddHandler(XHandler* handler);
    bool RemoveHandler(XHandler* handler);
    XHandler* FindHandler(int32 token);
    // First handler in ascending token order whose name equals name, case ignored.
    XHandler* FindHandlerByName(const char* name);
    // Posts message to handler's token with replyHandler's address (or none).
    XResult PostMessageFor(XMessage* message, XHandler* handler, XHandler* replyHandler);

    // Replaces handler's pulse of the same code (through RemovePulse) with one due now +
    // period.
    void AddPulse(XHandler* handler, int32 code, uint32 periodMs, bool oneShot = false);
    // Removes handler's pulse of that code; false for a handler of another looper or when
    // it has none.
    virtual bool RemovePulse(XHandler* handler, int32 code);
    // Asks for RemovePulse on the looper's own thread: posts 'remT' {"pTarget", "timerID",
    // "targetToken"} to the looper itself. False (nothing posted) for a handler of another
    // looper. The removal finds the handler again by its token, so a handler that is gone
    // by then is never touched.
    bool PostRemovePulse(XHandler* handler, int32 code);
    void RemovePulses(XHandler* handler);

    // Observers receive an echo copy (bool "isEcho" = true) of every delivered message of
    // that what code. An observer may add or remove observers (and delete those it removes)
    // while it is given an echo: one removed is never called after its removal.
    void AddObserver(int32 what, XHandler* observer);
    bool RemoveObserver(int32 what, XHandler* observer);

    void Lock() { fLock.Lock(); }
    void Unlock() { fLock.Unlock(); }
    XLockable* Locker() { return &fLock; }
    uint32 ThreadId() const { return fThreadId.load(std::memory_order_relaxed); }
    // The id of the looper's own thread (Run) while that thread runs; 0 otherwise.
    uint32 RunningThreadId() const;
    int32 PortId() const { return fPortId; }
    int32 PriorityLevel() const { return fPriority; }
    int32 CountPulses();

    // Reads a flattened message into a new message (whatever the result) and queues it;
    // when memory runs out for the message or its fields it is dropped and counted, and the
    // reply it owes (20000017, no reply) is sent from its header's reply address once
    // memory allows. A round that dropped messages logs how many.
    void QueueFlattened(const void* buffer, size_t length);
    // Messages read from the port that were dropped because memory ran out.
    int64 LostMessages() const { return fLostMessages.load(std::memory_order_relaxed); }

    // Asks the looper's thread to end (as Quit does from another thread, without memory)
    // and waits until it has; nothing when the looper has no running thread or when called
    // on that thread. Subclasses that override
    // handler operations call it in their destructors, before their own parts go.
    void StopThread();

    // Replaces the idle work of every looper (work lives as long as it is set; null: none) and
    // answers the work it replaces. The work replaced has its wake taken back, the new one
    // is given it.
    static const XLooperIdleWork* SetIdleWork(const XLooperIdleWork* work);
    // Thread-end work: what a part of the process does on a looper's own thread (Run) as the
    // thread ends, after its last round (and after the looper is deleted, when it quit on that
    // thread) and before whoever waits for the end (StopThread) is told of it, so that what
    // the thread held is back by then; the pools register theirs as the process starts.
    // Replaces the work of every looper (null: none) and answers the work it replaces.
    using ThreadEndWork = void (*)();
    static ThreadEndWork SetThreadEndWork(ThreadEndWork work);

    // Tick source of the pulses (milliseconds, wrapping at 32 bits); tests may replace it.
    using TickSource = uint32 (*)();
    static void SetTickSource(TickSource source);
    static uint32 Now();

private:
    struct Pulse {
        uint32 due;
        XHandler* handler;
        int32 code;
        uint32 period;
        bool oneShot;
    };
    struct ThreadState;
    struct OwedAnswers {
        int32 port;
        int32 token;
        int64 count;
    };

    // How a round's delivery ended: everything waiting delivered, the round ended by a quit
    // request that was refused, or the looper to stop (or gone).
    enum class Delivered { kAll, kEndRound, kStop };

    static uint32 ThreadMain(void* looper);
    void PurgePulses(XHandler* handler);
    // A dispatch round, in its steps: the wait for the port, the due pulses, the delivery of
    // what waits, and the round's end (answers owed, the log line of drops, the end asked
    // for, the idle work once nothing waits). Round, FireDuePulses and FinishRound answer
    // whether the looper goes on.
    bool Round(bool block);
    // How long a looper thread's port read may wait; counts the thread as a long waiter when
    // no idle work is due.
    uint32 WaitBound();
    bool FireDuePulses();
    Delivered DeliverWaiting();
    bool FinishRound();
    void InsertPulse(const Pulse& pulse);
    // Under the looper's lock: the oldest message waiting for delivery, or null.
    XMessage* NextQueued();
    // Queues a block read from the port as a message, under the queue's lock; the same with
    // the lock held. Both answer whether the message keeps the block's bytes (it reads them in
    // place). Empty blocks only wake the looper.
    static bool QueueBlock(int32 code, const void* data, int32 length, bool flattened, void* looper);
    static bool QueueBlockLocked(int32 code, const void* data, int32 length, bool flattened, void* looper);
    // A new message read from a flattened one (XMessage::FromPortBlock, which says what
    // release, kept and room are); null when memory runs out: the drop is counted and the
    // reply the message owed is owed by the looper.
    XMessage* ReadFlattened(const void* buffer, size_t length, void (*release)(const void*) = nullptr,
                            bool* kept = nullptr, void* room = nullptr);
    // The same for all but a message's own flattening whole in its block's room.
    [[gnu::noinline]] XMessage* ReadChecked(const void* buffer, size_t length, void (*release)(const void*), bool* kept,
                                            void* room);
    void DeliverEchoes(XMessage* message);
    // Sets the end flag that the next round answers false for, and wakes the port's reader.
    void RequestEnd();
    // Takes the looper's thread off the long waiters.
    void EndLongWait();
    // Owes the answer 20000017 to a reply address, for a message dropped unread.
    void OweNoReply(int32 port, int32 token);
    // Sends the answers owed while memory allows; the rest wait for a later round.
    void SendOwedAnswers();
    // One log line for the messages dropped since the last one.
    void LogDrops();
    // The idle work's wake: wakes one looper thread that waits with no idle work due.
    static void WakeOneForIdleWork();
    // Takes the looper out of the looper list before it deletes itself, once no
    // QuitAllLoopers call is in it.
    void LeaveListToGo();

    // The handler of a message's target token (-1: none), or null; under the looper's lock.
    XHandler* TargetOf(int32 token);

    friend class XHandler;
    friend void UnlinkLooper(XLooper*);
    friend XLooper* FindLooper(const char*);
    friend XLooper* FindLooperByPort(int32);
    friend void QuitAllLoopers(XLooper*);

    XLocker fLock;
    std::vector<Pulse> fPulses;  // sorted by due tick (wrap-safe), equal ticks in insertion order
    XMessageQueue* fQueue = nullptr;
    // Messages taken off the queue in one hold of its lock and not delivered yet, oldest
    // first: the front of the queue, read and changed only under the looper's lock, so that
    // a nested round delivers them before anything still in the queue.
    XMessage* fTaken = nullptr;
    std::map<int32, XHandler*> fHandlers;
    // The handler that the last message's target token named, so that a stream of messages
    // for one handler looks it up once; under the looper's lock, and forgotten whenever a
    // handler comes or goes.
    int32 fLastTargetToken = -1;
    XHandler* fLastTarget = nullptr;
    std::map<int32, std::vector<XHandler*>> fObservers;
    // Per dispatch round in progress (rounds nest), the repeating pulses it has fired and
    // keeps aside until its pulse loop ends.
    std::vector<std::vector<Pulse>*> fFiring;
    std::atomic<uint32> fThreadId{0};
    int32 fPriority = 3;
    int32 fPortId = -1;
    // The port held, so that posts and rounds do not look it up by its id each time.
    std::shared_ptr<XPortRecord> fPort;
    XLooper* fNextLooper = nullptr;
    bool fInList = false;
    int32 fDepth = 0;             // dispatch rounds (and the thread body) running
    bool fDeletePending = false;  // Quit on the own thread while a round runs
    std::atomic<int64> fLostMessages{0};
    std::atomic<bool> fEndRequested{false};  // Quit or StopThread from another thread
    std::atomic<bool> fWaitingLong{false};   // the thread waits with no idle work due
    // Under the looper list's lock: QuitAllLoopers calls in this looper right now, and
    // whether the walk of the current call has been here.
    int32 fQuitAllPins = 0;
    bool fQuitAllSeen = false;
    // Pulses that memory left no room to set aside wait until this tick before they are
    // tried again.
    bool fPulsesHeld = false;
    uint32 fPulsesHeldUntil = 0;
    // Answers 20000017 owed for dropped messages, by reply address.
    std::mutex fOwedLock;
    std::vector<OwedAnswers> fOwed;
    std::atomic<bool> fAnswersOwed{false};
    std::atomic<int64> fUnanswerable{0};  // owed answers with no room to note them
    int64 fLostLogged = 0;                // drops counted at the last log line
    int64 fUnanswerableLogged = 0;
    std::shared_ptr<ThreadState> fThread;
};

// The first looper from the head of the list whose name equals name exactly.
XLooper* FindLooper(const char* name);
// The looper whose port has that id, or null.
XLooper* FindLooperByPort(int32 portId);
// Takes the looper out of the process-wide list.
void UnlinkLooper(XLooper* looper);
// Quit on every looper but except, one at a time, each while it is still in the list; then
// empties the list. A looper that deletes itself meanwhile (Quit on its own thread, whatever
// asked for it) leaves the list before it goes, after a Quit call in it has returned, so no
// looper is reached once it is gone. A looper deleted by another thread is its deleter's to
// keep out of the call.
void QuitAllLoopers(XLooper* except);
// "looper\handler": the handler of the named looper (case ignored), or the looper itself
// when no handler part is given. *looper receives the looper found.
XHandler* FindHandlerByPath(const char* path, XLooper** looper = nullptr);

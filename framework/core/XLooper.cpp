#include "core/XLooper.h"

#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "core/XEdition.h"
#include "core/XLog.h"
#include "core/XPort.h"
#include "core/XThreads.h"
#include "platform/Time.h"

// --- message queue ---

void XMessageQueue::DeleteLinked(XMessage* first) {
    while (XMessage* m = first) {
        first = m->fQueueNext;
        m->fQueueNext = nullptr;
        delete m;
    }
}

XMessageQueue::~XMessageQueue() {
    DeleteLinked(TakeAll());
}

void XMessageQueue::Push(XMessage* message) {
    if (message == nullptr) return;
    message->fQueueNext = nullptr;
    if (fLast != nullptr)
        fLast->fQueueNext = message;
    else
        fFirst = message;
    fLast = message;
    ++fCount;
}

XMessage* XMessageQueue::TakeAll() {
    XMessage* m = fFirst;
    fFirst = fLast = nullptr;
    fCount = 0;
    return m;
}

XMessage* XMessageQueue::Pop() {
    XMessage* m = fFirst;
    if (m == nullptr) return nullptr;
    fFirst = m->fQueueNext;
    if (fFirst == nullptr) fLast = nullptr;
    m->fQueueNext = nullptr;
    --fCount;
    return m;
}

// --- process-wide looper list ---

namespace {

struct LooperList {
    std::mutex lock;
    XLooper* head = nullptr;
    // Told when a QuitAllLoopers call leaves a looper (XLooper's fQuitAllPins).
    std::condition_variable unpinned;
};

// The most messages a round takes from the port before it delivers them: a burst passes in
// portions that stay in the processor's caches while they are turned into messages and
// delivered, however many wait.
constexpr int32 kRoundPortion = 256;

// How long a looper that owes answers for dropped messages waits before it tries again.
constexpr uint32 kOwedAnswerRetryMs = 50;

// Reply addresses a looper has room for without memory, for answers owed by messages
// dropped for want of it.
constexpr size_t kOwedRoom = 16;

// Observers of one what code that a delivery notes without memory; more need it.
constexpr size_t kEchoRoom = 16;

// The idle work registered (XLooper::SetIdleWork); null: none.
std::atomic<const XLooperIdleWork*> gIdleWork{nullptr};
std::mutex gIdleWorkSetting;  // one SetIdleWork at a time, so that wakes are handed over in order

// The thread-end work registered (XLooper::SetThreadEndWork); null: none.
std::atomic<XLooper::ThreadEndWork> gThreadEndWork{nullptr};

int64 MsUntilIdleWorkDue() {
    const XLooperIdleWork* work = gIdleWork.load(std::memory_order_acquire);
    return work != nullptr && work->msUntilDue != nullptr ? work->msUntilDue() : -1;
}

void RunIdleWork() {
    const XLooperIdleWork* work = gIdleWork.load(std::memory_order_acquire);
    if (work != nullptr && work->run != nullptr) work->run();
}

// Makes room in v for one more element without a throw; false when memory runs out.
template <typename T>
bool RoomForOneMore(std::vector<T>& v) {
    if (v.size() < v.capacity()) return true;
    try {
        v.reserve(std::max<size_t>(8, 2 * v.capacity()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

LooperList& Loopers() {
    static LooperList* list = new LooperList;  // outlives every looper
    return *list;
}

std::atomic<XLooper::TickSource> gTickSource{&platform::TickCount};

// Loopers whose thread waits with no idle work due (XLooper's fWaitingLong); the idle work's
// wake wakes one of them when work comes due.
// On a cache line of its own: waiting rounds change it, and what lies beside it is read on
// every post.
alignas(64) std::atomic<int32> gLongWaiters{0};

// Due ticks are compared wrap-safely: a is later than b when a - b, read as a signed
// 32-bit number, is positive.
inline int32 TickDiff(uint32 a, uint32 b) {
    return static_cast<int32>(a - b);
}

// Holds the looper's lock for a scope; a holder may leave it early and take it again.
struct ScopedLooperLock {
    explicit ScopedLooperLock(XLooper* l) : looper(l) { Take(); }
    ~ScopedLooperLock() { Leave(); }
    void Take() {
        if (!held) looper->Lock();
        held = true;
    }
    void Leave() {
        if (held) looper->Unlock();
        held = false;
    }
    XLooper* looper;
    bool held = false;
};

struct ScopedQueueLock {
    explicit ScopedQueueLock(XMessageQueue* q) : queue(q) { queue->Lock(); }
    ~ScopedQueueLock() { queue->Unlock(); }
    XMessageQueue* queue;
};

}  // namespace

struct XLooper::ThreadState {
    std::mutex lock;
    std::condition_variable ended;
    std::condition_variable released;
    bool running = false;
    bool recorded = false;  // Run has recorded the thread id and no longer touches the looper
    uint32 id = 0;
};

const XLooperIdleWork* XLooper::SetIdleWork(const XLooperIdleWork* work) {
    std::lock_guard<std::mutex> setting(gIdleWorkSetting);
    const XLooperIdleWork* old = gIdleWork.exchange(work, std::memory_order_acq_rel);
    if (old != nullptr && old->setWake != nullptr) old->setWake(nullptr);
    if (work != nullptr && work->setWake != nullptr) work->setWake(&XLooper::WakeOneForIdleWork);
    return old;
}

XLooper::ThreadEndWork XLooper::SetThreadEndWork(ThreadEndWork work) {
    return gThreadEndWork.exchange(work, std::memory_order_acq_rel);
}

void XLooper::SetTickSource(TickSource source) {
    gTickSource.store(source != nullptr ? source : &platform::TickCount);
}

uint32 XLooper::Now() {
    return gTickSource.load()();
}

XLooper* FindLooper(const char* name) {
    if (name == nullptr) return nullptr;
    LooperList& list = Loopers();
    std::lock_guard<std::mutex> guard(list.lock);
    for (XLooper* l = list.head; l != nullptr; l = l->fNextLooper)
        if (std::strcmp(l->Name(), name) == 0) return l;
    return nullptr;
}

XLooper* FindLooperByPort(int32 portId) {
    if (portId < 0) return nullptr;
    LooperList& list = Loopers();
    std::lock_guard<std::mutex> guard(list.lock);
    for (XLooper* l = list.head; l != nullptr; l = l->fNextLooper)
        if (l->fPortId == portId) return l;
    return nullptr;
}

void UnlinkLooper(XLooper* looper) {
    if (looper == nullptr) return;
    LooperList& list = Loopers();
    std::lock_guard<std::mutex> guard(list.lock);
    XLooper** link = &list.head;
    while (*link != nullptr && *link != looper) link = &(*link)->fNextLooper;
    if (*link == looper) *link = looper->fNextLooper;
    looper->fNextLooper = nullptr;
    looper->fInList = false;
}

void QuitAllLoopers(XLooper* except) {
    LooperList& list = Loopers();
    std::unique_lock<std::mutex> held(list.lock);
    for (XLooper* l = list.head; l != nullptr; l = l->fNextLooper) l->fQuitAllSeen = false;
    for (;;) {
        // The next looper still in the list that this walk has not been to. The walk starts
        // from the head each time: the list may have changed while the lock was left.
        XLooper* next = list.head;
        while (next != nullptr && (next == except || next->fQuitAllSeen)) next = next->fNextLooper;
        if (next == nullptr) break;
        next->fQuitAllSeen = true;
        const uint32 id = next->ThreadId();
        if (id != 0 && IsCurrentThread(id)) {
            // Quit on the looper's own thread: it goes (now or once its round unwinds) on this
            // thread, which does not touch it again.
            held.unlock();
            next->Quit();
            held.lock();
            continue;
        }
        // Pinned, the looper stays while Quit runs without the lock: one that deletes itself
        // waits in LeaveListToGo until the call is out of it.
        ++next->fQuitAllPins;
        held.unlock();
        next->Quit();
        held.lock();
        if (--next->fQuitAllPins == 0) list.unpinned.notify_all();
    }
    // Loopers that deleted themselves have left the list already.
    XLooper* l = list.head;
    list.head = nullptr;
    while (l != nullptr) {
        XLooper* after = l->fNextLooper;
        l->fNextLooper = nullptr;
        l->fInList = false;
        l = after;
    }
}

void XLooper::LeaveListToGo() {
    LooperList& list = Loopers();
    std::unique_lock<std::mutex> held(list.lock);
    list.unpinned.wait(held, [this] { return fQuitAllPins == 0; });
    XLooper** link = &list.head;
    while (*link != nullptr && *link != this) link = &(*link)->fNextLooper;
    if (*link == this) *link = fNextLooper;
    fNextLooper = nullptr;
    fInList = false;
}

XHandler* FindHandlerByPath(const char* path, XLooper** looperOut) {
    if (looperOut != nullptr) *looperOut = nullptr;
    if (path == nullptr) return nullptr;
    const char* slash = std::strchr(path, '\\');
    const std::string looperName = slash != nullptr ? std::string(path, slash) : std::string(path);
    XLooper* looper = FindLooper(looperName.c_str());
    if (looperOut != nullptr) *looperOut = looper;
    if (looper == nullptr) return nullptr;
    if (slash == nullptr || slash[1] == '\0') return looper;
    return looper->FindHandlerByName(slash + 1);
}

// --- looper ---

XLooper::XLooper(const char* name, int32 priorityLevel, int32 portCapacity) : XHandler(name), fPriority(priorityLevel) {
    fQueue = new XMessageQueue;
    fOwed.reserve(kOwedRoom);
    fPortId = CreatePort("LooperPort", portCapacity);
    fPort = FindPort(fPortId);
    AddHandler(this);
    LooperList& list = Loopers();
    std::lock_guard<std::mutex> guard(list.lock);
    fNextLooper = list.head;
    list.head = this;
    fInList = true;
}

XLooper::~XLooper() {
    StopThread();  // nothing on the looper's own thread
    UnlinkLooper(this);
    EndLongWait();
    RemoveHandler(this);
    // Messages still in the port join the queue, so that the replies they owe are sent
    // when the queue goes (the queue's lock before the port's, as in every round).
    if (fQueue != nullptr) {
        ScopedQueueLock held(fQueue);
        XPortDrain drain;
        DrainPortPortionKeeping(fPort, drain, INT32_MAX, &QueueBlockLocked, this);
    }
    DeletePort(fPortId);
    fPortId = -1;
    fPort.reset();
    {
        ScopedLooperLock guard(this);
        fPulses.clear();
        for (std::vector<Pulse>* fired : fFiring) fired->clear();
        // Handlers still in the table must not keep pointing at a looper that is gone.
        for (auto& [token, handler] : fHandlers) handler->fLooper = nullptr;
        fHandlers.clear();
        fLastTargetToken = -1;
        fObservers.clear();
    }
    // The messages taken off the queue are its oldest: they send the replies they owe first.
    XMessageQueue::DeleteLinked(std::exchange(fTaken, nullptr));
    delete fQueue;  // its messages send the replies they owe
    fQueue = nullptr;
    SendOwedAnswers();
    LogDrops();
}

void XLooper::StopThread() {
    std::shared_ptr<ThreadState> state = fThread;
    if (!state) return;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (!state->running) return;
        if (state->id != 0 && state->id == CurrentThreadId()) return;
    }
    // The end is asked for without a message, which could fail for want of memory: the
    // thread's round ends once it has delivered what waits in the port.
    RequestEnd();
    std::unique_lock<std::mutex> held(state->lock);
    state->ended.wait(held, [&state] { return !state->running; });
}

XResult XLooper::PostMessage(XMessage* message) {
    if (message == nullptr) return kXErrFailed;
    if (!AcceptMessage(message)) return kXOk;
    return message->PostToPort(fPort, -1, -1, -1);
}

XResult XLooper::PostMessageFor(XMessage* message, XHandler* handler, XHandler* replyHandler) {
    if (message == nullptr) return kXErrFailed;
    if (!AcceptMessage(message)) return kXOk;
    int32 replyPort = -1;
    int32 replyToken = -1;
    if (replyHandler == nullptr && CoreEdition().looperIsDefaultSender) replyHandler = this;
    if (replyHandler != nullptr && replyHandler->Looper() != nullptr) {
        replyPort = replyHandler->Looper()->PortId();
        replyToken = replyHandler->Token();
    }
    return message->PostToPort(fPort, handler != nullptr ? handler->Token() : -1, replyPort, replyToken);
}

bool XLooper::AcceptMessage(XMessage* /*message*/) {
    return true;
}
bool XLooper::QuitRequested() {
    return true;
}
bool XLooper::Idle() {
    return false;
}
void XLooper::Terminate() {
    Quit();
}

void XLooper::Quit() {
    const uint32 id = ThreadId();
    if (id != 0 && IsCurrentThread(id)) {
        // The looper cannot go while a round of it is still on the stack: it is deleted as
        // soon as the outermost round (or the thread body) has unwound.
        fDeletePending = true;
        if (fDepth == 0) {
            LeaveListToGo();
            delete this;
        }
        return;
    }
    RequestEnd();
    Snooze(50);
}

void XLooper::RequestEnd() {
    fEndRequested.store(true, std::memory_order_seq_cst);
    WakePort(fPort);
}

void XLooper::EndLongWait() {
    if (fWaitingLong.exchange(false, std::memory_order_seq_cst)) gLongWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void XLooper::WakeOneForIdleWork() {
    // A read-modify-write of the count, as the waiter's own: either this call sees the
    // waiter counted, or the waiter, counting itself after it, sees the memory to trim.
    if (gLongWaiters.fetch_add(0, std::memory_order_acq_rel) == 0) return;
    LooperList& list = Loopers();
    std::lock_guard<std::mutex> guard(list.lock);
    for (XLooper* l = list.head; l != nullptr; l = l->fNextLooper) {
        if (!l->fWaitingLong.load(std::memory_order_relaxed)) continue;
        l->EndLongWait();
        WakePort(l->fPort);  // it waits anew, no longer than until the work is due
        return;
    }
}

void XLooper::Run() {
    if (fThread && fThread->running) return;
    // An end asked for after the last run ended belongs to that end.
    fEndRequested.store(false, std::memory_order_seq_cst);
    auto state = std::make_shared<ThreadState>();
    state->running = true;
    fThread = state;
    const uint32 id = SpawnThread(&XLooper::ThreadMain, fPriority, this, Name());
    if (id == 0) {
        std::lock_guard<std::mutex> guard(state->lock);
        state->running = false;
        return;
    }
    uint32 unknown = 0;
    fThreadId.compare_exchange_strong(unknown, id);
    // The thread may quit and delete the looper as soon as it is released: nothing of the
    // looper is touched after this.
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->recorded = true;
    }
    state->released.notify_all();
}

void XLooper::ThreadInit() {
    fThreadId.store(CurrentThreadId());
}

uint32 XLooper::RunningThreadId() const {
    std::shared_ptr<ThreadState> state = fThread;
    if (!state) return 0;
    std::lock_guard<std::mutex> guard(state->lock);
    if (!state->running) return 0;
    // Until the thread has recorded itself, Run's record of it.
    return state->id != 0 ? state->id : ThreadId();
}

uint32 XLooper::ThreadMain(void* argument) {
    XLooper* self = static_cast<XLooper*>(argument);
    std::shared_ptr<ThreadState> state = self->fThread;
    {
        // Waits until Run has recorded the id, so that a looper that quits at once is not
        // deleted under Run's feet.
        std::unique_lock<std::mutex> held(state->lock);
        state->id = CurrentThreadId();
        state->released.wait(held, [&state] { return state->recorded; });
    }
    Snooze(1);
    ++self->fDepth;
    bool idle;
    {
        ScopedLooperLock guard(self);
        self->ThreadInit();
        idle = self->Idle();
    }
    while (!self->fDeletePending) {
        if (!self->DispatchOnce(!idle)) break;
        if (IsQuitting()) break;
    }
    --self->fDepth;
    if (self->fDeletePending) {  // Quit on this thread: the looper goes, the thread returns
        self->LeaveListToGo();
        delete self;
    }
    // The thread-end work runs before the thread reports its end, so that whoever waited for
    // it (StopThread) finds what the thread held given back.
    if (const ThreadEndWork work = gThreadEndWork.load(std::memory_order_acquire)) work();
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->running = false;
    }
    state->ended.notify_all();
    return 0;
}

void XLooper::DispatchMessage(XMessage* message, XHandler* target) {
    if (message == nullptr) return;
    if (target != nullptr)
        target->MessageReceived(message);
    else
        MessageReceived(message);
}

// Queues a block read from a looper's port as a message, under the queue's lock; empty
// blocks only wake the looper.
bool XLooper::QueueBlock(int32 code, const void* data, int32 length, bool flattened, void* looper) {
    XLooper* self = static_cast<XLooper*>(looper);
    ScopedQueueLock held(self->fQueue);
    return QueueBlockLocked(code, data, length, flattened, looper);
}

// The same for the round's drain, which holds the queue's lock for all the blocks. The
// message reads its fields from the block in place until it is changed; a message's own
// flattening brings room for the message itself, which then owns the block.
bool XLooper::QueueBlockLocked(int32 /*code*/, const void* data, int32 length, bool flattened, void* looper) {
    if (length <= 0) return false;
    XLooper* self = static_cast<XLooper*>(looper);
    bool kept = false;
    void* room = flattened ? PortReaderRoom(data) : nullptr;
    if (XMessage* m = self->ReadFlattened(data, static_cast<size_t>(length), &ReleasePortData, &kept, room))
        self->fQueue->Push(m);
    return kept;
}

XMessage* XLooper::ReadFlattened(const void* buffer, size_t length, void (*release)(const void*), bool* kept,
                                 void* room) {
    // The usual case, a message's own flattening whole, made in its block's room at once.
    if (room != nullptr) {
        if (XMessage* m = XMessage::MakeInPlace(room, buffer, length, nullptr)) {
            if (kept != nullptr) *kept = true;
            return m;
        }
    }
    return ReadChecked(buffer, length, release, kept, room);
}

XMessage* XLooper::ReadChecked(const void* buffer, size_t length, void (*release)(const void*), bool* kept,
                               void* room) {
    XReplyAddress owed;
    if (XMessage* m = XMessage::FromPortBlock(buffer, length, room, release, kept, &owed)) return m;
    // Memory ran out: the message is dropped and counted, and the reply it owed is owed by
    // the looper now, answered once memory allows.
    fLostMessages.fetch_add(1, std::memory_order_relaxed);
    if (owed.port >= 0) OweNoReply(owed.port, owed.token);
    return nullptr;
}

void XLooper::OweNoReply(int32 port, int32 token) {
    std::lock_guard<std::mutex> guard(fOwedLock);
    for (OwedAnswers& owed : fOwed) {
        if (owed.port == port && owed.token == token) {
            ++owed.count;
            fAnswersOwed.store(true, std::memory_order_relaxed);
            return;
        }
    }
    // Room for a few reply addresses was kept when the looper was made; more need memory.
    try {
        fOwed.push_back(OwedAnswers{port, token, 1});
        fAnswersOwed.store(true, std::memory_order_relaxed);
    } catch (const std::bad_alloc&) {
        ++fUnanswerable;
    }
}

void XLooper::SendOwedAnswers() {
    if (!fAnswersOwed.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> guard(fOwedLock);
    for (OwedAnswers& owed : fOwed) {
        for (; owed.count > 0; --owed.count) {
            XMessage answer(kXMsgNoReply);
            answer.SetFlags(kXMsgIsReply);
            const XResult r = answer.PostToPort(owed.port, owed.token, -1, -1);
            // A port that is gone wants no answer; one that cannot take it now gets it later.
            if (r != kXOk && PortCapacity(owed.port) >= 0) return;
        }
    }
    fOwed.clear();  // keeps its room
    fAnswersOwed.store(false, std::memory_order_relaxed);
}

void XLooper::LogDrops() {
    const int64 lost = fLostMessages.load(std::memory_order_relaxed);
    if (lost == fLostLogged) return;
    const int64 unanswerable = fUnanswerable.load(std::memory_order_relaxed);
    LogPrintf("XLooper: %lld messages for %s dropped for want of memory (%lld in all)",
              static_cast<long long>(lost - fLostLogged), Name(), static_cast<long long>(lost));
    if (unanswerable != fUnanswerableLogged)
        LogPrintf("XLooper: %lld of them owed replies that no answer can be sent for",
                  static_cast<long long>(unanswerable - fUnanswerableLogged));
    fLostLogged = lost;
    fUnanswerableLogged = unanswerable;
}

void XLooper::QueueFlattened(const void* buffer, size_t length) {
    XMessage* m = ReadFlattened(buffer, length);
    if (m == nullptr) return;
    fQueue->Lock();
    fQueue->Push(m);
    fQueue->Unlock();
}

bool XLooper::DispatchOnce(bool block) {
    ++fDepth;
    const bool more = Round(block);
    --fDepth;
    if (fDeletePending) {
        if (fDepth == 0) {
            LeaveListToGo();
            delete this;
        }
        return false;
    }
    // An end asked for from another thread is used up by the round that ends, whatever
    // ended it, so that the looper's next run does not end at once.
    if (!more) fEndRequested.store(false, std::memory_order_seq_cst);
    return more;
}

bool XLooper::Round(bool block) {
    // 1. Wait for the port (a looper thread) or only look at it (a round its owner drives):
    // one block, read whole whatever its size, in place. An empty block is a wake-up, never a
    // message; so is a wake without a block (WakePort: a pulse added or the end asked for
    // from another thread, idle work come due).
    ReadPortWithKeeping(fPort, block ? WaitBound() : 0, &QueueBlock, this);
    EndLongWait();
    // 2. Due pulses.
    if (!FireDuePulses()) return false;
    // 3. What waits in the port, delivered.
    switch (DeliverWaiting()) {
        case Delivered::kAll: break;
        case Delivered::kEndRound: return true;
        case Delivered::kStop: return false;
    }
    // 4. The round's end: answers owed, the log line of drops, the end asked for, idle work.
    return FinishRound();
}

uint32 XLooper::WaitBound() {
    // Until the next pulse, and no longer than until the idle work is due (so that it is done
    // without traffic).
    ScopedLooperLock guard(this);
    uint32 timeout = kXLooperIdleWait;
    if (!fPulses.empty()) {
        // Pulses that could not be set aside wait their period out before they are tried again,
        // rather than the thread spinning while memory is refused.
        const uint32 due = fPulsesHeld ? fPulsesHeldUntil : fPulses.front().due;
        const int32 d = TickDiff(due, Now());
        timeout = d > 0 ? static_cast<uint32>(d) : 0;
    }
    // Answers owed for dropped messages are tried again soon.
    if (fAnswersOwed.load(std::memory_order_relaxed) && timeout > kOwedAnswerRetryMs) timeout = kOwedAnswerRetryMs;
    // A wait with no idle work due counts itself as long before it looks, so that work
    // coming due from now on wakes it (WakeOneForIdleWork).
    if (timeout > 0) {
        fWaitingLong.store(true, std::memory_order_seq_cst);
        gLongWaiters.fetch_add(1, std::memory_order_acq_rel);
    }
    const int64 due = MsUntilIdleWorkDue();
    if (due >= 0) {
        EndLongWait();
        if (uint64(due) < timeout) timeout = static_cast<uint32>(due);
    }
    return timeout;
}

bool XLooper::FireDuePulses() {
    // The repeating pulses fired here wait in this round's own list: a pulse handler may run
    // a nested round, which must not touch them.
    ScopedLooperLock guard(this);
    const uint32 now = Now();
    std::vector<Pulse> fired;
    struct Aside {
        std::vector<std::vector<Pulse>*>& lists;
        std::vector<Pulse>* list;
        ~Aside() { std::erase(lists, list); }
    } aside{fFiring, &fired};
    // Pulses that memory leaves no room to set aside stay due, for a round at least a period
    // later (WaitBound).
    if (fPulsesHeld && TickDiff(fPulsesHeldUntil, now) > 0) return true;
    fPulsesHeld = false;
    const auto holdFront = [&] {
        fPulsesHeld = true;
        fPulsesHeldUntil = now + std::max<uint32>(1, fPulses.front().period);
    };
    const bool noted = RoomForOneMore(fFiring);
    if (noted)
        fFiring.push_back(&fired);
    else if (!fPulses.empty() && TickDiff(fPulses.front().due, now) <= 0)
        holdFront();
    while (noted && !fPulses.empty() && TickDiff(fPulses.front().due, now) <= 0) {
        Pulse p = fPulses.front();
        if (!p.oneShot && !RoomForOneMore(fired)) {
            holdFront();
            break;
        }
        fPulses.erase(fPulses.begin());
        if (p.handler == nullptr || !p.handler->IsValid()) continue;
        if (!p.oneShot) {
            p.due = now + p.period;
            fired.push_back(p);
        }
        p.handler->HandlePulse(p.code);
        if (fDeletePending) return false;
    }
    for (const Pulse& p : fired) InsertPulse(p);
    return true;
}

XLooper::Delivered XLooper::DeliverWaiting() {
    // The port is drained a portion at a time (the queue's lock is held once for all the
    // blocks of a portion), and each portion is delivered before the next is taken, so that
    // the messages of a long burst are delivered while they are fresh in the caches.
    XPortDrain drain;
    do {
        {
            ScopedQueueLock held(fQueue);
            DrainPortPortionKeeping(fPort, drain, kRoundPortion, &QueueBlockLocked, this);
        }
        // The looper's lock is held from taking a message to its deletion, and on to the
        // next message unless another thread waits for it; the queue's lock once for every
        // message waiting then (NextQueued).
        ScopedLooperLock lock(this);
        for (;;) {
            lock.Take();
            XMessage* m = NextQueued();
            if (m == nullptr || m->what == kXMsgEndLoop || m->what == kXMsgQuitRequest) {
                lock.Leave();
                if (m == nullptr) break;
                const bool quitRequest = m->what == kXMsgQuitRequest;
                delete m;
                if (!quitRequest) return Delivered::kStop;
                if (QuitRequested()) {
                    Quit();
                    return Delivered::kStop;
                }
                return Delivered::kEndRound;
            }
            DispatchMessage(m, TargetOf(m->TargetToken()));
            DeliverEchoes(m);
            delete m;
            if (fDeletePending) return Delivered::kStop;
            if (fLock.Wanted()) {
                // Another thread waits between two messages: it is let in first.
                lock.Leave();
                std::this_thread::yield();
            }
        }
    } while (!drain.done);
    return Delivered::kAll;
}

bool XLooper::FinishRound() {
    // Dropped messages: the answers they owe, and one log line per round that had any.
    SendOwedAnswers();
    LogDrops();
    // The end asked for from another thread (Quit, StopThread), once what waited is
    // delivered.
    if (fEndRequested.exchange(false, std::memory_order_seq_cst)) return false;
    // Idle work, once nothing waits: storage that a burst of messages needed goes back to
    // the heap once the burst is well over, never between the rounds of a burst.
    if (!PortWaiting(fPort)) RunIdleWork();
    if (IsQuitting()) return true;
    ScopedLooperLock guard(this);
    Idle();
    return true;
}

XMessage* XLooper::NextQueued() {
    if (fTaken == nullptr) {
        ScopedQueueLock held(fQueue);
        fTaken = fQueue->TakeAll();
    }
    XMessage* m = fTaken;
    if (m != nullptr) {
        fTaken = m->fQueueNext;
        m->fQueueNext = nullptr;
    }
    return m;
}

void XLooper::DeliverEchoes(XMessage* message) {
    if (fObservers.empty()) return;
    auto it = fObservers.find(message->what);
    if (it == fObservers.end()) return;
    // The observers as they are now (one may add or remove observers; one removed before its
    // turn is skipped, one added waits for the next message): a few are noted
    // without memory; when memory for more is refused, their echoes are dropped and counted.
    const size_t count = it->second.size();
    XHandler* room[kEchoRoom];
    std::unique_ptr<XHandler*[]> more;
    XHandler** observers = room;
    if (count > kEchoRoom) {
        more.reset(new (std::nothrow) XHandler*[count]);
        if (!more) {
            fLostMessages.fetch_add(int64(count), std::memory_order_relaxed);
            return;
        }
        observers = more.get();
    }
    std::copy(it->second.begin(), it->second.end(), observers);
    const int32 what = message->what;
    for (size_t i = 0; i < count; ++i) {
        XHandler* observer = observers[i];
        // An observer that an earlier one removed (and perhaps deleted) is not called: only
        // those still observing the code are.
        const auto now = fObservers.find(what);
        if (now == fObservers.end() || std::find(now->second.begin(), now->second.end(), observer) == now->second.end())
            continue;
        // An echo that cannot say it is one is not delivered (and is counted as dropped).
        bool marked = message->AddBool("isEcho", true) == 0;
        if (!marked) {
            bool echo = false;
            marked = message->FindBool("isEcho", &echo) == kXOk && echo;
        }
        if (!marked) {
            fLostMessages.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        XLooper* other = observer->Looper();
        if (other == this) {
            observer->MessageReceived(message);
        } else if (other != nullptr && other->AcceptMessage(message)) {
            // The copy goes without a reply address; the message keeps its own, so the reply
            // it owes is still sent when it is deleted.
            const int32 target = message->TargetToken();
            const int32 replyPort = message->ReplyPort();
            const int32 replyToken = message->ReplyToken();
            // An observer whose looper has closed its port no longer hears the echo.
            // A post that fails for want of memory (rather than a port that is gone) is a drop.
            if (message->PostToPort(other->PortId(), observer->Token(), -1, -1) != kXOk &&
                PortCapacity(other->PortId()) >= 0)
                fLostMessages.fetch_add(1, std::memory_order_relaxed);
            message->SetTargetToken(target);
            message->SetReplyAddress(replyPort, replyToken);
        }
    }
}

void XLooper::AddObserver(int32 what, XHandler* observer) {
    if (observer == nullptr) return;
    ScopedLooperLock guard(this);
    fObservers[what].push_back(observer);
}

bool XLooper::RemoveObserver(int32 what, XHandler* observer) {
    ScopedLooperLock guard(this);
    auto it = fObservers.find(what);
    if (it == fObservers.end()) return false;
    auto& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h) {
        if (*h == observer) {
            list.erase(h);
            if (list.empty()) fObservers.erase(it);
            return true;
        }
    }
    return false;
}

void XLooper::AddHandler(XHandler* handler) {
    if (handler == nullptr || handler->fLooper != nullptr) return;
    ScopedLooperLock guard(this);
    fHandlers[handler->Token()] = handler;
    handler->fLooper = this;
    fLastTargetToken = -1;
}

bool XLooper::RemoveHandler(XHandler* handler) {
    if (handler == nullptr || handler->fLooper != this) return false;
    ScopedLooperLock guard(this);
    PurgePulses(handler);
    const bool removed = fHandlers.erase(handler->Token()) > 0;
    fLastTargetToken = -1;
    for (auto it = fObservers.begin(); it != fObservers.end();) {
        auto& list = it->second;
        std::erase(list, handler);
        it = list.empty() ? fObservers.erase(it) : std::next(it);
    }
    handler->fLooper = nullptr;
    return removed;
}

XHandler* XLooper::TargetOf(int32 token) {
    if (token == -1) return nullptr;
    if (token == fLastTargetToken) return fLastTarget;
    const auto it = fHandlers.find(token);
    if (it == fHandlers.end()) return nullptr;
    fLastTargetToken = token;
    fLastTarget = it->second;
    return it->second;
}

XHandler* XLooper::FindHandler(int32 token) {
    ScopedLooperLock guard(this);
    auto it = fHandlers.find(token);
    return it == fHandlers.end() ? nullptr : it->second;
}

XHandler* XLooper::FindHandlerByName(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    ScopedLooperLock guard(this);
    for (auto& [token, handler] : fHandlers)
        if (strcasecmp(handler->Name(), name) == 0) return handler;
    return nullptr;
}

void XLooper::InsertPulse(const Pulse& pulse) {
    auto it = fPulses.begin();
    while (it != fPulses.end() && TickDiff(it->due, pulse.due) <= 0) ++it;
    fPulses.insert(it, pulse);
}

void XLooper::AddPulse(XHandler* handler, int32 code, uint32 periodMs, bool oneShot) {
    if (handler == nullptr || handler->Looper() != this) return;
    ScopedLooperLock guard(this);
    RemovePulse(handler, code);
    InsertPulse(Pulse{Now() + periodMs, handler, code, periodMs, oneShot});
    // A looper thread may be waiting for a later pulse, or for a message with none due: a
    // pulse that is now the first one wakes it with an empty block, so that it waits anew.
    const uint32 thread = ThreadId();
    if (thread != 0 && !IsCurrentThread(thread) && fPulses.front().handler == handler && fPulses.front().code == code)
        WakePort(fPort);
}

bool XLooper::RemovePulse(XHandler* handler, int32 code) {
    if (handler == nullptr || handler->Looper() != this) return false;
    ScopedLooperLock guard(this);
    for (auto it = fPulses.begin(); it != fPulses.end(); ++it) {
        if (it->handler == handler && it->code == code) {
            fPulses.erase(it);
            return true;
        }
    }
    return false;
}

bool XLooper::PostRemovePulse(XHandler* handler, int32 code) {
    if (handler == nullptr || handler->Looper() != this) return false;
    XMessage message(kXMsgRemovePulse);
    message.AddPointer("pTarget", handler);
    message.AddInt32("timerID", code);
    message.AddInt32("targetToken", handler->Token());
    return PostMessage(&message) == kXOk;
}

void XLooper::MessageReceived(XMessage* message) {
    if (message == nullptr || message->what != kXMsgRemovePulse) {
        XHandler::MessageReceived(message);
        return;
    }
    void* pointer = nullptr;
    if (message->FindPointer("pTarget", &pointer) != kXOk) return;
    // The pointer may name a handler that is gone: it is only compared, never followed.
    // The token names the handler for certain; without one the handler table is searched
    // for the pointer.
    XHandler* handler = nullptr;
    int32 token = -1;
    if (message->FindInt32("targetToken", &token) == kXOk) {
        handler = FindHandler(token);
        if (handler != pointer) return;
    } else {
        ScopedLooperLock guard(this);
        for (auto& [t, h] : fHandlers)
            if (h == pointer) handler = h;
    }
    if (handler == nullptr) return;
    RemovePulse(handler, message->GetInt32("timerID"));
}

void XLooper::RemovePulses(XHandler* handler) {
    if (handler == nullptr) return;
    ScopedLooperLock guard(this);
    std::erase_if(fPulses, [handler](const Pulse& p) { return p.handler == handler; });
}

void XLooper::PurgePulses(XHandler* handler) {
    // A handler that goes away also loses the repeating pulses that are firing right now,
    // so that none is put back naming it.
    std::erase_if(fPulses, [handler](const Pulse& p) { return p.handler == handler; });
    for (std::vector<Pulse>* fired : fFiring)
        std::erase_if(*fired, [handler](const Pulse& p) { return p.handler == handler; });
}

int32 XLooper::CountPulses() {
    ScopedLooperLock guard(this);
    return static_cast<int32>(fPulses.size());
}

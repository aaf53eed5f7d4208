/*
 * Starts threads and keeps a process-wide table of records about them. SpawnThread holds each new
 * thread at a gate until its record and exit event are in the table; WaitForThreadExit later finds
 * that event by thread id and waits on it. Walks and additions here take the table's own lock,
 * while the main thread id and the quitting flag are atomics read without it. Records are freed
 * only with the table, so a record pointer stays good after the lock is released.
 */
#include "core/XThreads.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/XBuffer.h"
#include "core/XItemList.h"
#include "platform/Threads.h"
#include "platform/Time.h"

// Shared by the thread's closure and its record, so the thread can still set the event if the
// record is gone.
struct XThreadExitState {
    platform::Event exited{true, false};
};

namespace {

// The thread table owns its records; the list itself owns nothing.
class ThreadTableList : public XItemList {
public:
    ~ThreadTableList() override {
        int32 cursor = 0;
        while (void* p = NextItem(cursor)) delete static_cast<XThreadRecord*>(p);
        MakeEmpty();
    }
    bool mainRegistered = false;
};

// A function-local static is built on first use, so a static initializer elsewhere that asks for
// the table early still gets a finished one.
ThreadTableList& Table() {
    static ThreadTableList table;
    return table;
}

// The table is built before main, like the framework's other process-wide objects.
const bool gTableBuilt = (Table(), true);

std::atomic<bool> gQuitting{false};
std::atomic<uint32> gMainThreadId{0};

XThreadRecord* NewRecord(const char* name, int32 level, uint32 threadId) {
    XThreadRecord* r = new XThreadRecord();
    std::memset(r->name, 0, sizeof r->name);
    // Copies at most 127 characters; the cleared last byte ends a longer name.
    if (name) std::strncpy(r->name, name, sizeof r->name - 1);
    r->level = level;
    r->threadId = threadId;
    return r;
}

}  // namespace

XItemList& ThreadTable() {
    return Table();
}

XThreadRecord* AddThreadRecord(const char* name, int32 level, uint32 threadId) {
    XThreadRecord* r = NewRecord(name, level, threadId);
    XAutolock lock(&Table());
    (void)Table().AddItem(r);  // a pointer list refuses only past its 2 GB limit
    return r;
}

XThreadRecord* FindThreadRecord(uint32 threadId) {
    XAutolock lock(&Table());
    int32 cursor = 0;
    while (void* p = Table().NextItem(cursor)) {
        XThreadRecord* r = static_cast<XThreadRecord*>(p);
        // The oldest record wins when the system has given an ended thread's id to a new one.
        if (r->threadId == threadId) return r;
    }
    return nullptr;
}

void RegisterMainThread() {
    XAutolock lock(&Table());
    // The flag is tested and set under one lock, so two first callers cannot both enter a main
    // record.
    if (Table().mainRegistered) return;
    Table().mainRegistered = true;
    gMainThreadId = platform::CurrentThreadId();
    // The table's first slot always takes an item (see AddThreadRecord).
    (void)Table().AddItemAt(0, NewRecord("Main", kThreadLevelMain, gMainThreadId.load()));
}

uint32 MainThreadId() {
    return gMainThreadId.load();
}

uint32 SpawnThread(XThreadEntry entry, int32 level, void* argument, const char* name) {
    // If nothing was registered before, the thread that spawns first becomes "Main".
    RegisterMainThread();

    // The new thread reports its id, then waits until its record is in the table.
    struct Start {
        std::mutex mutex;
        std::condition_variable cv;
        uint32 id = 0;
        bool haveId = false;
        bool go = false;
    };
    // Shared ownership, because this function may return while the new thread is still waking from
    // its wait on the mutex and condition.
    auto start = std::make_shared<Start>();
    auto exitState = std::make_shared<XThreadExitState>();
    // The name is copied since the caller's pointer need not last until the thread reads it.
    std::string threadName = name ? name : "";
    // An unknown level runs as 2, but the record keeps the number given: level 9 runs at 2 and is
    // listed as 9.
    int32 systemLevel = (level >= 0 && level <= 6) ? level : 2;

    try {
        std::thread t([start, exitState, threadName, systemLevel, entry, argument] {
            platform::SetCurrentThreadName(threadName.c_str());
            platform::SetCurrentThreadLevel(systemLevel);
            {
                std::unique_lock<std::mutex> lock(start->mutex);
                start->id = platform::CurrentThreadId();
                start->haveId = true;
                start->cv.notify_all();
                // The wait releases the mutex, which lets the spawner read the id; the predicate
                // guards against spurious wakeups.
                start->cv.wait(lock, [&] { return start->go; });
            }
            if (entry) entry(argument);
            exitState->exited.Set();
        });
        // Nothing joins the thread; its exit event is the way to learn that the entry has
        // returned.
        t.detach();
    } catch (...) {
        // std::thread throws when it cannot start. This record has no exit state, so a wait on it
        // does not block.
        AddThreadRecord(name, level, 0);
        return 0;
    }

    uint32 id;
    {
        std::unique_lock<std::mutex> lock(start->mutex);
        start->cv.wait(lock, [&] { return start->haveId; });
        id = start->id;
    }
    XThreadRecord* record = AddThreadRecord(name, level, id);
    // Must come before go is set and the id is answered: WaitForThreadExit takes a record without
    // exit state for a finished thread.
    record->exitState = exitState;
    {
        std::lock_guard<std::mutex> lock(start->mutex);
        start->go = true;
    }
    start->cv.notify_all();
    return id;
}

bool WaitForThreadExit(uint32 threadId, uint32 timeoutMs) {
    std::shared_ptr<XThreadExitState> state;
    {
        XAutolock lock(&Table());
        int32 cursor = 0;
        while (void* p = Table().NextItem(cursor)) {
            XThreadRecord* r = static_cast<XThreadRecord*>(p);
            // The walk goes on after a match, so the latest record wins when an id has been
            // reused.
            if (r->threadId == threadId && r->exitState) state = r->exitState;
        }
    }
    if (!state) return true;
    // Waits after the lock is released. Holding it would block every user of the table, even the
    // awaited thread if it spawns another.
    return state->exited.Wait(timeoutMs);
}

int32 ThreadPriorityForLevel(int32 level) {
    return ThreadPriorityForLevel(level, XPriorityClass::Normal);
}

// The class changes what a level means: level 1 is -1 in Normal but -15 in Realtime. Normal and
// the two classes above it that share a table differ only at level 6, 2 against 0.
int32 ThreadPriorityForLevel(int32 level, XPriorityClass priorityClass) {
    constexpr int32 kIdle = -15, kLowest = -2, kBelowNormal = -1, kNormal = 0, kAboveNormal = 1, kHighest = 2,
                    kTimeCritical = 15;
    switch (priorityClass) {
        case XPriorityClass::Realtime:
            switch (level) {
                case 0:
                case 1: return kIdle;
                case 4: return kLowest;
                case 5: return kTimeCritical;
                default: return kNormal;  // 2, 3 and 6 keep the normal priority
            }
        case XPriorityClass::High:
        case XPriorityClass::AboveNormal:
            switch (level) {
                case 0: return kLowest;
                case 1: return kBelowNormal;
                case 4: return kAboveNormal;
                case 5: return kTimeCritical;
                default: return kNormal;  // 2, 3 and 6 keep the normal priority
            }
        case XPriorityClass::Normal:
        default:
            switch (level) {
                case 0: return kLowest;
                case 1: return kBelowNormal;
                case 4: return kAboveNormal;
                case 5: return kTimeCritical;
                case 6: return kHighest;
                default: return kNormal;
            }
    }
}

uint32 Snooze(uint32 ms) {
    platform::SleepMs(ms);
    return kXOk;
}

uint32 CurrentThreadId() {
    return platform::CurrentThreadId();
}

bool IsCurrentThread(uint32 id) {
    return id == platform::CurrentThreadId();
}

XResult ExitThreadIfCurrent(uint32 /*id*/) {
    return kXErrFailed;
}

void ListProcessThreads(uint32 processId, XBuffer& ids) {
    ids.Clear();
    for (uint32 id : platform::ListProcessThreads(processId))
        (void)ids.InsertPointer(-1, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));  // far below the 2 GB limit
}

bool IsQuitting() {
    // Pairs with the release in SetQuitting: a thread that reads true also sees what the setter
    // wrote before it.
    return gQuitting.load(std::memory_order_acquire);
}

void SetQuitting(bool quitting) {
    gQuitting.store(quitting, std::memory_order_release);
}

void FatalExit(const char* /*message*/) {
    // Skips static destructors and atexit handlers, so the thread table is not torn down under
    // threads that still run.
    std::_Exit(0);
}

// Threads: spawning named threads at framework priority levels, the process thread
// table, sleeping, the quitting flag and the fatal exit.
#pragma once

#include <memory>

#include "core/XTypes.h"

class XBuffer;
class XItemList;
struct XThreadExitState;

// The entry of a spawned thread; its answer is the thread's exit code.
typedef uint32 (*XThreadEntry)(void* argument);

// Framework priority levels: 0 lowest, 1 below normal, 2 and 3 normal (3: the main
// thread), 4 above normal, 5 time critical, 6 highest.
constexpr int32 kThreadLevelLowest = 0;
constexpr int32 kThreadLevelMain = 3;
constexpr int32 kThreadLevelHighest = 6;

// One record of the thread table. Records are only ever added.
struct XThreadRecord {
    char name[128];   // NUL-terminated, at most 127 characters
    int32 level;      // framework priority level 0-6
    uint32 threadId;  // the system's thread id; 0 when the thread could not be created

    // Set when a thread made by SpawnThread returns from its entry.
    std::shared_ptr<XThreadExitState> exitState;
};

// The process-wide thread table (an XItemList of XThreadRecord*), built before main.
// Lock it while reading it from more than one thread.
XItemList& ThreadTable();
// Appends a new record {name, level, id} under the table's lock and answers it.
XThreadRecord* AddThreadRecord(const char* name, int32 level, uint32 threadId);
// The first record with that thread id, or null.
XThreadRecord* FindThreadRecord(uint32 threadId);

// First call only: enters {"Main", 3, calling thread's id} at the front of the table.
void RegisterMainThread();
// The id of the thread registered as "Main"; 0 before RegisterMainThread.
uint32 MainThreadId();

// Starts entry(argument) on a new thread at the level, named name, and enters the
// thread in the table (before the entry runs). Answers the thread's id, or 0 when the
// thread could not be made (the record is entered all the same, with id 0).
uint32 SpawnThread(XThreadEntry entry, int32 level, void* argument, const char* name);

// Waits up to timeoutMs (platform::kInfinite: no limit) for a thread made by SpawnThread to
// return from its entry: true when it has (or the id is not such a thread).
bool WaitForThreadExit(uint32 threadId, uint32 timeoutMs);

// The system priority that the level has within the priority class (the Windows
// numbers: idle -15, lowest -2, below normal -1, normal 0, above normal 1, highest 2,
// time critical 15). Processes here always keep the normal class.
enum class XPriorityClass { Normal, AboveNormal, High, Realtime };
int32 ThreadPriorityForLevel(int32 level);
int32 ThreadPriorityForLevel(int32 level, XPriorityClass priorityClass);

// Sleeps; answers 0 (a plain number: there is no failure to check).
uint32 Snooze(uint32 ms);
// The calling thread's id.
uint32 CurrentThreadId();
// id is the calling thread's.
bool IsCurrentThread(uint32 id);
// A thread is never ended from the middle of its stack here (destructors and locks
// would be skipped): threads end by returning from their entry. Answers kXErrFailed
// for every id, the calling thread's included, and changes nothing.
XResult ExitThreadIfCurrent(uint32 id);
// Empties ids, then appends the id of every thread of the process as pointer-sized
// items; nothing when the process cannot be read.
void ListProcessThreads(uint32 processId, XBuffer& ids);

// The quitting flag: false at start; set by the application when it quits.
bool IsQuitting();
void SetQuitting(bool quitting = true);

// Ends the process at once with exit code 0; the message is not shown.
[[noreturn]] void FatalExit(const char* message);

// Clocks, thread ids, levels and names, critical sections, semaphores and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Time.h"

using namespace platform;

namespace {
// The counter runs at 1,000,000,000 per second, so dividing by 1,000,000 gives whole milliseconds,
// rounded down: 29,999,999 counts read as 29. This is why the checks after a 30 ms wait accept 29.
uint64 ElapsedMs(uint64 since) {
    return (PerformanceCounter() - since) / 1000000ull;
}
}  // namespace

TEST(Time, ClocksAreMonotonicAndAgreeWithSleep) {
    EXPECT_EQ(PerformanceFrequency(), 1000000000ull);
    const uint64 p0 = PerformanceCounter();
    const uint32 t0 = TickCount();
    const uint64 c0 = CycleCounter();
    SleepMs(25);
    const uint64 p1 = PerformanceCounter();
    const uint32 t1 = TickCount();
    // 25 ms are 25,000,000 counts. The upper bound of five seconds is wide, so that a busy machine
    // which wakes the sleeper late does not fail the test.
    EXPECT_GE(p1 - p0, 25000000ull);
    EXPECT_LT(p1 - p0, 5000000000ull);
    // The cast keeps the difference in 32 bits: from 0xFFFFFFF0 to 0x0000000A it is 26, though the
    // later reading is the smaller number. One millisecond of slack is allowed.
    EXPECT_GE(uint32(t1 - t0), 24u);  // tick counts are compared with wrap-around arithmetic
    EXPECT_GT(CycleCounter(), c0);
    SleepMs(0);
}

TEST(Threads, IdsAreTheKernelsAndDifferPerThread) {
    EXPECT_EQ(CurrentProcessId(), uint32(getpid()));
    EXPECT_EQ(CurrentThreadId(), uint32(getpid()));  // the main thread's id is the process id
    uint32 other = 0;
    // Holds the second thread alive while the process's threads are listed; an ended thread would
    // be gone from the list. It must be set before the join, or the join never returns.
    std::atomic<bool> release{false};
    std::thread t([&] {
        other = CurrentThreadId();
        while (!release) std::this_thread::yield();
    });
    while (other == 0) std::this_thread::yield();
    EXPECT_NE(other, CurrentThreadId());
    const std::vector<uint32> ids = ListProcessThreads(CurrentProcessId());
    EXPECT_NE(std::find(ids.begin(), ids.end(), other), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), CurrentThreadId()), ids.end());
    release = true;
    t.join();
    // Linux gives out no process id this high, so the list has to come back empty.
    EXPECT_TRUE(ListProcessThreads(0x7FFFFFF0).empty());
}

TEST(Threads, TheIdIsAskedOfTheSystemOncePerThread) {
    // In a child process: after the first call, the system refuses gettid (a seccomp
    // filter answers EPERM); the id must still come back, from the thread's own copy.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // This call has to come before the filter: it is the one that may still ask the system,
        // and it leaves the copy that the loop below relies on.
        const uint32 id = platform::CurrentThreadId();
        if (id != uint32(getpid())) _exit(1);  // the child's own id, not its parent's
        // The filter loads the system call's number and compares it with gettid. A match goes on
        // to the next statement, which answers EPERM; anything else skips one statement and is
        // allowed.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_gettid, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        // Without privilege, a process may install a filter only after giving up gaining new
        // privileges. A filter cannot be taken off again, so it must stay out of the test process
        // itself.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(77);
        if (syscall(SYS_gettid) != -1) _exit(2);  // the filter holds
        // With gettid refused, a call that still asked the system could not return the right id,
        // so an equal id must come from the copy.
        for (int i = 0; i < 1000; ++i)
            if (platform::CurrentThreadId() != id) _exit(3);
        // _exit leaves without running the exit handlers or flushing the output buffers that the
        // child inherited from the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's exit code tells what happened: 1 is a wrong id after the fork, 2 a filter that
    // does not hold, 3 an id that changed, and 77 a system that refuses the filter, which skips
    // the test.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "seccomp filters are not allowed here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Threads, LevelsAreRecordedClampedAndNeverFatal) {
    // In a thread of its own: a lowered priority cannot always be raised again.
    std::thread t([] {
        // A thread that has set no level reads 3.
        EXPECT_EQ(CurrentThreadLevel(), 3);
        // The last two values lie outside the range: -7 is recorded as 0 and 99 as 6.
        for (int32 level : {6, 5, 4, 3, 2, 1, -7, 99}) {
            SetCurrentThreadLevel(level);
            EXPECT_EQ(CurrentThreadLevel(), std::clamp(level, 0, 6));
        }
        SetCurrentThreadLevel(0);
        EXPECT_EQ(CurrentThreadLevel(), 0);
        // Linux takes a thread id here and answers for that thread alone. 19 is the weakest nice
        // value, which level 0 maps to.
        EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(CurrentThreadId())), 19);  // lowering is always allowed
        SetCurrentThreadLevel(6);  // refused without privilege, and that is fine
        EXPECT_EQ(CurrentThreadLevel(), 6);
    });
    t.join();
    EXPECT_EQ(CurrentThreadLevel(), 3);  // per thread
}

TEST(Threads, NamesShowInProc) {
    std::thread t([] {
        // Linux keeps 15 bytes of a thread's name, so the 27 given here are cut after
        // "midi-input-thre".
        SetCurrentThreadName("midi-input-thread-long-name");
        std::ifstream in("/proc/self/task/" + std::to_string(CurrentThreadId()) + "/comm");
        std::string comm;
        std::getline(in, comm);
        EXPECT_EQ(comm, "midi-input-thre");
        // A null name must be tolerated; the check is only that the call returns.
        SetCurrentThreadName(nullptr);
    });
    t.join();
}

TEST(Sync, RecursiveLockIsReentrantAndExclusive) {
    RecursiveLock lock;
    lock.Lock();
    EXPECT_TRUE(lock.TryLock());
    bool otherGot = true;
    // The attempt needs another thread, since the holder's own would succeed. Joining before
    // otherGot is read puts the write before the read.
    std::thread([&] { otherGot = lock.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    // The lock was taken twice, so it takes two unlocks before another thread can have it.
    lock.Unlock();
    lock.Unlock();
    std::thread([&] {
        otherGot = lock.TryLock();
        // The thread that took the lock gives it back itself, before it ends.
        if (otherGot) lock.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
    {
        ScopedLock a(lock);
        ScopedLock b(lock);
    }
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

TEST(Sync, SemaphoreCountsUpToItsMaximumAndTimesOut) {
    // Starts with a count of 1 and a maximum of 2, so the first Acquire succeeds at once and the
    // next finds 0.
    Semaphore s(1, 2);
    EXPECT_EQ(s.Acquire(0), Semaphore::kAcquired);
    uint64 t0 = PerformanceCounter();
    EXPECT_EQ(s.Acquire(30), Semaphore::kTimedOut);
    EXPECT_GE(ElapsedMs(t0), 29u);
    EXPECT_FALSE(s.Release(3));  // past the maximum: refused, count unchanged
    EXPECT_FALSE(s.Release(0));
    EXPECT_EQ(s.Count(), 0);
    // Fills the count from 0 to 2, so one more is refused. The three Acquires that follow take it
    // to 1, then to 0, then find nothing and answer 2.
    EXPECT_TRUE(s.Release(2));
    EXPECT_FALSE(s.Release(1));
    EXPECT_EQ(s.Acquire(0), 0);
    EXPECT_EQ(s.Acquire(kInfinite), 0);
    EXPECT_EQ(s.Acquire(0), 2);

    // A waiter is woken by a release from another thread.
    std::thread t([&] {
        // The pause makes it likely that the main thread is already blocked in Acquire when the
        // release comes.
        SleepMs(10);
        s.Release();
    });
    t0 = PerformanceCounter();
    EXPECT_EQ(s.Acquire(kInfinite), Semaphore::kAcquired);
    t.join();

    // A starting count above the maximum is cut down to it: 5 becomes 2.
    Semaphore clamped(5, 2);
    EXPECT_EQ(clamped.Count(), 2);
}

TEST(Sync, AutoResetEventReleasesOneWaiter) {
    // The first argument chooses manual reset, here off; the second makes the event start out set.
    Event e(false, true);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));  // reset by the wait
    const uint64 t0 = PerformanceCounter();
    EXPECT_FALSE(e.Wait(30));
    EXPECT_GE(ElapsedMs(t0), 29u);

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (e.Wait(2000)) ++woken;
        });
    // The order does not matter: with no thread waiting yet, the event stays set until the first
    // Wait takes it.
    e.Set();
    // One set wakes one waiter; a second set wakes the other.
    while (woken < 1) std::this_thread::yield();
    // This must follow the first wake-up. Two sets in a row on an event still set would count as
    // one, and the second waiter would time out after 2000 ms.
    e.Set();
    for (auto& w : waiters) w.join();
    EXPECT_EQ(woken, 2);
    EXPECT_FALSE(e.IsSet());
}

TEST(Sync, ManualResetEventStaysSetAndReleasesEveryWaiter) {
    Event e(true);
    EXPECT_FALSE(e.Wait(0));
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (e.Wait(kInfinite)) ++woken;
        });
    // Waiters that arrive after this call pass as well, since no Wait clears a manual-reset event;
    // only Reset does.
    e.Set();
    for (auto& w : waiters) w.join();
    EXPECT_EQ(woken, 3);
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(5));
}

TEST(System, EmbeddedFlagAndHostName) {
    unsetenv("TARNHOLT_EMBEDDED");
    EXPECT_FALSE(IsEmbeddedSystem());
    // The value counts, not just the variable's presence: "0" answers the same as unset. Each
    // change shows in the next call.
    setenv("TARNHOLT_EMBEDDED", "0", 1);
    EXPECT_FALSE(IsEmbeddedSystem());
    setenv("TARNHOLT_EMBEDDED", "1", 1);
    EXPECT_TRUE(IsEmbeddedSystem());
    unsetenv("TARNHOLT_EMBEDDED");

    char name[256] = {};
    // One byte is held back so that the zeroed array still ends in a null when the name fills the
    // rest.
    ASSERT_EQ(gethostname(name, sizeof(name) - 1), 0);
    EXPECT_EQ(LocalHostName(), name);
}

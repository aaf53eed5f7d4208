// Locks, semaphores, the thread table and the process-wide thread services.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/XBuffer.h"
#include "core/XItemList.h"
#include "core/XLocker.h"
#include "core/XSemaphore.h"
#include "core/XThreads.h"
#include "platform/Threads.h"

// Checks the nesting lock and its scoped holder, the counting semaphore, the thread table and the
// process-wide thread services, partly with real threads. Tests that need a thread in a known
// state hand signals over through atomics or events before they check anything. For spawned
// threads, ProbeEntry writes what it sees into a Probe and then sets its event, and the test reads
// the fields only after waiting for it. Records copies the thread table under its lock, and tests
// find their own threads there by id, since the table is shared by the whole process.
TEST(XLockerTest, NestsAndCountsUnlocks) {
    XLocker lock;
    EXPECT_FALSE(lock.IsLocked());
    lock.Lock();
    lock.Lock();
    lock.Unlock();
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    // An unmatched unlock leaves the nesting at 0 and the lock usable.
    lock.Unlock();
    EXPECT_EQ(lock.Nesting(), 0);
    lock.Lock();
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
}

TEST(XLockerTest, IsLockedSeesOtherThreadsHold) {
    XLocker lock;
    // The two flags pin the order: the check runs after the thread has taken the lock and before
    // it may release it.
    std::atomic<bool> held{false}, release{false};
    std::thread t([&] {
        lock.Lock();
        held = true;
        while (!release) std::this_thread::yield();
        lock.Unlock();
    });
    while (!held) std::this_thread::yield();
    // This thread does not hold the lock, so IsLocked() reports a hold by any thread, not just the
    // caller's own.
    EXPECT_TRUE(lock.IsLocked());
    release = true;
    t.join();
    EXPECT_FALSE(lock.IsLocked());
}

TEST(XLockerTest, ExcludesOtherThreads) {
    // Now and then a thread holds the lock across a yield, so that the others find it held
    // and sleep until it is left.
    XLocker lock;
    // Deliberately a plain integer: the lock alone keeps the updates apart.
    int64 counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                XAutolock scope(&lock);
                // A second hold by the same thread must nest instead of blocking on itself; the
                // lock is free only when both scopes have ended.
                XAutolock nested(lock);
                // Reading and writing are separate steps so that a failure of the lock shows: two
                // threads that both read 7 would both write 8, and the total would fall short of 4
                // * 20000.
                const int64 seen = counter;
                if (i % 500 == 0) std::this_thread::yield();
                counter = seen + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_FALSE(lock.IsLocked());
}

TEST(XAutolockTest, NullDoesNothingAndReleasedLockIsNotUnlockedTwice) {
    { XAutolock none(nullptr); }
    XLocker lock;
    {
        XAutolock scope(&lock);
        EXPECT_TRUE(lock.IsLocked());
        lock.Unlock();  // released early by its user
        EXPECT_FALSE(lock.IsLocked());
    }
    // The scope has ended after the early release, and the nesting is still 0 rather than -1.
    EXPECT_EQ(lock.Nesting(), 0);
}

TEST(XSemaphoreTest, CountsReleasesAndTimesOut) {
    // The argument is the maximum, not the starting count: the semaphore starts at 0, so the first
    // Acquire() times out.
    XSemaphore s(10);
    EXPECT_EQ(s.Acquire(0), XSemaphore::kTimedOut);
    EXPECT_EQ(s.Release(), kXOk);
    EXPECT_EQ(s.Acquire(0), XSemaphore::kAcquired);
    EXPECT_EQ(s.Acquire(0), XSemaphore::kTimedOut);
    EXPECT_EQ(s.Acquire(5), XSemaphore::kTimedOut);
}

TEST(XSemaphoreTest, MaximumRefusesFurtherReleases) {
    XSemaphore s(2);
    EXPECT_EQ(s.Release(), kXOk);
    EXPECT_EQ(s.Release(), kXOk);
    // The refused release must not raise the count, so exactly two acquires succeed below.
    EXPECT_EQ(s.Release(), kXErrFailed);
    EXPECT_EQ(s.Acquire(0), XSemaphore::kAcquired);
    EXPECT_EQ(s.Acquire(0), XSemaphore::kAcquired);
    EXPECT_EQ(s.Acquire(0), XSemaphore::kTimedOut);
}

TEST(XSemaphoreTest, CopySharesTheCountAndOutlivesTheOriginal) {
    auto* original = new XSemaphore(5);
    XSemaphore copy(*original);
    EXPECT_TRUE(original->IsOwner());
    EXPECT_FALSE(copy.IsOwner());
    EXPECT_EQ(kXOk, original->Release());
    EXPECT_EQ(copy.Acquire(0), XSemaphore::kAcquired);
    // Leaves a count of 1 behind, which the copy must still be able to take once the original, the
    // owner, is deleted.
    EXPECT_EQ(kXOk, copy.Release());
    delete original;
    EXPECT_EQ(copy.Acquire(0), XSemaphore::kAcquired);
}

TEST(XSemaphoreTest, WakesAWaiterOnAnotherThread) {
    // The maximum is above the 50 releases, so none is refused even if they all happen before the
    // consumer first runs.
    XSemaphore s(100);
    std::atomic<int> got{0};
    std::thread consumer([&] {
        for (int i = 0; i < 50; ++i)
            if (s.Acquire(10000) == XSemaphore::kAcquired) ++got;
    });
    for (int i = 0; i < 50; ++i) EXPECT_EQ(kXOk, s.Release());
    consumer.join();
    EXPECT_EQ(got, 50);
    EXPECT_EQ(s.Acquire(0), XSemaphore::kTimedOut);
}

TEST(XCountedObjectTest, CountsLiveSemaphores) {
    // Measured as a difference, since other semaphores may be alive already. A copy counts as an
    // object of its own.
    int32 before = XCountedObject::LiveCount();
    {
        XSemaphore a(1);
        XSemaphore b(a);
        EXPECT_EQ(XCountedObject::LiveCount(), before + 2);
    }
    EXPECT_EQ(XCountedObject::LiveCount(), before);
}

namespace {

struct Probe {
    // Stays 0 until the entry has run, and the tests require spawned ids to be nonzero, so a match
    // proves that the entry stored it.
    std::atomic<uint32> seenId{0};
    std::atomic<bool> sawOwnRecord{false};
    platform::Event done{true, false};
};

uint32 ProbeEntry(void* argument) {
    Probe* probe = static_cast<Probe*>(argument);
    probe->seenId = CurrentThreadId();
    // The record is in the table before the entry runs.
    probe->sawOwnRecord = FindThreadRecord(CurrentThreadId()) != nullptr;
    // Set last, because the waiting test reads both fields as soon as it wakes.
    probe->done.Set();
    return 0;
}

std::vector<XThreadRecord> Records() {
    std::vector<XThreadRecord> out;
    // Held over the whole loop so that the count and the items read belong to the same state of
    // the table.
    XAutolock lock(&ThreadTable());
    for (int32 i = 0; i < ThreadTable().CountItems(); ++i) {
        // Copied by value, so the result can be read after the lock is released.
        XThreadRecord r = *static_cast<XThreadRecord*>(ThreadTable().ItemAt(i));
        out.push_back(r);
    }
    return out;
}

}  // namespace

TEST(ThreadTableTest, MainFirstThenSpawnedThreadsInOrder) {
    Probe a, b;
    uint32 idA = SpawnThread(ProbeEntry, 4, &a, "Worker A");
    uint32 idB = SpawnThread(ProbeEntry, 1, &b, "Worker B");
    ASSERT_NE(idA, 0u);
    ASSERT_NE(idB, 0u);
    EXPECT_NE(idA, idB);
    ASSERT_TRUE(a.done.Wait(10000));
    ASSERT_TRUE(b.done.Wait(10000));
    EXPECT_EQ(a.seenId, idA);
    EXPECT_EQ(b.seenId, idB);
    EXPECT_TRUE(a.sawOwnRecord);
    EXPECT_TRUE(b.sawOwnRecord);
    // The probes live on this test's stack, so both threads must be finished with them before it
    // returns.
    EXPECT_TRUE(WaitForThreadExit(idA, 10000));
    EXPECT_TRUE(WaitForThreadExit(idB, 10000));

    RegisterMainThread();  // a second registration changes nothing
    // Both workers have exited by now, yet their records are still expected: a record outlasts its
    // thread.
    std::vector<XThreadRecord> records = Records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_STREQ(records[0].name, "Main");
    EXPECT_EQ(records[0].level, 3);
    EXPECT_EQ(records[0].threadId, CurrentThreadId());
    int mains = 0;
    for (auto& r : records) mains += std::strcmp(r.name, "Main") == 0;
    EXPECT_EQ(mains, 1);
    // Index 0 doubles as "not found", which works because slot 0 belongs to Main; a missing Worker
    // A then fails the check that ia is above 0.
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].threadId == idA) ia = i;
        if (records[i].threadId == idB) ib = i;
    }
    ASSERT_GT(ia, 0u);
    EXPECT_GT(ib, ia);
    EXPECT_STREQ(records[ia].name, "Worker A");
    EXPECT_EQ(records[ia].level, 4);
    EXPECT_STREQ(records[ib].name, "Worker B");
    EXPECT_EQ(records[ib].level, 1);
}

TEST(ThreadTableTest, LongNamesAreCutAndOddLevelsRun) {
    std::string longName(300, 'n');
    Probe p;
    // An unusual level does not keep the thread from starting and is recorded as given, while the
    // name of 300 characters is cut to 127.
    uint32 id = SpawnThread(ProbeEntry, 42, &p, longName.c_str());
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(p.done.Wait(10000));
    XThreadRecord* r = FindThreadRecord(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::strlen(r->name), 127u);
    EXPECT_EQ(r->level, 42);
    EXPECT_TRUE(WaitForThreadExit(id, 10000));
}

TEST(ThreadTableTest, WaitForThreadExitTimesOutWhileTheThreadRuns) {
    struct Gate {
        platform::Event open{true, false};
    } gate;
    uint32 id = SpawnThread(
        [](void* g) -> uint32 {
            // Blocks until the test opens the gate, so the short wait below is certain to find the
            // thread running.
            static_cast<Gate*>(g)->open.Wait(platform::kInfinite);
            return 0;
        },
        2, &gate, "Gated");
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(WaitForThreadExit(id, 10));
    // Must come before the test returns: the thread still uses the gate, which is on this stack.
    gate.open.Set();
    EXPECT_TRUE(WaitForThreadExit(id, 10000));
}

TEST(ThreadPriorityTest, LevelsMapThroughTheClassTable) {
    struct Row {
        int32 level;
        int32 normal, above, high, realtime;
    };
    // Each row gives a level and the priority expected under each class. Level 4 is 1 in the first
    // three columns but -2 under Realtime, and level 6 is 2 under Normal only. Levels 7 and -1
    // give 0 throughout.
    const Row rows[] = {
        {0, -2, -2, -2, -15}, {1, -1, -1, -1, -15}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0},  {4, 1, 1, 1, -2},
        {5, 15, 15, 15, 15},  {6, 2, 0, 0, 0},      {7, 0, 0, 0, 0}, {-1, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        // Without a class argument the Normal column applies.
        EXPECT_EQ(ThreadPriorityForLevel(r.level), r.normal);
        EXPECT_EQ(ThreadPriorityForLevel(r.level, XPriorityClass::Normal), r.normal);
        EXPECT_EQ(ThreadPriorityForLevel(r.level, XPriorityClass::AboveNormal), r.above);
        EXPECT_EQ(ThreadPriorityForLevel(r.level, XPriorityClass::High), r.high);
        EXPECT_EQ(ThreadPriorityForLevel(r.level, XPriorityClass::Realtime), r.realtime);
    }
}

TEST(ThreadServicesTest, CurrentThreadAndExitNeverKills) {
    EXPECT_TRUE(IsCurrentThread(CurrentThreadId()));
    uint32 other = 0;
    std::thread t([&] { other = CurrentThreadId(); });
    t.join();
    EXPECT_FALSE(IsCurrentThread(other));
    EXPECT_EQ(ExitThreadIfCurrent(other), kXErrFailed);
    // The calling thread is not ended either: it goes on and can tell.
    EXPECT_EQ(ExitThreadIfCurrent(CurrentThreadId()), kXErrFailed);
    EXPECT_EQ(Snooze(1), kXOk);
}

TEST(ThreadServicesTest, ListProcessThreadsFindsEveryThreadOfTheProcess) {
    std::atomic<uint32> workerId{0};
    std::atomic<bool> stop{false};
    // Started with std::thread rather than SpawnThread(), so finding it shows that the listing is
    // not limited to spawned threads. It spins until told to stop, as it must be alive while the
    // list is made.
    std::thread worker([&] {
        workerId = CurrentThreadId();
        while (!stop) std::this_thread::yield();
    });
    while (workerId == 0) std::this_thread::yield();

    uint8 stale[64];
    XBuffer ids(sizeof stale, stale);
    // Old content that the listing must replace, not append to. With 8-byte pointers, four
    // leftover bytes would shift every id and fail the size check below.
    EXPECT_EQ(kXOk, ids.Append("junk", 4));
    ListProcessThreads(platform::CurrentProcessId(), ids);
    bool sawMain = false, sawWorker = false;
    int32 cursor = 0;
    for (int32 i = 0; i < ids.PointerCount(); ++i) {
        // Each id is stored in a slot the size of a pointer and is narrowed back here.
        uint32 id = uint32(reinterpret_cast<uintptr_t>(ids.NextPointer(cursor)));
        sawMain |= id == CurrentThreadId();
        sawWorker |= id == workerId;
    }
    stop = true;
    worker.join();
    EXPECT_EQ(ids.Size() % sizeof(void*), 0u);
    EXPECT_TRUE(sawMain);
    EXPECT_TRUE(sawWorker);

    // The buffer still holds the ids from the first call; a process that is not found must leave
    // it empty, not unchanged.
    ListProcessThreads(0x7FFFFFF0, ids);  // no such process
    EXPECT_TRUE(ids.IsEmpty());
}

TEST(QuittingFlagTest, StartsClearAndStaysSetUntilCleared) {
    EXPECT_FALSE(IsQuitting());
    SetQuitting();
    EXPECT_TRUE(IsQuitting());
    // The flag belongs to the whole process, so clearing it also keeps it from leaking into later
    // tests.
    SetQuitting(false);
    EXPECT_FALSE(IsQuitting());
}

TEST(FatalExitTest, EndsTheProcessWithCodeZero) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The call ends its process, so gtest runs it in a child. The expected exit code is 0 even
    // though the text reports a failure.
    EXPECT_EXIT(FatalExit("CreateSemaphore() failed"), ::testing::ExitedWithCode(0), "");
}

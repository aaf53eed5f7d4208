// XThread: start, finish, destruction while running, self-deletion and the thread table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "WaitSupport.h"
#include "core/XItemList.h"
#include "core/XThreads.h"
#include "juce/XThread.h"

namespace {

using th::test::WaitUntil;

// Records the order of its work; Run polls the stop request until told to end or asked
// to stop.
class Worker : public XThread {
public:
    // The counter is optional and kept by address, so it has to outlive the worker; the destructor
    // adds one to it, which is how a test learns that a self-deleting worker is gone.
    Worker(bool autoDelete, const char* name, std::atomic<int>* destroyed = nullptr)
        : XThread(autoDelete, name), fDestroyed(destroyed) {}
    ~Worker() override {
        if (fDestroyed) ++*fDestroyed;
    }

    std::atomic<int> initAt{0};
    std::atomic<int> runAt{0};
    std::atomic<bool> inRun{false};
    // Starts true, so Run passes its loop at once and the worker ends by itself. A test that wants
    // to hold it in Run has to set this to false before Start.
    std::atomic<bool> release{true};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> runReturned{false};

protected:
    // Init and Run draw from the same counter, so the numbers give the order: Init first leaves 1
    // here and 2 in runAt, and a 0 means the method was not reached.
    void Init() override { initAt = ++fStep; }
    void Run() override {
        runAt = ++fStep;
        inRun = true;
        while (!release.load()) {
            if (StopRequested()) {
                sawStop = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        runReturned = true;
    }

private:
    std::atomic<int> fStep{0};
    std::atomic<int>* fDestroyed;
};

// Counts exact matches of the name. One lock spans the count and the item reads, so that an index
// checked against CountItems still fits when ItemAt uses it.
int CountRecordsNamed(const char* name) {
    XItemList& table = ThreadTable();
    table.Lock();
    int n = 0;
    for (int32 i = 0; i < table.CountItems(); ++i) {
        auto* record = static_cast<XThreadRecord*>(table.ItemAt(i));
        if (std::strcmp(record->name, name) == 0) ++n;
    }
    table.Unlock();
    return n;
}

TEST(Thread, RunsInitThenRunAndIsRecorded) {
    Worker worker(false, "RecordedWorker");
    // The record exists from construction on; its thread id stays 0 until the thread has been
    // started.
    ASSERT_EQ(worker.Record()->threadId, 0u);
    ASSERT_TRUE(worker.Start(4));
    EXPECT_FALSE(worker.Start(4));  // once only
    ASSERT_TRUE(WaitUntil([&] { return worker.IsFinished(); }));
    EXPECT_EQ(worker.initAt.load(), 1);
    EXPECT_EQ(worker.runAt.load(), 2);
    EXPECT_FALSE(worker.StopRequested());
    EXPECT_NE(worker.Record()->threadId, 0u);
    EXPECT_EQ(worker.Record()->level, 4);
    EXPECT_STREQ(worker.Record()->name, "RecordedWorker");
    // The caller became "Main" in the table.
    EXPECT_GE(CountRecordsNamed("Main"), 1);
}

TEST(Thread, DestroyingAFinishedThreadReturnsAtOnce) {
    auto* worker = new Worker(false, "Finished");
    ASSERT_TRUE(worker->Start(2));
    ASSERT_TRUE(WaitUntil([&] { return worker->IsFinished(); }));
    delete worker;  // joins a thread that has ended
    SUCCEED();
}

// What a thread did, kept outside the object so that it can be read after the delete.
struct Probe {
    std::atomic<bool> inRun{false};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> runReturned{false};
};

class UntilStopped : public XThread {
public:
    explicit UntilStopped(Probe& probe) : XThread(false, "UntilStopped"), fProbe(probe) {}
    // The stop has to happen in this destructor: Run belongs to this class and uses fProbe, so the
    // thread must have left it before the derived part is destroyed.
    ~UntilStopped() override { StopAndWait(); }

protected:
    void Init() override {}
    void Run() override {
        fProbe.inRun = true;
        while (!StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fProbe.sawStop = true;
        // Still busy for a while after the request: the destructor must wait for this.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fProbe.runReturned = true;
    }

private:
    Probe& fProbe;
};

TEST(Thread, DestroyingARunningThreadAsksItToStopAndWaits) {
    Probe probe;
    auto* worker = new UntilStopped(probe);
    ASSERT_TRUE(worker->Start(2));
    // Without this wait the delete could come before Run was entered, and the stop of a running
    // thread would not be tested.
    ASSERT_TRUE(WaitUntil([&] { return probe.inRun.load(); }));
    delete worker;
    EXPECT_TRUE(probe.sawStop.load());
    EXPECT_TRUE(probe.runReturned.load());
}

TEST(Thread, AutoDeleteThreadsDeleteThemselves) {
    std::atomic<int> destroyed{0};
    auto* worker = new Worker(true, "SelfDeleting", &destroyed);
    ASSERT_TRUE(worker->Start(3));
    // After Start the worker may delete itself at any moment, so the pointer is not used again;
    // the counter outside the object is the only thing left to watch.
    ASSERT_TRUE(WaitUntil([&] { return destroyed.load() == 1; }));
}

TEST(Thread, TwoThreadsOfOneNameAreBothInTheTable) {
    Worker a(false, "SameName");
    Worker b(false, "SameName");
    ASSERT_TRUE(a.Start(2));
    ASSERT_TRUE(b.Start(2));
    // Counted without waiting for either thread, so both records must be in the table by the time
    // Start has returned.
    EXPECT_EQ(CountRecordsNamed("SameName"), 2);
    ASSERT_TRUE(WaitUntil([&] { return a.IsFinished() && b.IsFinished(); }));
    EXPECT_NE(a.Record()->threadId, b.Record()->threadId);
}

TEST(Thread, LongNamesAreCut) {
    const std::string name(300, 'n');
    Worker w(false, name.c_str());
    // The worker is never started: the name is cut at construction, to 127 characters that fill
    // 128 bytes with the terminating zero.
    EXPECT_EQ(std::strlen(w.Record()->name), 127u);
}

}  // namespace

// XThread: start, finish, destruction while running, self-deletion, the thread table and
// the destruction rules of subclasses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "WaitSupport.h"
#include "core/XItemList.h"
#include "core/XLooper.h"
#include "core/XThreads.h"
#include "juce/base/XBroadcaster.h"
#include "juce/base/XThread.h"

namespace {

using th::test::WaitUntil;

// Records the order of its work; Run polls the stop request until told to end or asked
// to stop.
class Worker : public XThread {
public:
    // The counter belongs to the test and must outlive the object; without one, the destructor
    // counts nothing.
    Worker(bool autoDelete, const char* name, std::atomic<int>* destroyed = nullptr)
        : XThread(autoDelete, name), fDestroyed(destroyed) {}
    // StopAndWait comes first, while the atomics that Run uses still exist. The counter is raised
    // only after the thread's work has ended, so a test that sees it knows that Run is over.
    ~Worker() override {
        StopAndWait();
        if (fDestroyed) ++*fDestroyed;
    }

    // The fields are atomic because the worker's thread writes them while the test's thread reads
    // them.
    std::atomic<int> initAt{0};
    std::atomic<int> runAt{0};
    std::atomic<bool> inRun{false};
    // True from the start, so Run returns at once unless a test clears it before Start.
    std::atomic<bool> release{true};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> runReturned{false};

protected:
    // Init and Run draw from one step counter, so the right order gives initAt 1 and runAt 2; a
    // step that never ran stays 0.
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

// Counts under the table's lock, held for the whole walk, because other threads may add or remove
// records meanwhile. The names are compared inside the lock too, since a record may go once it is
// released.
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
    // The record exists from construction on, but its thread id stays 0 until the thread is
    // started.
    ASSERT_EQ(worker.Record()->threadId, 0u);
    ASSERT_TRUE(worker.Start(4));
    EXPECT_FALSE(worker.Start(4));  // once only
    // The step numbers are read only after the thread has finished; earlier they could still be 0.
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

// Run ends only on a stop request, so a delete that did not ask for the stop would hang in its
// wait.
class UntilStopped : public XThread {
public:
    explicit UntilStopped(Probe& probe) : XThread(false, "UntilStopped"), fProbe(probe) {}
    ~UntilStopped() override { StopAndWait(); }

protected:
    void Init() override {}
    void Run() override {
        fProbe.inRun = true;
        while (!StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fProbe.sawStop = true;
        // Still busy for a while after the request: the destructor must wait for this.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Set last, about 20 ms after the request was seen. A destructor that returned without
        // waiting would leave it false when the test reads it.
        fProbe.runReturned = true;
    }

private:
    // A reference to the test's own object, which must live until the thread has ended.
    Probe& fProbe;
};

TEST(Thread, DestroyingARunningThreadAsksItToStopAndWaits) {
    Probe probe;
    auto* worker = new UntilStopped(probe);
    ASSERT_TRUE(worker->Start(2));
    // Without this wait the delete could come before Run has reached its loop, and the test would
    // not cover a thread in mid-work.
    ASSERT_TRUE(WaitUntil([&] { return probe.inRun.load(); }));
    delete worker;
    EXPECT_TRUE(probe.sawStop.load());
    EXPECT_TRUE(probe.runReturned.load());
}

TEST(Thread, AutoDeleteThreadsDeleteThemselves) {
    std::atomic<int> destroyed{0};
    auto* worker = new Worker(true, "SelfDeleting", &destroyed);
    ASSERT_TRUE(worker->Start(3));
    // The test never deletes the worker and must not touch the pointer after Start, as the object
    // may already be gone; only the outside counter is read.
    ASSERT_TRUE(WaitUntil([&] { return destroyed.load() == 1; }));
}

TEST(Thread, TwoThreadsOfOneNameAreBothInTheTable) {
    Worker a(false, "SameName");
    Worker b(false, "SameName");
    ASSERT_TRUE(a.Start(2));
    ASSERT_TRUE(b.Start(2));
    // Counted without waiting for the threads to finish: both records are in the table whether or
    // not Run has returned by now.
    EXPECT_EQ(CountRecordsNamed("SameName"), 2);
    ASSERT_TRUE(WaitUntil([&] { return a.IsFinished() && b.IsFinished(); }));
    EXPECT_NE(a.Record()->threadId, b.Record()->threadId);
}

TEST(Thread, LongNamesAreCut) {
    const std::string name(300, 'n');
    Worker w(false, name.c_str());
    // Of 300 characters the record keeps 127, and does so at construction, with no start needed.
    EXPECT_EQ(std::strlen(w.Record()->name), 127u);
}

#ifdef NDEBUG
// NDEBUG also switches off the standard assert, so the two death tests below are skipped in builds
// that define it.
constexpr bool kDebugChecks = false;
#else
constexpr bool kDebugChecks = true;
#endif

// Init and Run use the subclass's own members.
class Lister : public XThread {
public:
    explicit Lister(Probe& probe) : XThread(false, "Lister"), fProbe(probe) {}
    ~Lister() override { StopAndWait(); }

protected:
    // Eight names of five letters make the length of 40 that Run checks. The sum is right only if
    // Init has filled the list and the list is still whole while Run walks it.
    void Init() override { fNames.assign(8, "entry"); }
    void Run() override {
        for (const std::string& name : fNames) fLength += name.size();
        fProbe.runReturned = fLength == 40;
    }

private:
    Probe& fProbe;
    std::vector<std::string> fNames;
    size_t fLength = 0;
};

TEST(Thread, DeletingRightAfterStartRunsTheWorkOnTheWholeObject) {
    // How far the new thread gets before the delete varies from run to run, so the race is
    // repeated 50 times. In each round Init and Run must complete, even when the delete comes
    // first.
    for (int i = 0; i < 50; ++i) {
        Probe probe;
        auto* lister = new Lister(probe);
        ASSERT_TRUE(lister->Start(2));
        delete lister;  // before Init has run, mostly
        EXPECT_TRUE(probe.runReturned.load()) << "round " << i;
    }
}

// Leaves the stop and the wait to the base destructor, after its own parts are gone.
class Careless : public XThread {
public:
    // With no destructor of its own, the class reaches the base destructor while Run may still be
    // looping.
    explicit Careless(Probe& probe) : XThread(false, "Careless"), fProbe(probe) {}

protected:
    void Init() override {}
    void Run() override {
        fProbe.inRun = true;
        while (!StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    Probe& fProbe;
};

TEST(Thread, ASubclassThatDoesNotStopFirstIsCaughtInDebugBuilds) {
    if (!kDebugChecks) GTEST_SKIP() << "a debug-build check";
    // In this style the child process starts the test program afresh instead of only forking,
    // which matters where threads are in play. The careless delete happens in the child, and the
    // parent checks its message.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Probe probe;
            auto* careless = new Careless(probe);
            careless->Start(2);
            WaitUntil([&] { return probe.inRun.load(); });
            delete careless;
        },
        "the most-derived destructor calls StopAndWait first");
    // Never started: nothing to wait for.
    Probe probe;
    delete new Careless(probe);
}

// A copy thread: reports its progress through a broadcaster that the GUI thread listens
// to, carried over by a relay.
class Copier : public XThread {
public:
    // The relay is held by reference and must outlive the thread, as must the receiver connected
    // to the broadcaster.
    Copier(XEmitRelay& relay, int files) : XThread(false, "CopyThread"), fRelay(relay), fFiles(files) {}
    ~Copier() override { StopAndWait(); }
    XBroadcaster<int> progress;

protected:
    void Init() override {}
    void Run() override {
        // Posts the numbers 1 to fFiles in order and does not call the listeners itself; they run
        // when the GUI thread serves its looper. A stop request ends the loop between two files.
        for (int i = 1; i <= fFiles && !StopRequested(); ++i) EXPECT_EQ(kXOk, fRelay.Post(&progress, i));
    }

private:
    XEmitRelay& fRelay;
    int fFiles;
};

class ProgressView : public XListener {
public:
    void Progress(int done) {
        // The vector needs no lock because each call arrives on the GUI thread, which is what the
        // check below confirms.
        steps.push_back(done);
        if (!IsCurrentThread(MainThreadId())) offGuiThread = true;
    }
    std::vector<int> steps;
    bool offGuiThread = false;
};

TEST(Thread, AThreadReportsToTheGuiThreadThroughARelay) {
    XLooper gui("gui");
    XEmitRelay relay(&gui);
    ProgressView view;
    auto* copier = new Copier(relay, 200);
    // Connected before the start, so that step 1 cannot be missed.
    copier->progress.Connect(&view, &ProgressView::Progress);
    ASSERT_TRUE(copier->Start(2));
    // The test's thread plays the GUI thread: each round of the wait serves the looper, which
    // delivers the posted steps. Without this no progress would arrive and the wait would fail.
    ASSERT_TRUE(WaitUntil([&] {
        gui.DispatchOnce(false);
        return view.steps.size() == 200u;
    }));
    EXPECT_EQ(view.steps.front(), 1);
    EXPECT_EQ(view.steps.back(), 200);
    EXPECT_FALSE(view.offGuiThread);
    delete copier;  // on the GUI thread, with its broadcaster
    // Deleting the copier took its broadcaster along, and the view's set of broadcasters was
    // cleared with it.
    EXPECT_EQ(view.CountBroadcasters(), 0);
}

// An auto-deleting thread would destroy its broadcaster on its own thread.
class SelfDeletingCopier : public XThread {
public:
    SelfDeletingCopier() : XThread(true, "SelfDeletingCopier") {}
    ~SelfDeletingCopier() override { StopAndWait(); }
    XBroadcaster<int> progress;

protected:
    void Init() override {}
    void Run() override { progress.Emit(1); }
};

TEST(Thread, AnAutoDeletingThreadMayNotOwnBroadcastersInDebugBuilds) {
    if (!kDebugChecks) GTEST_SKIP() << "a debug-build check";
    // The child registers its main thread first, so there is a GUI thread to compare with. Its
    // long sleep only keeps the process alive until the self-deleting thread hits the check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            RegisterMainThread();
            auto* copier = new SelfDeletingCopier;
            copier->Start(2);
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        "on the GUI thread");
}

}  // namespace

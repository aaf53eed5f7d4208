// Broadcasters and receivers: connection order, removal during emission, cutting the
// links from either side, emission from worker threads and the GUI-thread rule.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitSupport.h"
#include "core/XLooper.h"
#include "core/XThreads.h"
#include "juce/base/XBroadcaster.h"

namespace {

using namespace std::chrono_literals;
using th::test::WaitUntil;

std::vector<std::string> gCalls;

class Receiver : public XListener {
public:
    explicit Receiver(std::string name) : fName(std::move(name)) {}
    void Clicked() { gCalls.push_back(fName + ".Clicked"); }
    void Selected(long first, long last) {
        gCalls.push_back(fName + ".Selected " + std::to_string(first) + "," + std::to_string(last));
    }
    void Focus(bool on) { gCalls.push_back(fName + (on ? ".Focus on" : ".Focus off")); }

    // Disconnects itself from the broadcaster it is told about while being called.
    XBroadcaster<>* cutFrom = nullptr;
    void CutAll() {
        gCalls.push_back(fName + ".CutAll");
        if (cutFrom) cutFrom->ReceiverGone(this);
    }
    // Deletes the other receiver while being called.
    Receiver* victim = nullptr;
    void KillOther() {
        gCalls.push_back(fName + ".KillOther");
        delete victim;
        victim = nullptr;
    }

private:
    std::string fName;
};

class BroadcasterTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
};

TEST_F(BroadcasterTest, CallsReceiversInConnectionOrderWithTheirArguments) {
    Receiver a("a"), b("b");
    XBroadcaster<long, long> selChanged;
    selChanged.Connect(&b, &Receiver::Selected);
    selChanged.Connect(&a, &Receiver::Selected);
    selChanged.Connect(&b, &Receiver::Selected);  // twice: called twice
    selChanged.Emit(1, 4);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b.Selected 1,4", "a.Selected 1,4", "b.Selected 1,4"}));
    EXPECT_EQ(a.CountBroadcasters(), 1);
    EXPECT_EQ(b.CountBroadcasters(), 1);

    XBroadcaster<bool> focus;
    focus.Connect(&a, &Receiver::Focus);
    EXPECT_EQ(a.CountBroadcasters(), 2);
    gCalls.clear();
    focus.Emit(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Focus off"}));
}

TEST_F(BroadcasterTest, AReceiverGoneFirstIsNeverCalled) {
    XBroadcaster<> clicked;
    auto* gone = new Receiver("gone");
    Receiver stays("stays");
    clicked.Connect(gone, &Receiver::Clicked);
    clicked.Connect(&stays, &Receiver::Clicked);
    delete gone;
    EXPECT_EQ(clicked.CountConnections(), 1);
    clicked.Emit();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"stays.Clicked"}));
}

TEST_F(BroadcasterTest, ABroadcasterGoneFirstLeavesTheReceiversSetsWithoutIt) {
    Receiver r("r");
    {
        XBroadcaster<> clicked;
        XBroadcaster<bool> focus;
        clicked.Connect(&r, &Receiver::Clicked);
        focus.Connect(&r, &Receiver::Focus);
        EXPECT_EQ(r.CountBroadcasters(), 2);
    }
    EXPECT_EQ(r.CountBroadcasters(), 0);
    // The receiver's destruction now touches no broadcaster (a dangling one would crash
    // under the sanitizers).
}

TEST_F(BroadcasterTest, DisconnectAllEmptiesBothSides) {
    Receiver a("a"), b("b");
    XBroadcaster<> clicked;
    clicked.Connect(&a, &Receiver::Clicked);
    clicked.Connect(&b, &Receiver::Clicked);
    clicked.DisconnectAll();
    EXPECT_EQ(clicked.CountConnections(), 0);
    EXPECT_EQ(a.CountBroadcasters(), 0);
    clicked.Emit();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(BroadcasterTest, EmitSurvivesRemovalsDuringTheWalk) {
    XBroadcaster<> clicked;
    Receiver self("self"), after("after"), killer("killer");
    auto* victim = new Receiver("victim");
    self.cutFrom = &clicked;
    killer.victim = victim;
    clicked.Connect(&self, &Receiver::CutAll);       // removes its own connection
    clicked.Connect(&after, &Receiver::Clicked);     // still called
    clicked.Connect(&killer, &Receiver::KillOther);  // deletes the next receiver
    clicked.Connect(victim, &Receiver::Clicked);     // gone before its turn: not called
    clicked.Connect(&after, &Receiver::Clicked);
    clicked.Emit();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"self.CutAll", "after.Clicked", "killer.KillOther", "after.Clicked"}));
    gCalls.clear();
    clicked.Emit();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"after.Clicked", "killer.KillOther", "after.Clicked"}));
}

TEST_F(BroadcasterTest, CopyConnectionsRebindsToTheNewReceiver) {
    Receiver oldOne("old"), newOne("new");
    XBroadcaster<bool> focus;
    focus.Connect(&oldOne, &Receiver::Focus);
    focus.CopyConnections(&oldOne, &newOne);
    EXPECT_EQ(newOne.CountBroadcasters(), 1);
    focus.Emit(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"old.Focus on", "new.Focus on"}));
}

// The owner of a broadcaster, deleted by a receiver from inside its own Emit: a dialog
// whose button's Clicked closes it, say.
struct Owner {
    XBroadcaster<> clicked;
};

class Closer : public XListener {
public:
    explicit Closer(std::string name) : fName(std::move(name)) {}
    Owner* owner = nullptr;
    void Close() {
        gCalls.push_back(fName + ".Close");
        delete owner;
        owner = nullptr;
    }
    void Clicked() { gCalls.push_back(fName + ".Clicked"); }

private:
    std::string fName;
};

// A receiver that owns the broadcaster it listens to and deletes itself when called.
class SelfClosing : public XListener {
public:
    XBroadcaster<> clicked;
    void Close() {
        gCalls.push_back("self.Close");
        delete this;
    }
};

TEST_F(BroadcasterTest, EmitSurvivesTheDestructionOfItsBroadcasterDuringACall) {
    Closer first("first"), closer("closer"), after("after");
    auto* owner = new Owner;
    closer.owner = owner;
    owner->clicked.Connect(&first, &Closer::Clicked);
    owner->clicked.Connect(&closer, &Closer::Close);
    owner->clicked.Connect(&after, &Closer::Clicked);  // its broadcaster is gone by its turn
    owner->clicked.Emit();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first.Clicked", "closer.Close"}));
    // The broadcaster left every receiver's set as it went.
    EXPECT_EQ(first.CountBroadcasters(), 0);
    EXPECT_EQ(after.CountBroadcasters(), 0);

    gCalls.clear();
    auto* self = new SelfClosing;
    Closer other("other");
    self->clicked.Connect(self, &SelfClosing::Close);
    self->clicked.Connect(&other, &Closer::Clicked);
    self->clicked.Emit();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"self.Close"}));
    EXPECT_EQ(other.CountBroadcasters(), 0);
}

// --- threads ---

// Runs work on this thread; a deadlock ends the program with a message instead of hanging
// the test run.
void WithinOrAbort(std::chrono::seconds limit, const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        if (!WaitUntil([&] { return done.load(); }, limit)) {
            std::fprintf(stderr, "deadlock: the work did not end within %lld s\n", (long long)limit.count());
            std::_Exit(3);
        }
    });
    work();
    done = true;
    watchdog.join();
}

// Tests of several threads: this test thread is the GUI thread.
class BroadcasterThreads : public ::testing::Test {
protected:
    void SetUp() override { RegisterMainThread(); }
};

// Emission from another thread runs under the broadcaster's lock: a connection made
// meanwhile on this thread waits for the walk to end, and no call is torn.
class Counter : public XListener {
public:
    ~Counter() override { DisconnectAll(); }
    void Tick(int n) { total += n; }
    std::atomic<long> total{0};
};

TEST_F(BroadcasterThreads, EmitFromAnotherThreadWhileConnecting) {
    XBroadcaster<int> progress;
    Counter first;
    progress.Connect(&first, &Counter::Tick);
    std::atomic<bool> done{false};
    std::thread emitter([&] {
        for (int i = 0; i < 2000; ++i) progress.Emit(1);
        done = true;
    });
    std::vector<std::unique_ptr<Counter>> more;
    while (!done) {
        more.push_back(std::make_unique<Counter>());
        progress.Connect(more.back().get(), &Counter::Tick);
        if (more.size() > 50) {
            more.front()->DisconnectAll();  // waits for a walk in progress
            more.erase(more.begin());
        }
    }
    emitter.join();
    EXPECT_EQ(first.total.load(), 2000);
}

// What a call from a worker saw, kept outside the receiver so that it can be read after
// the receiver is gone.
struct CallProbe {
    std::atomic<bool> inside{false};
    std::atomic<bool> callDone{false};
    std::atomic<bool> callDoneWhenCut{false};
};

// A progress receiver that guards its own data with its receiver lock, as a view shown
// by a worker's progress does; it cuts its connections first when it goes.
class GuardedProgress : public XListener {
public:
    explicit GuardedProgress(CallProbe& probe) : fProbe(probe) {}
    ~GuardedProgress() override {
        DisconnectAll();
        fProbe.callDoneWhenCut = fProbe.callDone.load();
    }
    void Step(int n) {
        fProbe.inside = true;
        // The GUI thread starts destroying this receiver meanwhile.
        std::this_thread::sleep_for(30ms);
        Lock();
        fSteps.push_back(n);
        Unlock();
        fProbe.callDone = true;
    }

private:
    CallProbe& fProbe;
    std::vector<int> fSteps;
};

TEST_F(BroadcasterThreads, DestroyingAReceiverWaitsForAWorkersCallToIt) {
    for (int round = 0; round < 3; ++round) {
        CallProbe probe;
        XBroadcaster<int> progress;
        auto* receiver = new GuardedProgress(probe);
        progress.Connect(receiver, &GuardedProgress::Step);
        std::thread worker([&] { progress.Emit(round); });
        ASSERT_TRUE(WaitUntil([&] { return probe.inside.load(); }));
        // The receiver's lock is taken by the call while the destruction waits for the
        // broadcaster's: with the two taken in opposite orders this would never end.
        WithinOrAbort(20s, [&] { delete receiver; });
        worker.join();
        EXPECT_TRUE(probe.callDoneWhenCut.load()) << "round " << round;
        EXPECT_EQ(progress.CountConnections(), 0);
        progress.Emit(99);  // nobody left to call
    }
}

// Receivers come and go on the GUI thread while a worker emits all the time.
TEST_F(BroadcasterThreads, ReceiversComeAndGoWhileAWorkerEmits) {
    XBroadcaster<int> progress;
    std::atomic<bool> stop{false};
    std::atomic<long> emitted{0};
    std::thread worker([&] {
        while (!stop) {
            progress.Emit(1);
            ++emitted;
        }
    });
    WithinOrAbort(60s, [&] {
        for (int i = 0; i < 300; ++i) {
            auto counter = std::make_unique<Counter>();
            progress.Connect(counter.get(), &Counter::Tick);
            const long from = emitted.load();
            WaitUntil([&] { return emitted.load() > from + 1; });
            counter.reset();
        }
    });
    stop = true;
    worker.join();
    EXPECT_EQ(progress.CountConnections(), 0);
}

#ifdef NDEBUG
constexpr bool kDebugChecks = false;
#else
constexpr bool kDebugChecks = true;
#endif

// Runs action on a thread of its own and waits for it.
void OnWorker(const std::function<void()>& action) {
    std::thread worker(action);
    worker.join();
}

TEST_F(BroadcasterThreads, ConnectingDisconnectingAndDestroyingOffTheGuiThreadStopInDebugBuilds) {
    if (!kDebugChecks) GTEST_SKIP() << "a debug-build check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Counter a, b;
    XBroadcaster<int> progress;
    progress.Connect(&a, &Counter::Tick);
    const char* rule = "on the GUI thread";
    EXPECT_DEATH(OnWorker([&] { progress.Connect(&b, &Counter::Tick); }), rule);
    EXPECT_DEATH(OnWorker([&] { progress.DisconnectAll(); }), rule);
    EXPECT_DEATH(OnWorker([&] { a.DisconnectAll(); }), rule);
    EXPECT_DEATH(OnWorker([&] { progress.CopyConnections(&a, &b); }), rule);
    EXPECT_DEATH(OnWorker([&] { XBroadcaster<int> local; }), rule);
    EXPECT_DEATH(OnWorker([&] { Counter local; }), rule);
    // Emitting is not connecting: any thread may.
    OnWorker([&] { progress.Emit(5); });
    EXPECT_EQ(a.total.load(), 5);
}

// A receiver whose destructor leaves the cut to the base, after its own parts are gone.
class CarelessProgress : public XListener {
public:
    void Step(int n) { fSteps.push_back(n); }

private:
    std::vector<int> fSteps;
};

TEST_F(BroadcasterThreads, AReceiverCalledFromAWorkerMustCutItsLinksFirstInDebugBuilds) {
    if (!kDebugChecks) GTEST_SKIP() << "a debug-build check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            XBroadcaster<int> progress;
            auto* receiver = new CarelessProgress;
            progress.Connect(receiver, &CarelessProgress::Step);
            OnWorker([&] { progress.Emit(1); });
            delete receiver;
        },
        "calls DisconnectAll first");
    // Called on the GUI thread only, the base's cut is enough.
    XBroadcaster<int> progress;
    auto* receiver = new CarelessProgress;
    progress.Connect(receiver, &CarelessProgress::Step);
    progress.Emit(1);
    delete receiver;
    EXPECT_EQ(progress.CountConnections(), 0);
}

// --- the relay to the GUI thread ---

class Recorder : public XListener {
public:
    void Got(int n, std::string text) {
        values.push_back(n);
        texts.push_back(std::move(text));
        if (!IsCurrentThread(MainThreadId())) offGuiThread = true;
    }
    std::vector<int> values;
    std::vector<std::string> texts;
    bool offGuiThread = false;
};

TEST_F(BroadcasterThreads, ARelayDeliversAWorkersEmissionsOnTheLoopersThreadInOrder) {
    XLooper gui("gui");
    XEmitRelay relay(&gui);
    XBroadcaster<int, std::string> progress;
    Recorder recorder;
    progress.Connect(&recorder, &Recorder::Got);

    // More emissions than the looper's port has room for messages.
    constexpr int kCount = 1000;
    std::atomic<int> failures{0};
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) {
            std::string text = "file " + std::to_string(i);
            if (relay.Post(&progress, i, text) != kXOk) ++failures;
        }
    });
    worker.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(recorder.values.empty());  // nothing is called before the looper runs
    EXPECT_EQ(relay.CountPending(), kCount);

    ASSERT_TRUE(WaitUntil([&] {
        gui.DispatchOnce(false);
        return recorder.values.size() >= size_t(kCount);
    }));
    ASSERT_EQ(recorder.values.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(recorder.values[i], i);
    EXPECT_EQ(recorder.texts.back(), "file 999");
    EXPECT_FALSE(recorder.offGuiThread);
    EXPECT_EQ(relay.CountPending(), 0);
}

TEST_F(BroadcasterThreads, ARelayDropsWhatCannotBeDeliveredAnyMore) {
    XLooper gui("gui");
    Recorder recorder;
    {
        // The broadcaster goes before the looper delivers its emission.
        XEmitRelay relay(&gui);
        auto progress = std::make_unique<XBroadcaster<int, std::string>>();
        progress->Connect(&recorder, &Recorder::Got);
        ASSERT_EQ(relay.Post(progress.get(), 1, "gone"), kXOk);
        progress.reset();
        gui.DispatchOnce(false);
        EXPECT_TRUE(recorder.values.empty());
    }
    {
        // The relay goes with emissions waiting; the wake-up message finds no relay.
        XBroadcaster<int, std::string> progress;
        progress.Connect(&recorder, &Recorder::Got);
        {
            XEmitRelay relay(&gui);
            ASSERT_EQ(relay.Post(&progress, 2, "dropped"), kXOk);
        }
        gui.DispatchOnce(false);
        EXPECT_TRUE(recorder.values.empty());
    }
    // No looper to deliver on (and no application): refused.
    XEmitRelay nowhere;
    XBroadcaster<int, std::string> progress;
    EXPECT_EQ(nowhere.Post(&progress, 3, "nowhere"), kXErrFailed);
    EXPECT_EQ(nowhere.CountPending(), 0);
}

}  // namespace

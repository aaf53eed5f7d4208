// Broadcasters and receivers: connection order, removal during emission, and cutting the
// links from either side.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "juce/XBroadcaster.h"

namespace {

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

// Emission from another thread runs under the broadcaster's lock: a connection made
// meanwhile on this thread waits for the walk to end, and no call is torn.
class Counter : public XListener {
public:
    void Tick(int n) { total += n; }
    std::atomic<long> total{0};
};

TEST(BroadcasterThreads, EmitFromAnotherThreadWhileConnecting) {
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

}  // namespace

// Handlers and loopers: dispatch rounds, delivery by token, pulses (wrap-safe), the quit
// messages, owed replies, echo copies, parameter notes across threads, and looper
// lifetimes on their own threads.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/XChunkPool.h"
#include "core/XHandler.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XPort.h"
#include "core/XThreads.h"
#include "FakeClock.h"
#include "PoolClock.h"
#include "WaitSupport.h"

// A thread that sets this cannot allocate with new at all, as if the heap were exhausted for
// it; every other thread allocates as usual.
thread_local constinit bool tNewRefused = false;

// The heap under new and delete, out of line so that the compiler pairs new with delete.
std::atomic<int64> gRefusedNews{0};  // allocations refused to such a thread

[[gnu::noinline]] void* HeapOrNull(std::size_t size) {
    if (tNewRefused) {
        gRefusedNews.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void HeapFree(void* p) {
    std::free(p);
}

void* operator new(std::size_t size) {
    if (void* p = HeapOrNull(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return HeapOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return HeapOrNull(size);
}
void operator delete(void* p) noexcept {
    HeapFree(p);
}
void operator delete[](void* p) noexcept {
    HeapFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    HeapFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    HeapFree(p);
}

namespace {

using namespace std::chrono_literals;
using th::test::FakeClock;

// What a handler saw, in order, safe to read from the test thread.
struct Record {
    int32 what;
    int32 value;
    bool echo;
    uint32 thread;
    int32 items;
};

class Journal {
public:
    void Add(const Record& r) {
        std::lock_guard<std::mutex> g(fLock);
        fRecords.push_back(r);
        fChanged.notify_all();
    }
    std::vector<Record> Snapshot() {
        std::lock_guard<std::mutex> g(fLock);
        return fRecords;
    }
    size_t Size() {
        std::lock_guard<std::mutex> g(fLock);
        return fRecords.size();
    }
    // Waits until at least n records are there (up to a generous bound).
    bool WaitFor(size_t n, std::chrono::milliseconds bound = 30000ms) {
        std::unique_lock<std::mutex> g(fLock);
        return fChanged.wait_for(g, bound, [&] { return fRecords.size() >= n; });
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<Record> fRecords;
};

class Recorder : public XHandler {
public:
    explicit Recorder(const char* name = "recorder") : XHandler(name) {}
    void MessageReceived(XMessage* m) override {
        journal.Add({m->what, m->GetInt32("value"), m->GetBool("isEcho"), CurrentThreadId(),
                     m->CountItems(kXTypeBool, "isEcho")});
        if (m->what == kXMsgParamChange) {
            hadUserData = m->CountItems(kXTypeInt32, "userData") > 0;
            XHandler::MessageReceived(m);
        }
    }
    void HandlePulse(int32 code) override { pulses.Add({code, 0, false, CurrentThreadId(), 0}); }
    void ParamChanged(int32 code, XParam* source, int32 userData) override {
        params.Add({code, userData, false, CurrentThreadId(), 0});
        lastSource = source;
    }
    Journal journal;
    Journal pulses;
    Journal params;
    std::atomic<XParam*> lastSource{nullptr};
    std::atomic<bool> hadUserData{false};
};

// A looper that records what reaches its own MessageReceived.
class RecordingLooper : public XLooper {
public:
    explicit RecordingLooper(const char* name = "recording", bool allowQuit = true)
        : XLooper(name), fAllowQuit(allowQuit) {}
    ~RecordingLooper() override {
        StopThread();
        if (destroyed != nullptr) *destroyed = true;
    }
    void MessageReceived(XMessage* m) override {
        journal.Add({m->what, m->GetInt32("value"), m->GetBool("isEcho"), CurrentThreadId(), 0});
        XLooper::MessageReceived(m);
    }
    bool QuitRequested() override { return fAllowQuit; }
    void ThreadInit() override {
        XLooper::ThreadInit();
        if (threadId != nullptr) *threadId = CurrentThreadId();
    }
    Journal journal;
    std::atomic<bool>* destroyed = nullptr;
    std::atomic<uint32>* threadId = nullptr;  // set on the looper's thread when it starts

private:
    bool fAllowQuit;
};

XResult Post(XHandler* h, int32 what, int32 value = 0) {
    XMessage m(what);
    m.AddInt32("value", value);
    return h->PostMessage(&m);
}

// Writes a message's flattened bytes to a looper's port addressed as a post addresses them,
// but with WritePort: such a block brings no room for the message, which the round then
// makes in storage of its own.
int32 WriteByHand(int32 port, int32 target, int32 what, int32 value, int32 replyPort = -1, int32 replyToken = -1) {
    XMessage m(what);
    m.AddInt32("value", value);
    m.SetTargetToken(target);
    m.SetReplyAddress(replyPort, replyToken);
    m.SetFlags(replyPort != -1 ? uint32(kXMsgDelivered | kXMsgReplyWanted) : uint32(kXMsgDelivered));
    std::vector<uint8> bytes(m.FlattenedSize());
    const int32 flattened = m.Flatten(bytes.data(), uint32(bytes.size()));
    m.SetFlags(0);  // this copy owes nothing
    return flattened != 0 ? -1 : WritePort(port, what, bytes.data(), int32(bytes.size()));
}

std::vector<int32> Codes(Journal& j) {
    std::vector<int32> codes;
    for (const auto& r : j.Snapshot()) codes.push_back(r.what);
    return codes;
}

// --- delivery on the driving thread ---

TEST(Loopers, MessagesReachTheirHandlerOrTheLooperItself) {
    RecordingLooper looper("deliver");
    Recorder handler;
    looper.AddHandler(&handler);
    EXPECT_EQ(handler.Looper(), &looper);
    EXPECT_EQ(looper.FindHandler(handler.Token()), &handler);

    EXPECT_EQ(kXOk, Post(&handler, 1, 10));
    EXPECT_EQ(kXOk, Post(&looper, 2, 20));
    XMessage stray(3);
    EXPECT_EQ(kXOk, stray.PostToPort(looper.PortId(), 999999, -1, -1));  // names no handler of the looper
    EXPECT_TRUE(looper.DispatchOnce(false));

    auto got = handler.journal.Snapshot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, 10);
    EXPECT_EQ(Codes(looper.journal), (std::vector<int32>{2, 3}));
    EXPECT_EQ(PortCount(looper.PortId()), 0);
}

TEST(Loopers, AHandlerOutsideALooperReceivesAtOnce) {
    Recorder handler;
    EXPECT_EQ(Post(&handler, 5, 1), kXOk);
    EXPECT_EQ(handler.journal.Size(), 1u);
    EXPECT_EQ(handler.PostCode(6), kXOk);
    EXPECT_EQ(handler.journal.Size(), 2u);
}

TEST(Loopers, AcceptMessageFiltersPosts) {
    class Picky : public XLooper {
    public:
        Picky() : XLooper("picky") {}
        bool AcceptMessage(XMessage* m) override { return m->what != 13; }
    } looper;
    Recorder handler;
    looper.AddHandler(&handler);
    EXPECT_EQ(Post(&handler, 13), kXOk);  // refused, answered 0
    EXPECT_EQ(Post(&handler, 14), kXOk);
    EXPECT_EQ(PortCount(looper.PortId()), 1);
    EXPECT_EQ(looper.PostMessage(nullptr), kXErrFailed);
}

TEST(Loopers, HandlersChainUnhandledMessagesOn) {
    RecordingLooper looper("chain");
    XHandler first("first");
    Recorder second("second");
    looper.AddHandler(&first);
    looper.AddHandler(&second);
    first.InsertNextHandler(&second);
    EXPECT_EQ(kXOk, Post(&first, 8, 80));
    looper.DispatchOnce(false);  // first passes it on through the port
    looper.DispatchOnce(false);
    ASSERT_EQ(second.journal.Size(), 1u);
    EXPECT_EQ(second.journal.Snapshot()[0].value, 80);

    Recorder third("third");
    first.InsertNextHandler(&third);
    EXPECT_EQ(first.NextHandler(), &third);
    EXPECT_EQ(third.NextHandler(), &second);
    first.InsertNextHandler(nullptr);
    EXPECT_EQ(first.NextHandler(), nullptr);
}

TEST(Loopers, HandlersAreFoundByNameAndPath) {
    RecordingLooper looper("PathLooper");
    Recorder a("Alpha"), b("alpha"), c("Gamma");
    looper.AddHandler(&a);
    looper.AddHandler(&b);
    looper.AddHandler(&c);
    EXPECT_EQ(looper.FindHandlerByName("ALPHA"), &a);  // lowest token first
    EXPECT_EQ(looper.FindHandlerByName(""), nullptr);
    EXPECT_EQ(looper.FindHandlerByName(nullptr), nullptr);
    EXPECT_EQ(FindLooper("PathLooper"), &looper);
    EXPECT_EQ(FindLooper("pathlooper"), nullptr);  // looper names are exact
    XLooper* found = nullptr;
    EXPECT_EQ(FindHandlerByPath("PathLooper", &found), &looper);
    EXPECT_EQ(found, &looper);
    EXPECT_EQ(FindHandlerByPath("PathLooper\\", nullptr), &looper);
    EXPECT_EQ(FindHandlerByPath("PathLooper\\gamma", nullptr), &c);
    EXPECT_EQ(FindHandlerByPath("PathLooper\\missing", &found), nullptr);
    EXPECT_EQ(found, &looper);
    EXPECT_EQ(FindHandlerByPath("pathlooper\\gamma", &found), nullptr);
    EXPECT_EQ(found, nullptr);
}

TEST(Loopers, DestroyedHandlersLeaveTheirLooper) {
    RecordingLooper looper("leave");
    int32 token;
    {
        Recorder gone;
        looper.AddHandler(&gone);
        looper.AddPulse(&gone, 1, 10);
        token = gone.Token();
    }
    EXPECT_EQ(looper.FindHandler(token), nullptr);
    EXPECT_EQ(looper.CountPulses(), 0);

    // A handler that outlives its looper is left without one.
    auto* survivor = new Recorder;
    {
        XLooper shortLived("short");
        shortLived.AddHandler(survivor);
    }
    EXPECT_EQ(survivor->Looper(), nullptr);
    delete survivor;
}

// A message finds its target by the token it carries, as the looper's handlers stand when
// it is delivered. Random posts to handlers that come and go (also while a round delivers,
// from a handler), to tokens of none and to none, beside a plain table of the handlers.
class Station : public XHandler {
public:
    Station(std::vector<std::pair<int32, const void*>>* log, std::vector<Station*>* all)
        : XHandler("station"), fLog(log), fAll(all) {}
    void MessageReceived(XMessage* m) override {
        fLog->push_back({m->GetInt32("value"), this});
        // "toggle" k: station k leaves the looper when in it, and joins it otherwise.
        int32 k = 0;
        if (m->FindInt32("toggle", &k) != kXOk) return;
        Station* other = (*fAll)[size_t(k)];
        if (other->Looper() != nullptr)
            Looper()->RemoveHandler(other);
        else
            Looper()->AddHandler(other);
    }

private:
    std::vector<std::pair<int32, const void*>>* fLog;
    std::vector<Station*>* fAll;
};

TEST(Loopers, MessagesReachTheHandlerTheirTokenNamesAsHandlersComeAndGo) {
    std::vector<std::pair<int32, const void*>> got;
    class LoggingLooper : public XLooper {
    public:
        explicit LoggingLooper(std::vector<std::pair<int32, const void*>>* log) : XLooper("tokens"), fLog(log) {}
        void MessageReceived(XMessage* m) override { fLog->push_back({m->GetInt32("value"), this}); }
        std::vector<std::pair<int32, const void*>>* fLog;
    } looper(&got);
    std::vector<Station*> stations;
    std::vector<std::unique_ptr<Station>> owned;
    for (int i = 0; i < 6; ++i) {
        owned.push_back(std::make_unique<Station>(&got, &stations));
        stations.push_back(owned.back().get());
    }
    // The table: which stations are in the looper, changed as the looper's handlers are.
    std::vector<bool> in(stations.size(), false);
    const auto toggle = [&](size_t k) {
        if (in[k])
            looper.RemoveHandler(stations[k]);
        else
            looper.AddHandler(stations[k]);
        in[k] = !in[k];
    };
    struct Sent {
        int32 value;
        int32 token;
        int32 toggle;
    };
    std::vector<Sent> waiting;
    std::mt19937 random(20261217);
    const auto pick = [&random](int n) { return int(random() % uint32(n)); };
    int32 value = 0;
    for (int step = 0; step < 4000; ++step) {
        const int what = pick(10);
        if (what == 0) {
            toggle(size_t(pick(int(stations.size()))));
        } else if (what <= 7 || waiting.empty()) {
            // To a station in the looper or not, to a token no handler has, or to none.
            const int choice = pick(int(stations.size()) + 2);
            const int32 token = choice < int(stations.size())    ? stations[size_t(choice)]->Token()
                                : choice == int(stations.size()) ? 999999
                                                                 : -1;
            XMessage m(1);
            m.AddInt32("value", ++value);
            const int32 change = pick(8) == 0 ? pick(int(stations.size())) : -1;
            if (change >= 0) m.AddInt32("toggle", change);
            ASSERT_EQ(m.PostToPort(looper.PortId(), token, -1, -1), kXOk);
            waiting.push_back({value, token, change});
        } else {
            got.clear();
            looper.DispatchOnce(false);
            // Each message in turn reaches the station of its token when that is in the
            // looper then, and the looper otherwise; a station that gets a toggle applies it.
            std::vector<std::pair<int32, const void*>> expected;
            for (const Sent& s : waiting) {
                const void* to = &looper;
                for (size_t k = 0; k < stations.size(); ++k)
                    if (in[k] && stations[k]->Token() == s.token) to = stations[k];
                expected.push_back({s.value, to});
                if (to != &looper && s.toggle >= 0) in[size_t(s.toggle)] = !in[size_t(s.toggle)];
            }
            ASSERT_EQ(got, expected) << "at step " << step;
            waiting.clear();
        }
    }
    for (size_t k = 0; k < stations.size(); ++k)
        if (in[k]) looper.RemoveHandler(stations[k]);
}

TEST(Loopers, AMessageLargerThanTheReceiveBufferArrivesWhole) {
    RecordingLooper looper("big");
    Recorder handler;
    looper.AddHandler(&handler);
    XMessage m(77);
    std::string text(30000, 'q');
    m.AddString("text", text.c_str());
    m.AddInt32("value", 5);
    ASSERT_GT(m.FlattenedSize(), 8192u);
    class Keeper : public XHandler {
    public:
        void MessageReceived(XMessage* msg) override {
            text = msg->GetString("text");
            replyPort = msg->ReplyPort();
        }
        std::string text;
        int32 replyPort = 0;
    } keeper;
    looper.AddHandler(&keeper);
    EXPECT_EQ(kXOk, looper.PostMessageFor(&m, &keeper, nullptr));
    looper.DispatchOnce(false);
    EXPECT_EQ(keeper.text, text);
    EXPECT_EQ(keeper.replyPort, -1);  // no reply handler: no sender (the installer names the looper)
}

// --- quit messages ---

TEST(Loopers, RefusedQuitRequestEndsOnlyTheRound) {
    RecordingLooper looper("stubborn", /*allowQuit=*/false);
    EXPECT_EQ(kXOk, Post(&looper, 1));
    EXPECT_EQ(kXOk, looper.PostCode(kXMsgQuitRequest));
    EXPECT_EQ(kXOk, Post(&looper, 2));
    EXPECT_TRUE(looper.DispatchOnce(false));
    EXPECT_EQ(Codes(looper.journal), (std::vector<int32>{1}));
    EXPECT_TRUE(looper.DispatchOnce(false));
    EXPECT_EQ(Codes(looper.journal), (std::vector<int32>{1, 2}));
}

// Runs a nested round when it is given the value 3, after posting the value 100 to itself.
class NestingRecorder : public Recorder {
public:
    void MessageReceived(XMessage* m) override {
        Recorder::MessageReceived(m);
        if (m->GetInt32("value") != 3) return;
        (void)Post(this, 1, 100);
        Looper()->DispatchOnce(false);
    }
};

TEST(Loopers, ANestedRoundDeliversWhatWaitedBeforeWhatCameSince) {
    // The round takes every queued message at once; a nested round delivers those first,
    // in order, and then what was posted while they waited.
    XLooper looper("nesting");
    NestingRecorder h;
    looper.AddHandler(&h);
    for (int32 v = 1; v <= 8; ++v) ASSERT_EQ(kXOk, Post(&h, 1, v));
    EXPECT_TRUE(looper.DispatchOnce(false));
    std::vector<int32> values;
    for (const Record& r : h.journal.Snapshot()) values.push_back(r.value);
    EXPECT_EQ(values, (std::vector<int32>{1, 2, 3, 4, 5, 6, 7, 8, 100}));
}

// Notes which of several handlers each "no reply" answer reached, in order.
class AnswerLog : public XHandler {
public:
    AnswerLog(std::vector<int>* log, int tag) : fLog(log), fTag(tag) {}
    void MessageReceived(XMessage* m) override {
        if (m->what == kXMsgNoReply) fLog->push_back(fTag);
    }

private:
    std::vector<int>* fLog;
    int fTag;
};

TEST(Loopers, MessagesLeftByARefusedQuitAnswerInOrderWhenTheLooperGoes) {
    // A refused quit request leaves the messages behind it taken off the queue but not
    // delivered; a looper deleted then still answers every one of them, oldest first.
    XLooper answers("answers");
    std::vector<int> log;
    AnswerLog first(&log, 1), second(&log, 2), third(&log, 3);
    answers.AddHandler(&first);
    answers.AddHandler(&second);
    answers.AddHandler(&third);
    auto* stubborn = new RecordingLooper("stubborn", /*allowQuit=*/false);
    XMessage m1(1), m2(2), m3(3);
    ASSERT_EQ(kXOk, stubborn->PostMessageFor(&m1, stubborn, &first));
    ASSERT_EQ(kXOk, stubborn->PostCode(kXMsgQuitRequest));
    ASSERT_EQ(kXOk, stubborn->PostMessageFor(&m2, stubborn, &second));
    EXPECT_TRUE(stubborn->DispatchOnce(false));
    EXPECT_EQ(Codes(stubborn->journal), (std::vector<int32>{1}));
    ASSERT_EQ(kXOk, stubborn->PostMessageFor(&m3, stubborn, &third));
    delete stubborn;
    EXPECT_TRUE(answers.DispatchOnce(false));
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

// Notes the what code and the field count of every message it is given.
class FieldCounter : public XHandler {
public:
    void MessageReceived(XMessage* m) override { seen.emplace_back(m->what, m->CountFields(0)); }
    std::vector<std::pair<int32, int32>> seen;
};

TEST(Loopers, BytesWrittenToThePortByHandAreCheckedBeforeTheyAreRead) {
    // Only a message's own flattening is read without a look at each entry: bytes written
    // to the port by hand whose entries do not add up arrive with their header and without
    // fields, as the copying reader leaves them.
    XLooper looper("by hand");
    FieldCounter h;
    looper.AddHandler(&h);
    XMessage m(7);
    m.AddInt32("value", 1);
    m.AddString("text", "two");
    m.SetTargetToken(h.Token());
    std::vector<uint8> whole(m.FlattenedSize());
    ASSERT_EQ(m.Flatten(whole.data(), uint32(whole.size())), 0);
    std::vector<uint8> pastTheEnd = whole;  // the first entry's size runs past the message
    const uint32 huge = 0x7FFF0000;
    std::memcpy(pastTheEnd.data() + 28 + 8, &huge, 4);
    std::vector<uint8> longName = whole;  // the first entry's name runs past the entry
    longName[28 + 24] = 255;
    for (const std::vector<uint8>* bytes : {&whole, &pastTheEnd, &longName})
        ASSERT_EQ(WritePort(looper.PortId(), 7, bytes->data(), int32(bytes->size())), 0);
    ASSERT_EQ(kXOk, m.PostToPort(looper.PortId(), h.Token(), -1, -1));
    EXPECT_TRUE(looper.DispatchOnce(false));
    EXPECT_EQ(h.seen, (std::vector<std::pair<int32, int32>>{{7, 2}, {7, 0}, {7, 0}, {7, 2}}));
}

TEST(Loopers, EndLoopMessageEndsTheRound) {
    RecordingLooper looper("ender");
    EXPECT_EQ(kXOk, looper.PostCode(kXMsgEndLoop));
    EXPECT_EQ(kXOk, Post(&looper, 1));
    EXPECT_FALSE(looper.DispatchOnce(false));
    EXPECT_TRUE(looper.journal.Snapshot().empty());
    EXPECT_TRUE(looper.DispatchOnce(false));
    EXPECT_EQ(looper.journal.Size(), 1u);
}

// --- pulses ---

TEST(Loopers, PulsesFireAtTheirPeriodsAndAreReplacedWhenAddedAgain) {
    FakeClock clock(1000);
    RecordingLooper looper("pulses");
    Recorder h;
    looper.AddHandler(&h);
    looper.AddPulse(&h, 100, 100);
    looper.AddPulse(&h, 250, 250);
    for (int step = 0; step < 100; ++step) {  // one second in 10 ms steps
        clock.Advance(10);
        looper.DispatchOnce(false);
    }
    int n100 = 0, n250 = 0;
    for (const auto& r : h.pulses.Snapshot()) (r.what == 100 ? n100 : n250)++;
    EXPECT_EQ(n100, 10);
    EXPECT_EQ(n250, 4);

    // Adding the same handler and code again replaces the pulse.
    looper.AddPulse(&h, 100, 50);
    looper.AddPulse(&h, 100, 50);
    EXPECT_EQ(looper.CountPulses(), 2);
    EXPECT_TRUE(looper.RemovePulse(&h, 250));
    EXPECT_FALSE(looper.RemovePulse(&h, 250));
    const size_t before = h.pulses.Size();
    clock.Advance(50);
    looper.DispatchOnce(false);
    EXPECT_EQ(h.pulses.Size(), before + 1);
    looper.RemovePulses(&h);
    EXPECT_EQ(looper.CountPulses(), 0);
}

TEST(Loopers, OneShotPulsesFireOnce) {
    FakeClock clock(0);
    RecordingLooper looper("oneshot");
    Recorder h;
    looper.AddHandler(&h);
    looper.AddPulse(&h, XFourCC("init"), 100, true);
    clock.Advance(99);
    looper.DispatchOnce(false);
    EXPECT_EQ(h.pulses.Size(), 0u);
    clock.Advance(1);
    looper.DispatchOnce(false);
    clock.Advance(500);
    looper.DispatchOnce(false);
    EXPECT_EQ(h.pulses.Size(), 1u);
    EXPECT_FALSE(looper.RemovePulse(&h, XFourCC("init")));
}

TEST(Loopers, PulsesKeepOrderAndFireAcrossTheTickWrap) {
    FakeClock clock(0xFFFFFFFFu - 50);
    RecordingLooper looper("wrap");
    Recorder h;
    looper.AddHandler(&h);
    looper.AddPulse(&h, 1, 100);       // due after the wrap
    looper.AddPulse(&h, 2, 20, true);  // due before it
    looper.AddPulse(&h, 3, 100);       // same tick as 1: after it
    looper.DispatchOnce(false);
    EXPECT_EQ(h.pulses.Size(), 0u) << "a due tick past the wrap is not early";
    clock.Advance(20);
    looper.DispatchOnce(false);
    EXPECT_EQ(Codes(h.pulses), (std::vector<int32>{2}));
    clock.Advance(60);  // now past the wrap, 20 ms before 1 and 3
    looper.DispatchOnce(false);
    EXPECT_EQ(Codes(h.pulses), (std::vector<int32>{2}));
    clock.Advance(20);
    looper.DispatchOnce(false);
    EXPECT_EQ(Codes(h.pulses), (std::vector<int32>{2, 1, 3}));
}

TEST(Loopers, AHandlerDestroyedInItsOwnPulseLeavesNoPulseBehind) {
    FakeClock clock(0);
    RecordingLooper looper("selfdestruct");
    class Suicidal : public XHandler {
    public:
        void HandlePulse(int32) override { delete this; }
    };
    auto* h = new Suicidal;
    looper.AddHandler(h);
    looper.AddPulse(h, 1, 10);
    Recorder other;
    looper.AddHandler(&other);
    looper.AddPulse(&other, 2, 10);
    clock.Advance(10);
    looper.DispatchOnce(false);
    EXPECT_EQ(looper.CountPulses(), 1);  // only the other handler's pulse went back
    clock.Advance(10);
    looper.DispatchOnce(false);
    EXPECT_EQ(other.pulses.Size(), 2u);
}

TEST(Loopers, ALooperThreadWakesForItsPulses) {
    RecordingLooper looper("pulsethread");
    Recorder h;
    looper.AddHandler(&h);
    looper.AddPulse(&h, 7, 20);
    looper.Run();
    ASSERT_TRUE(h.pulses.WaitFor(3));
    for (const auto& r : h.pulses.Snapshot()) EXPECT_EQ(r.thread, looper.ThreadId());
    looper.Quit();
    looper.StopThread();
}

// --- threads ---

TEST(Loopers, ARunningLooperReceivesPostsFromOtherThreadsInOrder) {
    RecordingLooper looper("worker");
    Recorder h;
    looper.AddHandler(&h);
    looper.Run();
    constexpr int kPerThread = 2000;
    auto producer = [&](int base) {
        for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(kXOk, Post(&h, base, i));
    };
    std::thread a(producer, 1), b(producer, 2);
    a.join();
    b.join();
    ASSERT_TRUE(h.journal.WaitFor(2 * kPerThread));
    int next[3] = {0, 0, 0};
    bool inOrder = true;
    for (const auto& r : h.journal.Snapshot()) {
        inOrder = inOrder && r.value == next[r.what];
        next[r.what]++;
        EXPECT_EQ(r.thread, looper.ThreadId());
    }
    EXPECT_TRUE(inOrder);
    EXPECT_NE(looper.ThreadId(), CurrentThreadId());
    looper.Quit();  // from another thread: the loop ends, the object stays
    looper.StopThread();
}

// A handler that only counts, so that deep rounds stay cheap.
class CountingRecorder : public XHandler {
public:
    void MessageReceived(XMessage* m) override {
        sum += m->GetInt32("value");
        ++count;
    }
    std::atomic<int64> count{0};
    int64 sum = 0;
};

TEST(Loopers, DeepRoundsReuseTheirStorageInsteadOfTheHeap) {
    // Rounds of 10,000 messages waiting at once, posted and delivered on one thread: once
    // the first round has grown the pools, no further round takes a chunk from the heap.
    // The pools' keep window does not pass meanwhile, however slowly the rounds run: what
    // a round grew is still kept for the next.
    th::test::PoolClock poolClock;
    XLooper looper("deep");
    CountingRecorder h;
    looper.AddHandler(&h);
    constexpr int kDepth = 10000;
    int64 made = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < kDepth; ++i) ASSERT_EQ(kXOk, Post(&h, 1000, i));
        EXPECT_EQ(PortCount(looper.PortId()), kDepth);
        looper.DispatchOnce(false);
        EXPECT_EQ(h.count.load(), int64(round + 1) * kDepth);
        const int64 now = XChunkPool::AllStats().chunksMade;
        if (round > 0) {
            EXPECT_EQ(now, made) << "round " << round;
        }
        made = now;
    }
    EXPECT_EQ(h.sum, 5 * int64(kDepth) * (kDepth - 1) / 2);
}

TEST(Loopers, ABurstsStorageGoesBackWithoutFurtherTraffic) {
    // A running looper receives a burst from a thread that then ends, and nothing follows:
    // once the pools' keep window has passed, the idle looper gives back the chunks the
    // burst needed, without waiting for another message. The looper is held in a first
    // message until the whole burst is written, so the burst waits in its port at once and
    // the pools grow by its size however fast the looper would have kept up.
    th::test::PoolClock poolClock;
    XChunkPool::TrimAll();
    const XChunkPool::Stats before = XChunkPool::AllStats();
    XLooper looper("burst");
    std::promise<void> burstWritten;
    std::shared_future<void> gate = burstWritten.get_future().share();
    std::atomic<bool> held{false};
    struct Gated : CountingRecorder {
        std::shared_future<void>* gate = nullptr;
        std::atomic<bool>* held = nullptr;
        void MessageReceived(XMessage* m) override {
            if (m->what == 1) {
                held->store(true);
                gate->wait();
                return;
            }
            CountingRecorder::MessageReceived(m);
        }
    } h;
    h.gate = &gate;
    h.held = &held;
    looper.AddHandler(&h);
    looper.Run();
    ASSERT_EQ(kXOk, Post(&h, 1));
    ASSERT_TRUE(th::test::WaitUntil([&] { return held.load(); }));
    constexpr int kBurst = 4 * 25000;
    std::thread([&h] {
        for (int i = 0; i < kBurst; ++i) {
            XMessage m(1000);
            m.AddInt32("value", i);
            ASSERT_EQ(kXOk, h.PostMessage(&m));
        }
    }).join();
    burstWritten.set_value();
    ASSERT_TRUE(th::test::WaitUntil([&] { return h.count.load() == kBurst; }, 60000ms));
    const XChunkPool::Stats peak = XChunkPool::AllStats();
    poolClock.Advance(10000);      // the burst is long over
    constexpr int64 kept = 5 * 4;  // the message, two field and two port-block pools keep 4 empty chunks each
    const auto settled = [&] {
        const XChunkPool::Stats s = XChunkPool::AllStats();
        return s.emptyChunks <= kept && s.chunks - s.emptyChunks <= before.chunks - before.emptyChunks + 5;
    };
    EXPECT_TRUE(th::test::WaitUntil(settled, 10000ms))
        << XChunkPool::AllStats().chunks << " chunks (" << XChunkPool::AllStats().emptyChunks << " empty), "
        << peak.chunks << " at the burst's end, " << before.chunks << " (" << before.emptyChunks << " empty) before";
    EXPECT_GT(peak.chunks, XChunkPool::AllStats().chunks + 20);
    looper.StopThread();
}

// Changes the messages it is given and keeps copies of them as they came.
class ChangingRecorder : public XHandler {
public:
    void MessageReceived(XMessage* m) override {
        kept.push_back(*m);
        m->AddInt32("value", -1);
        m->ReplaceRect("r", XRect(0, 0, 1, 1));
        std::vector<uint8> flat(m->FlattenedSize());
        XMessage back;
        const bool readsBack =
            m->Flatten(flat.data(), uint32(flat.size())) == 0 && back.Unflatten(flat.data(), flat.size()) == 0;
        changed.push_back(readsBack && back.CountItems(kXTypeInt32, "value") == 2 && back.GetInt32("value", 1) == -1 &&
                          back.GetRect("r") == XRect(0, 0, 1, 1) &&
                          std::string(back.GetString("text")) == std::string(m->GetString("text")));
    }
    std::vector<XMessage> kept;
    std::vector<bool> changed;
};

TEST(Loopers, AHandlerMayChangeAndKeepCopiesOfTheMessagesItIsGiven) {
    // Messages read from the port take their fields from the port's blocks until they are
    // changed; copies and changes have storage of their own, and every block goes back.
    XLooper looper("changing");
    ChangingRecorder h;
    looper.AddHandler(&h);
    XChunkPool::TrimAll();
    const int64 out = XChunkPool::AllStats().blocksOut;
    constexpr int kCount = 600;  // beyond a round's portion; short, long and heap-sized texts
    for (int i = 0; i < kCount; ++i) {
        XMessage m(5);
        m.AddInt32("value", i);
        m.AddString("text", std::string(size_t(i % 300), char('a' + i % 26)).c_str());
        ASSERT_EQ(kXOk, h.PostMessage(&m));
    }
    looper.DispatchOnce(false);
    ASSERT_EQ(h.kept.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        const XMessage& m = h.kept[size_t(i)];
        EXPECT_EQ(m.CountItems(kXTypeInt32, "value"), 1) << i;
        EXPECT_EQ(m.GetInt32("value"), i);
        EXPECT_EQ(std::string(m.GetString("text")), std::string(size_t(i % 300), char('a' + i % 26)));
        EXPECT_TRUE(h.changed[size_t(i)]) << i;
    }
    h.kept.clear();
    XChunkPool::TrimAll();
    EXPECT_EQ(XChunkPool::AllStats().blocksOut, out);
}

TEST(Loopers, DeliveryWithoutMemoryDropsAndCountsTheMessage) {
    // Run in a process of its own, where no message has been made on the heap yet: the
    // message pool gets its first chunk only when the round reads the messages written by
    // hand. With the heap refusing, the round drops them, counts them and leaves the queue
    // and the port usable; once memory is back, messages are delivered again. Posted
    // messages are built in their blocks' room: they need no memory to be read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            XLooper looper("short of memory");
            CountingRecorder h;
            looper.AddHandler(&h);
            for (int i = 0; i < 3; ++i)
                if (WriteByHand(looper.PortId(), h.Token(), 1000, i) != 0) std::exit(2);
            for (int i = 0; i < 2; ++i)
                if (Post(&h, 1000, 10) != kXOk) std::exit(8);
            XChunkPool::TrimAll();
            const int64 out = XChunkPool::AllStats().blocksOut;
            XChunkPool::FailHeapAfter(0);
            looper.DispatchOnce(false);
            XChunkPool::FailHeapAfter(-1);
            if (h.count.load() != 2 || h.sum != 20 || looper.LostMessages() != 3) std::exit(3);
            if (PortCount(looper.PortId()) != 0) std::exit(4);
            // The port blocks read went back to their pools.
            XChunkPool::TrimAll();
            if (XChunkPool::AllStats().blocksOut != out - 5) std::exit(5);
            if (WriteByHand(looper.PortId(), h.Token(), 1000, 7) != 0) std::exit(6);
            looper.DispatchOnce(false);  // the queue's lock was let go
            if (h.count.load() != 3 || h.sum != 27 || looper.LostMessages() != 3) std::exit(7);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Takes every port block the pools have left while the heap refuses, so that no block can
// be written to any port until GiveBackHoard.
int32 HoardPortBlocks() {
    const int32 hoard = CreatePort("hoard", 1);
    XChunkPool::FailHeapAfter(0);
    // Blocks of every pool's size, the largest first (a small block may take a large one).
    static const uint8 bytes[300] = {};
    for (const int32 length : {300, 128, 0})
        while (WritePort(hoard, 1, bytes, length) == 0) {}
    return hoard;
}

void GiveBackHoard(int32 hoard) {
    DeletePort(hoard);
    XChunkPool::FailHeapAfter(-1);
}

// Whether the thread sleeps (waits on a lock or a condition): a looper's thread that has
// gone back to waiting for its port.
bool ThreadSleeps(uint32 tid) {
    std::FILE* f = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), "r");
    if (f == nullptr) return false;
    char line[512] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    const char* close = std::strrchr(line, ')');
    return n > 0 && close != nullptr && close[1] == ' ' && close[2] == 'S';
}

// Lets a looper's thread deliver one message and go back to a wait with nothing due: no
// pulse, and nothing left for the pools to trim (the sanitizer build's blocks held back go
// within the first keep windows).
bool SettleIdle(XLooper& looper, CountingRecorder& h) {
    const int64 seen = h.count.load();
    if (Post(&h, 1000, 0) != kXOk) return false;
    return th::test::WaitUntil([&] { return h.count.load() > seen; }) && th::test::WaitUntil([&] {
               return XChunkPool::MsUntilTrimDue() == -1 && ThreadSleeps(looper.RunningThreadId());
           });
}

class PulseCatcher : public CountingRecorder {
public:
    void HandlePulse(int32 code) override {
        std::lock_guard<std::mutex> held(lock);
        pulses.push_back(code);
        changed.notify_all();
    }
    bool WaitForPulse(int32 code) {
        std::unique_lock<std::mutex> held(lock);
        return changed.wait_for(held, 30s,
                                [&] { return std::find(pulses.begin(), pulses.end(), code) != pulses.end(); });
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int32> pulses;
};

TEST(Loopers, AStopAQuitAndAPulseReachAWaitingThreadWithoutMemory) {
    // The heap refuses and no port block is left, while the looper's thread waits with
    // nothing due: deleting the looper, a Quit from another thread and a pulse added from
    // another thread still reach it. (A child that hangs is ended by its alarm.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum Ask { kDelete, kQuit, kPulse };
    for (const Ask ask : {kDelete, kQuit, kPulse}) {
        SCOPED_TRACE(ask);
        EXPECT_EXIT(
            {
                alarm(60);
                auto* looper = new XLooper("refused");
                PulseCatcher h;
                looper->AddHandler(&h);
                looper->Run();
                if (!SettleIdle(*looper, h)) std::exit(2);
                const int32 hoard = HoardPortBlocks();
                if (WritePort(looper->PortId(), kXLooperWakeCode, nullptr, 0) == 0) std::exit(3);
                if (ask == kQuit) {
                    looper->Quit();
                    if (!th::test::WaitUntil([&] { return looper->RunningThreadId() == 0; }, 60s)) std::exit(4);
                } else if (ask == kPulse) {
                    looper->AddPulse(&h, 77, 5, true);
                    if (!h.WaitForPulse(77)) std::exit(5);
                }
                delete looper;
                GiveBackHoard(hoard);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(Loopers, ADroppedMessageAnswersItsSenderOnceMemoryAllowsAndIsLogged) {
    // As above, three messages that owe replies are dropped; each answers 20000017 once,
    // and the round that dropped them says so in the log, once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::remove("drops.txt");
            XLog* log = OpenLog(false, "drops.txt", true);
            SetCurrentLog(log);
            XLooper looper("short of answers");
            CountingRecorder h;
            looper.AddHandler(&h);
            const int32 replies = CreatePort("answers", 16);
            for (int i = 0; i < 3; ++i)
                if (WriteByHand(looper.PortId(), h.Token(), 1000, i, replies, 40 + i % 2) != 0) std::exit(2);
            XChunkPool::TrimAll();
            const int32 hoard = HoardPortBlocks();
            XChunkPool::FailHeapAfter(0);
            looper.DispatchOnce(false);
            if (h.count.load() != 0 || looper.LostMessages() != 3) std::exit(3);
            GiveBackHoard(hoard);
            looper.DispatchOnce(false);
            looper.DispatchOnce(false);
            std::vector<int32> tokens;
            int32 code = 0;
            std::vector<uint8> block;
            int32 length = 0;
            while (ReadPortBlock(replies, &code, block, &length, 0) == 0) {
                XMessage answer;
                if (code != kXMsgNoReply || answer.Unflatten(block.data(), size_t(length)) != 0) std::exit(4);
                if (!(answer.Flags() & kXMsgIsReply)) std::exit(5);
                tokens.push_back(answer.TargetToken());
            }
            std::sort(tokens.begin(), tokens.end());
            if (tokens != std::vector<int32>{40, 40, 41}) std::exit(6);
            CloseLog(log);
            std::ifstream in("drops.txt");
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::remove("drops.txt");
            size_t lines = 0;
            for (size_t at = 0; (at = text.find("dropped for want of memory", at)) != std::string::npos; ++at) ++lines;
            if (lines != 1 || text.find("3 messages for short of answers dropped") == std::string::npos) std::exit(7);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Loopers, AnEchoThatCannotSayItIsOneIsNotDelivered) {
    // The target takes every field block the pools have left while the heap refuses, so
    // that the echo's "isEcho" cannot be added: neither observer hears an echo, and both
    // are counted as dropped.
    struct Hoarder : public XHandler {
        void MessageReceived(XMessage*) override {
            XChunkPool::FailHeapAfter(0);
            hoard.reserve(1 << 20);
            while (hoard.size() < hoard.capacity()) {
                hoard.emplace_back(1);
                if (hoard.back().AddInt32("held", 1) != 0) break;
            }
        }
        std::vector<XMessage> hoard;
    };
    RecordingLooper main("echo-short");
    RecordingLooper other("echo-short-other");
    Hoarder target;
    Recorder localWatcher, remoteWatcher;
    main.AddHandler(&target);
    main.AddHandler(&localWatcher);
    other.AddHandler(&remoteWatcher);
    main.AddObserver(43, &localWatcher);
    main.AddObserver(43, &remoteWatcher);
    XMessage m(43);
    EXPECT_EQ(kXOk, main.PostMessageFor(&m, &target, nullptr));
    main.DispatchOnce(false);
    XChunkPool::FailHeapAfter(-1);
    target.hoard.clear();
    other.DispatchOnce(false);
    EXPECT_EQ(localWatcher.journal.Size(), 0u);
    EXPECT_EQ(remoteWatcher.journal.Size(), 0u);
    EXPECT_EQ(main.LostMessages(), 2);
}

// A looper whose thread cannot allocate with new at all.
class RefusingLooper : public XLooper {
public:
    explicit RefusingLooper(const char* name) : XLooper(name) {}
    ~RefusingLooper() override { StopThread(); }
    void ThreadInit() override {
        XLooper::ThreadInit();
        tNewRefused = true;
    }
};

TEST(Loopers, ALooperWhoseThreadCannotAllocateDropsAnswersAndGoesOn) {
    // The looper's thread can allocate nothing with new and the pools get no chunk from the
    // heap (in a process of its own, where no message has been made on the heap yet). Its
    // rounds drop the messages written by hand (they need memory to be read), answer their
    // senders, deliver the posted ones and their echoes (or count an echo that cannot say it
    // is one as dropped), count the log line about the drops that cannot be made as lost,
    // and go on delivering.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(120);
            RefusingLooper looper("refusing");
            CountingRecorder h;
            CountingRecorder watcher;
            looper.AddHandler(&h);
            looper.AddHandler(&watcher);
            looper.AddObserver(1000, &watcher);
            const int32 replies = CreatePort("answers", 16);
            for (int i = 0; i < 3; ++i)
                if (WriteByHand(looper.PortId(), h.Token(), 1000, i, replies, 40) != 0) std::exit(2);
            for (int i = 0; i < 2; ++i)
                if (Post(&h, 1000, 10) != kXOk) std::exit(3);
            const int64 linesLost = LostLogLines();
            XChunkPool::FailHeapAfter(0);
            looper.Run();
            const auto answered = [&] { return PortCount(replies) == 3; };
            if (!th::test::WaitUntil([&] { return h.count.load() == 2 && answered(); }, 60s)) std::exit(4);
            if (!th::test::WaitUntil([&] { return LostLogLines() > linesLost; }, 60s)) std::exit(5);
            // Each of the two echoes reaches the watcher or is counted as dropped.
            if (!th::test::WaitUntil([&] { return watcher.count.load() + looper.LostMessages() == 3 + 2; }, 60s))
                std::exit(6);
            if (Post(&h, 1000, 10) != kXOk) std::exit(7);
            if (!th::test::WaitUntil([&] { return h.count.load() == 3; }, 60s)) std::exit(8);
            looper.StopThread();
            XChunkPool::FailHeapAfter(-1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Counts the runs of the loopers' idle work, and those while a watched port held messages.
std::atomic<int32> gWatchedPort{-1};
std::atomic<int> gIdleRuns{0};
std::atomic<int> gIdleRunsWhileWaiting{0};

void CountingIdleRun() {
    if (PortCount(gWatchedPort.load()) > 0) ++gIdleRunsWhileWaiting;
    ++gIdleRuns;
    XChunkPool::TrimAllIfDue();
}

const XLooperIdleWork kCountingIdleWork{&XChunkPool::MsUntilTrimDue, &CountingIdleRun, &XChunkPool::SetExcessListener};

// Posts the next value of a chain to itself until the chain is kLength long.
class ChainHandler : public XHandler {
public:
    static constexpr int32 kLength = 1000;
    void MessageReceived(XMessage* m) override {
        const int32 value = m->GetInt32("value");
        if (value + 1 < kLength) (void)Post(this, 1000, value + 1);
        ++delivered;
    }
    std::atomic<int32> delivered{0};
};

TEST(Loopers, IdleWorkRunsOnlyOnceThePortIsEmpty) {
    // A burst that keeps the port holding a message at the end of every round (each message
    // posts the next) passes through 1,000 rounds: the idle work, the pools' trimming, runs in
    // none of them while the port holds the next message, and runs once the burst is over.
    RecordingLooper looper("burst");
    ChainHandler h;
    looper.AddHandler(&h);
    gWatchedPort = looper.PortId();
    gIdleRuns = 0;
    gIdleRunsWhileWaiting = 0;
    const XLooperIdleWork* pools = XLooper::SetIdleWork(&kCountingIdleWork);
    ASSERT_EQ(kXOk, Post(&h, 1000, 0));
    looper.Run();
    EXPECT_TRUE(th::test::WaitUntil([&] { return h.delivered.load() == ChainHandler::kLength; }));
    EXPECT_TRUE(th::test::WaitUntil([&] { return gIdleRuns.load() > 0; }));
    looper.StopThread();
    XLooper::SetIdleWork(pools);
    gWatchedPort = -1;
    EXPECT_EQ(gIdleRunsWhileWaiting.load(), 0) << gIdleRuns.load() << " runs in all";
}

TEST(Loopers, AnEndRequestIsUsedUpByTheRoundItEnds) {
    // A quit asked for from another thread and a 10000034 end the same round; the looper's
    // next run delivers what comes later, round after round.
    RecordingLooper looper("ended twice");
    ASSERT_EQ(kXOk, looper.PostCode(kXMsgEndLoop));
    looper.Quit();  // not on the looper's thread: asks its rounds to end
    EXPECT_FALSE(looper.DispatchOnce(false));
    looper.Run();
    for (int32 value = 1; value <= 2; ++value) {
        ASSERT_EQ(kXOk, Post(&looper, 1, value));
        EXPECT_TRUE(th::test::WaitUntil(
            [&] { return looper.journal.Size() >= size_t(value) || looper.RunningThreadId() == 0; }));
        EXPECT_EQ(looper.journal.Size(), size_t(value));
    }
    EXPECT_NE(looper.RunningThreadId(), 0u);
    looper.StopThread();
}

TEST(Loopers, ABurstFreedOffTheLoopersGoesBackWhileALooperIdles) {
    // A looper's thread waits with nothing due (and nothing to trim when its wait began);
    // then a thread that is no looper makes and frees a burst of messages. The chunks the
    // burst left go back within a few keep windows, not when the idle wait ends.
    XChunkPool::TrimAll();
    const int64 before = XChunkPool::AllStats().chunks;
    XLooper looper("idle trimmer");
    CountingRecorder h;
    looper.AddHandler(&h);
    looper.Run();
    ASSERT_TRUE(SettleIdle(looper, h));
    int64 peak = 0;
    std::thread burst([&peak] {
        std::vector<XMessage*> messages(100000);
        for (XMessage*& m : messages) {
            m = new XMessage(5);
            m->AddInt32("value", 1);
        }
        peak = XChunkPool::AllStats().chunks;
        for (XMessage* m : messages) delete m;
    });
    burst.join();
    EXPECT_GT(peak, before + 20);
    // What is left: the few chunks each pool keeps at least, and those of the threads' caches.
    EXPECT_TRUE(th::test::WaitUntil([&] { return XChunkPool::AllStats().chunks <= before + 16; }, 30000ms))
        << XChunkPool::AllStats().chunks << " chunks, " << before << " before, " << peak << " at the peak";
    // The next test counts blocks: this looper's thread is gone before it
    // begins (its caches are back already once StopThread returns).
    const std::string task = "/proc/self/task/" + std::to_string(looper.RunningThreadId());
    looper.StopThread();
    EXPECT_TRUE(th::test::WaitUntil([&] { return access(task.c_str(), F_OK) != 0; }));
}

TEST(Loopers, NoPooledBlockIsLostBetweenThreads) {
    // Three threads post to a running looper; once every thread has ended (the looper's
    // too), every port block, message and field is back in its pool.
    XChunkPool::TrimAll();
    const int64 before = XChunkPool::AllStats().blocksOut;
    {
        XLooper looper("pooled");
        CountingRecorder h;
        looper.AddHandler(&h);
        looper.Run();
        constexpr int kEach = 5000;
        std::vector<std::thread> producers;
        for (int t = 0; t < 3; ++t)
            producers.emplace_back([&h] {
                for (int i = 0; i < kEach; ++i) {
                    XMessage m(1000);
                    m.AddInt32("value", i);
                    m.AddString("text", "a field of the larger class of fields, past sixty-four bytes");
                    EXPECT_EQ(kXOk, h.PostMessage(&m));
                }
            });
        for (auto& t : producers) t.join();
        ASSERT_TRUE(th::test::WaitUntil([&] { return h.count.load() == 3 * kEach; }, 30000ms));
        looper.StopThread();
    }
    // The looper's thread hands its cache back as it ends, just after StopThread returns.
    XChunkPool::TrimAll();
    EXPECT_TRUE(th::test::WaitUntil([&] { return XChunkPool::AllStats().blocksOut == before; }, 30000ms))
        << XChunkPool::AllStats().blocksOut << " blocks out, " << before << " before";
}

namespace {

// Let go by the test: until then, a looper thread that ends is held in its exit, after the
// looper's own end and before the thread's caches would close by themselves.
std::atomic<bool> gThreadLetGo{false};

struct HeldInItsExit {
    ~HeldInItsExit() { gThreadLetGo.wait(false); }
};

// On the looper's thread: takes a block of pool and frees it, so that it waits in the
// thread's cache, and has the thread held in its exit.
class CachingHandler : public XHandler {
public:
    explicit CachingHandler(XChunkPool* pool) : pool_(pool) {}
    void MessageReceived(XMessage*) override {
        thread_local HeldInItsExit held;
        (void)held;
        pool_->Free(pool_->Alloc());
        ++count;
    }
    std::atomic<int32> count{0};

private:
    XChunkPool* pool_;
};

}  // namespace

TEST(Loopers, ALooperThreadHandsItsCachedBlocksBackBeforeItsEndIsReported) {
    // The block the looper's thread freed last (and the batch its cache took with it) is
    // back in its pool when StopThread returns, while the thread is still held in its exit,
    // before its caches would close by themselves.
    XChunkPool* pool = XChunkPool::Make("looper end", 40, 16, 1, 60000);
    ASSERT_NE(pool, nullptr);
    gThreadLetGo = false;
    XLooper looper("caching");
    CachingHandler h(pool);
    looper.AddHandler(&h);
    looper.Run();
    ASSERT_EQ(kXOk, Post(&h, 1));
    ASSERT_TRUE(th::test::WaitUntil([&] { return h.count.load() == 1; }));
    looper.StopThread();
    const int64 out = pool->GetStats().blocksOut;
    gThreadLetGo = true;
    gThreadLetGo.notify_all();
    EXPECT_EQ(out, 0) << "blocks out once StopThread returned";
}

TEST(Loopers, EndLoopFromAnotherThreadEndsTheThreadAndTheOwnerDeletesTheLooper) {
    std::atomic<bool> destroyed{false};
    auto* looper = new RecordingLooper("ended");
    looper->destroyed = &destroyed;
    looper->Run();
    EXPECT_EQ(kXOk, Post(looper, 1));
    ASSERT_TRUE(looper->journal.WaitFor(1));
    EXPECT_EQ(kXOk, looper->PostCode(kXMsgEndLoop));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(destroyed);
    delete looper;
    EXPECT_TRUE(destroyed);
}

TEST(Loopers, AQuitOnItsOwnThreadDeletesTheLooperAndEndsTheThread) {
    std::atomic<bool> destroyed{false};
    auto* looper = new RecordingLooper("selfquit");
    looper->destroyed = &destroyed;
    const int32 port = looper->PortId();
    // A message owing a reply that waits behind the quit request is released with the
    // looper and answers 20000017.
    const int32 replies = CreatePort("replies", 16);
    XMessage owed(55);
    EXPECT_EQ(kXOk, looper->PostCode(kXMsgQuitRequest));
    EXPECT_EQ(kXOk, owed.PostToPort(port, -1, replies, 3));
    std::atomic<uint32> thread{0};
    looper->threadId = &thread;
    looper->Run();  // the looper may be gone as soon as this returns
    while (thread == 0) std::this_thread::yield();
    // The looper is gone only once its destructor has run to the end: the thread's end
    // says so (the flag is set by the subclass, before the base destructor runs).
    ASSERT_TRUE(WaitForThreadExit(thread, 30000));
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(FindLooper("selfquit"), nullptr);
    EXPECT_EQ(WritePort(port, 1, nullptr, 0), -1);  // its port is gone
    int32 code = 0;
    std::vector<uint8> buffer;
    int32 length = 0;
    int got = 0;
    while (ReadPortBlock(replies, &code, buffer, &length, 0) == 0) {
        EXPECT_EQ(code, kXMsgNoReply);
        ++got;
    }
    EXPECT_EQ(got, 1);
    DeletePort(replies);
}

TEST(Loopers, QuitCalledByAHandlerOnTheLooperThreadIsSafe) {
    std::atomic<bool> destroyed{false};
    auto* looper = new RecordingLooper("handlerquit");
    looper->destroyed = &destroyed;
    class Quitter : public XHandler {
    public:
        void MessageReceived(XMessage*) override { Looper()->Quit(); }
    };
    auto* q = new Quitter;
    looper->AddHandler(q);
    looper->Run();
    const uint32 thread = looper->ThreadId();
    EXPECT_EQ(kXOk, Post(q, 1));
    ASSERT_TRUE(WaitForThreadExit(thread, 30000));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(q->Looper(), nullptr);
    delete q;
}

// --- replies, echoes, parameter notes ---

TEST(Loopers, AnOwedReplyArrivesExactlyOnce) {
    RecordingLooper server("server");
    RecordingLooper client("client");
    Recorder service, asker;
    server.AddHandler(&service);
    client.AddHandler(&asker);
    XMessage question(100);
    EXPECT_EQ(kXOk, server.PostMessageFor(&question, &service, &asker));
    server.DispatchOnce(false);  // delivered and deleted without an answer
    client.DispatchOnce(false);
    auto got = asker.journal.Snapshot();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, kXMsgNoReply);
    client.DispatchOnce(false);
    EXPECT_EQ(asker.journal.Size(), 1u);
}

TEST(Loopers, EchoCopiesReachObserversHereAndOnOtherThreads) {
    RecordingLooper main("echo-main");
    RecordingLooper other("echo-other");
    Recorder target, localWatcher, remoteWatcher, asker;
    main.AddHandler(&target);
    main.AddHandler(&localWatcher);
    other.AddHandler(&remoteWatcher);
    RecordingLooper replyLooper("echo-replies");
    replyLooper.AddHandler(&asker);
    main.AddObserver(42, &localWatcher);
    main.AddObserver(42, &remoteWatcher);
    other.Run();

    XMessage m(42);
    m.AddInt32("value", 9);
    EXPECT_EQ(kXOk, main.PostMessageFor(&m, &target, &asker));
    main.DispatchOnce(false);

    ASSERT_EQ(target.journal.Size(), 1u);
    EXPECT_FALSE(target.journal.Snapshot()[0].echo);
    auto local = localWatcher.journal.Snapshot();
    ASSERT_EQ(local.size(), 1u);
    EXPECT_TRUE(local[0].echo);
    EXPECT_EQ(local[0].value, 9);
    ASSERT_TRUE(remoteWatcher.journal.WaitFor(1));
    auto remote = remoteWatcher.journal.Snapshot();
    EXPECT_TRUE(remote[0].echo);
    EXPECT_EQ(remote[0].items, 2);  // one "isEcho" item per observer
    EXPECT_EQ(remote[0].thread, other.ThreadId());
    // The original still owes its reply, which is sent once.
    replyLooper.DispatchOnce(false);
    EXPECT_EQ(Codes(asker.journal), (std::vector<int32>{kXMsgNoReply}));
    EXPECT_TRUE(main.RemoveObserver(42, &localWatcher));
    EXPECT_FALSE(main.RemoveObserver(42, &localWatcher));
    other.Quit();
    other.StopThread();
}

TEST(Loopers, NotifyRunsAtOnceOnTheLooperThreadAndAsAParameterNoteElsewhere) {
    RecordingLooper looper("notes");
    Recorder h;
    looper.AddHandler(&h);
    int fakeParam = 0;
    XParam* source = reinterpret_cast<XParam*>(&fakeParam);

    // Not yet on the looper's thread: the change travels as 'pmsg'.
    h.Notify(1000000, source, 0);
    EXPECT_EQ(h.params.Size(), 0u);
    looper.DispatchOnce(false);
    ASSERT_EQ(h.params.Size(), 1u);
    EXPECT_EQ(h.params.Snapshot()[0].what, 1000000);
    EXPECT_EQ(h.lastSource.load(), source);
    EXPECT_FALSE(h.hadUserData);
    h.Notify(1000001, source, 5);
    looper.DispatchOnce(false);
    EXPECT_TRUE(h.hadUserData);
    EXPECT_EQ(h.params.Snapshot()[1].value, 5);

    // On the looper's own thread: ParamChanged before Notify returns.
    looper.ThreadInit();
    h.Notify(1000006, source, 0);
    ASSERT_EQ(h.params.Size(), 3u);
    EXPECT_EQ(PortCount(looper.PortId()), 0);
}

TEST(Loopers, ParameterNotesFromOtherThreadsReachARunningLooper) {
    RecordingLooper looper("notes-thread");
    Recorder h;
    looper.AddHandler(&h);
    looper.Run();
    int fakeParam = 0;
    std::thread t([&] { h.Notify(1000000, reinterpret_cast<XParam*>(&fakeParam), 3); });
    t.join();
    ASSERT_TRUE(h.params.WaitFor(1));
    auto got = h.params.Snapshot()[0];
    EXPECT_EQ(got.value, 3);
    EXPECT_EQ(got.thread, looper.ThreadId());
    looper.Quit();
    looper.StopThread();
}

TEST(Loopers, QuitAllLoopersEndsEveryOtherLooperAndEmptiesTheList) {
    RecordingLooper keep("keep"), a("quit-a"), b("quit-b");
    a.Run();
    b.Run();
    EXPECT_EQ(kXOk, Post(&a, 1));
    EXPECT_EQ(kXOk, Post(&b, 1));
    ASSERT_TRUE(a.journal.WaitFor(1));
    ASSERT_TRUE(b.journal.WaitFor(1));
    QuitAllLoopers(&keep);
    EXPECT_EQ(FindLooper("keep"), nullptr);
    EXPECT_EQ(FindLooper("quit-a"), nullptr);
    // Their threads have ended: a post is no longer delivered.
    a.StopThread();
    b.StopThread();
    EXPECT_EQ(kXOk, Post(&a, 2));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(a.journal.Size(), 1u);
    // The looper that was spared still works when driven.
    EXPECT_EQ(kXOk, Post(&keep, 3));
    EXPECT_TRUE(keep.DispatchOnce(false));
    EXPECT_EQ(keep.journal.Size(), 1u);
}

}  // namespace

// --- pulses and nested rounds ---

// A handler whose pulse of one code runs a nested dispatch round, as a modal loop or
// DispatchNow inside a pulse does.
class NestingPulser : public Recorder {
public:
    NestingPulser(XLooper* looper, int32 nestingCode) : fLooper(looper), fNestingCode(nestingCode) {}
    void HandlePulse(int32 code) override {
        Recorder::HandlePulse(code);
        if (code == fNestingCode && fDepth == 0) {
            ++fDepth;
            fLooper->DispatchOnce(false);
            --fDepth;
        }
    }

private:
    XLooper* fLooper;
    int32 fNestingCode;
    int fDepth = 0;
};

TEST(Loopers, RepeatingPulsesSurviveARoundRunInsideAPulse) {
    // Both pulses fall due in the same round; the first one's handler runs a nested round,
    // which must not drop the pulses the outer round keeps aside.
    struct Case {
        const char* what;
        int32 nestingCode;
    } cases[] = {{"the first pulse nests", 1}, {"the second pulse nests", 2}};
    for (const Case& c : cases) {
        FakeClock clock(5000);
        RecordingLooper looper("nested");
        NestingPulser h(&looper, c.nestingCode);
        looper.AddHandler(&h);
        looper.AddPulse(&h, 1, 100);
        looper.AddPulse(&h, 2, 100);
        for (int step = 0; step < 50; ++step) {  // one second in 20 ms steps
            clock.Advance(20);
            looper.DispatchOnce(false);
        }
        int n1 = 0, n2 = 0;
        for (const auto& r : h.pulses.Snapshot()) (r.what == 1 ? n1 : n2)++;
        EXPECT_EQ(n1, 10) << c.what;
        EXPECT_EQ(n2, 10) << c.what;
        EXPECT_EQ(looper.CountPulses(), 2) << c.what;
    }
}

// A handler that runs a nested round on its first message (as a modal loop does) and
// answers every other message with a new one to the same looper, as busy writers would.
class FeedingHandler : public XHandler {
public:
    static constexpr int32 kNest = 7001, kFeed = 7002;
    // Enough deliveries to tell an endless drain from a bounded one.
    static constexpr int kMostFed = 20000;
    explicit FeedingHandler(XLooper* looper) : XHandler("feeder"), fLooper(looper) {}
    void MessageReceived(XMessage* m) override {
        if (m->what == kNest) {
            fLooper->DispatchOnce(false);
            return;
        }
        if (m->what != kFeed) return;
        if (++delivered < kMostFed) {
            // Larger than the first messages: a block of another size, which never takes the
            // place of a block that was read.
            XMessage next(kFeed);
            next.AddString("pad", std::string(150, 'p').c_str());
            (void)PostMessage(&next);
        }
    }
    int delivered = 0;

private:
    XLooper* fLooper;
};

// A round's drain of the port ends with the blocks that waited when it began, even when a
// nested round took the last of them and the handlers keep posting: more blocks than one
// portion wait, so the nested round takes the drain's last block from the port itself.
TEST(Loopers, ANestedRoundTakingTheDrainsLastBlockEndsTheOuterDrain) {
    RecordingLooper looper("nested drain");
    FeedingHandler h(&looper);
    looper.AddHandler(&h);
    constexpr int kWaiting = 300;  // beyond one portion of the round's drain
    XMessage nest(FeedingHandler::kNest);
    ASSERT_EQ(h.PostMessage(&nest), kXOk);
    for (int i = 0; i < kWaiting; ++i) {
        XMessage feed(FeedingHandler::kFeed);
        ASSERT_EQ(h.PostMessage(&feed), kXOk);
    }
    EXPECT_TRUE(looper.DispatchOnce(false));
    // Each waiting message was delivered once (in the nested round) and posted one more,
    // which waits for the next round.
    EXPECT_EQ(h.delivered, kWaiting);
    EXPECT_EQ(PortCount(looper.PortId()), kWaiting);
    EXPECT_TRUE(looper.DispatchOnce(false));
    EXPECT_EQ(h.delivered, 2 * kWaiting);
}

TEST(Loopers, APulseAddedFromAnotherThreadWakesAnIdleLooper) {
    RecordingLooper looper("pulsewake");
    Recorder h;
    looper.AddHandler(&h);
    std::atomic<uint32> thread{0};
    looper.threadId = &thread;
    looper.Run();
    // The looper waits without pulses (its idle wait is far beyond the test's bound); a
    // pulse added now must fire without any message arriving.
    ASSERT_TRUE(th::test::WaitUntil([&] { return thread.load() != 0; }));
    std::this_thread::sleep_for(20ms);  // let it reach its wait
    looper.AddPulse(&h, 9, 10, true);
    EXPECT_TRUE(h.pulses.WaitFor(1, 20000ms));
    EXPECT_TRUE(looper.journal.Snapshot().empty()) << "the wake-up is not delivered as a message";
    looper.Quit();
    looper.StopThread();
}

// --- what the headers promise every caller: shutdown, observers, end requests, bursts ---

namespace {

// A looper on its own thread that deletes itself when its handler quits it there, and
// counts its deletions.
std::atomic<int> gSelfQuitGone{0};
class SelfQuittingLooper : public XLooper {
public:
    explicit SelfQuittingLooper(const char* name) : XLooper(name) {}
    ~SelfQuittingLooper() override {
        StopThread();
        ++gSelfQuitGone;
    }
    void MessageReceived(XMessage* m) override {
        if (m->what == 1) Quit();  // on its own thread: the looper deletes itself
    }
};

}  // namespace

TEST(Loopers, QuitAllLoopersNeverReachesALooperThatDeletedItself) {
    // Each round, eight loopers are told to quit themselves on their own threads while the
    // shutdown walk quits every looper from this thread: no looper is reached once gone.
    for (int round = 0; round < 3; ++round) {
        gSelfQuitGone = 0;
        constexpr int kLoopers = 8;
        for (int i = 0; i < kLoopers; ++i) {
            auto* looper = new SelfQuittingLooper("selfquit");
            looper->Run();
            ASSERT_EQ(kXOk, Post(looper, 1));
        }
        QuitAllLoopers(nullptr);
        EXPECT_TRUE(th::test::WaitUntil([&] { return gSelfQuitGone.load() == kLoopers; })) << "round " << round;
        EXPECT_EQ(FindLooper("selfquit"), nullptr);
    }
}

namespace {

// An observer that, on its echo, does to another observer what a view closing another view
// does; every observer counts its echoes.
enum class DoToOther { kRemove, kRemoveAndDelete, kDeleteHandler, kRemoveItself };
class ActingObserver : public XHandler {
public:
    explicit ActingObserver(std::atomic<int>* calls) : XHandler("observer"), fCalls(calls) {}
    ~ActingObserver() override {
        if (Looper() != nullptr) Looper()->RemoveHandler(this);
    }
    void MessageReceived(XMessage* m) override {
        ++*fCalls;
        if (other == nullptr || !m->GetBool("isEcho")) return;
        XLooper* looper = Looper();
        switch (act) {
            case DoToOther::kRemove: looper->RemoveObserver(m->what, other); break;
            case DoToOther::kRemoveAndDelete:
                looper->RemoveObserver(m->what, other);
                delete other;
                break;
            case DoToOther::kDeleteHandler: delete other; break;
            case DoToOther::kRemoveItself:
                looper->RemoveObserver(m->what, this);
                looper->RemoveObserver(m->what, other);
                break;
        }
        other = nullptr;
    }
    ActingObserver* other = nullptr;
    DoToOther act = DoToOther::kRemove;

private:
    std::atomic<int>* fCalls;
};

}  // namespace

TEST(Loopers, AnObserverRemovedDuringAnEchoIsNeverCalledAfterItsRemoval) {
    // Three observers of a code; the first acts on the second during its echo. The second is
    // never called after that (under the address sanitizer a deleted one would be reported),
    // the third always is.
    const struct {
        DoToOther act;
        const char* name;
    } rows[] = {{DoToOther::kRemove, "removed"},
                {DoToOther::kRemoveAndDelete, "removed and deleted"},
                {DoToOther::kDeleteHandler, "deleted (it leaves its looper)"},
                {DoToOther::kRemoveItself, "removed beside the first removing itself"}};
    for (const auto& row : rows) {
        RecordingLooper looper("echoes");
        std::atomic<int> first{0}, second{0}, third{0};
        auto* a = new ActingObserver(&first);
        auto* b = new ActingObserver(&second);
        auto* c = new ActingObserver(&third);
        for (ActingObserver* o : {a, b, c}) {
            looper.AddHandler(o);
            looper.AddObserver(77, o);
        }
        a->other = b;
        a->act = row.act;
        const bool bDeleted = row.act == DoToOther::kRemoveAndDelete || row.act == DoToOther::kDeleteHandler;
        ASSERT_EQ(kXOk, Post(&looper, 77));
        ASSERT_EQ(kXOk, Post(&looper, 77));
        EXPECT_TRUE(looper.DispatchOnce(false));
        EXPECT_EQ(second.load(), 0) << row.name;
        EXPECT_EQ(third.load(), 2) << row.name;
        EXPECT_EQ(first.load(), row.act == DoToOther::kRemoveItself ? 1 : 2) << row.name;
        delete a;
        if (!bDeleted) delete b;
        delete c;
    }
}

TEST(Loopers, EndRequestsThatRaceAreUsedUpByTheEndTheyRaced) {
    // Two end requests for one run: a Quit and a StopThread from two threads at once; a
    // StopThread, then a Quit that comes once the run has ended; a 10000034, then a Quit once
    // it has ended the run. Whichever ends the run, the other belongs to that end, and the
    // next run delivers what it is sent.
    enum class Pair { kQuitAndStopAtOnce, kStopThenQuit, kEndLoopThenQuit };
    const char* names[] = {"Quit and StopThread at once", "StopThread, then Quit", "10000034, then Quit"};
    for (Pair pair : {Pair::kQuitAndStopAtOnce, Pair::kStopThenQuit, Pair::kEndLoopThenQuit}) {
        int endedAtOnce = 0;
        for (int round = 0; round < 10; ++round) {
            RecordingLooper looper("twoends");
            looper.Run();
            switch (pair) {
                case Pair::kQuitAndStopAtOnce: {
                    std::thread first([&] { looper.Quit(); });
                    std::thread second([&] { looper.StopThread(); });
                    first.join();
                    second.join();
                    break;
                }
                case Pair::kStopThenQuit:
                    looper.StopThread();
                    looper.Quit();
                    break;
                case Pair::kEndLoopThenQuit:
                    ASSERT_EQ(kXOk, looper.PostCode(kXMsgEndLoop));
                    ASSERT_TRUE(th::test::WaitUntil([&] { return looper.RunningThreadId() == 0; }));
                    looper.Quit();
                    break;
            }
            looper.StopThread();
            looper.Run();
            // Two messages, the second once the first is delivered: each is delivered, or the
            // thread ends without it (a run that ends at its first round delivers only what
            // waits then).
            bool ended = false;
            for (size_t sent = 1; sent <= 2 && !ended; ++sent) {
                ASSERT_EQ(kXOk, Post(&looper, 5));
                ASSERT_TRUE(th::test::WaitUntil(
                    [&] { return looper.journal.Size() >= sent || looper.RunningThreadId() == 0; }));
                ended = looper.journal.Size() < sent;
            }
            if (ended) ++endedAtOnce;
            looper.StopThread();
        }
        EXPECT_EQ(endedAtOnce, 0) << names[int(pair)];
    }
}

// The heap's trim, counted: how often it ran while messages were reaching a watched looper.
std::atomic<bool> gTrafficOn{false};
std::atomic<int> gHeapTrims{0};
std::atomic<int> gHeapTrimsInTraffic{0};
extern "C" int malloc_trim(size_t pad) {
    ++gHeapTrims;
    if (gTrafficOn.load() || PortCount(gWatchedPort.load()) > 0) ++gHeapTrimsInTraffic;
    using Trim = int (*)(size_t);
    static const Trim next = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    return next != nullptr ? next(pad) : 0;
}

namespace {

// Keeps a copy of every message until it holds a batch, then lets the batch go, as a handler
// that collects messages does.
class BatchKeeper : public XHandler {
public:
    static constexpr size_t kBatch = 20000;
    void MessageReceived(XMessage* m) override {
        kept.push_back(std::make_unique<XMessage>(*m));
        if (kept.size() >= kBatch) kept.clear();
        ++delivered;
    }
    std::vector<std::unique_ptr<XMessage>> kept;
    std::atomic<int64> delivered{0};
};

}  // namespace

TEST(Loopers, GivingMemoryBackNeverStallsALooperThatMessagesReach) {
    // A heap of the test's own making, large and full of holes (the heap's own trim costs
    // what it costs), and four producers posting waves and then lighter traffic with pauses,
    // so that the port is empty for moments many times a second: the pools give back what
    // the waves left, and nothing trims the whole heap while messages reach the looper.
    std::vector<void*> holes;
    for (int i = 0; i < 400000; ++i) holes.push_back(std::malloc(64 + (i % 7) * 48));
    for (size_t i = 0; i < holes.size(); i += 2) std::free(std::exchange(holes[i], nullptr));
    RecordingLooper looper("burst of many");
    BatchKeeper keeper;
    looper.AddHandler(&keeper);
    const XChunkPool::Stats before = XChunkPool::AllStats();
    gWatchedPort = looper.PortId();
    gHeapTrims = 0;
    gHeapTrimsInTraffic = 0;
    gTrafficOn = true;
    looper.Run();
    std::atomic<int64> posted{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            std::mt19937 random(uint32(p + 1));
            for (int wave = 0; wave < 3; ++wave) {
                for (int i = 0; i < 5000; ++i)
                    if (Post(&keeper, 1000, i) == kXOk) ++posted;
                // Lighter traffic: a message now and then, with pauses of varying length.
                for (int i = 0; i < 400; ++i) {
                    if (Post(&keeper, 1000, i) == kXOk) ++posted;
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                }
            }
        });
    }
    for (std::thread& t : producers) t.join();
    EXPECT_TRUE(th::test::WaitUntil([&] { return keeper.delivered.load() == posted.load(); }));
    gTrafficOn = false;
    looper.StopThread();
    gWatchedPort = -1;
    const XChunkPool::Stats after = XChunkPool::AllStats();
    for (void* p : holes) std::free(p);
    EXPECT_EQ(gHeapTrimsInTraffic.load(), 0) << gHeapTrims.load() << " heap trims in all";
    // The waves' chunks went back meanwhile all the same.
    EXPECT_GT(after.chunksFreed, before.chunksFreed);
}

namespace {
std::atomic<int64> gTickReads{0};
uint32 CountedFakeTick() {
    ++gTickReads;
    return th::test::FakeTick();
}
}  // namespace

TEST(Loopers, APulseThatCannotBeSetAsideIsTriedAgainNoSoonerThanItsPeriodLater) {
    // The looper's thread cannot allocate, so its due repeating pulse cannot be set aside.
    // The looper's clock then stands still: however many rounds pass (each reads the clock),
    // the pulse is not tried again, where a round that waits nothing would try it in each.
    th::test::FakeClock clock;
    XLooper::SetTickSource(&CountedFakeTick);
    RefusingLooper looper("held pulse");
    Recorder h;
    looper.AddHandler(&h);
    looper.Run();
    looper.AddPulse(&h, 3, 100);
    clock.Advance(100);
    ASSERT_TRUE(th::test::WaitUntil([] { return gRefusedNews.load() > 0; }));
    // A few rounds (two clock reads each at least), so that one has met the pulse due.
    const int64 seen = gTickReads.load();
    ASSERT_TRUE(th::test::WaitUntil([&] { return gTickReads.load() >= seen + 6; }));
    const int64 refused = gRefusedNews.load();
    const int64 reads = gTickReads.load();
    ASSERT_TRUE(th::test::WaitUntil([&] { return gTickReads.load() >= reads + 20; }));
    EXPECT_EQ(gRefusedNews.load() - refused, 0) << gTickReads.load() - reads << " clock reads";
    EXPECT_TRUE(h.pulses.Snapshot().empty());
    looper.StopThread();
}

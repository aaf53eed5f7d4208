// Handlers leaving their loopers: a handler destroyed on another thread while its looper's
// own thread runs is reported in debug builds; one that left the looper first, or is
// destroyed on the looper's thread or beside a looper that does not run, is not.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XThreads.h"
#include "WaitSupport.h"

namespace {

#ifdef NDEBUG
constexpr bool kDebugChecks = false;
#else
constexpr bool kDebugChecks = true;
#endif

constexpr int32 kPing = XFourCC("ping");
constexpr int32 kDelete = XFourCC("dele");

// Counts the pings it is delivered, and the thread they came on.
class Counter : public XHandler {
public:
    explicit Counter(const char* name) : XHandler(name) {}
    void MessageReceived(XMessage* message) override {
        if (message->what != kPing) return XHandler::MessageReceived(message);
        thread = CurrentThreadId();
        ++pings;
    }
    std::atomic<int> pings{0};
    std::atomic<uint32> thread{0};
};

// Deletes the handler a message points at, on the looper's thread.
class Deleter : public XHandler {
public:
    Deleter() : XHandler("deleter") {}
    void MessageReceived(XMessage* message) override {
        if (message->what != kDelete) return XHandler::MessageReceived(message);
        delete static_cast<XHandler*>(message->GetPointer("victim"));
        deleted = true;
    }
    std::atomic<bool> deleted{false};
};

// A looper on its own thread that has delivered a ping to handler (so its thread runs and
// delivers to it).
XLooper* RunningLooperDeliveringTo(Counter* handler) {
    auto* looper = new XLooper("worker");
    looper->AddHandler(handler);
    looper->Run();
    XMessage ping(kPing);
    EXPECT_EQ(handler->PostMessage(&ping), kXOk);
    EXPECT_TRUE(th::test::WaitUntil([&] { return handler->pings.load() > 0; }));
    EXPECT_NE(looper->RunningThreadId(), 0u);
    EXPECT_EQ(looper->RunningThreadId(), handler->thread.load());
    return looper;
}

TEST(Handlers, ADeletionOnAnotherThreadWhileTheLooperRunsIsReportedInDebugBuilds) {
    if (!kDebugChecks) GTEST_SKIP() << "a debug-build check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* handler = new Counter("Mixer strip 3");
            XLooper* looper = RunningLooperDeliveringTo(handler);
            delete handler;  // still in the looper, from the main thread
            delete looper;
        },
        "XHandler \"Mixer strip 3\" destroyed on another thread while in the looper \"worker\", which runs on its "
        "own thread: call RemoveHandler first");
}

// Each way of leaving the looper correctly: nothing reported, the process goes on, and the
// looper has no handler of that token left.
TEST(Handlers, LeavingTheLooperFirstOrDeletingOnItsThreadIsNotReported) {
    struct Case {
        const char* what;
        std::function<void(XLooper*, Counter*)> remove;
    } cases[] = {
        {"RemoveHandler, then delete on the main thread",
         [](XLooper* looper, Counter* handler) {
             EXPECT_TRUE(looper->RemoveHandler(handler));
             delete handler;
         }},
        {"delete on the looper's thread",
         [](XLooper* looper, Counter* handler) {
             Deleter deleter;
             looper->AddHandler(&deleter);
             XMessage order(kDelete);
             order.AddPointer("victim", handler);
             EXPECT_EQ(deleter.PostMessage(&order), kXOk);
             EXPECT_TRUE(th::test::WaitUntil([&] { return deleter.deleted.load(); }));
             EXPECT_TRUE(looper->RemoveHandler(&deleter));
         }},
        {"delete after the looper's thread has stopped",
         [](XLooper* looper, Counter* handler) {
             looper->StopThread();
             EXPECT_EQ(looper->RunningThreadId(), 0u);
             delete handler;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* handler = new Counter("leaving");
        XLooper* looper = RunningLooperDeliveringTo(handler);
        const int32 token = handler->Token();
        c.remove(looper, handler);
        EXPECT_EQ(looper->FindHandler(token), nullptr);
        delete looper;
    }

    // A looper driven by its owner on this thread, without a thread of its own.
    XLooper driven("driven");
    auto* handler = new Counter("in a driven looper");
    driven.AddHandler(handler);
    XMessage ping(kPing);
    ASSERT_EQ(handler->PostMessage(&ping), kXOk);
    while (handler->pings.load() == 0) ASSERT_TRUE(driven.DispatchOnce(true));
    EXPECT_EQ(driven.RunningThreadId(), 0u);
    const int32 token = handler->Token();
    delete handler;
    EXPECT_EQ(driven.FindHandler(token), nullptr);
}

}  // namespace

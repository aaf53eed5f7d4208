// Messengers and invokers: addressing by token, by looper, and by looper and handler
// name; the "source" field of invoked copies; copies of messengers with names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XChunkPool.h"
#include "core/XHandler.h"
#include "core/XInvoker.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"

namespace {

struct Seen {
    int32 what;
    std::vector<void*> sources;
    int32 replyPort;
    int32 replyToken;
};

class Catcher : public XHandler {
public:
    explicit Catcher(const char* name = "catcher") : XHandler(name) {}
    void MessageReceived(XMessage* m) override {
        Seen s{m->what, {}, m->ReplyPort(), m->ReplyToken()};
        for (int32 i = 0; i < m->CountItems(kXTypePointer, "source"); ++i)
            s.sources.push_back(m->GetPointer("source", i));
        seen.push_back(s);
    }
    std::vector<Seen> seen;
};

class CatchingLooper : public XLooper {
public:
    explicit CatchingLooper(const char* name) : XLooper(name) {}
    void MessageReceived(XMessage* m) override { seen.push_back(m->what); }
    std::vector<int32> seen;
};

TEST(Messengers, AHandlerInNoLooperIsNoAddress) {
    Catcher loose;
    XMessenger messenger(&loose);
    EXPECT_FALSE(messenger.IsValid());
    XMessage m(1);
    EXPECT_EQ(messenger.SendMessage(&m), kXErrFailed);
    XMessenger empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.PortId(), -1);
    EXPECT_EQ(empty.HandlerToken(), -1);
    EXPECT_FALSE(empty.HasHandler());
}

TEST(Messengers, AddressAHandlerByTokenOrTheLooperItself) {
    CatchingLooper looper("messenger-looper");
    Catcher handler;
    looper.AddHandler(&handler);

    XMessenger toHandler(&handler);
    EXPECT_TRUE(toHandler.IsValid());
    EXPECT_TRUE(toHandler.HasHandler());
    EXPECT_EQ(toHandler.PortId(), looper.PortId());
    EXPECT_EQ(toHandler.HandlerToken(), handler.Token());

    XMessenger toLooper(nullptr, &looper);
    EXPECT_TRUE(toLooper.IsValid());
    EXPECT_FALSE(toLooper.HasHandler());
    EXPECT_EQ(toLooper.HandlerToken(), -1);

    XMessage a(1), b(2);
    EXPECT_EQ(toHandler.SendMessage(&a), kXOk);
    EXPECT_EQ(toLooper.SendMessage(&b), kXOk);
    looper.DispatchOnce(false);
    ASSERT_EQ(handler.seen.size(), 1u);
    EXPECT_EQ(handler.seen[0].what, 1);
    EXPECT_EQ(looper.seen, std::vector<int32>{2});
}

TEST(Messengers, TheReplyAddressIsTheReplyHandlers) {
    CatchingLooper looper("reply-target");
    CatchingLooper replies("reply-looper");
    Catcher handler, replyHandler, loose;
    looper.AddHandler(&handler);
    replies.AddHandler(&replyHandler);
    XMessenger messenger(&handler);
    XMessage a(1), b(2);
    EXPECT_EQ(kXOk, messenger.SendMessage(&a, &replyHandler));
    EXPECT_EQ(kXOk, messenger.SendMessage(&b, &loose));  // in no looper: no reply address
    looper.DispatchOnce(false);
    ASSERT_EQ(handler.seen.size(), 2u);
    EXPECT_EQ(handler.seen[0].replyPort, replies.PortId());
    EXPECT_EQ(handler.seen[0].replyToken, replyHandler.Token());
    EXPECT_EQ(handler.seen[1].replyPort, -1);
    EXPECT_EQ(handler.seen[1].replyToken, -1);
    // The first one owed a reply and answered 20000017 when the round deleted it.
    replies.DispatchOnce(false);
    ASSERT_EQ(replyHandler.seen.size(), 1u);
    EXPECT_EQ(replyHandler.seen[0].what, kXMsgNoReply);
}

TEST(Messengers, NamesResolveOnFirstUseAndCopiesOwnTheirNames) {
    XMessenger named;
    named.SetNames("LateLooper", "Target");
    EXPECT_FALSE(named.IsValid());  // no such looper yet: the names stay
    EXPECT_STREQ(named.LooperName(), "LateLooper");

    XMessenger copy(named);
    XMessenger assigned;
    assigned = named;
    { XMessenger temporary(named); }  // destroying a copy leaves the others' names intact
    EXPECT_STREQ(copy.LooperName(), "LateLooper");
    EXPECT_STREQ(assigned.HandlerName(), "Target");
    EXPECT_NE(copy.LooperName(), named.LooperName());

    CatchingLooper looper("LateLooper");
    Catcher target("target");
    looper.AddHandler(&target);
    XMessage m(5);
    EXPECT_EQ(copy.SendMessage(&m), kXOk);
    EXPECT_EQ(copy.LooperName(), nullptr);  // resolved: names dropped
    EXPECT_EQ(copy.HandlerToken(), target.Token());
    EXPECT_TRUE(copy.HasHandler());
    looper.DispatchOnce(false);
    ASSERT_EQ(target.seen.size(), 1u);

    // A handler name that is not found leaves the address on the looper itself.
    XMessenger toMissing;
    toMissing.SetNames("LateLooper", "nobody");
    EXPECT_TRUE(toMissing.IsValid());
    EXPECT_EQ(toMissing.HandlerToken(), -1);
    // An empty name counts as none.
    XMessenger blank;
    blank.SetNames("", "");
    EXPECT_EQ(blank.LooperName(), nullptr);
}

TEST(Invokers, InvokeSendsACopyWithItsSource) {
    CatchingLooper looper("invoke-looper");
    Catcher target;
    looper.AddHandler(&target);
    XInvoker invoker(&target);
    EXPECT_EQ(invoker.Invoke(), kXErrFailed);  // no message of its own

    EXPECT_EQ(kXOk, invoker.SetMessage(new XMessage(30)));
    EXPECT_EQ(invoker.Invoke(), kXOk);
    int earlier = 0;
    XMessage given(31);
    given.AddPointer("source", &earlier);
    EXPECT_EQ(invoker.Invoke(&given), kXOk);
    EXPECT_EQ(given.CountItems(kXTypePointer, "source"), 1);  // the given message is not changed
    EXPECT_EQ(invoker.Message()->CountFields(0), 0);
    looper.DispatchOnce(false);

    ASSERT_EQ(target.seen.size(), 2u);
    EXPECT_EQ(target.seen[0].what, 30);
    EXPECT_EQ(target.seen[0].sources, std::vector<void*>{&invoker});
    EXPECT_EQ(target.seen[1].what, 31);
    EXPECT_EQ(target.seen[1].sources, (std::vector<void*>{&earlier, &invoker}));
}

TEST(Invokers, ACopyThatMemoryDoesNotAllowWholeIsNotSent) {
    // The model's newest field is small (pooled, from chunks the pools keep); its oldest is
    // too large for any pool and needs the heap, which refuses: the copy cannot be whole.
    CatchingLooper looper("short-copy-looper");
    Catcher target;
    looper.AddHandler(&target);
    XInvoker invoker(&target);
    XMessage model(32);
    const std::string large(300, 'x');
    model.AddString("large", large.c_str());
    model.AddInt32("value", 5);
    // The port blocks' pools have chunks (which they keep), so that what is left
    // of a copy could still be posted without the heap.
    XMessage warm(33);
    warm.AddString("text", std::string(120, 'w').c_str());
    EXPECT_EQ(invoker.Invoke(&warm), kXOk);
    looper.DispatchOnce(false);
    target.seen.clear();
    XChunkPool::TrimAll();
    const int64 lost = XMessage::LostCopies();
    XChunkPool::FailHeapAfter(0);
    const XResult sent = invoker.Invoke(&model);
    XMessage copy(model);
    XChunkPool::FailHeapAfter(-1);
    EXPECT_EQ(sent, kXErrFailed);
    EXPECT_TRUE(copy.CopyFailed());
    EXPECT_EQ(XMessage::LostCopies(), lost + 2);
    looper.DispatchOnce(false);
    EXPECT_TRUE(target.seen.empty());

    // With memory back, the copy is whole and goes.
    XMessage whole(model);
    EXPECT_FALSE(whole.CopyFailed());
    EXPECT_EQ(whole.FlattenedSize(), model.FlattenedSize());
    EXPECT_EQ(invoker.Invoke(&model), kXOk);
    looper.DispatchOnce(false);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].what, 32);
    EXPECT_EQ(XMessage::LostCopies(), lost + 2);
}

TEST(Invokers, TargetsAndReplyHandlers) {
    CatchingLooper looper("invoke-target");
    CatchingLooper replies("invoke-replies");
    Catcher target, replyHandler, loose;
    looper.AddHandler(&target);
    replies.AddHandler(&replyHandler);

    XInvoker invoker;
    EXPECT_EQ(invoker.SetTarget(&loose, nullptr), kXErrFailed);
    XMessage m(40);
    EXPECT_EQ(invoker.Invoke(&m), kXErrFailed);
    XMessenger byName;
    byName.SetNames("nowhere", nullptr);
    EXPECT_EQ(invoker.SetTarget(byName), kXErrFailed);
    EXPECT_EQ(invoker.SetTarget(&target, nullptr), kXOk);
    EXPECT_EQ(invoker.SetReplyHandler(&replyHandler), kXOk);
    EXPECT_EQ(invoker.Invoke(&m), kXOk);
    looper.DispatchOnce(false);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].replyPort, replies.PortId());
    EXPECT_EQ(target.seen[0].replyToken, replyHandler.Token());
    EXPECT_EQ(invoker.Messenger().HandlerToken(), target.Token());

    byName.SetNames("invoke-target", nullptr);
    EXPECT_EQ(invoker.SetTarget(byName), kXOk);
    EXPECT_EQ(invoker.Invoke(&m), kXOk);
    looper.DispatchOnce(false);
    EXPECT_EQ(looper.seen, std::vector<int32>{40});
}

}  // namespace

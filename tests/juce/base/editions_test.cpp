// The installer's editions of core operations and its additions to the core: pulse
// removal on the looper's thread, posting for a handler, pan texts, message reading,
// strings, tokens, time texts, invokers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FileSupport.h"
#include "ParamTestSupport.h"
#include "WaitSupport.h"
#include "core/XCommand.h"
#include "core/XFramework.h"
#include "core/XHandler.h"
#include "core/XInvoker.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMemoryStream.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XPort.h"
#include "core/XThreads.h"
#include "core/XTime.h"
#include "core/XTokenizer.h"
#include "juce/base/XFileOps.h"

namespace {

// The test program's main has installed the installer's edition.
class Editions : public ::testing::Test {};

class Pulsed : public XHandler {
public:
    Pulsed() : XHandler("pulsed") {}
    void HandlePulse(int32 code) override { fired.push_back(code); }
    std::vector<int32> fired;
};

// The looper never runs a thread here. DispatchOnce(false) on the test's thread plays its round,
// so the state between asking for a removal and doing it can be checked.
TEST_F(Editions, PulsesAreRemovedOnTheLoopersOwnRound) {
    XLooper looper("remT-looper");
    Pulsed handler;
    looper.AddHandler(&handler);
    looper.AddPulse(&handler, 7, 100000);
    looper.AddPulse(&handler, 7, 200000);  // replaces: never two of one handler and code
    looper.AddPulse(&handler, 8, 100000);
    // Three adds but only two different codes, 7 and 8, so the count is 2.
    EXPECT_EQ(looper.CountPulses(), 2);

    // Posting puts one message in the looper's port and leaves the list of pulses alone, so the
    // next two checks still see 2 pulses and find 1 message waiting.
    EXPECT_TRUE(looper.PostRemovePulse(&handler, 7));
    EXPECT_EQ(looper.CountPulses(), 2);  // asked for, not done yet
    EXPECT_EQ(PortCount(looper.PortId()), 1);
    looper.DispatchOnce(false);
    EXPECT_EQ(looper.CountPulses(), 1);
    // False because the round above has already taken code 7. Code 8 is still there to remove, so
    // the posted removal matched the code as well as the handler.
    EXPECT_FALSE(looper.RemovePulse(&handler, 7));
    EXPECT_TRUE(looper.RemovePulse(&handler, 8));

    // A handler of another looper: false and nothing posted.
    XLooper other("remT-other");
    Pulsed foreign;
    other.AddHandler(&foreign);
    // The port was emptied by the round above, so the count of 0 that follows shows that the
    // refused request left no message behind.
    EXPECT_FALSE(looper.PostRemovePulse(&foreign, 1));
    EXPECT_EQ(PortCount(looper.PortId()), 0);
    other.RemoveHandler(&foreign);
}

// The address a handler had before it was deleted.
__attribute__((noinline)) uintptr_t AddressOfAGoneHandler() {
    auto* gone = new Pulsed;
    // The address is taken as an integer while the object still lives, because the value of a
    // deleted pointer can't portably be read.
    const uintptr_t address = reinterpret_cast<uintptr_t>(gone);
    delete gone;
    return address;
}

TEST_F(Editions, ARemovalForAHandlerThatIsGoneTouchesNothing) {
    XLooper looper("remT-gone");
    auto* gone = new Pulsed;
    looper.AddHandler(gone);
    Pulsed stays;
    looper.AddHandler(&stays);
    // The pulse that must survive has the same code, 3, as the removal posted for the other
    // handler. A removal that matched by code alone would bring the count down to 0.
    looper.AddPulse(&stays, 3, 100000);
    // Accepted although this handler has no pulse: it only has to be in the looper, which is why
    // it is added first and deleted only after the post.
    ASSERT_TRUE(looper.PostRemovePulse(gone, 3));
    delete gone;  // dead on arrival of its 'remT'
    looper.DispatchOnce(false);
    EXPECT_EQ(looper.CountPulses(), 1);

    // A 'remT' that names a live handler's pulse by a stale pointer alone, or by a token
    // that does not match its pointer, removes nothing either.
    void* stalePointer = reinterpret_cast<void*>(AddressOfAGoneHandler());
    // From here the messages are built by hand, to give field combinations that PostRemovePulse
    // does not produce in this test. The stale address came from the heap and the surviving
    // handler is on the stack, so the two can't be equal.
    XMessage byPointer(kXMsgRemovePulse);
    byPointer.AddPointer("pTarget", stalePointer);
    byPointer.AddInt32("timerID", 3);
    EXPECT_EQ(kXOk, looper.PostMessage(&byPointer));
    XMessage mismatched(kXMsgRemovePulse);
    mismatched.AddPointer("pTarget", stalePointer);
    mismatched.AddInt32("timerID", 3);
    // The token belongs to a live handler but the pointer does not. Both have to name the same
    // handler, so the live handler's token does not make up for the wrong pointer.
    mismatched.AddInt32("targetToken", stays.Token());
    EXPECT_EQ(kXOk, looper.PostMessage(&mismatched));
    XMessage noTarget(kXMsgRemovePulse);
    noTarget.AddInt32("timerID", 3);
    EXPECT_EQ(kXOk, looper.PostMessage(&noTarget));
    looper.DispatchOnce(false);
    EXPECT_EQ(looper.CountPulses(), 1);

    // By pointer alone, a handler that is in the looper is found.
    XMessage live(kXMsgRemovePulse);
    // The same two fields as in the first handmade message and again no token. The only difference
    // is that the pointer is that of a handler now in the looper.
    live.AddPointer("pTarget", &stays);
    live.AddInt32("timerID", 3);
    EXPECT_EQ(kXOk, looper.PostMessage(&live));
    // This is the second round for four handmade messages, so a round has to take more than one
    // waiting message for the count to reach 0.
    looper.DispatchOnce(false);
    EXPECT_EQ(looper.CountPulses(), 0);
}

// Records the thread that removes its pulses.
class RecordingLooper : public XLooper {
public:
    RecordingLooper() : XLooper("remT-thread") {}
    // The thread has to stop while the override and its atomic still exist. Left to the base
    // destructor, the looper's thread could still be running after this part of the object is
    // gone.
    ~RecordingLooper() override { StopThread(); }
    // The thread id is stored before the base class removes anything, so a nonzero id means that
    // the removal has begun, not that it is finished.
    bool RemovePulse(XHandler* handler, int32 code) override {
        removedOn = CurrentThreadId();
        return XLooper::RemovePulse(handler, code);
    }
    // Written on the looper's thread and read on the test's, hence atomic. 0 stands for no removal
    // seen yet.
    std::atomic<uint32> removedOn{0};
};

TEST_F(Editions, ARunningLooperRemovesThePulseOnItsOwnThread) {
    RecordingLooper looper;
    Pulsed handler;
    looper.AddHandler(&handler);
    looper.AddPulse(&handler, 9, 1000000);
    // The reset has to come before Run. Without it the later wait would end at once on this
    // thread's own id, and after Run it could wipe out what the looper's thread had stored.
    looper.removedOn = 0;  // AddPulse went through RemovePulse on this thread
    looper.Run();
    ASSERT_TRUE(th::test::WaitUntil([&] { return looper.ThreadId() != 0; }));
    EXPECT_TRUE(looper.PostRemovePulse(&handler, 9));
    ASSERT_TRUE(th::test::WaitUntil([&] { return looper.removedOn.load() != 0; }));
    EXPECT_EQ(looper.removedOn.load(), looper.ThreadId());
    EXPECT_NE(looper.removedOn.load(), CurrentThreadId());
    // A wait rather than a plain check: the id is recorded just before the pulse goes, so the
    // count may still be 1 for a moment.
    EXPECT_TRUE(th::test::WaitUntil([&] { return looper.CountPulses() == 0; }));
    // The thread ends first, so no round can be using the handler while it is taken out. The
    // handler is declared after the looper and is therefore destroyed before it.
    looper.StopThread();
    looper.RemoveHandler(&handler);
}

// Records what reaches the looper itself.
class SenderLooper : public XLooper {
public:
    SenderLooper() : XLooper("sender-looper") {}
    // Records the code and then passes the message on, so the looper's normal handling still takes
    // place.
    void MessageReceived(XMessage* message) override {
        whats.push_back(message->what);
        XLooper::MessageReceived(message);
    }
    std::vector<int32> whats;
};

// Records the sender of every message and answers code 1.
class Answering : public XHandler {
public:
    Answering() : XHandler("answering") {}
    void MessageReceived(XMessage* message) override {
        // Port and token together are the address an answer goes to. Handlers of one looper share
        // the port, so the token tells them apart.
        senders.push_back({message->ReplyPort(), message->ReplyToken()});
        // Code 1 gets the answer 99. Other codes are left unanswered on purpose, so that their
        // senders are sent a no-reply.
        if (message->what == 1) message->SendReplyCode(99);
    }
    std::vector<std::pair<int32, int32>> senders;
};

TEST_F(Editions, PostingForAHandlerWithoutAReplyHandlerNamesTheLooper) {
    SenderLooper looper;
    Answering target;
    Answering asker;
    looper.AddHandler(&target);
    looper.AddHandler(&asker);
    XMessage answered(1);
    XMessage unanswered(2);
    XMessage withReplyHandler(3);
    ASSERT_EQ(looper.PostMessageFor(&answered, &target, nullptr), kXOk);
    ASSERT_EQ(looper.PostMessageFor(&unanswered, &target, nullptr), kXOk);
    ASSERT_EQ(looper.PostMessageFor(&withReplyHandler, &target, &asker), kXOk);
    EXPECT_EQ(looper.PostMessageFor(nullptr, &target, nullptr), kXErrFailed);
    // Answers are posted while the first messages are being dispatched, so they need further
    // rounds to arrive.
    for (int round = 0; round < 4; ++round) looper.DispatchOnce(false);

    const std::pair<int32, int32> theLooper{looper.PortId(), looper.Token()};
    const std::pair<int32, int32> theAsker{looper.PortId(), asker.Token()};
    // In posting order: messages 1 and 2 had no reply handler and carry the looper's own token,
    // message 3 carries the asker's.
    EXPECT_EQ(target.senders, (std::vector<std::pair<int32, int32>>{theLooper, theLooper, theAsker}));
    // The answer and the unanswered message's no-reply come back to the looper; the
    // asker gets the no-reply of its own message.
    EXPECT_EQ(looper.whats, (std::vector<int32>{99, kXMsgNoReply}));
    ASSERT_EQ(asker.senders.size(), 1u);
    looper.RemoveHandler(&target);
    looper.RemoveHandler(&asker);
}

TEST_F(Editions, LooperPortCapacityIsTheConstructorsChoice) {
    XLooper small("small-port", 3, 10);
    // The third constructor argument becomes the port's capacity. With the name alone it is 255.
    EXPECT_EQ(PortCapacity(small.PortId()), 10);
    XLooper usual("usual-port");
    EXPECT_EQ(PortCapacity(usual.PortId()), 255);
}

class Receiver : public XHandler {
public:
    Receiver() : XHandler("receiver") {}
    void MessageReceived(XMessage* message) override { whats.push_back(message->what); }
    std::vector<int32> whats;
};

TEST_F(Editions, InvokerOwnedMessagesAndTargetValidity) {
    XLooper looper("invoker-looper");
    // On the heap, so that it can be deleted below while the invoker still has it as its target.
    auto* target = new Receiver;
    looper.AddHandler(target);
    XMessage kept(1234);
    {
        XInvoker invoker;
        EXPECT_FALSE(invoker.IsTargetValid());
        EXPECT_EQ(kXOk, invoker.SetMessage(&kept, false));  // the caller keeps it
        // The looper is left null. The handler already belongs to one, and the message does reach
        // it there.
        ASSERT_EQ(invoker.SetTarget(target, nullptr), kXOk);
        EXPECT_TRUE(invoker.IsTargetValid());
        // Invoke only posts. The handler sees 1234 after the looper's next round.
        EXPECT_EQ(invoker.Invoke(), kXOk);
        looper.DispatchOnce(false);
        EXPECT_EQ(target->whats, std::vector<int32>{1234});
        delete target;  // leaves the looper
        EXPECT_FALSE(invoker.IsTargetValid());
        EXPECT_EQ(kXOk, invoker.SetMessage(new XMessage(5), true));  // owned from here on, freed by the invoker
    }
    // The message was replaced in the invoker and the invoker then destroyed. It is a local
    // object, so freeing it at either point would have been an error; passing false leaves it to
    // the caller.
    EXPECT_EQ(kept.what, 1234);  // still alive

    XInvoker toLooper;
    {
        XLooper shortLived("invoker-short");
        // No handler and a looper makes the looper itself the target. The invoker is declared
        // outside the block so that it outlives that looper.
        ASSERT_EQ(toLooper.SetTarget(nullptr, &shortLived), kXOk);
        EXPECT_TRUE(toLooper.IsTargetValid());
    }
    EXPECT_FALSE(toLooper.IsTargetValid());
}

TEST_F(Editions, PanTextsCountFromTheStepIndex) {
    const XParamDesc pan = th::test::ParamRow("pan", kXUnitPan, 0, 100, 50, 101);
    // With 101 steps over 0 to 100 the value is its own step index and the middle is 50. The text
    // gives the distance from there: 49 is one step left, \"L 1\", and 100 is fifty right, \"R
    // 50\".
    XNumericParam p(&pan);
    EXPECT_STREQ(p.ValueText(0), "L 50");
    EXPECT_STREQ(p.ValueText(49), "L 1");
    EXPECT_STREQ(p.ValueText(50), "C");
    EXPECT_STREQ(p.ValueText(51), "R 1");
    EXPECT_STREQ(p.ValueText(100), "R 50");

    const XParamDesc gain = th::test::ParamRow("gain", kXUnitDbFader, -120, 12, 0, 100);
    XNumericParam g(&gain);
    // The bottom of the range reads as minus infinity, not as -120.
    EXPECT_STREQ(g.ValueText(-120), "-oo dB");
    EXPECT_STREQ(g.ValueText(-3.5), "-3.50 dB");
    const XParamDesc freq = th::test::ParamRow("freq", kXUnitFrequency, 20, 20000, 1000, 100);
    XNumericParam f(&freq);
    EXPECT_STREQ(f.ValueText(1500), "1.50 kHz");
    // Exactly 1000 still reads in Hz, while 1500 is divided by 1000 and reads in kHz.
    EXPECT_STREQ(f.ValueText(1000), "1000.00 Hz");
}

TEST_F(Editions, UnflattenStopsAtAnEmptyEntryKeepingTheEntriesBefore) {
    XMessage m(42);
    m.AddInt32("first", 1);
    m.AddString("second", "two");
    const uint32 size = m.FlattenedSize();
    // The 32 spare bytes stay zero behind the flattened message and later act as an entry of size
    // 0.
    std::vector<uint8> bytes(size + 32, 0);
    ASSERT_EQ(m.Flatten(bytes.data(), uint32(bytes.size())), 0);
    const uint32 total = size + 32;  // a zero-size entry follows the two good ones
    // The first four bytes hold the total size. Raising it by 32 makes the reader go on past the
    // last real entry into the zeros.
    std::memcpy(bytes.data(), &total, 4);
    XMessage read;
    EXPECT_EQ(uint32(read.Unflatten(bytes.data(), bytes.size())), kXErrFailed);
    // A failed read does not mean an empty message: the code and both fields read before the bad
    // entry are kept.
    EXPECT_EQ(read.what, 42);
    EXPECT_EQ(read.GetInt32("first"), 1);
    EXPECT_STREQ(read.GetString("second"), "two");
    EXPECT_EQ(read.CountFields(0), 2);
    // The size counts only the entries that were kept, not the larger total claimed in the bytes.
    EXPECT_EQ(read.FlatSize(), size);
    EXPECT_FALSE(read.IsReplyPending());
}

TEST_F(Editions, StringPlaceholdersSubstringsAndPaths) {
    XString text("%2 before %1, %1 again, 100%");
    // One call fills one placeholder, the first with the lowest number. Here that is the first %1,
    // so %2, the second %1 and the lone percent sign stay.
    XQString once = text.Arg("one");
    EXPECT_STREQ(once.CStr(), "%2 before one, %1 again, 100%");
    // Each call returns a new string and leaves its own unchanged, which is why this line and the
    // next can both start from the same one.
    EXPECT_STREQ(once.ArgInt(-7).CStr(), "%2 before one, -7 again, 100%");
    EXPECT_STREQ(once.ArgInt(-7).Arg("two").CStr(), "two before one, -7 again, 100%");
    // %0 and a percent sign without a number are not placeholders, so the text comes back as it
    // was.
    EXPECT_STREQ(XString("%0 and % and %").Arg("x").CStr(), "%0 and % and %");
    int32 number = 0;
    uint32 at = 0;
    EXPECT_TRUE(FindLowestPlaceholder("a %3 b %2 c %2", number, at));
    EXPECT_EQ(number, 2);
    // The lowest number wins over the first position: %3 stands at 2, but the first %2 is at 7.
    EXPECT_EQ(at, 7u);
    EXPECT_FALSE(FindLowestPlaceholder("nothing %", number, at));

    XString s("Hello, world");
    EXPECT_STREQ(s.Left(5).CStr(), "Hello");
    EXPECT_STREQ(s.Right(5).CStr(), "world");
    EXPECT_STREQ(s.Right(50).CStr(), "Hello, world");
    EXPECT_STREQ(s.Mid(7, 3).CStr(), "wor");
    EXPECT_STREQ(s.Mid(40, 3).CStr(), "");
    XString out("x");
    // The old content is replaced, and a length of 100 is cut to the five characters left from
    // position 7. Position 12 is the string's length and gives an empty result.
    s.Substring(out, 7, 100);
    EXPECT_STREQ(out.CStr(), "world");
    s.Substring(out, 12, 1);
    EXPECT_STREQ(out.CStr(), "");
    XString e("abcdef");
    e.Erase(1, 2);
    EXPECT_STREQ(e.CStr(), "adef");
    // A count past the end is cut, so \"adef\" loses \"ef\". A start past the end, as in the next
    // call, changes nothing.
    e.Erase(2, 10);
    EXPECT_STREQ(e.CStr(), "ad");
    e.Erase(5, 1);
    EXPECT_STREQ(e.CStr(), "ad");
    EXPECT_STREQ(e.InsertAt(1, XString("bc")).CStr(), "abcd");
    // InsertAt changed the string itself, so the first two characters of \"efgh\" now go onto
    // \"abcd\". A count of 0, tried below, is a failure and not an append of nothing.
    EXPECT_EQ(e.AppendN(XString("efgh"), 2), kXOk);
    EXPECT_STREQ(e.CStr(), "abcdef");
    EXPECT_EQ(e.AppendN(XString("zz"), 0), kXErrFailed);

    const struct {
        const char* path;
        const char* cut;
    } cuts[] = {{"C:\\a\\b\\", "C:\\a"}, {"C:\\a\\b", "C:\\a"}, {"name", ""}, {"C:", "C:"}, {"ab\\", ""}};
    // A trailing backslash does not count as a component, so the first two rows give the same
    // result. A name without a folder becomes empty, but a bare drive stays.
    for (const auto& c : cuts) {
        XString p(c.path);
        p.RemoveLastComponent();
        EXPECT_STREQ(p.CStr(), c.cut) << c.path;
    }
    // The letter keeps its case, and the colon has to be followed by a backslash or the end:
    // \"C:x\" gives 0.
    EXPECT_EQ(XString("C:").DriveLetter(), 'C');
    EXPECT_EQ(XString("d:\\x").DriveLetter(), 'd');
    EXPECT_EQ(XString("Packages\\x").DriveLetter(), 0);
    EXPECT_EQ(XString("C:x").DriveLetter(), 0);
    XString ext("archive.tar.gz");
    ext.StripExtension();
    EXPECT_STREQ(ext.CStr(), "archive.tar");
}

TEST_F(Editions, TokenReaderPushBackAndStringTokens) {
    static const XKeyword kVariables[] = {{"SOURCE_DIR", 7}, {"END_TABLE", 0}};
    // After C++ escaping the script holds two backslashes between the quotes. The reader returns
    // both, so it does not resolve escapes itself.
    const char* script = "SET SOURCE_DIR \"C:\\\\Temp\" 42 \"last\"";
    // The length leaves out the terminating zero, so the stream ends right after the last quote.
    XMemoryStream stream(script, uint32(std::strlen(script)));
    XTokenReader reader(&stream, nullptr, kVariables, false);
    EXPECT_EQ(reader.GetToken().kind, kXTokTypeKeyword);
    const XToken variable = reader.GetToken();
    EXPECT_EQ(variable.kind, kXTokProperty);
    EXPECT_EQ(variable.keywordId, 7);
    // Pushed back: read again; the token before becomes current.
    EXPECT_EQ(reader.UngetToken().kind, kXTokTypeKeyword);
    EXPECT_EQ(reader.GetToken().keywordId, 7);
    EXPECT_STREQ(reader.GetStringToken().CStr(), "C:\\\\Temp");
    EXPECT_STREQ(reader.GetStringToken().CStr(), "");  // 42 is no string, and it is gone
    EXPECT_STREQ(reader.GetStringToken().CStr(), "last");
    EXPECT_EQ(reader.GetToken().kind, kXTokEnd);
}

TEST_F(Editions, TimeTexts) {
    XTime smpte(kXTimeSMPTE);
    smpte.SetSMPTE(1, 2, 3, 4);
    EXPECT_STREQ(smpte.ToString(kXTimeSMPTE), "01:02:03:04");
    XTime samples(kXTimeSamples);
    samples.Clear();
    EXPECT_STREQ(samples.ToString(kXTimeSamples), "0");
    // An unknown format gives a readable text instead of a null pointer.
    EXPECT_STREQ(samples.ToString(99), "error");
    XTime bars(kXTimeBBT);
    EXPECT_STREQ(bars.ToString(kXTimeSamples), "0");
}

// The installer's framework start registers "quit" alone and opens "log.txt" in the current
// folder; its stop runs once, frees the named objects and ports and leaves the log open for
// the shutdown's last lines.
TEST_F(Editions, FrameworkStartAndStopLeaveTheLogOpen) {
    struct Named : XNamedObject {
        // Holds a reference to the test's flag, so the flag has to outlive the object. The
        // destructor sets it, which shows when the framework frees the object.
        explicit Named(bool& gone) : gone_(gone) {}
        ~Named() override { gone_ = true; }
        bool& gone_;
    };
    StartFramework();
    EXPECT_NE(FindCommand("quit"), nullptr);
    EXPECT_EQ(FindCommand("undo"), nullptr) << "the installer has no undo commands";
    ASSERT_NE(MainLog(), nullptr);
    bool gone = false;
    // The object now belongs to the framework. The test never deletes it and only watches the
    // flag.
    ASSERT_TRUE(AddNamedObject("edition-test", new Named(gone)));
    const int32 port = CreatePort("edition-test", 4);

    StopFramework();
    EXPECT_TRUE(gone);
    // -1 is the answer for a port that no longer exists, as opposed to 0 for an empty one.
    EXPECT_EQ(PortCount(port), -1);
    ASSERT_NE(MainLog(), nullptr) << "the log stays open";
    // Written after the stop, so finding this line in the file later proves that the log could
    // still be used. The second stop must not close it either.
    LogPrintf("All Modules Exited.");
    StopFramework();  // once only
    ASSERT_NE(MainLog(), nullptr);
    // Closing comes before the file is read, since closing is what adds the final line looked for
    // below.
    CloseFrameworkLog();
    EXPECT_EQ(MainLog(), nullptr);
    const std::string text = th::test::ReadFileText(std::filesystem::current_path() / "log.txt");
    const size_t exited = text.find("All Modules Exited.");
    ASSERT_NE(exited, std::string::npos) << text;
    // The search starts at the exit line, so only a closing line written after it counts.
    EXPECT_NE(text.find("Closing Log on ", exited), std::string::npos) << text;
}

}  // namespace

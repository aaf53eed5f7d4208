// Undo: the history's lists, depth, notices and the 'ofup' refresh; undoable commands; the
// built-in undo commands with and without a history; time stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XCommand.h"
#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XUndo.h"

namespace {

// Records the order of Undo and Redo calls across operations. It is global because the history
// deletes operations, and the record has to outlast them.
std::vector<std::string> gLog;

// An operation that reports what happens to it. The constructor and destructor keep a count of
// living instances, which is how the tests check that a history deletes what it drops.
class NamedOperation : public XOperation {
public:
    explicit NamedOperation(const char* name, bool undoable = true) {
        SetOperationName(name);
        SetUndoable(undoable);
        ++alive;
    }
    ~NamedOperation() override { --alive; }
    // Goes through the constructor, so clones are counted in alive as well.
    XTypedObject* Clone() override { return new NamedOperation(OperationName(), IsUndoable()); }
    XMessage* Message(int32 direction) override {
        // Code 100 stands for done or redone and 101 for undone; the listener tests tell the
        // directions apart by it.
        auto* m = new XMessage(direction == 0 ? 100 : 101);
        m->AddString("op", OperationName());
        return m;
    }
    void Undo() override { gLog.push_back(std::string("undo ") + OperationName()); }
    void Redo() override { gLog.push_back(std::string("redo ") + OperationName()); }
    static int alive;
};
int NamedOperation::alive = 0;

// Turns each message into "code:name" text, so the order and content of the notices can be
// compared at once. A message without an "op" string leaves nothing after the colon.
struct Listener : XHandler {
    void MessageReceived(XMessage* m) override {
        received.push_back(std::to_string(m->What()) + ":" + m->GetString("op"));
    }
    std::vector<std::string> received;
};

class AddCommand : public UndoableCommand {
public:
    // The result is what Perform will return: 0 counts as success, and another value keeps the
    // command out of the history.
    explicit AddCommand(int32 result = 0) : fResult(result) { SetOperationName("Add"); }
    const char* Label() override { return "Add"; }
    bool CanExecute(XMessage*) override { return allowed; }
    // The clone takes the result along, so it succeeds or fails like the original.
    XTypedObject* Clone() override { return new AddCommand(fResult); }
    void Undo() override {}
    void Redo() override {}
    int32 Perform() override {
        // The argument is noted before the result is returned, so failed runs appear in the list
        // too.
        performed.push_back(Argument());
        return fResult;
    }
    // Static, so that runs are seen whether Perform is called on the command or on its clone. The
    // values outlast a test, which therefore has to reset them.
    static std::vector<int32> performed;
    static bool allowed;

private:
    int32 fResult;
};
std::vector<int32> AddCommand::performed;
bool AddCommand::allowed = true;

// Installs a history for one test and removes it afterwards.
struct HistoryScope {
    explicit HistoryScope(XUndoHistory* h) {
        SetUndoHistory(h);
        SetUndoEnabled(true);
    }
    // Switches undo off before taking the history away. A scope declared after its history is
    // destroyed first, so the global pointer does not outlive the history.
    ~HistoryScope() {
        SetUndoEnabled(false);
        SetUndoHistory(nullptr);
    }
};

struct ParamWatcher : XHandler {
    void ParamChanged(int32 code, XParam*, int32) override { codes.push_back(code); }
    std::vector<int32> codes;
};

// The undo commands are registered once for the whole suite, while the log starts empty for each
// test.
class Undo : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterUndoCommands(); }
    void SetUp() override { gLog.clear(); }
};

}  // namespace

TEST_F(Undo, DepthKeepsTheNewestOperations) {
    {
        // The inner scope destroys the history, so that the check after it can see that the
        // remaining operations were deleted too.
        XUndoHistory history(2);
        Listener listener;
        history.AddListener(&listener);
        history.Record(new NamedOperation("one"));
        history.Record(new NamedOperation("two"));
        history.Record(new NamedOperation("three"));
        EXPECT_EQ(history.CountUndo(), 2);
        EXPECT_EQ(NamedOperation::alive, 2);  // the oldest was deleted
        // Position is the index of the newest operation that can be undone: 1 with two in the
        // list, -1 with none.
        EXPECT_EQ(history.Position(), 1);
        EXPECT_STREQ(history.UndoName().CStr(), "three");
        EXPECT_EQ(listener.received, (std::vector<std::string>{"100:one", "100:two", "100:three"}));
    }
    EXPECT_EQ(NamedOperation::alive, 0);
}

TEST_F(Undo, UndoRedoMoveOperationsBetweenTheLists) {
    XUndoHistory history(10);
    Listener listener;
    history.AddListener(&listener);
    history.Record(new NamedOperation("a"));
    history.Record(new NamedOperation("b"));
    // An empty redo list is named "-", whereas an empty undo list is named by a single space. The
    // command labels are built from these texts.
    EXPECT_STREQ(history.RedoName().CStr(), "-");

    history.Undo(1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"undo b"}));
    EXPECT_TRUE(history.CanRedo());
    EXPECT_STREQ(history.RedoName().CStr(), "b");
    EXPECT_EQ(history.Position(), 0);

    history.Redo(1);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.CountUndo(), 2);
    EXPECT_STREQ(history.UndoName().CStr(), "b");
    // A redo is announced with the same code as a first recording.
    EXPECT_EQ(listener.received.back(), "100:b");

    // Two operations are left, so the count of 5 is cut short. They are undone newest first, which
    // makes "a" the last notice.
    history.Undo(5);  // stops when the list is empty
    EXPECT_FALSE(history.CanUndo());
    EXPECT_STREQ(history.UndoName().CStr(), " ");
    EXPECT_EQ(history.CountRedo(), 2);
    EXPECT_EQ(history.Position(), -1);
    EXPECT_EQ(listener.received.back(), "101:a");
}

TEST_F(Undo, RecordingAfterUndoDropsTheRedoList) {
    XUndoHistory history(10);
    history.Record(new NamedOperation("a"));
    history.Record(new NamedOperation("b"));
    history.Undo(2);
    // Undone operations stay alive in the redo list until something new is recorded.
    EXPECT_EQ(NamedOperation::alive, 2);
    history.Record(new NamedOperation("c"));
    EXPECT_FALSE(history.CanRedo());
    // Recording "c" deleted both "a" and "b", as they could no longer be redone.
    EXPECT_EQ(NamedOperation::alive, 1);
}

TEST_F(Undo, NonUndoableOperationIsAnnouncedAndDeleted) {
    XUndoHistory history(10);
    Listener listener;
    history.AddListener(&listener);
    history.Record(new NamedOperation("plain", false));
    // The history takes over and deletes even an operation it does not keep, so the caller must
    // not use the pointer after Record.
    EXPECT_EQ(NamedOperation::alive, 0);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(listener.received, (std::vector<std::string>{"100:plain"}));
}

TEST_F(Undo, RedoMinusOneSendsRefreshOnly) {
    XUndoHistory history(10);
    history.Record(new NamedOperation("a"));
    history.Undo(1);
    // Attached after the undo, so the refresh is the first message this listener can receive.
    Listener listener;
    history.AddListener(&listener);
    // Removes the "undo a" entry, so that an empty log proves no operation was redone.
    gLog.clear();
    // A count of -1 is a special request: the lists stay as they are, and listeners get a message
    // that names no operation.
    history.Redo(-1);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(listener.received, (std::vector<std::string>{std::to_string(kXMsgOperationsUpdate) + ":"}));
    EXPECT_EQ(kXMsgOperationsUpdate, XFourCC("ofup"));
}

TEST_F(Undo, HistoryChangesAreAnnounced) {
    // The parameter exists before this test creates a history.
    ASSERT_NE(HistoryChangedParam(), nullptr);
    EXPECT_EQ(FindParam("historychanged"), HistoryChangedParam());
    ParamWatcher watcher;
    HistoryChangedParam()->AddObserver(&watcher, 0, false);
    XUndoHistory history(10);
    history.Record(new NamedOperation("a"));
    history.Clear();
    // The parameter outlives this test and the watcher does not, so the watcher has to be removed.
    HistoryChangedParam()->RemoveObserver(&watcher);
    // One notice comes from Record and one from Clear.
    EXPECT_EQ(watcher.codes, (std::vector<int32>{kXParamChanged, kXParamChanged}));
    EXPECT_EQ(history.Position(), -1);
    EXPECT_EQ(NamedOperation::alive, 0);
}

TEST_F(Undo, CommandsWithoutAHistoryDoNothing) {
    // Names and shortcuts are looked up without regard to case; "undo" and "Ctrl+Z" lead to the
    // same command.
    XCommand* undo = FindCommand("UNDO");
    XCommand* redo = FindCommandByShortcut("ctrl+shift+z");
    XCommand* clear = FindCommand("clearhistory");
    XCommand* top = FindCommand("topundo");
    ASSERT_TRUE(undo && redo && clear && top);
    EXPECT_EQ(FindCommandByShortcut("Ctrl+Z"), undo);
    EXPECT_FALSE(undo->CanExecute(nullptr));
    EXPECT_FALSE(redo->CanExecute(nullptr));
    EXPECT_FALSE(clear->CanExecute(nullptr));
    EXPECT_FALSE(top->CanExecute(nullptr));
    EXPECT_STREQ(undo->Label(), "Undo");
    EXPECT_STREQ(redo->Label(), "Redo");
    EXPECT_STREQ(clear->Label(), "Clear History");
    EXPECT_STREQ(top->Label(), "Top Level");
    EXPECT_TRUE(undo->HasDynamicLabel());
    // Execute is called although CanExecute said no; with no history installed it has to return
    // without touching one.
    undo->Execute(nullptr);
    clear->Execute(nullptr);
}

TEST_F(Undo, CommandsRunTheInstalledHistory) {
    XUndoHistory history(10);
    HistoryScope scope(&history);
    XCommand* undo = FindCommand("undo");
    XCommand* redo = FindCommand("redo");
    XCommand* clear = FindCommand("clearhistory");
    history.Record(new NamedOperation("Move"));
    EXPECT_TRUE(undo->CanExecute(nullptr));
    EXPECT_STREQ(undo->Label(), "Undo Move");
    // Nothing has been undone yet, so the label takes the "-" that stands for an empty redo list.
    EXPECT_STREQ(redo->Label(), "Redo -");
    undo->Execute(nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"undo Move"}));
    EXPECT_TRUE(redo->CanExecute(nullptr));
    EXPECT_TRUE(clear->CanExecute(nullptr));
    clear->Execute(nullptr);
    EXPECT_FALSE(clear->CanExecute(nullptr));
    // The history is still installed here; the switch alone makes the label fall back to the bare
    // word.
    SetUndoEnabled(false);
    EXPECT_STREQ(undo->Label(), "Undo");  // the switch is off
}

TEST_F(Undo, UndoableCommandRecordsSuccessfulClonesOnly) {
    XUndoHistory history(10);
    HistoryScope scope(&history);
    // The list is static and may hold runs from elsewhere; the counts below need it empty.
    AddCommand::performed.clear();

    AddCommand ok(0);
    XMessage run(kXMsgRunCommand);
    // Perform reads this field through Argument(), so the 7 has to turn up in the performed list.
    run.AddInt32("argument", 7);
    ok.Execute(&run);
    EXPECT_EQ(AddCommand::performed, (std::vector<int32>{7}));
    EXPECT_EQ(history.CountUndo(), 1);
    EXPECT_STREQ(history.UndoName().CStr(), "Add");

    AddCommand failing(5);
    // Perform does run and adds a second entry, but its result of 5 keeps the command out of the
    // history.
    failing.Execute(nullptr);
    EXPECT_EQ(history.CountUndo(), 1);  // a failed Perform records nothing

    // CanExecute now refuses, so Execute does not reach Perform and the list stays at two entries.
    AddCommand::allowed = false;
    ok.Execute(nullptr);
    // Restored at once, because the flag is static and would also block the commands that follow.
    AddCommand::allowed = true;
    EXPECT_EQ(AddCommand::performed.size(), 2u);

    SetUndoEnabled(false);
    ok.Execute(nullptr);
    EXPECT_EQ(history.CountUndo(), 1);  // performed but not recorded
    EXPECT_EQ(AddCommand::performed.size(), 3u);
}

TEST_F(Undo, TypedObjectsAndChildLists) {
    AddCommand command;
    EXPECT_EQ(command.TypeCode(), 29);
    EXPECT_STREQ(command.ClassName(), "UndoableCommand");
    EXPECT_STREQ(command.Caption(), "Add");
    NamedOperation op("x");
    EXPECT_EQ(op.TypeCode(), 30);
    EXPECT_STREQ(op.ClassName(), "XOperation");
    // The operation does not override Adjust; the inherited one returns its second argument.
    EXPECT_EQ(op.Adjust(3, 9), 9);
    EXPECT_STREQ(TypeCodeName(0), "MIDITRACK");
    EXPECT_STREQ(TypeCodeName(7), "ATOM");
    EXPECT_STREQ(TypeCodeName(48), "DELETESELECTION");
    // Code 48 is the last one with a name; the code after it gives a null pointer, so callers must
    // check before printing.
    EXPECT_EQ(TypeCodeName(49), nullptr);

    XChildList list;
    auto* a = new NamedOperation("a");
    auto* b = new NamedOperation("b");
    auto* c = new NamedOperation("c");
    // Appending b, putting a in front and appending c gives the order a, b, c.
    list.Append(b);
    list.PushFront(a);
    list.Append(c);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.First(), a);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(c->Previous(), b);
    // The destructor unlinks the child and joins its neighbours, so a is now followed directly by
    // c and the list holds no dangling pointer.
    delete b;  // a deleted child leaves its list
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(a->Next(), c);
    // PopBack takes the child out without deleting it, which leaves the delete to the caller.
    // DeleteAll, in contrast, destroys what is still in the list.
    EXPECT_EQ(list.PopBack(), c);
    delete c;
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(NamedOperation::alive, 1);  // op
}

TEST(UndoTimeStamp, TwelveHourClock) {
    // The arguments run month, day, year, hour, minute, second. Hour 0 is shown as 12 AM, 12 stays
    // 12 PM and 13 becomes 1 PM. Minutes and seconds are padded to two digits, with a dot between
    // them; the hour and the date are not padded.
    EXPECT_STREQ(FormatTimeStamp(7, 3, 2005, 0, 5, 9).CStr(), "7/3/2005 12:05.09 AM");
    EXPECT_STREQ(FormatTimeStamp(7, 3, 2005, 13, 30, 0).CStr(), "7/3/2005 1:30.00 PM");
    EXPECT_STREQ(FormatTimeStamp(12, 31, 1999, 12, 0, 0).CStr(), "12/31/1999 12:00.00 PM");
    EXPECT_STREQ(FormatTimeStamp(1, 1, 2000, 11, 59, 59).CStr(), "1/1/2000 11:59.59 AM");
    NamedOperation op("stamped");
    // The stamp depends on the current time, so its length is checked and not its text.
    EXPECT_GT(std::string(op.TimeStamp()).size(), 10u);
}

TEST_F(Undo, ListenersOfALooperWithoutAThreadYetArePosted) {
    // A looper whose thread is not known yet (id 0) is not the calling thread: its
    // listeners receive the notices through its port, in its own round.
    XLooper looper("undo listeners");
    ASSERT_EQ(looper.ThreadId(), 0u);
    Listener listener;
    looper.AddHandler(&listener);
    XUndoHistory history(10);
    history.AddListener(&listener);
    history.Record(new NamedOperation("Move"));
    EXPECT_TRUE(listener.received.empty());
    // The notice has been waiting in the looper's port; one round on this thread delivers it.
    looper.DispatchOnce(false);
    EXPECT_EQ(listener.received, (std::vector<std::string>{"100:Move"}));
    // The listener is declared after the looper and is destroyed before it, so it has to be taken
    // out first.
    looper.RemoveHandler(&listener);
}

namespace {
// Plays the translator: the brackets show which pieces of text were passed to it separately.
XString Bracketed(const char* text) {
    XString out("[");
    out += text;
    out += "]";
    return out;
}
}  // namespace

TEST_F(Undo, TranslatedLabelsTranslateTheWordAndTheNameApart) {
    XCommand* undo = FindCommand("undo");
    XCommand* redo = FindCommand("redo");
    XCommand* clear = FindCommand("clearhistory");
    XString label;
    undo->TranslatedLabel(label, &Bracketed);
    EXPECT_STREQ(label.CStr(), "[Undo]");  // no history: the word alone
    clear->TranslatedLabel(label, &Bracketed);
    EXPECT_STREQ(label.CStr(), "[Clear History]");

    XUndoHistory history(10);
    HistoryScope scope(&history);
    history.Record(new NamedOperation("Move"));
    undo->TranslatedLabel(label, &Bracketed);
    // The word and the operation's name are translated in two calls, and the space between them is
    // added outside both. A translation table therefore needs "Undo" and "Move", not each
    // combination.
    EXPECT_STREQ(label.CStr(), "[Undo] [Move]");
    redo->TranslatedLabel(label, &Bracketed);
    EXPECT_STREQ(label.CStr(), "[Redo] [-]");
    EXPECT_STREQ(undo->Label(), "Undo Move");  // the plain label is unchanged
}

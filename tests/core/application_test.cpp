// The application object: preference store in the registry, parameter-set registration,
// command messages, shortcuts, handlers by what code, the idle save of changed preferences
// and the whole start-up and ordered exit with its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "FileSupport.h"
#include "StoreTestSupport.h"
#include "TestRoot.h"
#include "core/PrefDoc.h"
#include "core/XApplication.h"
#include "core/XCommand.h"
#include "core/XDocument.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XParamSet.h"
#include "core/XPerfMonitor.h"
#include "core/XThreads.h"
#include "platform/Registry.h"

#include <sqlite3.h>

namespace {

// Records what reaches the application and then forwards to the real class, so the tests watch the
// true behaviour and do not replace it.
class TestApp : public XApplication {
public:
    explicit TestApp(const char* name = "TestApp") : XApplication(0, nullptr, name) {}
    // A fixed version, so that the start-up test can look for the exact banner line in the log.
    const char* VersionText() override { return "1.2.345"; }
    bool InitInstance() override {
        initialised = true;
        return XApplication::InitInstance();
    }
    XResult SaveSystemPrefs() override {
        // Counted before the base call, so a save that fails counts as well.
        ++saves;
        return XApplication::SaveSystemPrefs();
    }
    void MessageReceived(XMessage* message) override {
        received.push_back(message->What());
        XApplication::MessageReceived(message);
    }
    bool initialised = false;
    int saves = 0;
    // The what codes that arrived at the application itself; messages routed to another handler do
    // not show up here.
    std::vector<int32> received;
};

struct Recorder : XHandler {
    explicit Recorder(const char* name = "recorder") : XHandler(name) {}
    void MessageReceived(XMessage* m) override { received.push_back(m->What()); }
    std::vector<int32> received;
};

// Counts its runs and lets a test withdraw permission through allowed, which shows whether
// CanExecute is asked before Execute.
class CountingCommand : public XCommand {
public:
    void Execute(XMessage*) override { ++runs; }
    const char* Label() override { return "Count"; }
    bool CanExecute(XMessage*) override { return allowed; }
    int runs = 0;
    bool allowed = true;
};

class Application : public ::testing::Test {
protected:
    static void SetUpTestSuite() { XApplication::SetExitPauses(0, 0); }
    // Destroying an application sets the quitting flag; each test starts without it.
    void SetUp() override { SetQuitting(false); }
    // Built anew for each test and destroyed after the test body's locals, so every application
    // object lives entirely within its own machine root.
    th::test::ScopedMachineRoot root;
};

// Both rows carry the preference flag, so each set registered from them adds two watched
// parameters. LockWindow starts at 0.0 and IsTransparent at 1.0; the empty row ends the table.
const XParamDesc kGuiRows[] = {
    {-1, "LockWindow", kXUnitOnOff, 0.0, 1.0, 0.0, 1, kXParamPreference, nullptr},
    {-1, "IsTransparent", kXUnitOnOff, 0.0, 1.0, 1.0, 1, kXParamPreference, nullptr},
    {},
};

}  // namespace

TEST_F(Application, CreatePrefsKeyMakesOnlyThePreferenceKey) {
    TestApp app("Solo");
    EXPECT_EQ(GetApplication(), &app);
    app.CreatePrefsKey();
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Solo\\Prefs", key), kXOk);
    // Starting at 9 proves that the query really wrote the zeros expected below.
    uint32 subKeys = 9, values = 9;
    EXPECT_EQ(platform::RegQueryInfoKey(key, subKeys, values), kXOk);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    ASSERT_EQ(platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt", key), kXOk);
    EXPECT_EQ(platform::RegQueryInfoKey(key, subKeys, values), kXOk);
    // Only the application's own key may exist under the parent key.
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    EXPECT_STREQ(app.PrefsPath().CStr(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Solo\\Prefs");
}

TEST_F(Application, PreferencesRoundTripThroughTheRegistry) {
    TestApp app;
    EXPECT_EQ(app.SetPrefDouble("gui\\LockWindow", 0.5), kXOk);
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\TestApp\\Prefs", key), kXOk);
    std::string stored;
    // The whole text with its backslash is the value's name under Prefs; "gui" does not become a
    // key of its own.
    EXPECT_EQ(platform::RegQueryString(key, "gui\\LockWindow", stored), kXOk);  // REG_SZ
    EXPECT_EQ(stored, "0.5000");
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("gui\\LockWindow", 9.0), 0.5);
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("missing", 9.0), 9.0);

    EXPECT_EQ(kXOk, app.SetPrefString("word", "not a number"));
    // Text that is no number reads as 0.0 and not as the default 9.0, because the value exists.
    // GetPrefInt differs: for the same entry it returns its default, -1.
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("word", 9.0), 0.0);
    EXPECT_STREQ(app.GetPrefString("word", "dflt").CStr(), "not a number");

    EXPECT_EQ(kXOk, app.SetPrefString("empty", ""));
    // A stored empty string counts as absent, so the default is returned.
    EXPECT_STREQ(app.GetPrefString("empty", "dflt").CStr(), "dflt");
    EXPECT_STREQ(app.GetPrefString("missing", "dflt").CStr(), "dflt");

    // Integers: the text that the store writes and a REG_DWORD both read back.
    EXPECT_EQ(kXOk, app.SetPrefDouble("count", 12.0));
    EXPECT_EQ(app.GetPrefInt("count", -1), 12);
    // Written past the application as a true number, to check that GetPrefInt reads this type as
    // well as stored text.
    EXPECT_EQ(kXOk, platform::RegSetDword(key, "dword", 77));
    EXPECT_EQ(app.GetPrefInt("dword", -1), 77);
    EXPECT_EQ(app.GetPrefInt("word", -1), -1);
    EXPECT_EQ(app.GetPrefInt("missing", -1), -1);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
}

TEST_F(Application, LongPreferenceStringsAreKeptWholeAndOwned) {
    TestApp app;
    std::string longText(1000, 'x');
    // The text is now 1003 characters long, and the distinct ending reveals a cut that a row of
    // equal letters could hide.
    longText += "end";
    EXPECT_EQ(kXOk, app.SetPrefString("long", longText.c_str()));
    EXPECT_EQ(kXOk, app.SetPrefString("short", "abc"));
    XString first = app.GetPrefString("long", "");
    XString second = app.GetPrefString("short", "");
    EXPECT_EQ(std::string(first.CStr()), longText);  // not cut at 256 bytes
    EXPECT_STREQ(second.CStr(), "abc");
    EXPECT_EQ(std::string(first.CStr()), longText);  // a later read does not overwrite it
}

TEST_F(Application, RegistryPathHelpers) {
    EXPECT_EQ(RegistryRootFromName("HKEY_LOCAL_MACHINE"), platform::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegistryRootFromName("HKEY_CURRENT_USER"), platform::HKEY_CURRENT_USER);
    EXPECT_EQ(RegistryRootFromName("hkey_local_machine"), 0u);  // exact case
    EXPECT_EQ(RegistryRootFromName("HKEY_NOWHERE"), 0u);
    EXPECT_EQ(WriteRegistryString("HKEY_CURRENT_USER\\Software\\T", "v", "text"), kXOk);
    EXPECT_STREQ(ReadRegistryString("HKEY_CURRENT_USER\\Software\\T", "v", "d").CStr(), "text");
    // An unknown root makes a read fall back to the default, while a write reports an error.
    EXPECT_STREQ(ReadRegistryString("HKEY_NOWHERE\\Software\\T", "v", "d").CStr(), "d");
    EXPECT_NE(WriteRegistryString("HKEY_NOWHERE\\x", "v", "t"), kXOk);
    EXPECT_EQ(ReadRegistryDword("HKEY_CURRENT_USER\\Software\\Missing", "v", 5), 5);
}

TEST_F(Application, RegisterParamSetReportsATakenPath) {
    TestApp app;
    XParamSet gui("gui");
    gui.RegisterAll(kGuiRows, "gui");
    XParamSet other("other");
    other.RegisterAll(kGuiRows, "other");
    EXPECT_EQ(app.RegisterParamSet(nullptr, "gui"), kXErrFailed);
    // The path is given as a format with arguments. Registered as "GUI", it blocks the later
    // "gui", so paths are compared without regard to case.
    EXPECT_EQ(app.RegisterParamSet(&gui, "%s", "GUI"), kXOk);
    // A set whose path is taken is reported, yet its preferences are watched and saved.
    EXPECT_EQ(app.RegisterParamSet(&other, "gui"), kXErrFailed);
    EXPECT_EQ(app.CountParamSets(), 2);
    // Two sets with two preference rows each: the set that was refused its path is watched too.
    EXPECT_EQ(app.Prefs()->CountObserved(), 4);
    FindParam("other\\LockWindow")->SetValue(1.0, true);
    EXPECT_TRUE(app.PrefsChanged());
    EXPECT_EQ(app.SaveSystemPrefs(), kXOk);
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("other\\LockWindow", 0.0), 1.0);

    // A changed preference parameter marks the preferences; saving writes them.
    EXPECT_FALSE(app.PrefsChanged());
    FindParam("gui\\LockWindow")->SetValue(1.0, true);
    EXPECT_TRUE(app.PrefsChanged());
    EXPECT_EQ(app.SaveSystemPrefs(), kXOk);
    EXPECT_FALSE(app.PrefsChanged());
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("gui\\LockWindow", 0.0), 1.0);
    // This parameter was never changed, yet it reads 1.0 against a default of 0.0, so a save
    // writes every preference of the set and not just the changed ones.
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("gui\\IsTransparent", 0.0), 1.0);
}

TEST_F(Application, ASetThatFailsToSaveFailsTheSaveButTheOthersAreStillSaved) {
    TestApp app;
    XParamSet first("first");
    first.RegisterAll(kGuiRows, "first");
    XParamSet second("second");
    second.RegisterAll(kGuiRows, "second");
    ASSERT_EQ(app.RegisterParamSet(&first, "first"), kXOk);
    ASSERT_EQ(app.RegisterParamSet(&second, "second"), kXOk);
    // A first save succeeds, so the failure further down can only come from the refusal set up
    // next.
    ASSERT_EQ(app.SaveSystemPrefs(), kXOk);

    // The registry refuses every value of the first set.
    sqlite3* db = nullptr;
    // Opens the registry's database file directly, on a second connection. The busy timeout lets
    // it wait up to 5000 ms for a lock before giving up.
    ASSERT_EQ(sqlite3_open((root.Path() / "registry.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    // The pattern covers only names that begin with the first set's path, so the second set's
    // values are still accepted.
    const std::string sql = th::test::RefuseWritesSql("NEW.lname LIKE 'first\\%'");
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    FindParam("first\\LockWindow")->SetValue(1.0, true);
    FindParam("second\\LockWindow")->SetValue(1.0, true);
    EXPECT_NE(app.SaveSystemPrefs(), kXOk);
    // The refused change never reached the registry, while the second set's 1.0 did, although the
    // save as a whole reported failure.
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("first\\LockWindow", 0.0), 0.0);
    EXPECT_DOUBLE_EQ(app.GetPrefDouble("second\\LockWindow", 0.0), 1.0);
}

TEST_F(Application, SavesChangedPreferencesAtMostEveryTwoSeconds) {
    // Declared before the application, so the fake time is already in force when the application
    // is built.
    th::test::FakeClock clock(1000);
    TestApp app;
    app.SetPrefsChanged(true);
    app.SetPrefsChanged(true);
    // 2500 is 1500 ms after the start at 1000, too early for a save; 3001 is 2001 ms after it,
    // just past the limit.
    clock.Set(2500);
    app.Idle();
    EXPECT_EQ(app.saves, 0);  // not yet 2000 ms
    clock.Set(3001);
    app.Idle();
    EXPECT_EQ(app.saves, 1);
    EXPECT_FALSE(app.PrefsChanged());
    clock.Set(6000);
    app.Idle();
    EXPECT_EQ(app.saves, 1);  // nothing changed since
}

TEST_F(Application, CommandMessagesRunOnlyWhenTheCommandAgrees) {
    TestApp app;
    CountingCommand command;
    ASSERT_TRUE(command.Register("count", "Ctrl+K", true));
    XMessage run(kXMsgRunCommand);
    // Registered as "count" and asked for as "COUNT": command names match without regard to case.
    run.AddString("commandname", "COUNT");
    app.MessageReceived(&run);
    EXPECT_EQ(command.runs, 1);
    command.allowed = false;
    app.MessageReceived(&run);
    EXPECT_EQ(command.runs, 1);
    XMessage unknown(kXMsgRunCommand);
    unknown.AddString("commandname", "nothing-here");
    // An unknown name must do nothing. The total of 2 at the end confirms it: one run from the
    // first message and one from the shortcut.
    app.MessageReceived(&unknown);

    // A shortcut posts the command message to the main looper.
    command.allowed = true;
    EXPECT_TRUE(app.RunShortcut('k', kXModControl));
    EXPECT_FALSE(app.RunShortcut('j', kXModControl));
    EXPECT_FALSE(app.RunShortcut(0, 0));
    // RunShortcut only posts the message, so the command does not run until the looper dispatches.
    app.DispatchNow();
    EXPECT_EQ(command.runs, 2);
}

TEST_F(Application, HandlersByWhatCode) {
    TestApp app;
    // This looper is never started on a thread, so its messages wait until the test calls
    // DispatchOnce.
    XLooper other("other-looper");
    Recorder remote("remote");
    other.AddHandler(&remote);
    Recorder local("local");
    app.AddHandler(&local);

    app.RegisterHandlerForCode(500, &remote);
    app.RegisterHandlerForCode(600, &local);
    EXPECT_EQ(app.HandlerForCode(500), &remote);
    EXPECT_EQ(app.HandlerForCode(700), nullptr);

    XMessage toRemote(500);
    EXPECT_EQ(app.PostMessage(&toRemote), kXOk);
    XMessage toLocal(600);
    EXPECT_EQ(app.PostMessage(&toLocal), kXOk);
    app.DispatchNow();
    EXPECT_TRUE(remote.received.empty());  // not delivered here ...
    EXPECT_EQ(local.received, (std::vector<int32>{600}));
    // A message with a registered handler goes straight to it and does not pass through the
    // application's own MessageReceived.
    EXPECT_EQ(app.received, (std::vector<int32>{}));
    other.DispatchOnce(false);
    EXPECT_EQ(remote.received, (std::vector<int32>{500}));  // ... but on its own looper

    XMessage direct(600);
    EXPECT_EQ(app.PostToRegisteredHandler(&direct), kXOk);
    XMessage none(700);
    // With no handler registered for the code the call reports failure, so the caller can tell
    // that nobody will get the message.
    EXPECT_EQ(app.PostToRegisteredHandler(&none), kXErrFailed);
    // Registering null removes the entry.
    app.RegisterHandlerForCode(500, nullptr);
    EXPECT_EQ(app.HandlerForCode(500), nullptr);
    app.RemoveHandler(&local);
}

TEST_F(Application, PerformanceHandlerPulsesOnTheApplicationLooper) {
    struct Counter : XPropertyListener {
        void PropertiesChanged(XPropertyProvider*, int32 property) override { calls.push_back(property); }
        std::vector<int32> calls;
    };
    th::test::FakeClock clock(10000);
    TestApp app;
    XPerfMonitor first, second;
    first.Register("app_first");
    EXPECT_EQ(PerformanceHandler().Looper(), &app);
    // Registering the first monitor attaches the shared handler to the application's looper and
    // starts its pulse.
    EXPECT_EQ(app.CountPulses(), 1);
    second.Register("app_second");
    EXPECT_EQ(app.CountPulses(), 1);  // one pulse for all monitors

    Counter counter;
    second.AddListener(&counter);
    second.AddSample(25);
    // 1999 ms after the start nothing is due yet; at 12001 the pulse has passed 2000 ms and the
    // listener hears once, with property -1.
    clock.Set(11999);
    app.DispatchNow();
    EXPECT_TRUE(counter.calls.empty());
    clock.Set(12001);
    app.DispatchNow();
    EXPECT_EQ(counter.calls, (std::vector<int32>{-1}));
    clock.Set(14100);
    app.DispatchNow();
    EXPECT_EQ(counter.calls.size(), 1u);  // no new samples, nobody told
}

TEST_F(Application, SavedParameterChangesMarkTheCurrentDocument) {
    // Supplies a current document, so that the test can see which parameter changes mark it.
    struct DocApp : TestApp {
        XDocument* CurrentDocument() override { return &document; }
        XDocument document;
    } app;
    XNumericParam saved;
    XParamDesc notSavedRow;
    notSavedRow.flags = kXParamNotSaved;
    XNumericParam notSaved(&notSavedRow);
    // The unsaved parameter goes first: once the saved one has marked the document, this check
    // could no longer tell the two apart.
    notSaved.SetValue(1.0, true);
    EXPECT_FALSE(app.document.IsModified());
    saved.SetValue(1.0, true);
    EXPECT_TRUE(app.document.IsModified());
}

// Runs last: the framework log opens once per process.
TEST_F(Application, StartUpAndOrderedExitWriteTheLog) {
    // Set before the application is built, because the log must contain the embedded line that
    // depends on it.
    ASSERT_EQ(setenv("TARNHOLT_EMBEDDED", "1", 1), 0);
    // Left running on purpose, so that the exit has a live looper thread to stop.
    XLooper* worker = new XLooper("worker");
    worker->Run();
    uint32 workerThread = 0;
    // Waits at most 200 times 5 ms, one second, for the thread to start and publish its id.
    for (int i = 0; i < 200 && (workerThread = worker->ThreadId()) == 0; ++i) Snooze(5);
    ASSERT_NE(workerThread, 0u);
    {
        TestApp app("LifeApp");
        app.Run();
        EXPECT_TRUE(app.initialised);
        EXPECT_TRUE(app.IsStarted());
        EXPECT_TRUE(IsCurrentThread(app.ThreadId()));
        std::string system = GetSystemFolder();
        // The backslash and "System" make 7 characters, so just the end of the path is compared
        // and the folder before it may vary.
        EXPECT_EQ(system.substr(system.size() - 7), "\\System");
        EXPECT_NE(FindCommand("quit"), nullptr);
        EXPECT_NE(FindCommandByShortcut("ctrl+q"), nullptr);

        // "quit" through its shortcut reaches the application as 10000005.
        EXPECT_TRUE(app.RunShortcut('q', kXModControl));
        app.IdleLoop();  // runs the command, which posts 10000005
        app.IdleLoop();
        EXPECT_NE(std::find(app.received.begin(), app.received.end(), kXMsgQuit), app.received.end());

        // A save that fails is logged as a failure, never as a success.
        app.Prefs()->SetTargetPath((th::test::MakeTempDir("prefs") / "missing" / "prefs.txt").string().c_str());
        EXPECT_NE(app.SaveSystemPrefs(), kXOk);
        app.Quit();
        // The target can be written now, and clearing the quitting flag lets Quit go through its
        // work again. The log must then show the success after the failure.
        app.Prefs()->SetTargetPath((th::test::MakeTempDir("prefs") / "prefs.txt").string().c_str());
        SetQuitting(false);
        app.Quit();
        EXPECT_TRUE(IsQuitting());
        app.ExitInstance();
        // A wait of 0 ms passes only if the thread has already ended when ExitInstance returns.
        EXPECT_TRUE(WaitForThreadExit(workerThread, 0));  // stopped and joined
    }
    unsetenv("TARNHOLT_EMBEDDED");
    EXPECT_EQ(GetApplication(), nullptr);
    // The exit stops the looper's thread but leaves the object to the test that created it.
    delete worker;

    std::string log = th::test::ReadFileText("log.txt");
    size_t banner = log.find("LifeApp - Version: 1.2.345\r\n");
    size_t embedded = log.find("--- Running on XP Embedded ---\r\n");
    size_t failed = log.find("XApplication::SaveSystemPrefs Failed");
    size_t saved = log.find("XApplication::SaveSystemPrefs Success\r\n");
    ASSERT_NE(failed, std::string::npos) << log;
    // If the success line were missing, saved would be npos, the largest size_t, and this
    // comparison would still hold. The assertion on saved further down covers that case.
    EXPECT_LT(failed, saved);
    // Searching from saved + 1 shows that success was logged only once.
    EXPECT_EQ(log.find("XApplication::SaveSystemPrefs Success", saved + 1), std::string::npos);
    size_t closing = log.find("Closing Log on ");
    ASSERT_NE(banner, std::string::npos) << log;
    ASSERT_NE(embedded, std::string::npos) << log;
    ASSERT_NE(saved, std::string::npos) << log;
    ASSERT_NE(closing, std::string::npos) << log;
    // Together these three comparisons fix the order of the log: banner, embedded line, successful
    // save, closing line.
    EXPECT_LT(banner, embedded);
    EXPECT_LT(embedded, saved);
    EXPECT_LT(saved, closing);
    EXPECT_EQ(log.find("Closing Log on ", closing + 1), std::string::npos);
    SetQuitting(false);
}

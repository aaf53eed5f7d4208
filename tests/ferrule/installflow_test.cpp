// The install flow without a window: rows installed in order through their scripts, the
// failure table (cancel and driver failures skip to the next row, other failures stop),
// the record and the rows' states, the question before an application is quit, and the
// single install's questions, messages and record write.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FerruleTestSupport.h"
#include "FileSizeLimit.h"
#include "engine/InstallFlow.h"
#include "engine/PackageList.h"
#include "engine/PackageSources.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// gets the test's own environment.
extern char** environ;

using namespace ferrule_test;

namespace {

// The progress texts, the instructions and drivers answered as set, the quits recorded;
// waits take no time.
class FlowHost : public ProgressHost {
public:
    // An answer of 1 carries on and 2 cancels, which skips the package without counting as an
    // error.
    int32 ShowInstructions(const XString&) override { return instructionsAnswer; }
    XResult InstallDriver(const char*, const char*) override { return driverResult; }
    // Records the request as "module|title" and ends nothing. A program that runs keeps running
    // even when the answer is success, so the flow is tested on the result it is given.
    XResult QuitApp(const char* module, const char* title) override {
        quits.push_back(std::string(module) + "|" + title);
        return quitResult;
    }
    void Sleep(uint32) override {}
    // Starts nothing. The recorded suffix tells whether the flow asked to wait for the installer,
    // which is what separates an installer row from an ordinary one.
    XResult RunExternalInstaller(const char* path, bool asynchronous, const platform::DriveAccess*) override {
        runs.push_back(std::string(path) + (asynchronous ? " async" : " wait"));
        return kXOk;
    }

    std::vector<std::string> runs;
    int32 instructionsAnswer = 1;
    XResult driverResult = kXOk;
    XResult quitResult = kXOk;
    std::vector<std::string> quits;
};

// A program with a module name of its own, running for the length of the scope.
class RunningProgram {
public:
    // A real process is used because the flow looks for running programs itself instead of asking
    // the host. The arguments are writable arrays since posix_spawnp takes char* elements. If the
    // start fails, pid_ becomes -1 and the destructor has nothing to end.
    RunningProgram() {
        char sleep[] = "sleep", seconds[] = "60";
        char* argv[] = {sleep, seconds, nullptr};
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~RunningProgram() {
        if (pid_ <= 0) return;
        // The wait after the kill reaps the child. Without it a zombie would remain in the process
        // list, where a later search by name could come across it.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // A copy would kill and wait for the same process id a second time, when that id may already
    // belong to another process.
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

private:
    pid_t pid_ = -1;
};

// Each package's script copies its own file to "C:\Inst\<name>" and then runs its body.
std::string Script(const std::string& name, const std::string& body) {
    // The script is its own payload: Script("A", "") copies A.txt to "C:\\Inst\\A.txt", so the
    // copied file proves that the script ran. The copy comes before the body, so a body that fails
    // can leave its file behind; success is therefore read from the installation record too.
    return "SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Inst\" COPY_FILE = \"" + name + ".txt\" DO_COPY\n" + body;
}

// AddPackage sets up one package as a script on disk, a record and a row. Install runs them all
// through a new InstallFlow that shares the fixture's state, host, dialogs and records, so a test
// changes the answers there between runs. What was done is read back through Copied,
// RecordedVersion, the host's texts and the installed list.
class Flow : public LoggedRootTest {
public:
    void SetUp() override {
        LoggedRootTest::SetUp();
        state.packageFolder = "C:\\Pkg";
        state.tempFolder = "C:\\THITemp";
    }
    // A package with its script; module "" asks nothing.
    void AddPackage(const std::string& name, const std::string& body, const std::string& module = "",
                    const char* state = kStateNotInstalled) {
        // The script's file name is given in the record and not set in the row, while name,
        // version, module and title are given in both. The parameter state is the row's state text
        // and hides the fixture's member of that name.
        WriteHost(Host("C:\\Pkg\\" + name + ".txt"), Script(name, body));
        records.Add(std::make_unique<PackageRecord>(name.c_str(), "", "", "2.0", (name + ".txt").c_str(),
                                                    module.c_str(), "Title", "", "", kPackageFree));
        PackageRow row;
        row.cells[kCellName] = name.c_str();
        row.cells[kCellVersion] = "2.0";
        row.cells[kCellState] = state;
        row.cells[kCellModule] = module.c_str();
        row.cells[kCellWindowTitle] = "Title";
        rows.push_back(row);
    }
    // Can be called several times in a test. The installed list grows across the calls, since the
    // callback appends one entry for each row reported as installed.
    XResult Install(bool repair = false) {
        InstallFlow flow(state, host, dialogs, records);
        return flow.InstallRows(rows, repair, [this](const PackageRow& row) {
            installed.push_back(std::string(row.Cell(kCellName).CStr()) + " " + row.Cell(kCellState).CStr());
        });
    }
    static bool Copied(const std::string& name) { return fs::exists(Host("C:\\Inst\\" + name + ".txt")); }

    InstallerState state;
    FlowHost host;
    FakeDialogs dialogs;
    PackageRecordList records;
    std::vector<PackageRow> rows;
    std::vector<std::string> installed;  // rowInstalled: "name state"
};

TEST_F(Flow, RowsInstallInOrderAndTheFailureTableDecidesWhetherTheNextOneRuns) {
    struct Case {
        const char* name;
        std::string body;  // the first package's script after its copy
        // Runs after both packages have been added, so that it can change the host's answers or
        // delete a script already written. A null function means there is nothing to prepare.
        std::function<void(Flow&)> prepare;
        XResult result;
        bool secondInstalled;
        const char* lastText;
    };
    // In each case A goes first and may go wrong, while B is plain. B being installed therefore
    // shows whether the flow went on after A: a cancel or a driver failure still ends in kXOk, a
    // script error does not.
    const std::vector<Case> cases = {
        {"both install", "", nullptr, kXOk, true, "Installation of B complete."},
        {"instructions cancelled", "SHOW_INSTRUCTIONS = \"A.txt\"", [](Flow& f) { f.host.instructionsAnswer = 2; },
         kXOk, true, "Installation of B complete."},
        {"driver failed", "INSTALL_DRIVER = \"USB\\VID_1\"; \"A.txt\"",
         [](Flow& f) { f.host.driverResult = kXErrFailed; }, kXOk, true, "Installation of B complete."},
        {"script fails", "SHOW_INSTRUCTIONS = \"Nowhere.txt\"", nullptr, kXErrFailed, false,
         "Package install failed. Error while parsing script file."},
        {"script missing", "", [](Flow&) { fs::remove(Host("C:\\Pkg\\A.txt")); }, kXErrFailed, false,
         "Package install failed. Error while parsing script file."},
    };
    for (const Case& c : cases) {
        // Puts an empty machine root over the fixture's for the length of one case, so no copied
        // file or record from the case before can satisfy a check.
        th::test::ScopedMachineRoot fresh;
        Flow& f = *this;  // the cases' preparations reach the fixture through it
        f.records.MakeEmpty();
        f.rows.clear();
        f.installed.clear();
        f.host = FlowHost();
        f.AddPackage("A", c.body);
        f.AddPackage("B", "");
        // Has to follow AddPackage: the last case removes the A.txt that was just written.
        if (c.prepare) c.prepare(f);
        EXPECT_EQ(Install(), c.result) << c.name;
        ASSERT_FALSE(host.texts.empty()) << c.name;
        EXPECT_EQ(host.texts.back(), c.lastText) << c.name;
        EXPECT_EQ(Copied("B"), c.secondInstalled) << c.name;
        EXPECT_EQ(RecordedVersion("B"), c.secondInstalled ? "2.0" : "") << c.name;
        // Only a script that ran to its end writes the record and moves the row on.
        const bool firstDone = c.result == kXOk && c.prepare == nullptr;
        // A is done just in the case with a good result and no preparation. The case whose script
        // fails has no preparation either, but its result rules it out.
        EXPECT_EQ(RecordedVersion("A"), firstDone ? "2.0" : "") << c.name;
        std::vector<std::string> expected;
        if (firstDone) expected.push_back("A Installed");
        if (c.secondInstalled) expected.push_back("B Installed");
        EXPECT_EQ(installed, expected) << c.name;
    }
    // The host is renewed at the start of a case and not at its end, so these are still the texts
    // of the last one, where the script was missing. The specific message must be there once,
    // ahead of the general one.
    EXPECT_TRUE(std::count(host.texts.begin(), host.texts.end(),
                           "Installation of A failed. Could not locate script file for this package.") == 1);
}

TEST_F(Flow, InstalledRowsAreRefusedUnlessRepairedAndRepairKeepsTheState) {
    AddPackage("A", "", "", kStateUpToDate);
    AddPackage("B", "");
    // A refused row ends the run without making it a failure: the result is kXOk although neither
    // package was installed. The user has been told by the dialog.
    EXPECT_EQ(Install(), kXOk);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Error|The package A is already up to date.|OK"});
    EXPECT_FALSE(Copied("A"));
    EXPECT_FALSE(Copied("B")) << "the rows after a refused one are not installed";

    // The two states are refused with different titles and texts: "Error" for an up-to-date
    // package and "Alert" for an installed one.
    rows[0].cells[kCellState] = kStateInstalled;
    dialogs.messages.clear();
    EXPECT_EQ(Install(), kXOk);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Alert|The package A has already been installed.|OK"});

    rows[0].cells[kCellState] = kStateUpToDate;
    // Repairing presupposes a recorded package, so the record is written by hand; the two runs
    // before installed nothing and left the installed list empty. The repair reports A with its
    // old state, while B, which was not installed, goes through the same run as an ordinary
    // install.
    ASSERT_EQ(WritePackageRecordEntry("A", "2.0"), kXOk);
    EXPECT_EQ(Install(true), kXOk);
    EXPECT_TRUE(Copied("A"));
    EXPECT_EQ(RecordedVersion("A"), "2.0");
    EXPECT_EQ(installed, (std::vector<std::string>{"A Up to Date", "B Installed"}));
}

TEST_F(Flow, AnExternalInstallerRowWritesNoRecordAndKeepsItsState) {
    // Its script's external installer is not waited for; that of the ordinary row after it
    // is: the flag is the row's own.
    AddPackage("Setup", "RUN_EXTERNAL_INSTALLER = \"Setup.txt\"\n", "", kStateInstaller);
    // The ordinary row comes second on purpose: a flag left over from the installer row would show
    // up as "async" in its entry.
    AddPackage("Plain", "RUN_EXTERNAL_INSTALLER = \"Plain.txt\"\n");
    EXPECT_EQ(Install(true), kXOk);
    EXPECT_TRUE(Copied("Setup"));
    // The installer row copies its file and starts its installer, yet leaves no record and is not
    // reported through the callback, so the installed list holds the ordinary row alone.
    EXPECT_EQ(RecordedVersion("Setup"), "");
    EXPECT_EQ(installed, std::vector<std::string>{"Plain Installed"});
    EXPECT_EQ(host.runs, (std::vector<std::string>{"C:\\Pkg\\Setup.txt async", "C:\\Pkg\\Plain.txt wait"}));
    EXPECT_EQ(host.texts.back(), "Installation of Plain complete.");
    EXPECT_FALSE(state.installerRowRun);
}

TEST_F(Flow, ARunningApplicationIsQuitOnlyAfterTheUserAgrees) {
    RunningProgram program;
    AddPackage("A", "", "sleep");
    AddPackage("B", "", "NotRunning.exe");
    // Cancel at the question skips A like any other cancel: B still installs, the result is kXOk
    // and the host is not asked to quit anything.
    dialogs.answer = 2;
    EXPECT_EQ(Install(), kXOk);
    EXPECT_EQ(dialogs.questions,
              std::vector<std::string>{"Installer|The package A requires the application sleep to quit. Do you want to "
                                       "continue?|OK|Cancel"});
    EXPECT_TRUE(host.quits.empty());
    EXPECT_FALSE(Copied("A")) << "cancelled at the question";
    EXPECT_TRUE(Copied("B")) << "a module that does not run is not asked about";

    dialogs.answer = 1;
    // Now the user agrees but the program cannot be quit. This counts as a script error, not as a
    // cancel, so the run stops with a failure.
    host.quitResult = kXErrFailed;
    EXPECT_EQ(Install(), kXErrFailed);
    EXPECT_EQ(host.quits, std::vector<std::string>{"sleep|Title"});
    EXPECT_NE(Log().find("QUIT_APP: Error - could not quit app"), std::string::npos);
    EXPECT_EQ(host.texts.back(), "Package install failed. Error while parsing script file.");

    // The sleep process is still running here, as the host only records the request. A is
    // installed because the host reports success.
    host.quitResult = kXOk;
    EXPECT_EQ(Install(), kXOk);
    EXPECT_TRUE(Copied("A"));
}

TEST(QuitQuestion, OnlyVelmarInAnyCaseWarnsAboutTheSession) {
    const std::string warning = "\r\nWARNING: Any changes to the current session will be lost.";
    // The whole file name has to match, ignoring case. The second loop covers a name without its
    // extension, another program and a longer name that merely begins the same way.
    for (const char* module : {"Velmar.exe", "velmar.EXE"})
        EXPECT_NE(std::string(QuitQuestionText("P", module).CStr()).find(warning), std::string::npos) << module;
    for (const char* module : {"Velmar", "Other.exe", "Velmar.exe.bak"})
        EXPECT_EQ(std::string(QuitQuestionText("P", module).CStr()).find(warning), std::string::npos) << module;
}

// The single install: the file names its package and is its own script.
class SingleInstall : public Flow {
protected:
    // Writes an Install.txt that both describes the package Solo, version 2.0, and is its script,
    // then runs it. The module goes into the APPQUIT field, where an empty one asks for nothing to
    // be quit; the flow is new each time but uses the fixture's host and dialogs.
    SingleInstallOutcome Run(bool force, bool quiet, const std::string& module = "") {
        WriteHost(Host("C:\\Pkg\\Install.txt"),
                  "PACKAGE = \"Solo\"; \"Solo package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = "
                  "\"" +
                      module + "\"\n" + Script("Install", ""));
        PackageSource source;
        source.singleInstallPath = "C:\\Pkg\\Install.txt";
        source.singleInstall = true;
        source.force = force;
        source.singleQuiet = quiet;
        InstallFlow flow(state, host, dialogs, records);
        return flow.RunSingleInstall(source);
    }
};

TEST_F(SingleInstall, AsksByTheInstalledVersionAndRecordsWhatItInstalled) {
    struct Case {
        const char* name;
        const char* installed;  // "" none
        bool force, quiet;
        int32 answer;
        std::vector<std::string> questions, messages;
        const char* recorded;
        SingleInstallOutcome outcome;
    };
    // The question depends on the recorded version: none, the same, or a newer one. With force it
    // is shown with OK alone, so it arrives among the messages instead of the questions, and the
    // older 2.0 then replaces the recorded 3.0.
    const std::string fresh = "Install?|Would you like to install Solo version 2.0?";
    const std::string same =
        "Install?|The package Solo with version 2.0 is already installed. Do you still want to "
        "install this package?";
    const std::string older =
        "Install?|The package Solo with version 2.0 is older than the version already "
        "installed (3.0). Do you still want to install this package?";
    const std::string done = "Installer|Installation is complete.|OK";
    const std::vector<Case> cases = {
        {"new, accepted", "", false, false, 1, {fresh + "|OK|Cancel"}, {done}, "2.0", SingleInstallOutcome::Installed},
        {"new, declined", "", false, false, 2, {fresh + "|OK|Cancel"}, {}, "", SingleInstallOutcome::Declined},
        {"same version, declined",
         "2.0",
         false,
         false,
         2,
         {same + "|OK|Cancel"},
         {},
         "2.0",
         SingleInstallOutcome::Declined},
        {"older, forced", "3.0", true, false, 1, {}, {older + "|OK", done}, "2.0", SingleInstallOutcome::Installed},
        {"quiet", "", false, true, 2, {}, {}, "2.0", SingleInstallOutcome::Installed},
    };
    for (const Case& c : cases) {
        // Gives each case an empty root, so the only earlier version is the one written below. The
        // name hides the question text declared above, which the table has already copied.
        th::test::ScopedMachineRoot fresh;
        dialogs = FakeDialogs();
        dialogs.answer = c.answer;
        if (*c.installed) {
            ASSERT_EQ(WritePackageRecordEntry("Solo", c.installed), kXOk);
        }
        EXPECT_EQ(Run(c.force, c.quiet), c.outcome) << c.name;
        EXPECT_EQ(dialogs.questions, c.questions) << c.name;
        EXPECT_EQ(dialogs.messages, c.messages) << c.name;
        EXPECT_EQ(RecordedVersion("Solo"), c.recorded) << c.name;
        // The quiet case has its answer set to 2, which would decline if it were asked. That it
        // installs all the same shows that no question was put.
        EXPECT_EQ(Copied("Install"), c.answer == 1 || c.quiet) << c.name;
    }
}

// A stop (Ctrl+C) asked while the question waits closes it unanswered: with Cancel (-I) or
// with OK alone (-If), the install is declined and no statement of the script runs.
TEST_F(SingleInstall, AStopAtTheQuestionDeclinesWithOrWithoutCancel) {
    // Asks for the stop from inside the dialog, as if the key were pressed while it is open. Each
    // method first lets the base class record the call, so the test can still count the dialogs.
    struct StoppingDialogs : FakeDialogs {
        void ShowMessage(const char* title, const char* text, const char* button) override {
            FakeDialogs::ShowMessage(title, text, button);
            // The closing message comes through here too, so the title is checked. This dialog
            // returns nothing, which means that with OK alone the flow can learn of the stop only
            // by looking for the request itself.
            if (std::string(title) == "Install?") RequestInstallerStop();
        }
        int32 AskOkCancel(const char* title, const char* text, const char* ok, const char* cancel) override {
            FakeDialogs::AskOkCancel(title, text, ok, cancel);
            RequestInstallerStop();
            return 2;  // as a modal dialog closed unanswered
        }
    };
    // The stop request is global. This clears it on every way out of the test, so that a later
    // install does not find itself stopped.
    struct Stopper {
        ~Stopper() { ClearInstallerStop(); }
    } clear;
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "-If" : "-I");
        WriteHost(Host("C:\\Pkg\\Install.txt"),
                  "PACKAGE = \"Solo\"; \"Solo package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = "
                  "\"\"\n" +
                      Script("Install", ""));
        PackageSource source;
        source.singleInstallPath = "C:\\Pkg\\Install.txt";
        source.singleInstall = true;
        source.force = force;
        StoppingDialogs stopping;
        // The log keeps growing over both passes. The search below starts from this position, so a
        // script line logged earlier cannot be mistaken for one from this pass.
        const size_t logged = Log().size();
        EXPECT_EQ(InstallFlow(state, host, stopping, records).RunSingleInstall(source), SingleInstallOutcome::Declined);
        ClearInstallerStop();
        // The question lands in questions without force and in messages with it, so the two are
        // added up. A total of 1 also rules out a closing or error message after the stop.
        EXPECT_EQ(stopping.messages.size() + stopping.questions.size(), 1u) << "the question only";
        EXPECT_FALSE(Copied("Install"));
        EXPECT_EQ(RecordedVersion("Solo"), "");
        EXPECT_EQ(Log().find("Script File:", logged), std::string::npos) << Log();
    }
}

TEST_F(SingleInstall, FailuresAreToldAndWriteNoRecord) {
    // A file that names no package, and a script that fails.
    PackageSource unreadable;
    // No such file is written, so the package's name and version cannot be read. The flow says so
    // and fails before any question about installing.
    unreadable.singleInstallPath = "C:\\Pkg\\Missing.txt";
    EXPECT_EQ(InstallFlow(state, host, dialogs, records).RunSingleInstall(unreadable), SingleInstallOutcome::Failed);
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"Error|An error occurred while trying to check the version.|Quit"});
    dialogs = FakeDialogs();
    PackageSource broken;
    broken.singleInstallPath = "C:\\Pkg\\Broken.txt";
    // Quiet mode leaves out the question and the closing message, but not errors: the failed
    // script is still told.
    broken.singleQuiet = true;
    WriteHost(
        Host("C:\\Pkg\\Broken.txt"),
        "PACKAGE = \"Broken\"; \"Broken package\"; \"Demo\"; \"1.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"\n"
        "SHOW_INSTRUCTIONS = \"Nowhere.txt\"");
    EXPECT_EQ(InstallFlow(state, host, dialogs, records).RunSingleInstall(broken), SingleInstallOutcome::Failed);
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"Error|An error occurred while parsing the script file.|Quit"});
    EXPECT_EQ(RecordedVersion("Broken"), "");

    // The application named runs: asked even in quiet mode; No aborts, a failed quit says so.
    RunningProgram program;
    dialogs = FakeDialogs();
    dialogs.answer = 2;
    // Quiet is set here as well, yet the question about quitting is put, because unsaved work is
    // at stake. Answering No declines the install, which is not a failure.
    EXPECT_EQ(Run(false, true, "sleep"), SingleInstallOutcome::Declined);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "Installer|The package 'Solo' requires the application 'sleep' to quit.\r\nWARNING: Any unsaved "
              "changes in 'sleep' will be lost.\r\n\r\nDo you want to continue?|Yes|No");
    EXPECT_EQ(host.texts.back(), "Aborting installation...");
    EXPECT_EQ(RecordedVersion("Solo"), "");

    dialogs = FakeDialogs();
    host.quitResult = kXErrFailed;
    EXPECT_EQ(Run(false, true, "sleep"), SingleInstallOutcome::Failed);
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"Error|An error occurred while trying to quit the application. |Quit"});
    // The single entry belongs to this run: the host has not been renewed since the test began, so
    // the declined run before it made no request to quit. The title is empty, as the single
    // install's file names just the module.
    EXPECT_EQ(host.quits, std::vector<std::string>{"sleep|"});
    EXPECT_EQ(RecordedVersion("Solo"), "");
    EXPECT_FALSE(Copied("Install"));

    // Yes and a quit that works: installed.
    dialogs = FakeDialogs();
    host.quitResult = kXOk;
    // The same file and the same running program as before; only the host's result has changed,
    // and the package is now installed and recorded.
    EXPECT_EQ(Run(false, true, "sleep"), SingleInstallOutcome::Installed);
    EXPECT_EQ(RecordedVersion("Solo"), "2.0");
}

TEST_F(SingleInstall, AFailureSaysWhyAndCountsAsFailedUnlikeADecline) {
    struct Case {
        const char* name;
        // Runs after the ordinary Install.txt has been written, so a case may replace that file or
        // put obstacles in the way of the run.
        std::function<void()> arrange;
        int32 answer;
        SingleInstallOutcome outcome;
        const char* message;  // the start of the one message shown; "" none
        const char* logged;
    };
    // 300 KB against the 100 KB limit set around the run, so the copy breaks off part-way with
    // "File too large". This stands in for a full disk without filling one.
    const std::string big(300 * 1024, 'b');
    const Case cases[] = {
        {"a full disk",
         [&] {
             WriteHost(Host("C:\\Pkg\\Big.txt"), big);
             WriteHost(Host("C:\\Pkg\\Install.txt"),
                       "PACKAGE = \"Solo\"; \"Solo\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = "
                       "\"\"\n" +
                           Script("Big", ""));
         },
         1, SingleInstallOutcome::Failed,
         "Error|An error occurred while parsing the script file.\r\n\r\nCould not copy C:\\Pkg\\Big.txt to "
         "C:\\Inst\\Big.txt: File too large|Quit",
         "InstallFiles(): Could not copy C:\\Pkg\\Big.txt to C:\\Inst\\Big.txt: File too large"},
        {"no temporary folder can be made",
         [&] {
             // Plain files take up all five folder names, so none of them can be created. The
             // message names the last one, THITemp4.
             for (const char* t : {"C:\\THITemp", "C:\\THITemp1", "C:\\THITemp2", "C:\\THITemp3", "C:\\THITemp4"})
                 WriteHost(Host(t), "a file in the way");
         },
         1, SingleInstallOutcome::Failed, "Error|Could not create the temporary folder c:\\THITemp4: ",
         "Could not create the temporary folder c:\\THITemp4: "},
        {"declined", [] {}, 2, SingleInstallOutcome::Declined, "", "ParsePackageVer: PackageName Solo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These cases share one root, unlike those in the tests above, so the copied files and the
        // obstacles of the case before are cleared by hand. Left in place, the blocked folder
        // names would make the next case fail as well.
        for (const char* t :
             {"C:\\Inst", "C:\\THITemp", "C:\\THITemp1", "C:\\THITemp2", "C:\\THITemp3", "C:\\THITemp4"})
            fs::remove_all(Host(t));
        // A new state has no temporary folder set by the test, unlike the fixture's, so the flow
        // has to find one itself; this is what the second case depends on.
        state = InstallerState();
        state.packageFolder = "C:\\Pkg";
        dialogs = FakeDialogs();
        dialogs.answer = c.answer;
        WriteHost(Host("C:\\Pkg\\Install.txt"),
                  "PACKAGE = \"Solo\"; \"Solo\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"\n" +
                      Script("Install", ""));
        c.arrange();
        PackageSource source;
        source.singleInstallPath = "C:\\Pkg\\Install.txt";
        source.singleInstall = true;
        InstallFlow flow(state, host, dialogs, records);
        {
            // Kept to the run itself, so the limit does not also apply to the big file written
            // before it or to the checks that follow. The scripts are far smaller than 100 KB and
            // are not affected.
            th::test::FileSizeLimit limit(100 * 1024);
            EXPECT_EQ(flow.RunSingleInstall(source), c.outcome);
        }
        if (*c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            // Compares the beginning only: rfind with position 0 can match nowhere else. For the
            // temporary folder the system's own reason follows the colon, and its wording is left
            // open.
            EXPECT_EQ(dialogs.messages[0].rfind(c.message, 0), 0u) << dialogs.messages[0];
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_EQ(RecordedVersion("Solo"), "");
    }
}

}  // namespace

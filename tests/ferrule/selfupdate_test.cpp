// The installer's self-update without a window: the swap of its own folder recorded for the
// relaunch step or done at once, the relaunch step's renames and their failures, the wait
// for the old installer, the self-update list, the launch of the temporary copy and the
// restart or shutdown through the platform's stand-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FerruleTestSupport.h"
#include "WaitSupport.h"
#include "core/XApplication.h"
#include "engine/InstallFlow.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageRows.h"
#include "engine/SelfUpdate.h"
#include "engine/ProductSwap.h"
#include "juce/base/XRegistryValues.h"
#include "platform/Power.h"
#include "platform/Registry.h"

extern char** environ;

using namespace ferrule_test;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPrefsSubKey = "SOFTWARE\\Tarnholt\\Ferrule\\Prefs";

// Records the programs started; waits take no time.
class SelfUpdateHost : public ProgressHost {
public:
    XResult LaunchApp(const char* path, const platform::DriveAccess*) override {
        launched.push_back(path);
        return launchResult;
    }
    void Sleep(uint32) override {}
    bool IsXPEmbedded() override { return embedded; }

    int32 ShowInstructions(const XString&) override { return instructionsAnswer; }
    void SetProgress(const char* text, int32 percent) override {
        ProgressHost::SetProgress(text, percent);
        if (text && onProgress) onProgress(text);
    }

    std::vector<std::string> launched;
    XResult launchResult = kXOk;
    bool embedded = false;
    int32 instructionsAnswer = 1;
    std::function<void(const std::string&)> onProgress;
};

int32 RelaunchValue() {
    return ReadRegistryDword(kInstallerPrefsKey, kPrefInstallUpdateRelaunch, 0);
}

void SetPref(const char* name, const char* text) {
    ASSERT_EQ(CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, name, text), kXOk);
}

// The relaunch value and the three paths recorded by the swap of the product folder.
void RecordSwap(const std::string& product = "C:\\Program Files\\Ferrule") {
    WriteRegistryDword(kInstallerPrefsKey, kPrefInstallUpdateRelaunch, 1);
    SetPref(kPrefInstallUpdateDefaultPath, product.c_str());
    SetPref(kPrefInstallUpdateBackupPath, (product + ".bak").c_str());
    SetPref(kPrefInstallUpdateBuildPath, (product + ".new").c_str());
}

// A program of the test's own under a name no other process has, started for the scope:
// a copy of sleep in the folder (on the machine unless given a host folder) that runs for
// the seconds given.
class NamedSleeper {
public:
    NamedSleeper(const std::string& name, const char* seconds, const fs::path& folder = Host("C:\\Tools")) {
        fs::create_directories(folder);
        const fs::path program = folder / name;
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        std::string path = program.string(), time = seconds;
        char* argv[] = {path.data(), time.data(), nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~NamedSleeper() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    NamedSleeper(const NamedSleeper&) = delete;
    NamedSleeper& operator=(const NamedSleeper&) = delete;
    bool Started() const { return pid_ > 0; }
    // Waits until the program has ended, leaving it unreaped (a zombie).
    bool WaitEnded() {
        siginfo_t info{};
        return pid_ > 0 && waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) == 0;
    }
    // Ends the program and waits until it has (it stays unreaped).
    bool End() { return pid_ > 0 && kill(pid_, SIGKILL) == 0 && WaitEnded(); }
    bool HasEnded() {
        siginfo_t info{};
        return pid_ > 0 && waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid != 0;
    }

private:
    pid_t pid_ = -1;
};

class SelfUpdate : public LoggedRootTest {
protected:
    void SetUp() override {
        LoggedRootTest::SetUp();
        logPath = Host("C:\\log.txt");
    }
    // The log of the test's first machine root, also while a fresh one is in place.
    std::string Log() {
        log->WriteOut();
        return ReadHost(logPath);
    }
    std::string RelaunchLog() { return ReadHost(Host("C:\\THITemp\\Ferrule\\relaunchLog.txt")); }
    bool InRelaunchLog(const std::string& line) { return RelaunchLog().find(line + "\r\n") != std::string::npos; }
    RelaunchOutcome Relaunch() {
        fs::create_directories(Host("C:\\THITemp\\Ferrule"));
        return RunRelaunchStep("C:\\THITemp\\Ferrule", "no-such-module", host);
    }

    SelfUpdateHost host;
    fs::path logPath;
};

TEST_F(SelfUpdate, AnInstallerUpdateThatCannotBeNotedForTheRelaunchIsAFailure) {
    WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
    WriteHost(Host("C:\\Program Files\\Ferrule.new\\v.txt"), "2");
    // A damaged store refuses every write.
    SetPref("kept", "1");
    platform::RegShutdown();
    {
        std::fstream f(root.Path() / "registry.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.is_open());
        const std::string junk(8192, 'x');
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    InstallerState state;
    state.productFolder = "C:\\Program Files\\Ferrule.new";
    state.installingItself = state.runningFromInstalledLocation = state.swapPending = true;
    EXPECT_NE(SwapInstallFolders(state), kXOk);
    EXPECT_NE(Log().find("ERROR: the installer update could not be noted for the relaunch"), std::string::npos);
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\v.txt")), "1");
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule.new\\v.txt")), "2");
    platform::RegShutdown();
}

TEST_F(SelfUpdate, TheInstalledInstallerRecordsTheSwapOfItsOwnFolderAndOneRunElsewhereSwapsAtOnce) {
    WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
    WriteHost(Host("C:\\Program Files\\Ferrule.new\\v.txt"), "2");
    WriteHost(Host("C:\\Program Files\\Ferrule.bak\\stale.txt"), "0");
    WriteHost(Host("C:\\THITemp\\Ferrule\\Ferrule"), "copy");
    InstallerState state;
    state.productFolder = "C:\\Program Files\\Ferrule.new";
    state.installingItself = state.runningFromInstalledLocation = state.swapPending = true;
    EXPECT_EQ(SwapInstallFolders(state), kXOk);
    EXPECT_EQ(RelaunchValue(), 1);
    EXPECT_EQ(RegText(kPrefsSubKey, kPrefInstallUpdateDefaultPath), "C:\\Program Files\\Ferrule");
    EXPECT_EQ(RegText(kPrefsSubKey, kPrefInstallUpdateBackupPath), "C:\\Program Files\\Ferrule.bak");
    EXPECT_EQ(RegText(kPrefsSubKey, kPrefInstallUpdateBuildPath), "C:\\Program Files\\Ferrule.new");
    // Nothing is renamed and the copy stays in the temporary folder; an old backup goes.
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\v.txt")), "1");
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule.new\\v.txt")), "2");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.bak")));
    EXPECT_TRUE(fs::exists(Host("C:\\THITemp\\Ferrule\\Ferrule")));
    EXPECT_TRUE(state.swapPending);

    // Run from elsewhere: swapped now, the main application's path reset.
    EXPECT_EQ(kXOk, DeleteRegKeyVal(kInstallerPrefsKey, kPrefInstallUpdateRelaunch));
    SetPref("oldMainAppPath", "C:\\Old\\Main.exe");
    SetPref("installUpdateOldMainAppPath", "C:\\Program Files\\Ferrule\\Main.exe");
    state.runningFromInstalledLocation = false;
    EXPECT_EQ(SwapInstallFolders(state), kXOk);
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\v.txt")), "2");
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule.bak\\v.txt")), "1");
    EXPECT_FALSE(state.swapPending);
    EXPECT_FALSE(fs::exists(Host("C:\\THITemp")));
    EXPECT_EQ(RelaunchValue(), 0);
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt", "mainApp"), "C:\\Program Files\\Ferrule\\Main.exe");
    EXPECT_EQ(RegText(kPrefsSubKey, "oldMainAppPath"), "");
    const std::string log = Log();
    EXPECT_NE(log.find("This is an installer update run remotely.\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("This is not an installer update."), std::string::npos) << log;
    EXPECT_NE(log.find("Resetting mainApp pref to C:\\Old\\Main.exe...\r\n"), std::string::npos) << log;
}

TEST_F(SelfUpdate, TheRelaunchStepSwapsTheFoldersAndStartsTheNewInstaller) {
    WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
    WriteHost(Host("C:\\Program Files\\Ferrule.new\\v.txt"), "2");
    WriteHost(Host("C:\\Program Files\\Ferrule.bak\\stale.txt"), "0");
    RecordSwap();
    EXPECT_EQ(Relaunch(), RelaunchOutcome::Quit);
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\v.txt")), "2");
    EXPECT_EQ(TreeOf(Host("C:\\Program Files\\Ferrule.bak")), (std::map<std::string, std::string>{{"v.txt", "1"}}));
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
    EXPECT_EQ(host.launched, std::vector<std::string>{"C:\\Program Files\\Ferrule\\Ferrule.exe"});
    // Only the relaunch value goes: the paths stay until the next swap. The note of the swap
    // in progress is gone with both renames done.
    EXPECT_EQ(RelaunchValue(), 0);
    EXPECT_EQ(RegText(kPrefsSubKey, "installSwapInProgress"), "");
    EXPECT_EQ(RegText(kPrefsSubKey, kPrefInstallUpdateDefaultPath), "C:\\Program Files\\Ferrule");
    const std::string log = RelaunchLog();
    const std::vector<std::string> lines = {
        "Root Folder C:\\THITemp\\Ferrule",
        "This is an installer update relaunch",
        "defaultPath: C:\\Program Files\\Ferrule, backupPath: C:\\Program Files\\Ferrule.bak, buildPath: "
        "C:\\Program Files\\Ferrule.new",
        "XDeleteDirectoryRecursive: C:\\Program Files\\Ferrule.bak successful",
        "XRenameDirectory: C:\\Program Files\\Ferrule to C:\\Program Files\\Ferrule.bak",
        "XRenameDirectory: C:\\Program Files\\Ferrule.new to C:\\Program Files\\Ferrule",
        "Deleting temp install update folder",
        "Deleting install update reg keys...",
        "Launching app C:\\Program Files\\Ferrule\\Ferrule.exe...",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found + line.size();
    }
    // The new installer deletes the temporary folder: the log is kept beside it, whole.
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\relaunchLog.txt")), log);
}

TEST_F(SelfUpdate, ARelaunchThatCannotSwapClearsItsValueAndLeavesTheInstallerInPlace) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // after the swap of "C:\Program Files\Ferrule" is recorded
        RelaunchOutcome outcome;
        std::string logged;
        std::map<std::string, std::string> installed;    // the tree at the installed path afterwards
        bool logKept = false;                            // the relaunch log kept there as well
        std::map<std::string, std::string> backup = {};  // the backup folder's tree afterwards; none if empty
        std::string loggedBefore = {};                   // a line logged before the line logged
        std::string notLogged = {};                      // a line never logged
    };
    const std::map<std::string, std::string> old = {{"v.txt", "1"}};
    const std::vector<Case> cases = {
        {"a path preference missing",
         [] { EXPECT_EQ(kXOk, DeleteRegKeyVal(kInstallerPrefsKey, kPrefInstallUpdateBackupPath)); },
         RelaunchOutcome::Quit, "An install update path is missing: nothing is renamed", old},
        {"a backup path that is not the swap's", [] { SetPref(kPrefInstallUpdateBackupPath, "C:\\Windows"); },
         RelaunchOutcome::StartNormally, "The install update paths are not those of a swap: nothing is renamed", old},
        {"a build path that is not the swap's", [] { SetPref(kPrefInstallUpdateBuildPath, "C:\\Elsewhere"); },
         RelaunchOutcome::StartNormally, "The install update paths are not those of a swap: nothing is renamed", old},
        {"an installed path that is no folder",
         [] {
             RecordSwap("C:\\Program Files\\Gone");
             WriteHost(Host("C:\\Program Files\\Gone.new\\v.txt"), "2");
         },
         RelaunchOutcome::StartNormally, "The install update paths are not those of a swap: nothing is renamed", old},
        // The system's error is told (a folder cannot take the place of a file), and only the
        // move that was made is logged: the second is never started.
        {"the first rename fails",
         [] { WriteHost(Host("C:\\Program Files\\Ferrule.bak"), "a file"); },
         RelaunchOutcome::Quit,
         "XRenameDirectory from C:\\Program Files\\Ferrule to C:\\Program Files\\Ferrule.bak, error code " +
             std::to_string(ENOTDIR),
         old,
         true,
         {},
         {"XRenameDirectory: C:\\Program Files\\Ferrule to C:\\Program Files\\Ferrule.bak"},
         {"XRenameDirectory: C:\\Program Files\\Ferrule.new to C:\\Program Files\\Ferrule"}},
        // Nothing to swap in: the installer in place starts as it is.
        {"the new folder is gone",
         [] { fs::remove_all(Host("C:\\Program Files\\Ferrule.new")); },
         RelaunchOutcome::StartNormally,
         "The install update folder C:\\Program Files\\Ferrule.new is not there: nothing is renamed",
         old,
         false,
         {}},
        // The swap done and the relaunch value left set (the copy cut off before it deleted it):
        // the backup, the only copy of the old installer, stays.
        {"the swap was done already",
         [] {
             fs::rename(Host("C:\\Program Files\\Ferrule"), Host("C:\\Program Files\\Ferrule.bak"));
             fs::rename(Host("C:\\Program Files\\Ferrule.new"), Host("C:\\Program Files\\Ferrule"));
         },
         RelaunchOutcome::StartNormally,
         "The install update folder C:\\Program Files\\Ferrule.new is not there: nothing is renamed",
         {{"v.txt", "2"}},
         false,
         old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        host.launched.clear();
        WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
        WriteHost(Host("C:\\Program Files\\Ferrule.new\\v.txt"), "2");
        RecordSwap();
        c.prepare();
        EXPECT_EQ(Relaunch(), c.outcome);
        EXPECT_TRUE(InRelaunchLog(c.logged)) << RelaunchLog();
        if (!c.loggedBefore.empty()) {
            const std::string log = RelaunchLog();
            EXPECT_LT(log.find(c.loggedBefore + "\r\n"), log.find(c.logged)) << log;
        }
        if (!c.notLogged.empty()) {
            EXPECT_EQ(RelaunchLog().find(c.notLogged), std::string::npos) << RelaunchLog();
        }
        EXPECT_TRUE(InRelaunchLog("Deleting install update reg keys...")) << RelaunchLog();
        EXPECT_EQ(RelaunchValue(), 0) << "the next start is an ordinary one";
        EXPECT_EQ(RegText(kPrefsSubKey, "installSwapInProgress"), "") << "nothing is left for a repair";
        auto installed = TreeOf(Host("C:\\Program Files\\Ferrule"));
        EXPECT_EQ(installed.erase("relaunchLog.txt") == 1, c.logKept);
        EXPECT_EQ(installed, c.installed);
        if (c.backup.empty())
            EXPECT_FALSE(fs::is_directory(Host("C:\\Program Files\\Ferrule.bak")));
        else
            EXPECT_EQ(TreeOf(Host("C:\\Program Files\\Ferrule.bak")), c.backup);
        EXPECT_TRUE(host.launched.empty());
    }
}

// The relaunch preferences can be written by an install script: a swap recorded for any
// folder but the installer's installed one, or one that leads off the machine through a
// link, is refused. Nothing is deleted, renamed, kept or started there; the relaunch value
// goes and an ordinary start follows.
TEST_F(SelfUpdate, ARelaunchOfAnyFolderButTheInstallersOwnOnTheMachineIsRefused) {
    const fs::path outside = th::test::MakeTempDir("relaunch-outside");
    // Folders of the shape a swap leaves, each with a file.
    auto placeSwap = [](const fs::path& product) {
        WriteHost(product / "Ferrule", "old");
        WriteHost(product.string() + ".new/Ferrule", "new");
        WriteHost(product.string() + ".bak/Ferrule", "older");
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;  // with the installer installed and its update beside it
        const char* recorded;           // the installed path recorded
    } cases[] = {
        {"host folders outside the machine", [&] { placeSwap(outside / "X"); }, nullptr},
        {"another folder of the machine", [&] { placeSwap(Host("C:\\Apps\\Prod")); }, "C:\\Apps\\Prod"},
        {"the installer's own, its update a link to a folder outside",
         [&] {
             placeSwap(outside / "N");
             fs::remove_all(Host("C:\\Program Files\\Ferrule.new"));
             fs::create_directory_symlink(outside / "N.new", Host("C:\\Program Files\\Ferrule.new"));
         },
         "C:\\Program Files\\Ferrule"},
        {"the installer's own, its backup a link to a folder outside",
         [&] {
             placeSwap(outside / "B");
             fs::create_directory_symlink(outside / "B.bak", Host("C:\\Program Files\\Ferrule.bak"));
         },
         "C:\\Program Files\\Ferrule"},
        {"the installer's own reached through a program files folder outside",
         [&] {
             fs::rename(Host("C:\\Program Files"), outside / "Program Files");
             fs::create_directory_symlink(outside / "Program Files", Host("C:\\Program Files"));
         },
         "C:\\Program Files\\Ferrule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th::test::ScopedMachineRoot fresh;
        fs::remove_all(outside);
        fs::create_directories(outside);
        host.launched.clear();
        WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
        WriteHost(Host("C:\\Program Files\\Ferrule.new\\v.txt"), "2");
        c.prepare();
        RecordSwap(c.recorded ? c.recorded : (outside / "X").string());
        const auto outsideBefore = TreeOf(outside);
        const auto installedBefore = TreeOf(Host("C:\\Program Files"));
        const auto appsBefore = TreeOf(Host("C:\\Apps"));
        EXPECT_EQ(Relaunch(), RelaunchOutcome::StartNormally);
        const std::string product = c.recorded ? c.recorded : (outside / "X").string();
        EXPECT_TRUE(InRelaunchLog("The install update folder " + product +
                                  " is not the installer's own on this machine: nothing is renamed"))
            << RelaunchLog();
        EXPECT_EQ(RelaunchValue(), 0) << "the next start is an ordinary one";
        EXPECT_EQ(RegText(kPrefsSubKey, "installSwapInProgress"), "");
        EXPECT_TRUE(host.launched.empty());
        EXPECT_EQ(TreeOf(outside), outsideBefore);
        EXPECT_EQ(TreeOf(Host("C:\\Program Files")), installedBefore);
        EXPECT_EQ(TreeOf(Host("C:\\Apps")), appsBefore);
    }
}

// Counts the wait's pauses, each of which takes the time given (none by default); onSleep
// runs at each pause with its number (from 1).
struct PauseCountingHost : SelfUpdateHost {
    void Sleep(uint32) override {
        ++pauses;
        if (onSleep) onSleep(pauses);
        if (pauseTime.count() > 0) std::this_thread::sleep_for(pauseTime);
    }
    int pauses = 0;
    std::chrono::milliseconds pauseTime{0};
    std::function<void(int)> onSleep;
};

TEST_F(SelfUpdate, TheWaitForTheOldInstallerEndsWithItAndIsBounded) {
    const std::string name = "suw" + std::to_string(getpid());
    // Limits no test waits out: they bound a wait that never ends.
    constexpr uint32 kHangLimitMs = 60000;
    {
        // Ended but not yet reaped by its parent (a name short enough to be the zombie's
        // kernel name too): it counts as gone at the first look.
        NamedSleeper ended(name, "0");
        ASSERT_TRUE(ended.Started());
        ASSERT_TRUE(ended.WaitEnded());
        PauseCountingHost counting;
        EXPECT_TRUE(WaitForOtherInstances(name.c_str(), kHangLimitMs, counting));
        EXPECT_EQ(counting.pauses, 0);
    }
    {
        // Running, it is waited for, in pauses, until it ends (here during the third pause);
        // the look after that pause ends the wait.
        NamedSleeper running(name, "60");
        ASSERT_TRUE(running.Started());
        PauseCountingHost counting;
        counting.onSleep = [&](int pause) {
            if (pause == 3) {
                EXPECT_TRUE(running.End());
            }
        };
        EXPECT_TRUE(WaitForOtherInstances(name.c_str(), kHangLimitMs, counting));
        EXPECT_EQ(counting.pauses, 3);
    }
    {
        // The bound is wall-clock time, however long each look and pause takes: with pauses
        // ten times a slice, a 300 ms limit is over after two of them at most (15 if the
        // pauses asked for were added up), and it is never over before 300 ms.
        NamedSleeper stays(name, "60");
        ASSERT_TRUE(stays.Started());
        PauseCountingHost slow;
        slow.pauseTime = 200ms;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(WaitForOtherInstances(name.c_str(), 300, slow));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, 299ms);
        EXPECT_LE(slow.pauses, 2);
        EXPECT_FALSE(stays.HasEnded());
    }
    {
        // The same program name outside the machine root is another machine's.
        NamedSleeper elsewhere(name, "60", th::test::MakeTempDir("elsewhere"));
        ASSERT_TRUE(elsewhere.Started());
        PauseCountingHost counting;
        EXPECT_TRUE(WaitForOtherInstances(name.c_str(), kHangLimitMs, counting));
        EXPECT_EQ(counting.pauses, 0);
    }
}

// Each package's script copies its own file to "C:\Inst\<name>.txt" and then runs its body.
void AddSequencePackage(std::string& list, const std::string& name, const std::string& body) {
    WriteHost(Host("C:\\Pkg\\" + name + ".txt"),
              "SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Inst\" COPY_FILE = \"" + name + ".txt\" DO_COPY\n" + body);
    list += "FORCE_PACKAGE = \"" + name + "\"; \"" + name + " package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"" + name +
            ".txt\"; FREE = false; APPQUIT = \"\"\n";
}

TEST_F(SelfUpdate, ASelfUpdateListInstallsInOrderAndStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        std::string secondBody;
        XResult result;
        bool thirdInstalled;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"all install", "", kXOk, true, {}},
        {"the second fails",
         "SHOW_INSTRUCTIONS = \"Nowhere.txt\"",
         kXErrFailed,
         false,
         {"Error|An error occurred while installing the package B.|OK"}},
        // Cancelled at its instructions: passed over without a record entry.
        {"the second is cancelled", "SHOW_INSTRUCTIONS = \"B.txt\"", kXOk, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        std::string list;
        AddSequencePackage(list, "A", "");
        AddSequencePackage(list, "B", c.secondBody);
        AddSequencePackage(list, "C", "");
        WriteHost(Host("C:\\Pkg\\Sequence.txt"), list);
        InstallerState state;
        state.packageFolder = "C:\\Pkg";
        struct CancellingHost : SelfUpdateHost {
            int32 ShowInstructions(const XString&) override { return 2; }
        } cancelling;
        FakeDialogs dialogs;
        EXPECT_EQ(RunSequence("C:\\Pkg\\Sequence.txt", state, cancelling, dialogs), c.result) << Log();
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(RecordedVersion("A"), "2.0");
        EXPECT_EQ(RecordedVersion("B"), c.result == kXOk && c.secondBody.empty() ? "2.0" : "");
        EXPECT_EQ(fs::exists(Host("C:\\Inst\\C.txt")), c.thirdInstalled);
        EXPECT_EQ(RecordedVersion("C"), c.thirdInstalled ? "2.0" : "");
    }
    FakeDialogs dialogs;
    InstallerState state;
    EXPECT_EQ(RunSequence("C:\\Pkg\\Missing.txt", state, host, dialogs), kXErrFailed);
    EXPECT_TRUE(dialogs.messages.empty());
}

// The installer's own package and another product's, installed in either order in one
// session: the product is swapped by its script, and the installer's own swap waits for
// the quit, where it is recorded for the relaunch step with the installer's folders.
TEST_F(SelfUpdate, TheInstallersOwnSwapWaitsForTheQuitWhileAnotherProductSwapsItsOwn) {
    for (const bool itselfFirst : {true, false}) {
        SCOPED_TRACE(itselfFirst ? "Ferrule, then AppX" : "AppX, then Ferrule");
        th::test::ScopedMachineRoot fresh;
        for (const char* product : {"Ferrule", "AppX"}) {
            const std::string name = product;
            WriteHost(Host("C:\\Program Files\\" + name + "\\v.txt"), "1");
            WriteHost(Host("C:\\Pkg\\" + name + "\\v.txt"), "2");
            std::string script = "SET INSTALL_ROOT = \"C:\\Program Files\" SET PRODUCT_DIR = \"" + name +
                                 "\"\nSET_SOURCE_DIR = \"C:\\Pkg\\" + name +
                                 "\" SET_DEST_DIR = \"\" COPY_ALL DO_COPY\n";
            if (name == "Ferrule") script += "SET_DEST_DIR = \"%TEMP_DIR%\\Ferrule\" COPY_ALL DO_COPY\n";
            WriteHost(Host("C:\\Pkg\\" + name + ".txt"), script + "SWAP_INSTALL_FOLDERS\n");
        }
        PackageRecordList records;
        std::vector<PackageRow> rows;
        for (const char* name :
             itselfFirst ? std::vector<const char*>{"Ferrule", "AppX"} : std::vector<const char*>{"AppX", "Ferrule"}) {
            records.Add(std::make_unique<PackageRecord>(name, "", "", "2.0", (std::string(name) + ".txt").c_str(), "",
                                                        "", "", "", kPackageFree));
            PackageRow row;
            row.cells[kCellName] = name;
            row.cells[kCellVersion] = "2.0";
            row.cells[kCellState] = kStateNeedsUpdate;
            rows.push_back(row);
        }
        InstallerState state;
        state.packageFolder = "C:\\Pkg";
        state.runningFromInstalledLocation = true;
        FakeDialogs dialogs;
        InstallFlow flow(state, host, dialogs, records);
        ASSERT_EQ(flow.InstallRows(rows, false, nullptr), kXOk);

        EXPECT_EQ(ReadHost(Host("C:\\Program Files\\AppX\\v.txt")), "2");
        EXPECT_EQ(ReadHost(Host("C:\\Program Files\\AppX.bak\\v.txt")), "1");
        EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\v.txt")), "1");
        EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule.new\\v.txt")), "2");
        EXPECT_TRUE(fs::exists(Host("c:\\THITemp\\Ferrule\\v.txt"))) << "the copy that swaps at quit stays";
        EXPECT_FALSE(state.installingItself);
        EXPECT_FALSE(state.swapPending);
        EXPECT_STREQ(state.ownUpdateFolder.CStr(), "C:\\Program Files\\Ferrule.new");
        EXPECT_EQ(RelaunchValue(), 0) << "nothing recorded before the quit";

        // The quit's steps: the installer's own swap is recorded and its copy started.
        host.launched.clear();
        ASSERT_TRUE(ResumeOwnUpdate(state));
        EXPECT_EQ(SwapInstallFolders(state), kXOk);
        EXPECT_TRUE(LaunchTemporaryInstaller(state, host));
        EXPECT_EQ(RelaunchValue(), 1);
        EXPECT_EQ(RegText(kPrefsSubKey, kPrefInstallUpdateDefaultPath), "C:\\Program Files\\Ferrule");
        EXPECT_EQ(RegText(kPrefsSubKey, kPrefInstallUpdateBuildPath), "C:\\Program Files\\Ferrule.new");
        EXPECT_EQ(host.launched, std::vector<std::string>{"c:\\THITemp\\Ferrule\\Ferrule.exe"});
        EXPECT_FALSE(ResumeOwnUpdate(state)) << "once";
    }
}

// Rows of packages installed from the installed location in one session: the installer's
// own row ("Ferrule") and others, each with its script in C:\Pkg.
class OwnUpdate : public SelfUpdate {
protected:
    XResult InstallRows(const std::vector<std::string>& names) {
        std::vector<PackageRow> rows;
        for (const std::string& name : names) {
            if (FindPackageScript(records, name.c_str()).IsEmpty())
                records.Add(std::make_unique<PackageRecord>(name.c_str(), "", "", "2.0", (name + ".txt").c_str(), "",
                                                            "", "", "", kPackageFree));
            PackageRow row;
            row.cells[kCellName] = name.c_str();
            row.cells[kCellVersion] = "2.0";
            row.cells[kCellState] = kStateNeedsUpdate;
            rows.push_back(row);
        }
        InstallFlow flow(state, host, dialogs, records);
        return flow.InstallRows(rows, true, nullptr);
    }

    // A session of the installed installer ("v.txt" 1) with its package's new files
    // ("v.txt" 2) in the machine root in place.
    void NewSession() {
        records.MakeEmpty();
        state = InstallerState();
        state.packageFolder = "C:\\Pkg";
        state.runningFromInstalledLocation = true;
        WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
        WriteHost(Host("C:\\Pkg\\Ferrule\\v.txt"), "2");
    }

    PackageRecordList records;
    InstallerState state;
    FakeDialogs dialogs;
};

// The installer's own update is kept for the quit only when its row's install ended well:
// failed, stopped or cancelled after its SET PRODUCT_DIR, before its SWAP_INSTALL_FOLDERS or
// after it, it is dropped with its ".new" folder and the installer in place stays; nothing is
// recorded for a relaunch, and the quit has nothing to swap or launch.
TEST_F(OwnUpdate, AFailedStoppedOrCancelledUpdateOfTheInstallerIsDroppedWithItsNewFolder) {
    const std::string head =
        "SET INSTALL_ROOT = \"C:\\Program Files\" SET PRODUCT_DIR = \"Ferrule\"\n"
        "SET_SOURCE_DIR = \"C:\\Pkg\\Ferrule\" SET_DEST_DIR = \"%TEMP_DIR%\\Ferrule\" COPY_ALL DO_COPY\n";
    const std::string tail = "SET_DEST_DIR = \"%PRODUCT_DIR%\" COPY_ALL DO_COPY\nSWAP_INSTALL_FOLDERS\n";
    const std::string missing = "SET_SOURCE_DIR = \"C:\\Pkg\\Missing\"\nCOPY_ALL\n";
    struct Case {
        const char* name;
        std::string script;
        int stopAtCopy;  // a stop asked once this many copies are done; 0 for none
        XResult result;
        const char* logged;
    } cases[] = {
        {"failed", head + missing + tail, 0, kXErrFailed, "COPY_ALL: Error - Source dir does not exist"},
        {"failed after its swap statement", head + tail + missing, 0, kXErrFailed,
         "COPY_ALL: Error - Source dir does not exist"},
        {"stopped", head + tail, 1, kXErrFailed, "RunInstallScript: Stopped before SET_DEST_DIR"},
        {"stopped after its swap statement", head + tail + "SET_DEST_DIR = \"C:\\Extra\" COPY_ALL DO_COPY\nCOPY_ALL\n",
         3, kXErrFailed, "RunInstallScript: Stopped before COPY_ALL"},
        {"cancelled", head + "SHOW_INSTRUCTIONS = \"Note.txt\"\n" + tail, 0, kXOk, "SHOW_INSTRUCTIONS: Note.txt"},
    };
    struct Stopper {
        ~Stopper() { ClearInstallerStop(); }
    } clear;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        NewSession();
        WriteHost(Host("C:\\Pkg\\Note.txt"), "Read me.");
        WriteHost(Host("C:\\Pkg\\Ferrule.txt"), c.script);
        host.instructionsAnswer = 2;  // the cancelled case's only question
        int copies = 0;
        host.onProgress = [&c, &copies](const std::string& text) {
            if (text == "Copying complete." && ++copies == c.stopAtCopy) RequestInstallerStop();
        };
        EXPECT_EQ(InstallRows({"Ferrule"}), c.result);
        ClearInstallerStop();
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_NE(Log().find("The installer's update in C:\\Program Files\\Ferrule.new was not installed whole: it is "
                             "not swapped in\r\n"),
                  std::string::npos)
            << Log();
        EXPECT_TRUE(state.ownUpdateFolder.IsEmpty());
        EXPECT_FALSE(state.swapPending);
        EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
        EXPECT_EQ(TreeOf(Host("C:\\Program Files\\Ferrule")), (std::map<std::string, std::string>{{"v.txt", "1"}}));
        EXPECT_FALSE(ResumeOwnUpdate(state));
        EXPECT_FALSE(LaunchTemporaryInstaller(state, host));
        EXPECT_EQ(RelaunchValue(), 0);
        for (const char* name :
             {kPrefInstallUpdateDefaultPath, kPrefInstallUpdateBackupPath, kPrefInstallUpdateBuildPath})
            EXPECT_EQ(RegText(kPrefsSubKey, name), "") << name;
    }
    host.onProgress = nullptr;
    host.instructionsAnswer = 1;

    // Installed well once, then failed again in the same session: the second install made
    // the ".new" folder anew, so the first update is gone with it.
    th::test::ScopedMachineRoot fresh;
    NewSession();
    WriteHost(Host("C:\\Pkg\\Ferrule.txt"), head + tail);
    ASSERT_EQ(InstallRows({"Ferrule"}), kXOk) << Log();
    EXPECT_STREQ(state.ownUpdateFolder.CStr(), "C:\\Program Files\\Ferrule.new");
    WriteHost(Host("C:\\Pkg\\Ferrule.txt"), head + "SET_SOURCE_DIR = \"C:\\Pkg\\Missing\"\nCOPY_ALL\n" + tail);
    EXPECT_EQ(InstallRows({"Ferrule"}), kXErrFailed);
    EXPECT_TRUE(state.ownUpdateFolder.IsEmpty());
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
    EXPECT_FALSE(ResumeOwnUpdate(state));
}

// Another product's swap left pending by its failed install is never taken: not as the
// installer's own update by the installer's row that follows (which sets no PRODUCT_DIR),
// and not by another package's SWAP_INSTALL_FOLDERS.
TEST_F(OwnUpdate, AnotherProductsPendingSwapIsNeverTakenForTheInstallersOrAnotherPackages) {
    state.packageFolder = "C:\\Pkg";
    state.runningFromInstalledLocation = true;
    WriteHost(Host("C:\\Program Files\\Ferrule\\v.txt"), "1");
    WriteHost(Host("C:\\Apps\\Prod\\v.txt"), "1");
    WriteHost(Host("C:\\Pkg\\note.txt"), "note");
    WriteHost(Host("C:\\Pkg\\Prod.txt"),
              "SET INSTALL_ROOT = \"C:\\Apps\" SET PRODUCT_DIR = \"Prod\"\n"
              "SET_SOURCE_DIR = \"C:\\Pkg\\Missing\" SET_DEST_DIR = \"\" COPY_ALL DO_COPY\n");
    WriteHost(Host("C:\\Pkg\\Ferrule.txt"),
              "SET_SOURCE_DIR = \"C:\\Pkg\" SET_DEST_DIR = \"C:\\Program Files\\Ferrule\" COPY_FILE = \"note.txt\" "
              "DO_COPY\n");
    WriteHost(Host("C:\\Pkg\\Other.txt"), "SWAP_INSTALL_FOLDERS\n");

    EXPECT_EQ(InstallRows({"Prod"}), kXErrFailed);
    EXPECT_TRUE(fs::exists(Host("C:\\Apps\\Prod.new"))) << "what the failed script made stays";
    EXPECT_FALSE(state.swapPending) << "the pending swap ended with its row";
    EXPECT_EQ(InstallRows({"Ferrule", "Other"}), kXOk);
    EXPECT_EQ(ReadHost(Host("C:\\Program Files\\Ferrule\\note.txt")), "note");
    EXPECT_TRUE(state.ownUpdateFolder.IsEmpty());
    EXPECT_FALSE(ResumeOwnUpdate(state));
    EXPECT_FALSE(LaunchTemporaryInstaller(state, host));
    EXPECT_EQ(ReadHost(Host("C:\\Apps\\Prod\\v.txt")), "1");
    EXPECT_FALSE(fs::exists(Host("C:\\Apps\\Prod.bak")));
    EXPECT_EQ(RelaunchValue(), 0);
    EXPECT_EQ(RegText(kPrefsSubKey, kPrefInstallUpdateDefaultPath), "");
}

TEST_F(SelfUpdate, OnlyARecordedSwapLaunchesTheTemporaryCopy) {
    struct Case {
        bool installed, itself, pending, launches;
    };
    for (const Case& c : std::vector<Case>{{true, true, true, true},
                                           {false, true, true, false},
                                           {true, false, true, false},
                                           {true, true, false, false}}) {
        host.launched.clear();
        InstallerState state;
        state.runningFromInstalledLocation = c.installed;
        state.installingItself = c.itself;
        state.swapPending = c.pending;
        EXPECT_EQ(LaunchTemporaryInstaller(state, host), c.launches);
        EXPECT_EQ(host.launched, c.launches ? std::vector<std::string>{"c:\\THITemp\\Ferrule\\Ferrule.exe"}
                                            : std::vector<std::string>{});
    }
    EXPECT_NE(Log().find("Launching temp dir Ferrule: c:\\THITemp\\Ferrule\\Ferrule.exe\r\n"), std::string::npos);
}

TEST_F(SelfUpdate, LaunchingAWindowsProgramNameRunsTheProgramWithoutItsExeEnding) {
    ProgressHost real;
    // It leaves the number of its arguments: its own path is its only one (argv[0]). Started
    // by its descriptor, a script's $0 is no path of it: it writes where it was started, in
    // its own folder.
    WriteHost(Host("C:\\App\\Run"), "#!/bin/sh\necho $# > Run.tmp && mv Run.tmp Run.ran\n");
    chmod(Host("C:\\App\\Run").c_str(), 0755);
    EXPECT_EQ(real.LaunchApp("C:\\App\\Run.exe"), kXOk);
    EXPECT_TRUE(th::test::WaitUntil([] { return fs::exists(Host("C:\\App\\Run.ran")); }, 10s, 20ms));
    EXPECT_EQ(ReadHost(Host("C:\\App\\Run.ran")), "0\n");
    EXPECT_EQ(real.LaunchApp("C:\\App\\Missing.exe"), kXErrFailed);
}

TEST_F(SelfUpdate, RestartAndShutdownRunTheConfiguredProgramOnTheEmbeddedSystemOnly) {
    struct Case {
        const char* name;
        bool embedded, restart, configured;
        const char* mark;  // the program that ran, or null
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"restart", true, true, true, "C:\\Power\\restart.ran", "XPEPowerAction: restart started: C:\\Power\\restart"},
        {"shutdown", true, false, true, "C:\\Power\\shutdown.ran",
         "XPEPowerAction: shutdown started: C:\\Power\\shutdown"},
        {"unset", true, true, false, nullptr, "XPEPowerAction: restart is not available on this system"},
        {"not embedded", false, true, true, nullptr, "XPEPowerAction: no restart outside the embedded system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        for (const char* program : {"C:\\Power\\restart", "C:\\Power\\shutdown"}) {
            WriteHost(Host(program), "#!/bin/sh\n: > '" + Host(program).string() + ".ran'\n");
            chmod(Host(program).c_str(), 0755);
        }
        if (c.configured) {
            platform::RegKey key = 0;
            ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, platform::kPlatformKey, key), kXOk);
            EXPECT_EQ(kXOk, platform::RegSetString(key, platform::kRestartCommandValue, "C:\\Power\\restart"));
            EXPECT_EQ(kXOk, platform::RegSetString(key, platform::kShutdownCommandValue, "C:\\Power\\shutdown"));
            EXPECT_EQ(kXOk, platform::RegCloseKey(key));
        }
        host.embedded = c.embedded;
        InstallerState state;
        state.restartRequested = c.restart;
        state.shutdownRequested = !c.restart;
        XPEPowerAction(state, host);
        if (c.mark) {
            EXPECT_TRUE(th::test::WaitUntil([&] { return fs::exists(Host(c.mark)); }, 10s, 20ms));
        }
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(fs::exists(Host("C:\\Power\\restart.ran")) + fs::exists(Host("C:\\Power\\shutdown.ran")),
                  c.mark ? 1 : 0);
        EXPECT_NE(Log().find(std::string(c.logged) + "\r\n"), std::string::npos) << Log();
    }
    // Nothing asked: nothing logged.
    InstallerState state;
    const size_t before = Log().size();
    XPEPowerAction(state, host);
    EXPECT_EQ(Log().size(), before);
}

// The restart program's value can be written by an install script: a program outside the
// machine, named by a host path or reached through a link on the machine, is not started.
TEST_F(SelfUpdate, ARestartProgramOutsideTheMachineIsNotStarted) {
    const fs::path outside = th::test::MakeTempDir("power-outside") / "restart";
    WriteHost(outside, "#!/bin/sh\n: > '" + outside.string() + ".ran'\n");
    chmod(outside.c_str(), 0755);
    struct Case {
        const char* name;
        std::string value;  // the restart program configured
    } cases[] = {
        {"a host path", outside.string()},
        {"a link on the machine", "C:\\Power\\restart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        fs::create_directories(Host("C:\\Power"));
        fs::create_symlink(outside, Host("C:\\Power\\restart"));
        platform::RegKey key = 0;
        ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, platform::kPlatformKey, key), kXOk);
        EXPECT_EQ(kXOk, platform::RegSetString(key, platform::kRestartCommandValue, c.value));
        EXPECT_EQ(kXOk, platform::RegCloseKey(key));
        std::string command;
        EXPECT_EQ(platform::RequestPowerAction(platform::PowerRequest::Restart, &command),
                  platform::PowerResult::Refused);
        EXPECT_EQ(command, c.value);
        host.embedded = true;
        InstallerState state;
        state.restartRequested = true;
        XPEPowerAction(state, host);
        EXPECT_NE(Log().find("XPEPowerAction: restart refused: " + c.value + " lies outside the machine\r\n"),
                  std::string::npos)
            << Log();
    }
    // Refused before any start: nothing was launched to run it.
    EXPECT_FALSE(fs::exists(outside.string() + ".ran"));
}

}  // namespace

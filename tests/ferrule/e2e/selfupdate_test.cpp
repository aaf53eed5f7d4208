// Self-update end to end: the real Ferrule in a fresh machine root under the test run's X
// display. The installed installer updates itself across three processes (it, its copy in
// the temporary folder, the new installed one), and the time of that hand-over is printed
// beside the fixed waits it replaces; an update of the installer that failed, was stopped,
// or was never its own (another product's pending swap) is never swapped in; the copy
// killed between its two steps leaves a whole installer and is repaired at its next start;
// a self-update list stops at its failing entry; a restart asked for by a script runs the
// configured restart program.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FerruleE2eSupport.h"
#include "X11ScreenSupport.h"
#include "platform/Power.h"
#include "platform/Process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using namespace ferrule_e2e;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
bool HasValue(const char* subKey, const char* name) {
    platform::RegKey key = 0;
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, subKey, key) != 0) return false;
    uint32 type = 0;
    std::vector<uint8> data;
    const bool found = platform::RegQueryValue(key, name, type, data) == 0;
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    return found;
}

// A package list of one package, which a new installer finds in its folder and shows.
constexpr const char* kSoloList =
    "PACKAGE = \"Solo\"; \"Solo package\"; \"Demo\"; \"1.0\"; SCRIPT_FILE = \"Solo.txt\"; FREE = true; "
    "APPQUIT = \"\"\n";

// The Ferrule processes that run in a folder below the machine root: those the test's
// installers started.
std::vector<uint32> InstallersInRoot(const fs::path& root) {
    std::vector<uint32> found;
    for (const uint32 pid : platform::ProcessesWithModule("Ferrule")) {
        std::error_code ec;
        const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
        if (!ec && cwd.string().rfind(root.string(), 0) == 0) found.push_back(pid);
    }
    return found;
}

void EndInstallersInRoot(const fs::path& root) {
    for (const uint32 pid : InstallersInRoot(root))
        (void)platform::TerminateProcess(pid, 5000);  // one that has ended already is gone too
}

class FerruleSelfUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        if (!screen_.Ok()) GTEST_SKIP() << "no X display";
    }
    th::test::X11Screen screen_;
};

// The main window (1028 x 784) centred on the 1280 x 1024 test screen; its first row below
// the list's header, Install at 24,712-204,746.
constexpr int kWindowLeft = 126;
constexpr int kWindowTop = 120;

// Selects the list's first row and clicks Install until the install starts.
void InstallFirstRow(th::test::X11Screen& screen, const Ferrule& program) {
    const int rowY = kWindowTop + 72 + 20 + 12;
    const int buttonTop = kWindowTop + 712;
    auto selected = [&] { return screen.Pixel(kWindowLeft + 100, rowY)[2] > 120; };
    auto install = [&] { return screen.InkWidth(kWindowLeft + 24, buttonTop, 180, 34); };
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!selected()) screen.Click(kWindowLeft + 200, rowY);
            return WaitUntil([&] { return selected() && install() > 0; }, 1s);
        },
        20s))
        << program.Log();
    // The click may come before the button takes it: repeated until the install starts.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!selected()) screen.Click(kWindowLeft + 200, rowY);
            screen.Click(kWindowLeft + 114, buttonTop + 17);
            return WaitUntil([&] { return Contains(program.Log(), "Set Product Directory:"); }, 1s);
        },
        20s))
        << program.Log();
}

// The installer's own package: the new program with its System folder and a mark, copied
// to the temporary folder (the copy that swaps the folders) and into the product folder,
// which the script finds in place and so fills its ".new" beside it.
void PlaceInstallerPackage() {
    Write("C:\\Pkg\\Packages.txt",
          "PACKAGE = \"Ferrule\"; \"Package installer\"; \"System\"; \"2.0\"; SCRIPT_FILE = \"Ferrule.txt\"; "
          "FREE = true; APPQUIT = \"\"\n");
    PlaceInstaller("C:\\Pkg\\Ferrule");
    Write("C:\\Pkg\\Ferrule\\new.txt", "new");
    // The new installer finds a list in its folder and shows it.
    Write("C:\\Pkg\\Ferrule\\Packages.txt", kSoloList);
    Write("C:\\Pkg\\Ferrule.txt",
          "SET INSTALL_ROOT = \"C:\\Program Files\"\nSET PRODUCT_DIR = \"Ferrule\"\n"
          "SET_SOURCE_DIR = \"C:\\Pkg\\Ferrule\"\nSET_DEST_DIR = \"\"\nCOPY_ALL\nDO_COPY\n"
          "SET_DEST_DIR = \"%TEMP_DIR%\\Ferrule\"\nCOPY_ALL\nDO_COPY\n"
          "SWAP_INSTALL_FOLDERS\nQUIT_INSTALLER\n");
}

struct HandOver {
    double ms = 0;  // from the old installer's quit to the new one's shown window
    std::string relaunchLog;
    std::string waitLine;  // the copy's wait for the old installer
};

// One self-update from the installed location; the checks of its three processes.
void SelfUpdateOnce(th::test::X11Screen& screen, HandOver& out) {
    th::test::ScopedMachineRoot root;
    PlaceInstaller("C:\\Program Files\\Ferrule");
    Write("C:\\Program Files\\Ferrule\\old.txt", "old");
    PlaceInstallerPackage();

    Ferrule old("C:\\Program Files\\Ferrule", {"-PC:\\Pkg\\Packages.txt"}, Host("C:\\Program Files\\Ferrule\\Ferrule"));
    ASSERT_TRUE(old.WaitFor("Package list shown: 1 rows")) << old.Log();
    ASSERT_TRUE(Contains(old.Log(), "Is running from installed location")) << old.Log();
    InstallFirstRow(screen, old);
    if (::testing::Test::HasFatalFailure()) return;

    // The quit starts with the launch of the copy; the new installer's log is the one at
    // the installed path that never launched a copy. The copy's log goes with the
    // temporary folder, so it is read while it is there.
    const std::string installedLog = "C:\\Program Files\\Ferrule\\log.txt";
    const std::string relaunchLog = "c:\\THITemp\\Ferrule\\relaunchLog.txt";
    Clock::time_point quit{}, shown{};
    const bool handedOver = WaitUntil(
        [&] {
            const Clock::time_point now = Clock::now();
            const std::string log = Read(installedLog);
            if (quit == Clock::time_point{} && Contains(log, "Launching temp dir Ferrule:")) quit = now;
            const std::string relaunch = Read(relaunchLog);
            if (relaunch.size() > out.relaunchLog.size()) out.relaunchLog = relaunch;
            if (quit != Clock::time_point{} && !Contains(log, "Launching temp dir Ferrule:") &&
                Contains(log, "myMainWnd shown...")) {
                shown = now;
                return true;
            }
            return false;
        },
        60s, 5ms);
    const std::string newLog = Read(installedLog);
    EndInstallersInRoot(root.Path());
    ASSERT_TRUE(handedOver) << "old:\n"
                            << Read("C:\\Program Files\\Ferrule.bak\\log.txt") << "\nnew:\n"
                            << newLog << "\nrelaunch:\n"
                            << out.relaunchLog;
    out.ms = std::chrono::duration<double, std::milli>(shown - quit).count();
    const size_t waitLine = out.relaunchLog.find("The old installer ");
    out.waitLine = waitLine == std::string::npos
                       ? ""
                       : out.relaunchLog.substr(waitLine, out.relaunchLog.find('\r', waitLine) - waitLine);
    EXPECT_TRUE(old.Ended(10s));

    // The copy swapped the folders and cleared its value; the new installer deleted the
    // temporary folder and wrote its own record entry.
    // The copy's log (its lines in full are the engine test's).
    for (const char* line : {"This is an installer update relaunch",
                             "XRenameDirectory: C:\\Program Files\\Ferrule.new to C:\\Program Files\\Ferrule",
                             "Launching app C:\\Program Files\\Ferrule\\Ferrule.exe..."})
        EXPECT_TRUE(Contains(out.relaunchLog, line)) << line << "\n" << out.relaunchLog;
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule\\new.txt"), "new");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule\\old.txt")));
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule.bak\\old.txt"), "old");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
    EXPECT_FALSE(fs::exists(Host("c:\\THITemp")));
    EXPECT_FALSE(HasValue("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateRelaunch"));
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateDefaultPath"), "C:\\Program Files\\Ferrule");
    EXPECT_TRUE(Contains(newLog, "Is running from installed location")) << newLog;
    EXPECT_TRUE(Contains(newLog, "Deleted temp directory: c:\\THITemp")) << newLog;
    // The list install recorded the package's "2.0"; the new installer its own version.
    EXPECT_EQ(Recorded("Ferrule"), "1.0.023");
    EXPECT_TRUE(InstallersInRoot(root.Path()).empty());
}

TEST_F(FerruleSelfUpdate, TheInstalledInstallerUpdatesItselfAcrossThreeProcesses) {
    // The hand-over, three times: the copy renames once the old installer has ended instead
    // of after fixed waits (the old installer's 2000 ms pause, the copy's 4000 ms).
    constexpr double kFixedWaitsMs = 2000 + 4000;
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        HandOver handOver;
        SelfUpdateOnce(screen_, handOver);
        if (HasFatalFailure()) return;
        times.push_back(handOver.ms);
        std::printf("run %d: hand-over %.0f ms (%s)\n", run + 1, handOver.ms, handOver.waitLine.c_str());
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "self-update hand-over (old installer's quit to the new one's window), 3 runs: min %.0f ms, median %.0f "
        "ms, max %.0f ms; fixed waits alone %.0f ms (median %.2fx of them)\n",
        times[0], times[1], times[2], kFixedWaitsMs, times[1] / kFixedWaitsMs);
}

// Selects the list's row (0 first; rows 25 pixels apart) and clicks Install until the
// log shows the line the install writes.
void InstallRow(th::test::X11Screen& screen, const Ferrule& program, int index, const std::string& started) {
    const int rowY = kWindowTop + 72 + 20 + 25 * index + 12;
    const int buttonTop = kWindowTop + 712;
    auto selected = [&] { return screen.Pixel(kWindowLeft + 100, rowY)[2] > 120; };
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!selected()) screen.Click(kWindowLeft + 200, rowY);
            screen.Click(kWindowLeft + 114, buttonTop + 17);
            return WaitUntil([&] { return Contains(program.Log(), started); }, 1s);
        },
        30s))
        << program.Log();
}

// The installer's own row and then another product's, installed in one session from the
// installed location, and the close box: the product's script swaps its folder (a copy
// after the swap lands in it), the installer's own swap is recorded at the quit, its copy
// swaps the installer's folders and starts the new installer, and the relaunch step's log
// is kept beside the installed program.
TEST_F(FerruleSelfUpdate, TheInstallersOwnUpdateAndAnotherProductsEachSwapWhereTheyBelong) {
    th::test::ScopedMachineRoot root;
    PlaceInstaller("C:\\Program Files\\Ferrule");
    Write("C:\\Program Files\\Ferrule\\old.txt", "old");
    PlaceInstallerPackage();
    // The installer's package without its QUIT_INSTALLER: the session goes on.
    Write("C:\\Pkg\\Ferrule.txt",
          "SET INSTALL_ROOT = \"C:\\Program Files\"\nSET PRODUCT_DIR = \"Ferrule\"\n"
          "SET_SOURCE_DIR = \"C:\\Pkg\\Ferrule\"\nSET_DEST_DIR = \"\"\nCOPY_ALL\nDO_COPY\n"
          "SET_DEST_DIR = \"%TEMP_DIR%\\Ferrule\"\nCOPY_ALL\nDO_COPY\nSWAP_INSTALL_FOLDERS\n");
    Write("C:\\Program Files\\AppX\\v.txt", "1");
    Write("C:\\Pkg\\AppX\\v.txt", "2");
    Write("C:\\Pkg\\late.txt", "late");
    Write("C:\\Pkg\\AppX.txt",
          "SET INSTALL_ROOT = \"C:\\Program Files\"\nSET PRODUCT_DIR = \"AppX\"\n"
          "SET_SOURCE_DIR = \"C:\\Pkg\\AppX\"\nSET_DEST_DIR = \"\"\nCOPY_ALL\nDO_COPY\nSWAP_INSTALL_FOLDERS\n"
          "SET_SOURCE_DIR = \"C:\\Pkg\"\nCOPY_FILE = \"late.txt\"\n");
    Write("C:\\Pkg\\Packages.txt",
          "PACKAGE = \"AppX\"; \"Application\"; \"Apps\"; \"2.0\"; SCRIPT_FILE = \"AppX.txt\"; FREE = true; "
          "APPQUIT = \"\"\n"
          "PACKAGE = \"Ferrule\"; \"Package installer\"; \"System\"; \"2.0\"; SCRIPT_FILE = \"Ferrule.txt\"; "
          "FREE = true; APPQUIT = \"\"\n");

    Ferrule old("C:\\Program Files\\Ferrule", {"-PC:\\Pkg\\Packages.txt"}, Host("C:\\Program Files\\Ferrule\\Ferrule"));
    ASSERT_TRUE(old.WaitFor("Package list shown: 2 rows")) << old.Log();
    InstallRow(screen_, old, 1, "Set Product Directory: C:\\Program Files\\Ferrule.new");
    ASSERT_TRUE(
        old.WaitFor("The installer's update in C:\\Program Files\\Ferrule.new is swapped in when the installer quits"))
        << old.Log();
    InstallRow(screen_, old, 0, "Set Product Directory: C:\\Program Files\\AppX.new");
    ASSERT_TRUE(WaitUntil([] { return Recorded("AppX") == "2.0"; })) << old.Log();
    EXPECT_EQ(Read("C:\\Program Files\\AppX\\v.txt"), "2");
    EXPECT_EQ(Read("C:\\Program Files\\AppX\\late.txt"), "late");
    EXPECT_EQ(Read("C:\\Program Files\\AppX.bak\\v.txt"), "1");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\AppX.new")));

    // The close box, until the quit starts the copy.
    const std::string installedLog = "C:\\Program Files\\Ferrule\\log.txt";
    ASSERT_TRUE(WaitUntil(
        [&] {
            screen_.Click(kWindowLeft + 1010, kWindowTop + 14);
            return WaitUntil([&] { return Contains(Read(installedLog), "Launching temp dir Ferrule:"); }, 1500ms);
        },
        20s))
        << Read(installedLog);
    EXPECT_TRUE(Contains(Read(installedLog), "Launching temp dir Ferrule: c:\\THITemp\\Ferrule\\Ferrule.exe"));
    // The new installer, started by the copy, shows its window from the installed path.
    const bool shown = WaitUntil(
        [&] {
            const std::string log = Read(installedLog);
            return !Contains(log, "Launching temp dir Ferrule:") && Contains(log, "myMainWnd shown...");
        },
        60s);
    const std::string newLog = Read(installedLog);
    EndInstallersInRoot(root.Path());
    ASSERT_TRUE(shown) << newLog;
    EXPECT_TRUE(old.Ended(10s));
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule\\new.txt"), "new");
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule.bak\\old.txt"), "old");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
    EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateDefaultPath"), "C:\\Program Files\\Ferrule");
    EXPECT_EQ(Read("C:\\Program Files\\AppX\\v.txt"), "2") << "the product stays swapped";
    const std::string relaunchLog = Read("C:\\Program Files\\Ferrule\\relaunchLog.txt");
    EXPECT_TRUE(Contains(relaunchLog, "XRenameDirectory: C:\\Program Files\\Ferrule.new to C:\\Program Files\\Ferrule"))
        << relaunchLog;
}

// The installed installer with a list of its own package ("Ferrule" 1.0.024, its script
// copying the new program to the temporary folder and, through SET PRODUCT_DIR, to
// "C:\Program Files\Ferrule.new") and another product's ("Prod" 2.0 in "C:\Apps\Prod"). The
// scripts are the test's.
void PlaceOwnAndProductPackages(const std::string& ferruleScript, const std::string& prodScript) {
    PlaceInstaller("C:\\Program Files\\Ferrule");
    Write("C:\\Program Files\\Ferrule\\old.txt", "old");
    PlaceInstaller("C:\\Pkg\\Ferrule");
    Write("C:\\Pkg\\Ferrule\\new.txt", "new");
    Write("C:\\Apps\\Prod\\v.txt", "1");
    Write("C:\\Pkg\\Prod\\v.txt", "2");
    Write("C:\\Pkg\\note.txt", "note");
    Write("C:\\Pkg\\Packages.txt",
          "PACKAGE = \"Ferrule\"; \"Package installer\"; \"System\"; \"1.0.024\"; SCRIPT_FILE = \"Ferrule.txt\"; "
          "FREE = true; APPQUIT = \"\"\n"
          "PACKAGE = \"Prod\"; \"Product\"; \"Apps\"; \"2.0\"; SCRIPT_FILE = \"Prod.txt\"; FREE = true; "
          "APPQUIT = \"\"\n");
    Write("C:\\Pkg\\Ferrule.txt", ferruleScript);
    Write("C:\\Pkg\\Prod.txt", prodScript);
}

// The installer's own script up to its copy into the temporary folder, after its SET
// PRODUCT_DIR.
constexpr const char* kOwnScriptHead =
    "SET INSTALL_ROOT = \"C:\\Program Files\"\nSET PRODUCT_DIR = \"Ferrule\"\n"
    "SET_SOURCE_DIR = \"C:\\Pkg\\Ferrule\"\nSET_DEST_DIR = \"%TEMP_DIR%\\Ferrule\"\nCOPY_ALL\nDO_COPY\n";
constexpr const char* kOwnScriptTail = "SET_DEST_DIR = \"%PRODUCT_DIR%\"\nCOPY_ALL\nDO_COPY\nSWAP_INSTALL_FOLDERS\n";

// Clicks the main window's close box until the installer ends.
bool CloseUntilEnded(th::test::X11Screen& screen, Ferrule& program) {
    return WaitUntil(
        [&] {
            screen.Click(kWindowLeft + 1010, kWindowTop + 14);
            return program.Ended(1500ms);
        },
        30s);
}

// After the session: the installer in place is the old one, whole, and runs again as it
// did; the other product is untouched; nothing was recorded for a relaunch and no copy of
// the installer was started.
void ExpectTheInstallerAndTheProductStayWhole(const fs::path& root, const std::string& log) {
    EXPECT_EQ(log.find("is swapped in when the installer quits"), std::string::npos) << log;
    EXPECT_EQ(log.find("Launching temp dir Ferrule:"), std::string::npos) << log;
    EXPECT_TRUE(InstallersInRoot(root).empty()) << "no copy of the installer was started";
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule\\old.txt"), "old");
    EXPECT_TRUE(fs::exists(Host("C:\\Program Files\\Ferrule\\Ferrule")));
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.bak")));
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
    EXPECT_EQ(Read("C:\\Apps\\Prod\\v.txt"), "1");
    EXPECT_FALSE(fs::exists(Host("C:\\Apps\\Prod.bak")));
    for (const char* name :
         {"installUpdateRelaunch", "installUpdateDefaultPath", "installUpdateBackupPath", "installUpdateBuildPath"})
        EXPECT_FALSE(HasValue("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", name)) << name;

    Ferrule again("C:\\Program Files\\Ferrule", {"-PC:\\Pkg\\Packages.txt"},
                  Host("C:\\Program Files\\Ferrule\\Ferrule"));
    EXPECT_TRUE(again.WaitFor("Package list shown: 2 rows")) << again.Log();
    EXPECT_EQ(again.Log().find("installUpdateRelaunch pref: 1"), std::string::npos) << again.Log();
    EndInstallersInRoot(root);
    EXPECT_EQ(Read("C:\\Apps\\Prod\\v.txt"), "1");
}

// Ctrl+C while the installer's own script runs, after it copied the new program to the
// temporary folder and before it filled its ".new" folder: the update is dropped with its
// ".new" folder, and the quit swaps nothing in.
TEST_F(FerruleSelfUpdate, AStoppedUpdateOfTheInstallerIsNeverSwappedIn) {
    th::test::ScopedMachineRoot root;
    PlaceOwnAndProductPackages(std::string(kOwnScriptHead) + "SLEEP = 60000\n" + kOwnScriptTail, "");
    Ferrule old("C:\\Program Files\\Ferrule", {"-PC:\\Pkg\\Packages.txt"}, Host("C:\\Program Files\\Ferrule\\Ferrule"));
    ASSERT_TRUE(old.WaitFor("Package list shown: 2 rows")) << old.Log();
    InstallRow(screen_, old, 0, "Set Product Directory: C:\\Program Files\\Ferrule.new");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(old.WaitFor("DO_COPY: Files copied")) << old.Log();
    old.Signal(SIGINT);
    ASSERT_TRUE(old.Ended(30s)) << old.Log();
    const std::string log = old.Log();
    EXPECT_NE(log.find("RunInstallScript: Stopped before"), std::string::npos) << log;
    EXPECT_NE(log.find("The installer's update in C:\\Program Files\\Ferrule.new was not installed whole: it is not "
                       "swapped in"),
              std::string::npos)
        << log;
    ExpectTheInstallerAndTheProductStayWhole(root.Path(), log);
}

// The installer's own script fails after its SET PRODUCT_DIR, before its SWAP_INSTALL_FOLDERS
// or after it, and the user closes the window: the quit records no relaunch and the next
// start is an ordinary one.
TEST_F(FerruleSelfUpdate, AFailedUpdateOfTheInstallerIsNeverSwappedIn) {
    const std::string missing = "SET_SOURCE_DIR = \"C:\\Pkg\\Missing\"\nCOPY_ALL\n";
    for (const bool afterSwap : {false, true}) {
        SCOPED_TRACE(afterSwap ? "failed after its swap statement" : "failed before its swap statement");
        th::test::ScopedMachineRoot root;
        PlaceOwnAndProductPackages(afterSwap ? kOwnScriptHead + std::string(kOwnScriptTail) + missing
                                             : kOwnScriptHead + missing + kOwnScriptTail,
                                   "");
        Ferrule old("C:\\Program Files\\Ferrule", {"-PC:\\Pkg\\Packages.txt"},
                    Host("C:\\Program Files\\Ferrule\\Ferrule"));
        ASSERT_TRUE(old.WaitFor("Package list shown: 2 rows")) << old.Log();
        InstallRow(screen_, old, 0, "Set Product Directory: C:\\Program Files\\Ferrule.new");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(old.WaitFor("was not installed whole: it is not swapped in")) << old.Log();
        ASSERT_TRUE(CloseUntilEnded(screen_, old)) << old.Log();
        const std::string log = old.Log();
        EXPECT_NE(log.find("COPY_ALL: Error - Source dir does not exist"), std::string::npos) << log;
        ExpectTheInstallerAndTheProductStayWhole(root.Path(), log);
    }
}

// The relaunch step's swap done, and its relaunch value left set (the copy cut off before it
// deleted it): the new installer at the installed path, the old one at ".bak", no ".new".
// Started by the user, the installer clears the value, renames and deletes nothing, and
// starts as usual with its list; the backup, the only copy of the old installer, stays.
TEST_F(FerruleSelfUpdate, ARelaunchValueLeftAfterADoneSwapGivesAnOrdinaryStart) {
    th::test::ScopedMachineRoot root;
    PlaceInstaller("C:\\Program Files\\Ferrule");
    Write("C:\\Program Files\\Ferrule\\new.txt", "new");
    Write("C:\\Program Files\\Ferrule\\Packages.txt", kSoloList);
    PlaceInstaller("C:\\Program Files\\Ferrule.bak");
    Write("C:\\Program Files\\Ferrule.bak\\old.txt", "old");
    RecordInstallerSwap();
    if (HasFatalFailure()) return;

    Ferrule program("C:\\Program Files\\Ferrule", {}, Host("C:\\Program Files\\Ferrule\\Ferrule"));
    // Shown, or ended without a word.
    WaitUntil([&] { return program.Logged("Package list shown: 1 rows") || program.Ended(0ms); }, 60s);
    const std::string log = program.Log();
    const bool shown = Contains(log, "Package list shown: 1 rows");
    EndInstallersInRoot(root.Path());
    ASSERT_TRUE(shown) << log << "\nrelaunch:\n" << Read("C:\\Program Files\\Ferrule\\relaunchLog.txt");
    EXPECT_TRUE(Contains(log, "installUpdateRelaunch pref: 1")) << log;
    EXPECT_TRUE(Contains(log, "Is running from installed location")) << log;
    EXPECT_TRUE(Contains(Read("C:\\Program Files\\Ferrule\\relaunchLog.txt"),
                         "The install update folder C:\\Program Files\\Ferrule.new is not there: nothing is renamed"));
    EXPECT_FALSE(HasValue("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateRelaunch"));
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule.bak\\old.txt"), "old");
    EXPECT_EQ(fs::file_size(Host("C:\\Program Files\\Ferrule.bak\\Ferrule")), fs::file_size(BuiltProgram()));
    EXPECT_TRUE(fs::is_directory(Host("C:\\Program Files\\Ferrule.bak\\System")));
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule\\new.txt"), "new");
    EXPECT_TRUE(fs::exists(Host("C:\\Program Files\\Ferrule\\Ferrule")));
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
}

// Another product's script fails after its SET PRODUCT_DIR, leaving its ".new" folder;
// then the installer's own package, which only copies a file (no PRODUCT_DIR), installs
// well. The product's pending swap is not taken for the installer's: the quit swaps
// nothing, and the product keeps its working folder.
TEST_F(FerruleSelfUpdate, AnotherProductsPendingSwapIsNeverTakenForTheInstallersUpdate) {
    th::test::ScopedMachineRoot root;
    PlaceOwnAndProductPackages(
        "SET_SOURCE_DIR = \"C:\\Pkg\"\nSET_DEST_DIR = \"C:\\Program Files\\Ferrule\"\nCOPY_FILE = \"note.txt\"\n"
        "DO_COPY\n",
        "SET INSTALL_ROOT = \"C:\\Apps\"\nSET PRODUCT_DIR = \"Prod\"\nSET_SOURCE_DIR = \"C:\\Pkg\\Missing\"\n"
        "SET_DEST_DIR = \"\"\nCOPY_ALL\nDO_COPY\nSWAP_INSTALL_FOLDERS\n");
    Ferrule old("C:\\Program Files\\Ferrule", {"-PC:\\Pkg\\Packages.txt"}, Host("C:\\Program Files\\Ferrule\\Ferrule"));
    ASSERT_TRUE(old.WaitFor("Package list shown: 2 rows")) << old.Log();
    InstallRow(screen_, old, 1, "Set Product Directory: C:\\Apps\\Prod.new");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(old.WaitFor("COPY_ALL: Error - Source dir does not exist")) << old.Log();
    InstallRow(screen_, old, 0, "DO_COPY: Files copied");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([] { return Read("C:\\Program Files\\Ferrule\\note.txt") == "note"; })) << old.Log();
    ASSERT_TRUE(CloseUntilEnded(screen_, old)) << old.Log();
    EXPECT_TRUE(fs::exists(Host("C:\\Apps\\Prod.new"))) << "what the failed script made stays";
    ExpectTheInstallerAndTheProductStayWhole(root.Path(), old.Log());
}

// The copy in the temporary folder killed between the relaunch step's two steps (the
// folders exchanged, the old one not yet renamed to ".bak"): a whole installer, the new
// one, is at the installed path. Started again, the copy repairs the cut swap (the old
// installer back whole, logged), runs the relaunch step again and the new installer starts
// from the installed path.
TEST_F(FerruleSelfUpdate, ACopyKilledBetweenItsStepsLeavesAWholeInstallerAndIsRepairedAtItsNextStart) {
    th::test::ScopedMachineRoot root;
    PlaceInstaller("C:\\Program Files\\Ferrule");
    Write("C:\\Program Files\\Ferrule\\old.txt", "old");
    PlaceInstaller("C:\\Program Files\\Ferrule.new");
    Write("C:\\Program Files\\Ferrule.new\\new.txt", "new");
    Write("C:\\Program Files\\Ferrule.new\\Packages.txt", kSoloList);
    PlaceInstaller("c:\\THITemp\\Ferrule");
    RecordInstallerSwap();
    if (HasFatalFailure()) return;

    const fs::path copy = Host("c:\\THITemp\\Ferrule\\Ferrule");
    {
        Ferrule killed("c:\\THITemp\\Ferrule", {}, copy, {"FERRULE_TEST_PAUSE_AT=relaunch"});
        ASSERT_TRUE(killed.KilledWhenStopped()) << killed.Log();
    }
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule\\new.txt"), "new");
    EXPECT_TRUE(fs::exists(Host("C:\\Program Files\\Ferrule\\Ferrule")));
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule.new\\old.txt"), "old");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.bak")));

    // The copy's log goes with the temporary folder, which the new installer deletes: it is
    // read while it is there.
    Ferrule again("c:\\THITemp\\Ferrule", {}, copy);
    const std::string installedLog = "C:\\Program Files\\Ferrule\\log.txt";
    std::string copyLog;
    const bool shown = WaitUntil(
        [&] {
            const std::string log = again.Log();
            if (log.size() > copyLog.size()) copyLog = log;
            return Contains(Read(installedLog), "myMainWnd shown...");
        },
        60s, 5ms);
    const std::string newLog = Read(installedLog);
    const bool copyEnded = again.Ended(10s);
    EndInstallersInRoot(root.Path());
    ASSERT_TRUE(shown) << "copy:\n" << copyLog << "\nnew:\n" << newLog;
    EXPECT_TRUE(Contains(copyLog,
                         "Interrupted swap of C:\\Program Files\\Ferrule: the old folder is back from C:\\Program "
                         "Files\\Ferrule.new"))
        << copyLog;
    EXPECT_TRUE(copyEnded) << "the copy quits after the relaunch step";
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule\\new.txt"), "new");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule\\old.txt")));
    EXPECT_EQ(Read("C:\\Program Files\\Ferrule.bak\\old.txt"), "old");
    EXPECT_FALSE(fs::exists(Host("C:\\Program Files\\Ferrule.new")));
    EXPECT_FALSE(HasValue("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateRelaunch"));
    EXPECT_FALSE(HasValue("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapInProgress"));
    EXPECT_TRUE(Contains(newLog, "Is running from installed location")) << newLog;
}

// Three entries whose scripts copy a mark each; the second one's script fails.
void PlaceSequence() {
    std::string list;
    for (const char* name : {"A", "B", "C"}) {
        list += std::string("PACKAGE = \"") + name + "\"; \"" + name +
                " package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"" + name + ".txt\"; FREE = true; APPQUIT = \"\"\n";
        Write(std::string("C:\\Pkg\\") + name + ".mark", name);
        std::string script = std::string("SET_SOURCE_DIR = \"\" SET_DEST_DIR = \"C:\\Inst\" COPY_FILE = \"") + name +
                             ".mark\" DO_COPY\n";
        if (name == std::string("A")) script += "SET_DEST_DIR = \"%TEMP_DIR%\" COPY_FILE = \"A.mark\" DO_COPY\n";
        if (name == std::string("B")) script += "SHOW_INSTRUCTIONS = \"Nowhere.txt\"\n";
        Write(std::string("C:\\Pkg\\") + name + ".txt", script);
    }
    Write("C:\\Pkg\\Sequence.txt", list);
}

TEST_F(FerruleSelfUpdate, ASelfUpdateListStopsAtItsFailingEntryAndTheQuitDeletesTheTemporaryFolder) {
    th::test::ScopedMachineRoot root;
    PlaceSequence();
    Ferrule program("C:\\Ferrule", {"-SC:\\Pkg\\Sequence.txt"});
    ASSERT_TRUE(program.WaitFor("Error: An error occurred while installing the package B.")) << program.Log();
    EXPECT_TRUE(fs::exists(Host("c:\\THITemp\\A.mark"))) << "the temporary folder is there until the quit";
    ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
    EXPECT_EQ(Recorded("A"), "2.0");
    EXPECT_EQ(Recorded("B"), "");
    EXPECT_EQ(Recorded("C"), "");
    EXPECT_TRUE(fs::exists(Host("C:\\Inst\\B.mark")));
    EXPECT_FALSE(fs::exists(Host("C:\\Inst\\C.mark"))) << "nothing after the failing entry";
    EXPECT_FALSE(fs::exists(Host("c:\\THITemp")));
    EXPECT_TRUE(Contains(program.Log(), "Deleted temp directory: c:\\THITemp")) << program.Log();
}

TEST_F(FerruleSelfUpdate, ARestartAskedForByAScriptRunsTheConfiguredRestartProgram) {
    th::test::ScopedMachineRoot root;
    PlaceMarkerProgram("C:\\Power\\restart");
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, platform::kPlatformKey, key), 0u);
    EXPECT_EQ(kXOk, platform::RegSetString(key, platform::kRestartCommandValue, "C:\\Power\\restart"));
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    Write("C:\\Pkg\\Install.txt",
          "PACKAGE = \"Solo\"; \"Solo package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"\n"
          "RESTART_EMBEDDED\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {"TARNHOLT_EMBEDDED=1"});
    ASSERT_TRUE(program.Ended()) << program.Log();
    EXPECT_TRUE(WaitUntil([] { return fs::exists(Host("C:\\Power\\restart.ran")); }, 10s)) << program.Log();
    EXPECT_TRUE(Contains(program.Log(), "XPEPowerAction: restart started: C:\\Power\\restart")) << program.Log();
    EXPECT_EQ(Recorded("Solo"), "2.0");
}

}  // namespace

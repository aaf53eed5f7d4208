// Ferrule end to end: the real program started in a fresh machine root under the test run's
// X display, on package folders and command lines as a user gives them; its log, its rows,
// the installation record and the screen are read back, and keys are typed through XTest.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "X11ScreenSupport.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kRecordKey = "SOFTWARE\\Tarnholt\\Packages";

constexpr const char* kPrefsKey = "SOFTWARE\\Tarnholt\\Ferrule\\Prefs";

// A text value below HKEY_LOCAL_MACHINE; missing when there is none.
void WriteValue(const char* keyPath, const char* name, const char* text) {
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, keyPath, key), 0u);
    EXPECT_EQ(platform::RegSetString(key, name, text), 0u);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
}
std::string ReadValue(const char* keyPath, const char* name, const std::string& missing) {
    platform::RegKey key = 0;
    std::string value;
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, keyPath, key) != 0) return missing;
    if (platform::RegQueryString(key, name, value) != 0) value = missing;
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    return value;
}
// The installation record's entry; "" when there is none.
void WriteRecord(const char* name, const char* version) {
    WriteValue(kRecordKey, name, version);
}
std::string ReadRecord(const char* name) {
    return ReadValue(kRecordKey, name, "");
}
// The installer's preference; "<none>" when it is not there.
void WritePref(const char* name, const char* text) {
    WriteValue(kPrefsKey, name, text);
}
std::string ReadPref(const char* name) {
    return ReadValue(kPrefsKey, name, "<none>");
}
// The main window (1028 x 784) centred on the 1280 x 1024 test screen.
constexpr int kWindowLeft = 126;
constexpr int kWindowTop = 120;

fs::path Host(const std::string& windowsPath) {
    return platform::ToHostPath(windowsPath);
}

void Write(const std::string& windowsPath, const std::string& text) {
    th::test::WriteFileTextMakingFolders(Host(windowsPath), text);
}

// One package-list entry.
std::string Entry(const std::string& key, const std::string& name, const std::string& version, bool free) {
    return key + " = \"" + name + "\"; \"" + name + " package\"; \"Demo\"; \"" + version + "\"; SCRIPT_FILE = \"" +
           name + ".txt\"; FREE = " + (free ? "true" : "false") + "; APPQUIT = \"\"\n";
}
std::string Package(const std::string& name, const std::string& version = "1.0", bool free = true) {
    return Entry("PACKAGE", name, version, free);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    return th::test::WaitUntil(done, limit, 50ms);
}

class Display : public th::test::X11Screen {
public:
    // The ink of each column of the rectangle, from the first inked column to the last: two
    // labels of the same width still differ here.
    std::vector<int> InkColumns(int x, int y, int w, int h) {
        std::vector<int> columns;
        for (int i = 0; i < w; ++i)
            columns.push_back(Count(x + i, y, 1, h, [](int r, int g, int b) { return r + g + b > 450; }));
        while (!columns.empty() && columns.back() == 0) columns.pop_back();
        const auto first = std::find_if(columns.begin(), columns.end(), [](int c) { return c > 0; });
        columns.erase(columns.begin(), first);
        return columns;
    }

    // The first viewable top-level window of that size; 0 when there is none.
    Window WindowSized(int w, int h) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && a.width == w &&
                a.height == h)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
    // The pointer moved to the point, no button held.
    void MovePointer(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
};

// The program started in a folder of the machine (its root folder) with a copy of the
// default System folder there; prepare may change that copy first.
class Program {
public:
    Program(const std::string& folder, const std::vector<std::string>& args,
            const std::function<void(const fs::path& system)>& prepare = nullptr)
        : folder_(Host(folder)) {
        fs::create_directories(folder_);
        fs::remove_all(folder_ / "System");
        fs::copy(th::test::BinaryDir() / "apps" / "ferrule" / "System", folder_ / "System",
                 fs::copy_options::recursive);
        if (prepare) prepare(folder_ / "System");
        const std::string exe = (th::test::BinaryDir() / "apps" / "ferrule" / "Ferrule").string();
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Running() const { return pid_ > 0; }
    std::string Log() const { return th::test::ReadFileText(folder_ / "log.txt"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 30s) {
        return WaitUntil([&] { return Logged(text); }, limit);
    }
    // Ctrl+C: the ordered quit.
    void Interrupt() { kill(pid_, SIGINT); }
    // The exit status (128 and the signal for a killed program), or -1 while it still runs
    // after the limit.
    int WaitForExit(std::chrono::milliseconds limit = 20s) {
        if (pid_ <= 0) return -1;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    // The rows the program listed, "name version "state"" in list order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        const std::string log = Log();
        const std::string mark = "Package row: ";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            const size_t end = log.find_first_of("\r\n", at);
            rows.push_back(log.substr(at + mark.size(), end - at - mark.size()));
        }
        return rows;
    }

private:
    fs::path folder_;
    pid_t pid_ = -1;
};

class FerruleProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_.Ok()) GTEST_SKIP() << "no X display";
        display_.SwitchToTestKeyboard();
    }

    th::test::ScopedMachineRoot root_;
    Display display_;
};

// --- Where the packages come from ---

struct SourceCase {
    const char* name;
    std::function<void()> prepare;
    const char* folder;              // the folder the program starts in
    std::vector<std::string> args;   // its command line
    std::vector<std::string> lines;  // log lines expected, in this order
    std::vector<std::string> rows;   // the rows listed, when it lists any
    bool quitsByItself;              // a batch mode, or a quiet check that finds nothing newer
    int exitStatus = 0;              // 1 for a batch run that could not do its job
};

// A folder whose path runs to some 320 characters.
const std::string& LongFolder() {
    static const std::string folder =
        "C:\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" + std::string(100, 'c') + "\\Start";
    return folder;
}

std::string HostListFolder() {
    static const fs::path folder = th::test::MakeTempDir("host lists") / "My Lists";
    return folder.string();
}

TEST_F(FerruleProgram, FindsItsPackagesWhereTheCommandLineAndTheSearchSay) {
    const std::vector<SourceCase> cases = {
        {"a list in the start folder",
         [] {
             Write("C:\\Work\\Packages.txt", Package("Alpha"));
             Write("C:\\Work\\Beta.pkg", Package("Beta"));
         },
         "C:\\Work",
         {},
         {"quiet mode or single install", "Found local Packages.txt file", "myMainWnd shown...",
          "Adding package rows..."},
         {"Alpha 1.0 \"Not Installed\""},
         false},
        {"packages in the start folder",
         [] { Write("C:\\Work\\Beta.pkg", Package("Beta", "2.1")); },
         "C:\\Work",
         {},
         {"Found local *.pkg file(s)"},
         {"Beta 2.1 \"Not Installed\""},
         false},
        {"a relative -P: the folder's Packages.txt is listed",
         [] {
             Write("C:\\Work\\Lists\\Other.txt", Package("Gamma"));
             Write("C:\\Work\\Lists\\Packages.txt", Package("Delta"));
         },
         "C:\\Work",
         {"-P[Lists\\Other.txt]"},
         {"Cmd Line: -P[Lists\\Other.txt]", "found quote at curPos 2", "flags: Lists\\Other.txt",
          "build or specific package"},
         {"Delta 1.0 \"Not Installed\""},
         false},
        {"a start folder and a relative -P longer than 255 characters, whole",
         [] {
             Write(LongFolder() + "\\Lists\\Other.txt", Package("Far"));
             Write(LongFolder() + "\\Lists\\Packages.txt", Package("Farther"));
         },
         LongFolder().c_str(),
         {"-P[Lists\\Other.txt]"},
         {"GetRootFolder: " + LongFolder()},
         {"Farther 1.0 \"Not Installed\""},
         false},
        {"-p on a host path with spaces",
         [] {
             th::test::WriteFileTextMakingFolders(fs::path(HostListFolder()) / "Other.txt", Package("Eps"));
             th::test::WriteFileTextMakingFolders(fs::path(HostListFolder()) / "Packages.txt", Package("Zeta"));
         },
         "C:\\Work",
         {"-p[" + HostListFolder() + "/Other.txt]"},
         {"build or specific package"},
         {"Zeta 1.0 \"Not Installed\""},
         false},
        {"a USB stick (never drive A:)",
         [] {
             const fs::path a = th::test::MakeTempDir("floppy"), d = th::test::MakeTempDir("stick");
             th::test::WriteFileText(a / "Packages.txt", Package("FromA"));
             th::test::WriteFileText(d / "Packages.txt", Package("FromD"));
             th::test::WriteFileText(fs::path(std::getenv("TARNHOLT_ROOT")) / "drives.conf",
                                     "A = removable " + a.string() + "\nD = removable " + d.string() + "\n");
         },
         "C:\\Empty",
         {},
         {"Found CD/USB Install.txt/Packages.txt/*.pkg file(s)"},
         {"FromD 1.0 \"Not Installed\""},
         false},
        {"C:\\Packages last",
         [] { Write("C:\\Packages\\Last.pkg", Package("Last")); },
         "C:\\Empty",
         {},
         {"Found C:\\Packages *.pkg file(s)"},
         {"Last 1.0 \"Not Installed\""},
         false},
        {"-I: a single install (quiet: it asks nothing)",
         [] { Write("C:\\Work\\Install.txt", Package("Single")); },
         "C:\\Work",
         {"-Iq[Install.txt]"},
         {"flags: Install.txt", "Running Single Install: C:\\Work\\Install.txt", "Install Result: 0"},
         {},
         true},
        {"-Iq without brackets takes the path after the flag letter",
         [] { Write("C:\\Work\\Install.txt", Package("Single")); },
         "C:\\Work",
         {"-IqC:\\Work\\Install.txt"},
         {"flags: C:\\Work\\Install.txt", "single install quiet", "Install Result: 0"},
         {},
         true},
        {"-S with a missing list still searches, then updates itself",
         [] { Write("C:\\Work\\Packages.txt", Package("Alpha")); },
         "C:\\Work",
         {"-S[Missing.txt]"},
         {"quiet mode or single install", "Found local Packages.txt file",
          "The self-update list C:\\Work\\Missing.txt could not be read"},
         {},
         true,
         1},
        {"-Q with nothing newer quits without asking",
         [] {
             Write("C:\\Work\\Packages.txt", Package("Alpha", "1.0"));
             WriteRecord("Alpha", "1.0");
         },
         "C:\\Work",
         {"-Q"},
         {"Found local Packages.txt file", "myProgressTextParam created and configued"},
         {},
         true},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        c.prepare();
        Program program(c.folder, c.args);
        ASSERT_TRUE(program.Running());
        if (c.quitsByItself) {
            EXPECT_EQ(program.WaitForExit(), c.exitStatus);
        } else {
            ASSERT_TRUE(program.WaitFor("Checking if installer update is needed...")) << program.Log();
            program.Interrupt();
            EXPECT_EQ(program.WaitForExit(), 0);
        }
        const std::string log = program.Log();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << "\"" << line << "\" in order in:\n" << log;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(program.Rows(), c.rows);
        if (c.quitsByItself) {
            EXPECT_EQ(log.find("myMainWnd created..."), std::string::npos);
        }
        EXPECT_EQ(log.find("No installation file(s) detected!"), std::string::npos);
    }
}

TEST_F(FerruleProgram, WithoutPackagesItSaysSoAndQuitsOnceTheMessageIsAnswered) {
    Program program("C:\\Empty", {});
    ASSERT_TRUE(program.WaitFor("No installation file(s) detected!"));
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(program.WaitForExit(300ms), -1) << "the message waits for its answer";
    ASSERT_TRUE(WaitUntil(
        [&] {
            display_.Type(640, 512, XK_Return, {}, 1s);
            return WaitUntil([&] { return program.Logged("Exiting THGui"); }, 1s);
        },
        15s));
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_FALSE(program.Logged("myMainWnd created..."));
}

TEST_F(FerruleProgram, AQuietStartAsksAboutANewerPackageAndGoesOnOnlyWhenTold) {
    const struct {
        KeySym key;
        bool goesOn;
    } answers[] = {{XK_Escape, false}, {XK_Return, true}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.goesOn ? "OK" : "Cancel");
        th::test::ScopedMachineRoot fresh;
        Write("C:\\Work\\Packages.txt", Package("Alpha", "2.0") + Package("Beta"));
        WriteRecord("Alpha", "1.5");
        Program program("C:\\Work", {"-Q"});
        ASSERT_TRUE(
            program.WaitFor("Are You Sure?: A newer version (2.0) of Alpha was found. Do you want run the installer?"));
        // A key that the program has not taken within a second is typed again.
        ASSERT_TRUE(WaitUntil(
            [&] {
                display_.Type(640, 512, answer.key, {}, 1s);
                return WaitUntil(
                    [&] { return program.Logged(answer.goesOn ? "myMainWnd created..." : "Exiting THGui"); }, 1s);
            },
            15s));
        if (answer.goesOn) {
            // The rows are logged once the list is shown, after the check.
            ASSERT_TRUE(program.WaitFor("Package list shown:")) << program.Log();
            EXPECT_EQ(program.Rows(),
                      (std::vector<std::string>{"Alpha 2.0 \"Needs Update\"", "Beta 1.0 \"Not Installed\""}));
            program.Interrupt();
        }
        EXPECT_EQ(program.WaitForExit(), 0);
        EXPECT_EQ(program.Logged("myMainWnd created..."), answer.goesOn);
    }
}

// --- The list, the record and the start-up's traces ---

TEST_F(FerruleProgram, ListsEachPackageWithItsStateAndRecordsItselfFromItsInstalledLocation) {
    Write("C:\\Lists\\Packages.txt",
          Package("Current", "1.0") + Package("Older", "2.0b1") + Package("Fresh", "3.0") +
              Package("Paid", "1.0", false) + Entry("FORCE_PACKAGE", "Forced", "9.0", true) +
              "INSTALLER = \"Setup\"; \"Vendor\"; \"Drivers\"; \"5\"; SCRIPT_FILE = \"setup.txt\"; FREE = true; "
              "APPQUIT = \"\"\n");
    WriteRecord("Current", "1.0");
    WriteRecord("Older", "1.9");
    WriteRecord("Forced", "1.0");
    WriteRecord("Setup", "4");
    Write("c:\\THITemp\\left over.txt", "from an earlier run");

    Program program("C:\\Program Files\\Ferrule", {"-P[C:\\Lists\\Packages.txt]"});
    ASSERT_TRUE(program.WaitFor("Checking if installer update is needed...")) << program.Log();
    ASSERT_TRUE(program.WaitFor("Package list shown:")) << program.Log();
    EXPECT_EQ(program.Rows(), (std::vector<std::string>{"Current 1.0 \"Up to Date\"", "Older 2.0b1 \"Needs Update\"",
                                                        "Fresh 3.0 \"Not Installed\"", "Setup 5 \" \""}));
    EXPECT_EQ(ReadRecord("Ferrule"), "1.0.023");
    EXPECT_FALSE(fs::exists(Host("c:\\THITemp\\left over.txt")));
    EXPECT_TRUE(fs::is_directory(Host("c:\\THITemp"))) << "made again for the installs";

    const std::string log = program.Log();
    for (const char* line :
         {"XGuiApp::InitInstance() done", "Package Installer version 1.0.023",
          "Server IP: 127.0.0.1, Source Path: TH Depot\\Packages, User: ", "installUpdateRelaunch pref: 0",
          "GetRootFolder: C:\\Program Files\\Ferrule", "gResMgr.AddSkin() done", "WindowsDir: C:\\Windows",
          "Deleted temp directory: c:\\THITemp", "installedLocation: C:\\Program Files\\Ferrule",
          "Is running from installed location: C:\\Program Files\\Ferrule", "CreateRegKeyVal for Ferrule done",
          "myProgressParam created and configued", "myMainWnd created...", "widgets created...",
          "myMainWnd frame set...", "myMainWnd shown...", "Ensuring temp directory exists..."}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(log.find("InitQuellbay: Setting default draw style..."), std::string::npos);
    // The framework's look draws a black outline round the window.
    EXPECT_EQ(display_.Pixel(kWindowLeft, kWindowTop + 400), (std::array<int, 3>{0, 0, 0}));

    program.Interrupt();
    EXPECT_EQ(program.WaitForExit(), 0);
}

// The Install buttons follow the selected row: hidden without one; "Install", "Repair" or
// "Run Installer" by its state; "Install 2" only for an installer with a second action,
// labelled with that action.
TEST_F(FerruleProgram, TheInstallButtonsFollowTheSelectedRow) {
    Write("C:\\Work\\Packages.txt",
          Package("A Fresh", "1.0") + Package("B Current", "1.0") +
              "INSTALLER = \"C Setup\"; \"Vendor\"; \"Drivers\"; \"5\"; SCRIPT_FILE = \"setup.txt\"; FREE = true; "
              "APPQUIT = \"\"; EXTRA_INSTALL = \"Configure\"; EXTRA_SCRIPT_FILE = \"configure.txt\"\n");
    WriteRecord("B Current", "1.0");
    Program program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Package list shown: 3 rows"));
    ASSERT_EQ(program.Rows(), (std::vector<std::string>{"A Fresh 1.0 \"Not Installed\"", "B Current 1.0 \"Up to Date\"",
                                                        "C Setup 5 \"  \""}));
    // The buttons in the window: Install at 24,712-204,746 and Install 2 at 220,712-400,746.
    const int top = kWindowTop + 712, height = 34;
    auto install = [&] { return display_.InkWidth(kWindowLeft + 24, top, 180, height); };
    auto install2 = [&] { return display_.InkWidth(kWindowLeft + 220, top, 180, height); };
    auto installInk = [&] { return display_.InkColumns(kWindowLeft + 24, top, 180, height); };
    ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(1028, 784) != 0; }, 10s));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(install(), 0) << "hidden before a row is chosen";
    EXPECT_EQ(install2(), 0);

    // Rows start below the 20-pixel header, 25 pixels apart.
    auto row = [&](int i) { display_.Click(kWindowLeft + 200, kWindowTop + 72 + 20 + 25 * i + 12); };
    // The first click may come before the window takes the pointer: it is repeated.
    ASSERT_TRUE(WaitUntil(
        [&] {
            row(0);
            return WaitUntil([&] { return install() > 0; }, 1s);
        },
        10s));
    const int installWidth = install();
    const std::vector<int> installLabel = installInk();
    EXPECT_EQ(install2(), 0);

    // A click on a loaded machine may be lost: each selection is clicked until it shows.
    auto select = [&](int i, const std::function<bool()>& shown) {
        return WaitUntil(
            [&] {
                row(i);
                return WaitUntil(shown, 1s);
            },
            15s);
    };
    ASSERT_TRUE(select(1, [&] {
        const std::vector<int> ink = installInk();
        return !ink.empty() && ink != installLabel;
    })) << "Repair";
    const int repairWidth = install();
    EXPECT_EQ(install2(), 0);

    ASSERT_TRUE(select(2, [&] { return install() > std::max(installWidth, repairWidth); })) << "Run Installer";
    EXPECT_TRUE(WaitUntil([&] { return install2() > 0; }, 5s)) << "Configure";

    EXPECT_TRUE(select(0, [&] { return installInk() == installLabel && install2() == 0; }));
}

TEST_F(FerruleProgram, TheSecondActionRunsItsScriptFromThePackageFolder) {
    Write("C:\\Work\\Packages.txt",
          "INSTALLER = \"Setup\"; \"Vendor\"; \"Drivers\"; \"5\"; SCRIPT_FILE = \"setup.txt\"; FREE = true; "
          "APPQUIT = \"\"; EXTRA_INSTALL = \"Configure\"; EXTRA_SCRIPT_FILE = \"configure.txt\"\n");
    Write("C:\\Work\\configure.txt",
          "SET_SOURCE_DIR = \"\"\nSET_DEST_DIR = \"C:\\Configured\"\nCOPY_FILE = \"configure.txt\"\nDO_COPY\n");
    Program program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Package list shown: 1 rows"));
    ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(1028, 784) != 0; }, 10s));
    std::this_thread::sleep_for(300ms);
    // The row, until "Configure" shows.
    ASSERT_TRUE(WaitUntil(
        [&] {
            display_.Click(kWindowLeft + 200, kWindowTop + 72 + 20 + 12);
            return WaitUntil([&] { return display_.InkWidth(kWindowLeft + 220, kWindowTop + 712, 180, 34) > 0; }, 1s);
        },
        10s));
    // The second action's button, clicked until its script has run (running it twice copies
    // the same file again).
    EXPECT_TRUE(WaitUntil(
        [&] {
            display_.Click(kWindowLeft + 310, kWindowTop + 729);
            return WaitUntil([] { return fs::exists(Host("C:\\Configured\\configure.txt")); }, 2s);
        },
        20s))
        << program.Log();
}

TEST_F(FerruleProgram, TheCloseBoxAndRestartQuit) {
    for (const int x : {1010, 922}) {
        th::test::ScopedMachineRoot fresh;
        Write("C:\\Work\\Packages.txt", Package("Alpha"));
        Program program("C:\\Work", {});
        ASSERT_TRUE(program.WaitFor("Package list shown: 1 rows"));
        ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(1028, 784) != 0; }, 10s));
        std::this_thread::sleep_for(300ms);
        int status = -1;
        for (int tries = 0; tries < 10 && status == -1; ++tries) {
            display_.Click(kWindowLeft + x, kWindowTop + (x == 1010 ? 14 : 729));
            status = program.WaitForExit(tries < 9 ? 1500ms : 20s);
        }
        EXPECT_EQ(status, 0) << x;
        EXPECT_TRUE(program.Logged("Exiting THGui..."));
    }
}

// The program as users get it runs the installer's edition from its first line to its last:
// the text-entry start-up, the custom fonts, an empty list file read as a bad file (not as a
// list without packages), and an exit whose last lines reach the log before it closes.
TEST_F(FerruleProgram, RunsTheInstallersEditionFromStartToExit) {
    Write("C:\\Work\\Packages.txt", "");
    Program program("C:\\Work", {}, [](const fs::path& system) {
        fs::create_directories(system / "Custom Fonts");
        fs::copy_file(TH_TEST_FONT_FILE, system / "Custom Fonts" / "Lcd.TTF");
        th::test::WriteFileText(system / "Custom Fonts" / "Broken.ttf", "no font at all");
    });
    ASSERT_TRUE(program.WaitFor("Package list shown: 0 rows")) << program.Log();
    EXPECT_TRUE(program.Logged("TextEntryDialog_Init")) << "the text-entry start-up ran";
    EXPECT_TRUE(program.Logged("Ensuring temp directory exists..."));
    EXPECT_FALSE(program.Logged("Adding package rows...")) << "an empty list file is a bad file";

    // Both fonts are copied and entered; the one that is no font is logged by name and the
    // program goes on.
    EXPECT_TRUE(fs::exists(Host("C:\\Windows\\Fonts\\Lcd.TTF")));
    EXPECT_EQ(ReadValue("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", "Lcd", ""), "Lcd.TTF");
    EXPECT_TRUE(program.Logged("font Broken.ttf could not be loaded")) << program.Log();
    EXPECT_FALSE(program.Logged("font Lcd.TTF could not be loaded"));

    program.Interrupt();
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Log();
    const std::string log = program.Log();
    const size_t gui = log.find("Exiting THGui..."), core = log.find("Exiting THCore..."),
                 exited = log.find("All Modules Exited."), closing = log.find("Closing Log on");
    ASSERT_NE(gui, std::string::npos) << log;
    ASSERT_NE(core, std::string::npos) << log;
    ASSERT_NE(exited, std::string::npos) << log;
    ASSERT_NE(closing, std::string::npos) << log;
    EXPECT_LT(gui, core);
    EXPECT_LT(core, exited);
    // Nothing but the closing line after it.
    const size_t next = log.find_first_not_of("\r\n", log.find_first_of("\r\n", exited));
    EXPECT_EQ(log.rfind("\n", closing) + 1, next) << log.substr(exited);
}

TEST_F(FerruleProgram, StartedElsewhereItWritesNoRecordEntryOfItsOwn) {
    Write("C:\\Work\\Packages.txt", Package("Alpha"));
    Program program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Checking if installer update is needed..."));
    EXPECT_FALSE(program.Logged("Is running from installed location"));
    EXPECT_EQ(ReadRecord("Ferrule"), "");
}

TEST_F(FerruleProgram, AFirstPackageNamedTolvaneDressesTheWindowInTheInstallersLook) {
    Write("C:\\Work\\Packages.txt", Package("tolVANE", "2.0") + Package("Other"));
    Program program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Checking if installer update is needed..."));
    EXPECT_TRUE(program.Logged("InitQuellbay: Setting default draw style..."));
    ASSERT_TRUE(WaitUntil([&] { return display_.Pixel(kWindowLeft, kWindowTop + 400)[0] == 40; }, 10s))
        << "the installer's dark grey outline";
    EXPECT_EQ(display_.Pixel(kWindowLeft, kWindowTop + 400), (std::array<int, 3>{40, 40, 40}));
}

TEST_F(FerruleProgram, AMainWindowTemplateWithoutARequiredViewIsLoggedAndQuits) {
    Write("C:\\Work\\Packages.txt", Package("Alpha"));
    Program program("C:\\Work", {}, [](const fs::path& system) {
        const fs::path file = system / "Skins" / "Quellbay" / "QuellbayWindow.txt";
        std::string text = th::test::ReadFileText(file);
        text.replace(text.find("name:Restart"), 12, "name:Reboot");
        th::test::WriteFileText(file, text);
    });
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_TRUE(program.Logged("The main window's template \"QuellbayWindow.txt\" has no view \"Restart\": quitting"));
    EXPECT_FALSE(program.Logged("myMainWnd shown..."));
    EXPECT_TRUE(program.Rows().empty());
}

// A package's script may write the skins: a single install's window template of 6 KB that
// nests views 122,880 deep (120 blocks of 1024, each the parent of the next) crashed the quiet
// install with a stack overflow. The nesting stops at its bound with a log line, and the
// install runs to its end.
TEST_F(FerruleProgram, ASkinTemplateNestingViewsWithoutEndStopsAtTheBoundAndTheInstallEnds) {
    Write("C:\\Pkg\\Install.txt",
          "PACKAGE = \"Solo\"; \"Solo package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"\"; "
          "FREE = true; APPQUIT = \"\"\n");
    Program program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, [](const fs::path& system) {
        const fs::path file = system / "Skins" / "Quellbay" / "SingleInstallWindow.txt";
        std::string text = th::test::ReadFileText(file);
        for (int i = 0; i < 120; ++i) text += "\n\narraysize:1024\npushparent\nview:basic\nframe:0,0,2,2\n";
        th::test::WriteFileText(file, text);
    });
    EXPECT_EQ(program.WaitForExit(60s), 0) << program.Log();
    EXPECT_TRUE(program.Logged(
        "XTemplateReader: views nested over 256 deep in template \"SingleInstallWindow.txt\"; the rest is not built"))
        << program.Log();
    EXPECT_TRUE(program.Logged("Install Result: 0")) << program.Log();
}

// The settings dialog (440 x 260), centred on the screen.
constexpr int kSettingsWidth = 440, kSettingsHeight = 260;
constexpr int kSettingsLeft = (1280 - kSettingsWidth) / 2, kSettingsTop = (1024 - kSettingsHeight) / 2;
// Its fields and its Connect button, as points on the screen.
constexpr int kFieldX = kSettingsLeft + 220;
constexpr int kAddressY = kSettingsTop + 72, kUserY = kSettingsTop + 128, kPasswordY = kSettingsTop + 184;
constexpr int kConnectX = kSettingsLeft + 150, kConnectY = kSettingsTop + 231;

// Text typed key by key into the window at the point (letters, digits, '\' and ';').
void TypeText(Display& display, int x, int y, const std::string& text) {
    for (char c : text) {
        KeySym key = NoSymbol;
        std::vector<KeySym> modifiers;
        if (c >= 'a' && c <= 'z') key = XK_a + (c - 'a');
        if (c >= 'A' && c <= 'Z') {
            key = XK_a + (c - 'A');
            modifiers.push_back(XK_Shift_L);
        }
        if (c >= '0' && c <= '9') key = XK_0 + (c - '0');
        if (c == '\\') key = XK_backslash;
        if (c == ';') key = XK_semicolon;
        ASSERT_NE(key, NoSymbol) << c;
        ASSERT_TRUE(display.Type(x, y, key, modifiers));
    }
}

TEST_F(FerruleProgram, CtrlShiftSOpensTheServerSettingsAndNeitherHalfDoes) {
    Write("C:\\Work\\Packages.txt", Package("Alpha"));
    Program program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Checking if installer update is needed..."));
    ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(1028, 784) != 0; }, 10s));
    const int x = kWindowLeft + 500, y = kWindowTop + 300;
    ASSERT_TRUE(display_.Type(x, y, XK_s, {XK_Control_L}));
    ASSERT_TRUE(display_.Type(x, y, XK_s, {XK_Shift_L}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(display_.WindowSized(kSettingsWidth, kSettingsHeight), 0u);
    EXPECT_TRUE(WaitUntil(
        [&] {
            display_.Type(x, y, XK_s, {XK_Control_L, XK_Shift_L}, 1s);
            return WaitUntil([&] { return display_.WindowSized(kSettingsWidth, kSettingsHeight) != 0; }, 1s);
        },
        15s));
}

// Connect saves the address, the share path and the user name, keeps the typed password
// out of the registry and the log, and empties the package list. (The blank refusals and
// Cancel are the dialog's own tests.)
TEST_F(FerruleProgram, TheServerSettingsAreSavedOnConnectWithoutThePassword) {
    Write("C:\\Work\\Packages.txt", Package("Alpha"));
    WritePref("ServerIP", "H");
    WritePref("ServerSrcPath", "dir\\sub");
    WritePref("ServerUsername", "ops");
    Program program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Package list shown: 1 rows"));
    ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(1028, 784) != 0; }, 10s));
    const int rowY = kWindowTop + 72 + 20, listX = kWindowLeft + 20;
    auto listInk = [&] { return display_.InkWidth(listX, rowY, 600, 25); };
    ASSERT_TRUE(WaitUntil([&] { return listInk() > 0; }, 10s)) << "the row is shown";

    // Typed again until the dialog shows (the keys typed into the dialog do not reach the
    // main window).
    ASSERT_TRUE(WaitUntil(
        [&] {
            display_.Type(kWindowLeft + 500, kWindowTop + 300, XK_s, {XK_Control_L, XK_Shift_L}, 1s);
            return WaitUntil([&] { return display_.WindowSized(kSettingsWidth, kSettingsHeight) != 0; }, 1s);
        },
        15s));
    display_.Click(kFieldX, kPasswordY);
    TypeText(display_, kFieldX, kPasswordY, "Pw9sEcret");
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (display_.WindowSized(kSettingsWidth, kSettingsHeight) != 0) display_.Click(kConnectX, kConnectY);
            return program.WaitFor("Server settings saved: IP: H, Source Path: dir\\sub, User: ops", 1s);
        },
        15s))
        << program.Log();
    EXPECT_EQ(ReadPref("ServerIP"), "H");
    EXPECT_EQ(ReadPref("ServerSrcPath"), "dir\\sub");
    EXPECT_EQ(ReadPref("ServerUsername"), "ops");
    EXPECT_EQ(ReadPref("ServerPassword"), "<none>");
    EXPECT_TRUE(WaitUntil([&] { return listInk() == 0; }, 10s)) << "the list is emptied";

    program.Interrupt();
    EXPECT_EQ(program.WaitForExit(), 0);
    // The password is in no file the program wrote: the registry store (with its journal)
    // and the log.
    std::vector<fs::path> files{Host("C:\\Work\\log.txt")};
    for (const auto& entry : fs::directory_iterator(root_.Path()))
        if (entry.path().filename().string().rfind("registry", 0) == 0) files.push_back(entry.path());
    ASSERT_GE(files.size(), 2u);
    for (const fs::path& file : files) EXPECT_EQ(th::test::ReadFileText(file).find("Pw9s"), std::string::npos) << file;
}

// A window that the settings dialog's template declares (200 x 120 at 20,20 on the screen)
// goes when Escape closes the dialog, and the pointer then moves over the screen there with
// the program running on. It stayed on the desktop, naming the freed dialog as its parent,
// and the first move over it ended the program with SIGSEGV.
TEST_F(FerruleProgram, AWindowTheSettingsTemplateDeclaresGoesWithTheDialog) {
    Write("C:\\Work\\Packages.txt", Package("Alpha"));
    Program program("C:\\Work", {}, [](const fs::path& system) {
        const fs::path file = system / "Skins" / "Quellbay" / "Dialogs" / "SettingsDialog.txt";
        th::test::WriteFileText(file, th::test::ReadFileText(file) +
                                          "\nview:popupwindow\nname:InnerWindow\nframe:20,20,220,140\nlabel:Inner\n"
                                          "backcolor:200,0,0\n");
    });
    ASSERT_TRUE(program.WaitFor("Package list shown: 1 rows"));
    ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(1028, 784) != 0; }, 10s));
    ASSERT_TRUE(WaitUntil(
        [&] {
            display_.Type(kWindowLeft + 500, kWindowTop + 300, XK_s, {XK_Control_L, XK_Shift_L}, 1s);
            return WaitUntil([&] { return display_.WindowSized(kSettingsWidth, kSettingsHeight) != 0; }, 1s);
        },
        15s));
    ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(200, 120) != 0; }, 10s)) << "the inner window shows";
    ASSERT_TRUE(WaitUntil([&] { return display_.Pixel(120, 80) == (std::array<int, 3>{200, 0, 0}); }, 10s));
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (display_.WindowSized(kSettingsWidth, kSettingsHeight) != 0)
                display_.Type(kSettingsLeft + 220, kSettingsTop + 20, XK_Escape, {}, 1s);
            return WaitUntil([&] { return display_.WindowSized(kSettingsWidth, kSettingsHeight) == 0; }, 1s);
        },
        15s));
    EXPECT_TRUE(WaitUntil([&] { return display_.WindowSized(200, 120) == 0; }, 10s)) << "the inner window is gone";
    for (int i = 0; i < 20; ++i) display_.MovePointer(40 + 8 * i, 40 + 4 * i);
    // The program took the moves and answers the keys after them: the dialog opens again.
    EXPECT_TRUE(WaitUntil(
        [&] {
            display_.Type(kWindowLeft + 500, kWindowTop + 300, XK_s, {XK_Control_L, XK_Shift_L}, 1s);
            return WaitUntil([&] { return display_.WindowSized(kSettingsWidth, kSettingsHeight) != 0; }, 1s);
        },
        15s))
        << program.Log();
    program.Interrupt();
    EXPECT_EQ(program.WaitForExit(), 0) << program.Log();
}

// Ctrl+Shift+S typed into the instructions dialog of a running install reaches the
// application, which refuses the settings then: the list keeps its row and the install
// goes on to write its record.
TEST_F(FerruleProgram, TheServerSettingsAreRefusedWhileAnInstallRuns) {
    Write("C:\\Work\\Packages.txt", Package("Alpha", "2.0"));
    Write("C:\\Work\\Read me.txt", "Plug the unit in first.");
    Write("C:\\Work\\Alpha.txt",
          "SHOW_INSTRUCTIONS = \"Read me.txt\"\nSET_SOURCE_DIR = \"\"\nSET_DEST_DIR = \"C:\\Tarnholt\\Alpha\"\n"
          "COPY_FILE = \"Alpha.txt\"\nDO_COPY\n");
    Program program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Package list shown: 1 rows"));
    ASSERT_TRUE(WaitUntil([&] { return display_.WindowSized(1028, 784) != 0; }, 10s));
    const int rowY = kWindowTop + 72 + 20 + 12, buttonY = kWindowTop + 712 + 17;
    auto selected = [&] { return display_.Pixel(kWindowLeft + 100, rowY)[2] > 120; };
    // The row, then Install, clicked until the instructions show.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!selected()) display_.Click(kWindowLeft + 200, rowY);
            if (selected()) display_.Click(kWindowLeft + 114, buttonY);
            return WaitUntil([&] { return display_.WindowSized(600, 420) != 0; }, 1s);
        },
        20s))
        << program.Log();
    ASSERT_TRUE(program.WaitFor("Instructions: Plug the unit in first.", 5s)) << program.Log();
    ASSERT_TRUE(WaitUntil(
        [&] {
            display_.Type(640, 512, XK_s, {XK_Control_L, XK_Shift_L}, 1s);
            return program.WaitFor("The server settings are not opened while an install runs", 1s);
        },
        15s))
        << program.Log();
    EXPECT_EQ(display_.WindowSized(kSettingsWidth, kSettingsHeight), 0u);
    // OK, until the install goes on.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (display_.WindowSized(600, 420) != 0) display_.Type(640, 512, XK_Return, {}, 1s);
            return WaitUntil([] { return ReadRecord("Alpha") == "2.0"; }, 1s);
        },
        20s))
        << program.Log();
    EXPECT_TRUE(fs::exists(Host("C:\\Tarnholt\\Alpha\\Alpha.txt")));
    EXPECT_FALSE(program.Logged("Server settings saved"));
    EXPECT_GT(display_.InkWidth(kWindowLeft + 20, kWindowTop + 72 + 20, 600, 25), 0) << "the row is still listed";
}

}  // namespace

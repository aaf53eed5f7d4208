// Inkrail end to end: the program runs in a fresh machine root under the test run's display,
// the surface simulator plays texts to it, and the screen is read back where the window's
// LCD strips are.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileSupport.h"
#include "FloodingSurface.h"
#include "SimProcess.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "X11ScreenSupport.h"
#include "platform/MachineRoot.h"
#include "platform/Midi.h"
#include "platform/Registry.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The window's geometry on the 1280-pixel test screen with no window manager: a 40-pixel
// strip at the bottom, three strips of 426 pixels, 7-pixel cells, grids of 392 pixels
// centred in each strip.
constexpr int kStripWidth = 426;
constexpr int kCell = 7;
constexpr int kMargin = 17;
constexpr int kWindowHeight = 40;

// Screen grabs and log reads are costly: poll them ten times a second.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return th::test::WaitUntil(done, limit, 100ms);
}

class Display : public th::test::X11Screen {
public:
    // The top-level windows whose name is the text.
    std::vector<Window> WindowsNamed(const std::string& name) {
        std::vector<Window> found;
        Collect(DefaultRootWindow(display_), name, found, 0);
        return found;
    }

    void Close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // The window's _NET_WM_WINDOW_OPACITY (0xFFFFFFFF when not set).
    unsigned long Opacity(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom atom = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
        unsigned long value = 0xFFFFFFFFul;
        if (XGetWindowProperty(display_, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1)
            value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;
        if (data) XFree(data);
        return value;
    }

    // The window's place on the screen.
    bool Origin(Window window, int& x, int& y) {
        Window child = 0;
        return XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    }

private:
    void Collect(Window window, const std::string& name, std::vector<Window>& found, int depth) {
        char* text = nullptr;
        if (XFetchName(display_, window, &text) && text) {
            if (name == text) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable)
                    found.push_back(window);
            }
            XFree(text);
        }
        if (depth > 3) return;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) Collect(children[i], name, found, depth + 1);
        if (children) XFree(children);
    }
};

// The program, started in the test's working folder with the default System folder beside it
// (which prepare may change first).
class Program {
public:
    explicit Program(const std::function<void(const fs::path& system)>& prepare = nullptr) {
        const fs::path system = th::test::BinaryDir() / "apps" / "inkrail" / "System";
        fs::remove_all("System");
        fs::copy(system, "System", fs::copy_options::recursive);
        if (prepare) prepare("System");
        fs::remove("log.txt");
        const std::string exe = (th::test::BinaryDir() / "apps" / "inkrail" / "Inkrail").string();
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Running() const { return pid_ > 0; }
    std::string Log() const { return th::test::ReadFileText("log.txt"); }
    bool Started() {
        return WaitUntil([&] { return Log().find("InitMIDISystem Complete.") != std::string::npos; }, 60s);
    }
    // Ctrl+C: the ordered quit.
    void Interrupt() { kill(pid_, SIGINT); }
    // What a service manager sends: the same ordered quit.
    void Terminate() { kill(pid_, SIGTERM); }
    pid_t Pid() const { return pid_; }
    // Waits for the program's end; its exit status, or -1 when it did not end in time.
    int WaitForExit(std::chrono::milliseconds limit) {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

// The default skin's colours (System/GlobalColors.dat), which are also the built-in ones.
constexpr int kWindowBack[3] = {12, 14, 18};
constexpr int kStripBack[3] = {8, 22, 14};

// An environment variable set for the programs started while the object lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnvironment() { unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
};

// A field of the program's /proc status in KB ("VmRSS:", "VmHWM:"), 0 when unreadable.
long StatusKb(pid_t pid, const std::string& field) {
    const std::string status = th::test::ReadFileText("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(field);
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + field.size());
}

bool Lit(int r, int g, int b) {
    return g > 200 && r > 100 && b > 120;
}
bool AnyText(int, int g, int) {
    return g > 100;
}

class InkrailProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_.Ok()) GTEST_SKIP() << "no X display";
        // The program shows real windows on the display (the test runner asks Qt programs
        // for the offscreen platform).
        unsetenv("QT_QPA_PLATFORM");
        ASSERT_EQ(display_.Width(), 1280) << "the geometry below is for a 1280-pixel screen";
        top_ = display_.Height() - kWindowHeight;
        fs::remove(fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tarnholt" / "Inkrail.ini");
    }

    // Pixels of a unit's grid between two columns, in row 0 (upper half) or row 1.
    int CountInCells(int unit, int row, int firstCol, int endCol, int cellWidth,
                     const std::function<bool(int, int, int)>& test) {
        const int left = unit * (kStripWidth + 1) + kMargin + firstCol * cellWidth;
        const int width = (endCol - firstCol) * cellWidth;
        const int half = (kWindowHeight - 6) / 2;
        return display_.Count(left, top_ + 3 + row * half, width, half, test);
    }

    // Pixels of a screen rectangle in the window's rows that are exactly the colour.
    int CountColour(int x, int y, int w, int h, const int (&colour)[3]) {
        return display_.Count(x, top_ + y, w, h,
                              [&](int r, int g, int b) { return r == colour[0] && g == colour[1] && b == colour[2]; });
    }

    // The window's background in the rows above and below the strips and in the one-pixel
    // gaps between them; the strips' own colour beside their grids and in empty cells.
    void ExpectSkinColours() {
        const int width = display_.Width();
        EXPECT_EQ(CountColour(0, 0, width, 3, kWindowBack), 3 * width);
        EXPECT_EQ(CountColour(0, kWindowHeight - 3, width, 3, kWindowBack), 3 * width);
        for (int gap : {kStripWidth, 2 * kStripWidth + 1}) {
            EXPECT_EQ(CountColour(gap, 3, 1, kWindowHeight - 6, kWindowBack), kWindowHeight - 6) << gap;
        }
        for (int unit = 0; unit < 3; ++unit) {
            const int left = unit * (kStripWidth + 1);
            EXPECT_EQ(CountColour(left, 3, kMargin, kWindowHeight - 6, kStripBack), kMargin * (kWindowHeight - 6))
                << unit;
            EXPECT_EQ(CountColour(left + kStripWidth - kMargin, 3, kMargin, kWindowHeight - 6, kStripBack),
                      kMargin * (kWindowHeight - 6))
                << unit;
        }
    }

    Display display_;
    int top_ = 0;
};

TEST_F(InkrailProgram, TextsOfEachUnitLightUpInTheirStripAndColumns) {
    th::test::SimProcess sim({"--mode", "2", "--text", "0:0:0:ABCDEFGH", "--text", "1:1:20:IJKLMNOP", "--text",
                              "2:0:48:QRSTUVWX", "--loop", "--interval", "100"});
    Program program;
    ASSERT_TRUE(program.Started()) << program.Log();

    EXPECT_TRUE(WaitUntil(
        [&] {
            return CountInCells(0, 0, 0, 8, kCell, Lit) > 10 && CountInCells(1, 1, 20, 28, kCell, Lit) > 10 &&
                   CountInCells(2, 0, 48, 56, kCell, Lit) > 10;
        },
        30s));
    // Nothing was written elsewhere.
    EXPECT_EQ(CountInCells(0, 1, 0, 56, kCell, AnyText), 0);
    EXPECT_EQ(CountInCells(1, 0, 0, 56, kCell, AnyText), 0);
    EXPECT_EQ(CountInCells(2, 0, 0, 46, kCell, AnyText), 0);
    EXPECT_EQ(CountInCells(0, 0, 10, 56, kCell, AnyText), 0);

    program.Interrupt();
    EXPECT_EQ(program.WaitForExit(30s), 0);
    const std::string log = program.Log();
    for (const char* line :
         {"Inkrail - Version: v1.01", "BuildMainWindows Complete.", "Opening MIDI In Device",
          "InitMIDISystem Complete.", "Top of Inkrail::Quit", "XGuiApp::Quit Success", "Closing Log on"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(InkrailProgram, StripsAndGapsShowTheSkinsColoursAroundTheTexts) {
    th::test::SimProcess sim({"--mode", "2", "--text", "1:0:0:ABCDEFGH", "--loop", "--interval", "100"});
    Program program;
    ASSERT_TRUE(program.Started()) << program.Log();
    ASSERT_TRUE(WaitUntil([&] { return CountInCells(1, 0, 0, 8, kCell, Lit) > 10; }, 30s));
    ExpectSkinColours();
    // The empty cells of the grids are the strip's colour too.
    EXPECT_EQ(CountInCells(
                  0, 0, 0, 56, kCell,
                  [](int r, int g, int b) { return r == kStripBack[0] && g == kStripBack[1] && b == kStripBack[2]; }),
              56 * kCell * ((kWindowHeight - 6) / 2));
}

TEST_F(InkrailProgram, ADamagedColourFileStillShowsTheStripsAndTexts) {
    th::test::SimProcess sim({"--mode", "2", "--text", "0:1:4:READABLE", "--loop", "--interval", "100"});
    Program program([](const fs::path& system) {
        // Random bytes where the colour file was.
        std::string noise(300, '\0');
        unsigned seed = 5150;
        for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 16);
        th::test::WriteFileText(system / "GlobalColors.dat", noise);
    });
    ASSERT_TRUE(program.Started()) << program.Log();
    EXPECT_TRUE(WaitUntil([&] { return CountInCells(0, 1, 4, 12, kCell, Lit) > 10; }, 30s));
    ExpectSkinColours();
    const std::string log = program.Log();
    for (const char* name : {"windowBack", "lcdBackColor", "lcdForeColor", "lcdForeColorLit"})
        EXPECT_NE(log.find(std::string("has no colour ") + name), std::string::npos) << name << "\n" << log;
}

TEST_F(InkrailProgram, ASurfaceThatGoesAwayEmptiesTheStripsAndIsPickedUpAgain) {
    std::unique_ptr<Program> program;
    {
        th::test::SimProcess sim({"--mode", "2", "--text", "0:0:0:ABCDEFGH", "--loop", "--interval", "100"});
        program = std::make_unique<Program>();
        ASSERT_TRUE(program->Started()) << program->Log();
        ASSERT_TRUE(WaitUntil([&] { return CountInCells(0, 0, 0, 8, kCell, Lit) > 10; }, 30s));
    }  // the simulator quits
    EXPECT_TRUE(WaitUntil([&] { return CountInCells(0, 0, 0, 56, kCell, AnyText) == 0; }, 10s))
        << "the last texts stay on screen";
    // The log writes its lines out within 100 ms.
    EXPECT_TRUE(WaitUntil([&] { return program->Log().find("went away") != std::string::npos; }, 5s)) << program->Log();

    // Back, with other texts: picked up within 10 s of its return (as docs/inkrail.md says), counted
    // from the moment its port is there again, with 2 s more for a loaded machine.
    th::test::SimProcess sim({"--mode", "2", "--text", "1:1:0:BACKAGAIN", "--loop", "--interval", "100"});
    ASSERT_TRUE(th::test::WaitForFile(platform::MidiDeviceFolder() / "USB Audio Device [6]"));
    const auto returned = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return program->Log().find("\" is back") != std::string::npos; }, 12s))
        << program->Log();
    std::printf(
        "picked up %lld ms after the surface's return\n",
        (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - returned)
            .count());
    EXPECT_TRUE(WaitUntil([&] { return CountInCells(1, 1, 0, 9, kCell, Lit) > 10; }, 10s)) << program->Log();
    EXPECT_EQ(CountInCells(0, 0, 0, 56, kCell, AnyText), 0) << "no stale text of the first session";
    // While it was away only the first try to open it wrote its lines; the others are told
    // as one count when it is back.
    const std::string log = program->Log();
    const std::string away = log.substr(log.find("went away"));
    size_t failedOpens = 0;
    for (size_t at = away.find("Exception Opening MIDI In Device"); at != std::string::npos;
         at = away.find("Exception Opening MIDI In Device", at + 1))
        ++failedOpens;
    EXPECT_LE(failedOpens, 1u) << log;
    program->Interrupt();
    EXPECT_EQ(program->WaitForExit(30s), 0);
}

TEST_F(InkrailProgram, AClearEmptiesTheStrip) {
    const fs::path scenario = th::test::MakeTempDir("scenario") / "clear.txt";
    th::test::WriteFileText(scenario,
                            "protocol panel\ntext 0 0 0 HELLO WORLD\ntext 1 0 0 KEEP ME\nwait 3000\nclear 0\n"
                            "wait 600000\n");
    th::test::SimProcess sim({"--mode", "2", "--scenario", scenario.string(), "--interval", "10"});
    Program program;
    ASSERT_TRUE(program.Started()) << program.Log();
    ASSERT_TRUE(WaitUntil([&] { return CountInCells(0, 0, 0, 11, kCell, AnyText) > 10; }, 30s));
    EXPECT_TRUE(WaitUntil([&] { return CountInCells(0, 0, 0, 56, kCell, AnyText) == 0; }, 30s));
    EXPECT_GT(CountInCells(1, 0, 0, 7, kCell, AnyText), 10) << "only the cleared unit is emptied";
}

// Another process serves the surface's port and floods it with valid LCD frames as fast as
// the program reads them: the program's memory stays within a fixed bound over its idle, the
// strips show the texts sent after the flood (a clear, then a text, on each unit), and a
// SIGTERM during a flood ends the program within 2 s.
TEST_F(InkrailProgram, AFloodOfTextsKeepsMemoryBoundedShowsTheLatestAndEndsOnSigterm) {
    th::test::FloodingSurface surface("USB Audio Device [6]");
    ASSERT_TRUE(surface.Ok());
    Program program;
    ASSERT_TRUE(program.Started()) << program.Log();
    ASSERT_TRUE(WaitUntil([&] { return surface.Queries() > 0; }, 30s));
    surface.Send(th::test::PanelTextFrame(0, 1, 0, "READY"));
    ASSERT_TRUE(WaitUntil([&] { return CountInCells(0, 1, 0, 5, kCell, AnyText) > 10; }, 30s)) << program.Log();

    const char* seconds = std::getenv("INKRAIL_FLOOD_SECONDS");  // for longer measurements
    const auto floodTime = std::chrono::seconds(seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : 8);
    const long idle = StatusKb(program.Pid(), "VmRSS:");
    long peak = idle;
    surface.Flood(true);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < floodTime) {
        peak = std::max(peak, StatusKb(program.Pid(), "VmRSS:"));
        std::this_thread::sleep_for(100ms);
    }
    const double flooded = double(surface.FloodBytes());
    surface.Flood(false);
    peak = std::max({peak, StatusKb(program.Pid(), "VmRSS:"), StatusKb(program.Pid(), "VmHWM:")});
    std::printf("flood of %.1f MB in %d s (%.0f frames/s): memory %ld KB idle, %ld KB at most (+%ld KB)\n",
                flooded / 1e6, int(floodTime.count()), flooded / 21.0 / double(floodTime.count()), idle, peak,
                peak - idle);
    EXPECT_GT(flooded, 1e6) << "the flood did not reach the program";
    EXPECT_LT(peak - idle, 64 * 1024) << "memory grows with the flood";

    // The last word on each unit: its strip emptied, then one text on the second row.
    for (int unit = 0; unit < 3; ++unit) {
        surface.Send(th::test::PanelClearFrame(unit));
        surface.Send(th::test::PanelTextFrame(unit, 1, 20, "LAST" + std::to_string(unit)));
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (int unit = 0; unit < 3; ++unit) {
                if (CountInCells(unit, 0, 0, 56, kCell, AnyText) != 0 ||
                    CountInCells(unit, 1, 0, 20, kCell, AnyText) != 0 ||
                    CountInCells(unit, 1, 20, 25, kCell, AnyText) < 10)
                    return false;
            }
            return true;
        },
        30s))
        << "the strips do not show the texts sent after the flood";

    // A SIGTERM while the flood is at full speed.
    surface.Flood(true);
    const double before = double(surface.FloodBytes());
    ASSERT_TRUE(WaitUntil([&] { return double(surface.FloodBytes()) > before + 2e6; }, 30s));
    const auto asked = std::chrono::steady_clock::now();
    program.Terminate();
    const int status = program.WaitForExit(2s);
    // A program still running then is given more time, to say how long it takes.
    const int late = status == -1 ? program.WaitForExit(30s) : status;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("SIGTERM during the flood: %s after %lld ms\n", late == -1 ? "still running" : "ended",
                (long long)took.count());
    EXPECT_EQ(status, 0) << "SIGTERM not honoured within 2 s during a flood";
    surface.Flood(false);
}

// The port's name chosen for the program (what "./scripts/run.sh --real NAME" sets) names both
// its input and its output: the surface served under that name shows its texts, and no box
// says it cannot be reached.
TEST_F(InkrailProgram, TheChosenPortNameServesBothHalvesOfTheLink) {
    const std::string name = "Studio Surface 2";
    th::test::SimProcess sim({"--name", name, "--mode", "2", "--text", "2:0:0:NAMED", "--loop", "--interval", "100"});
    ASSERT_TRUE(th::test::WaitForFile(platform::MidiDeviceFolder() / name));
    ScopedEnvironment port("INKRAIL_MIDI_PORT", name);
    Program program;
    ASSERT_TRUE(program.Started()) << program.Log();
    EXPECT_TRUE(WaitUntil([&] { return CountInCells(2, 0, 0, 5, kCell, Lit) > 10; }, 30s)) << program.Log();
    EXPECT_TRUE(display_.WindowsNamed("Can't Connect...").empty());
    program.Interrupt();
    EXPECT_EQ(program.WaitForExit(30s), 0);
}

TEST_F(InkrailProgram, ZoneModeLaysTextOnFortyColumns) {
    th::test::SimProcess sim(
        {"--mode", "1", "--text", "0:0:0:0123456789012345678901234567890123456789", "--loop", "--interval", "100"});
    Program program;
    ASSERT_TRUE(program.Started()) << program.Log();
    // 40 columns on a 392-pixel grid: cells of 9 pixels, so the zone row ends at 360; on 56
    // columns of 7 pixels it would have ended at 280.
    EXPECT_TRUE(WaitUntil([&] { return CountInCells(0, 0, 34, 39, 9, AnyText) > 3; }, 30s));
    EXPECT_EQ(CountInCells(0, 0, 40, 43, 9, AnyText), 0);
}

TEST_F(InkrailProgram, WithoutTheSurfaceItSaysSoOnceAndQuitsWhenTold) {
    Program program;
    std::vector<Window> boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = display_.WindowsNamed("Can't Connect...")).empty(); }, 60s))
        << program.Log();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(display_.WindowsNamed("Can't Connect...").size(), 1u) << "one box for both missing ports";
    display_.Close(boxes.front());
    EXPECT_EQ(program.WaitForExit(30s), 0);
    EXPECT_NE(program.Log().find("Top of Inkrail::Quit"), std::string::npos) << program.Log();
}

TEST_F(InkrailProgram, TransparencyAndPositionPersistAcrossRuns) {
    th::test::SimProcess sim({"--mode", "2"});
    {
        Program program;
        ASSERT_TRUE(program.Started()) << program.Log();
        std::vector<Window> windows;
        ASSERT_TRUE(WaitUntil([&] { return !(windows = display_.WindowsNamed("ZR-5150 Lumiscreen")).empty(); }, 30s));
        // First start: "gui\IsTransparent" is 1, so the window opens at 80 % opacity.
        EXPECT_NEAR(double(display_.Opacity(windows.front())) / 0xFFFFFFFFu, 0.8, 0.01);
        program.Interrupt();
        ASSERT_EQ(program.WaitForExit(30s), 0);
    }
    const fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tarnholt" / "Inkrail.ini";
    const std::string saved = th::test::ReadFileText(ini);
    EXPECT_NE(saved.find("Lumiscreen\\top=" + std::to_string(top_)), std::string::npos) << saved;

    // What the user changes between runs comes back: opaque, and a window moved up.
    platform::RegKey prefs = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Inkrail\\Prefs", prefs), 0u);
    ASSERT_EQ(platform::RegSetString(prefs, "gui\\IsTransparent", "0.0000"), 0u);
    EXPECT_EQ(kXOk, platform::RegCloseKey(prefs));
    th::test::WriteFileText(ini,
                            "[windows]\nZR-5150%20Lumiscreen\\left=0\nZR-5150%20Lumiscreen\\top=500\n"
                            "ZR-5150%20Lumiscreen\\visible=true\n");
    Program program;
    ASSERT_TRUE(program.Started()) << program.Log();
    std::vector<Window> windows;
    ASSERT_TRUE(WaitUntil([&] { return !(windows = display_.WindowsNamed("ZR-5150 Lumiscreen")).empty(); }, 30s));
    int x = -1, y = -1;
    EXPECT_TRUE(WaitUntil([&] { return display_.Origin(windows.front(), x, y) && y == 500; }, 10s)) << y;
    EXPECT_EQ(display_.Opacity(windows.front()), 0xFFFFFFFFul);
    program.Interrupt();
    EXPECT_EQ(program.WaitForExit(30s), 0);
}

}  // namespace

// A registry store that is no regular file (here a FIFO, whose open would block) is never
// opened: the program says why on stderr and in its log and ends with status 1 at once.
TEST_F(InkrailProgram, AStoreThatIsNoRegularFileIsToldAndEndsTheProgramWithStatusOne) {
    th::test::ScopedMachineRoot root;
    const fs::path store = fs::canonical(platform::MachineRoot()) / "registry.sqlite3";
    ASSERT_EQ(mkfifo(store.c_str(), 0644), 0) << std::strerror(errno);
    Program program;
    // The program is killed when it goes out of scope, so a hang fails the test.
    EXPECT_EQ(program.WaitForExit(30s), 1);
    EXPECT_NE(program.Log().find("Inkrail cannot start: the registry store " + store.string() +
                                 " is a FIFO, not a regular file"),
              std::string::npos)
        << program.Log();
}

// A store swapped with a FIFO again and again by another process while the program starts:
// no start waits on the FIFO. Each start either runs on the store (and quits when told) or
// says the store is a FIFO and ends with status 1.
TEST_F(InkrailProgram, AStoreSwappedWithAFifoDuringTheStartNeverHangsIt) {
    th::test::ScopedMachineRoot root;
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt", key), kXOk);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    platform::RegShutdown();
    const fs::path store = fs::canonical(platform::MachineRoot()) / "registry.sqlite3";
    const fs::path fifo = fs::canonical(platform::MachineRoot()) / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        while (swapping.load()) renameat2(AT_FDCWD, store.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    const std::string refused =
        "Inkrail cannot start: the registry store " + store.string() + " is a FIFO, not a regular file";
    int ran = 0, told = 0;
    for (int start = 0; start < 12; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        Program program;
        // The program is killed when it goes out of scope, so a hang fails the test.
        int status = -1;
        const bool settled = WaitUntil(
            [&] {
                status = program.WaitForExit(20ms);
                return status != -1 || program.Log().find("InitMIDISystem Complete.") != std::string::npos;
            },
            60s);
        EXPECT_TRUE(settled) << "the start hangs\n" << program.Log();
        if (!settled) break;
        if (status == -1) {
            ++ran;
            program.Interrupt();
            EXPECT_EQ(program.WaitForExit(30s), 0) << program.Log();
        } else {
            ++told;
            EXPECT_EQ(status, 1);
            EXPECT_NE(program.Log().find(refused), std::string::npos) << program.Log();
        }
    }
    swapping = false;
    swapper.join();
    std::printf("%d starts ran, %d said the store is a FIFO\n", ran, told);
    if (fs::is_fifo(store)) {
        ASSERT_EQ(renameat2(AT_FDCWD, store.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE), 0);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store)));
}

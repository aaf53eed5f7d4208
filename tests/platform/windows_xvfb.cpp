// Windows of other programs found by title and asked to close, and the RandR displays, on a
// real X display (the tests run under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "WaitSupport.h"
#include "platform/AppWindows.h"
#include "platform/Displays.h"
#include "platform/Process.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Without TH_BINARY_DIR the program is looked for below the current directory.
fs::path WindowApp() {
    const char* bin = std::getenv("TH_BINARY_DIR");
    return fs::path(bin ? bin : ".") / "tests" / "platform" / "th_window_app";
}

// Starts the window program and waits until its window is on the display.
uint32 StartWindow(const std::string& title, bool takesClose = true) {
    uint32 pid = 0;
    std::vector<std::string> args{title};
    if (!takesClose) args.push_back("--no-close");
    EXPECT_EQ(LaunchProgram(WindowApp().string(), args, "", &pid), kXOk);
    // Launching returns before the window is mapped, so the title is polled every 20 ms for up to
    // 30 seconds. The checks here are non-fatal because a fatal one cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(th::test::WaitUntil([&] { return !WindowsWithTitle(title).empty(); }, std::chrono::seconds(30),
                                    std::chrono::milliseconds(20)))
        << title;
    return pid;
}

}  // namespace

TEST(Windows, AWindowFoundByItsTitleIsAskedToCloseAndItsProgramEnds) {
    ASSERT_TRUE(HasDisplay()) << "the window tests need DISPLAY (Xvfb)";
    const uint32 pid = StartWindow("Velmar Test Window");
    EXPECT_EQ(WindowsWithTitle("Velmar Test Window").size(), 1u);
    // Titles match exactly.
    EXPECT_TRUE(WindowsWithTitle("Velmar Test").empty());
    EXPECT_TRUE(WindowsWithTitle("velmar test window").empty());

    EXPECT_EQ(AskWindowsToClose("Velmar Test Window"), CloseRequest::Sent);
    // Sent says only that the request went out. The program closes in its own time, so its exit is
    // awaited for up to 10 seconds before the title is looked up again.
    EXPECT_TRUE(WaitForProcessExit(pid, 10000));
    EXPECT_TRUE(WindowsWithTitle("Velmar Test Window").empty());
}

TEST(Windows, AWindowThatTakesNoCloseRequestHasItsProcessAskedToEnd) {
    // Started with "--no-close", the program does not announce WM_DELETE_WINDOW on its window.
    // SIGTERM still ends it: the handler sets a flag that its event loop checks.
    const uint32 pid = StartWindow("Stubborn Test Window", false);
    EXPECT_EQ(AskWindowsToClose("Stubborn Test Window"), CloseRequest::Sent);
    EXPECT_TRUE(WaitForProcessExit(pid, 10000));
}

TEST(Windows, NoWindowWithTheTitle) {
    EXPECT_EQ(AskWindowsToClose("No Such Window Anywhere"), CloseRequest::NotFound);
    // An empty title matches nothing, not even windows that have no title.
    EXPECT_EQ(AskWindowsToClose(""), CloseRequest::NotFound);
}

TEST(Displays, RandROutputsAreListedAndAttachingAnswersSanely) {
    std::vector<DisplayOutput> outputs;
    ASSERT_TRUE(ListDisplayOutputs(outputs));
    ASSERT_FALSE(outputs.empty());
    bool anyActive = false;
    for (const DisplayOutput& o : outputs) {
        EXPECT_FALSE(o.name.empty());
        // A size is required of active outputs only; an output that shows nothing may have none.
        if (o.active) {
            anyActive = true;
            EXPECT_GT(o.width, 0u);
            EXPECT_GT(o.height, 0u);
        }
    }
    EXPECT_TRUE(anyActive);
    // Every connected output of this display shows part of the desktop already.
    bool waiting = false;
    // True when some output is connected but shows no part of the desktop, which is what attaching
    // would act on.
    for (const DisplayOutput& o : outputs) waiting = waiting || (o.connected && !o.active);
    const DisplayAttach r = AttachDisplayDevice();
    // The exact answer is fixed only when no output is waiting. Otherwise it depends on the
    // display, and just the two answers that deny a usable display are ruled out.
    if (!waiting) {
        EXPECT_EQ(r, DisplayAttach::NothingToAttach) << DisplayAttachText(r);
    }
    EXPECT_NE(r, DisplayAttach::NoDisplay);
    EXPECT_NE(r, DisplayAttach::NoRandR);
}

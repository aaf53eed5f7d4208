// The tests' key typing on a real X display: keys go only into windows of the test's own
// processes, never into another program's window that happens to lie at the point.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "WaitSupport.h"
#include "X11ScreenSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path WindowApp() {
    const char* bin = std::getenv("TH_BINARY_DIR");
    return fs::path(bin ? bin : ".") / "tests" / "platform" / "th_window_app";
}

// The window program, started either as this test's child or as a stranger: through a
// middle process that ends at once, so that the program's parent is no longer this test.
// Its process id, or -1.
pid_t StartWindowApp(const std::string& title, bool stranger) {
    int ids[2];
    if (pipe(ids) != 0) return -1;
    const std::string app = WindowApp().string();
    const pid_t first = fork();
    if (first == 0) {
        close(ids[0]);
        pid_t pid = getpid();
        if (stranger) {
            setsid();
            pid = fork();
            if (pid != 0) {
                (void)!write(ids[1], &pid, sizeof pid);
                _exit(0);
            }
        } else {
            (void)!write(ids[1], &pid, sizeof pid);
        }
        close(ids[1]);
        execl(app.c_str(), app.c_str(), title.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ids[1]);
    pid_t pid = -1;
    if (first < 0 || read(ids[0], &pid, sizeof pid) != sizeof pid) pid = -1;
    close(ids[0]);
    if (stranger && first > 0) waitpid(first, nullptr, 0);
    return pid;
}

// Ends a window program started above (the stranger is no child: it is not waited for).
void End(pid_t pid, bool child) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (child) waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(Typing, KeysGoOnlyIntoWindowsOfTheTestsOwnProcesses) {
    th::test::X11Screen screen;
    ASSERT_TRUE(screen.Ok()) << "needs DISPLAY (Xvfb)";
    // The window program's window lies at (10, 10), 200 x 100.
    const int x = 110, y = 60;
    const pid_t stranger = StartWindowApp("Stranger Window", true);
    ASSERT_GT(stranger, 0);
    ASSERT_TRUE(th::test::WaitUntil(
        [&] {
            const Window w = screen.TopLevelAt(x, y);
            return w && screen.WindowProcess(w) == stranger;
        },
        30s));
    EXPECT_FALSE(th::test::X11Screen::IsOwnProcess(stranger));
    EXPECT_FALSE(screen.Type(x, y, XK_Return, {}, 500ms)) << "typed into another program's window";

    const pid_t own = StartWindowApp("Own Window", false);
    ASSERT_GT(own, 0);
    EXPECT_TRUE(th::test::WaitUntil(
        [&] {
            const Window w = screen.TopLevelAt(x, y);
            return w && screen.WindowProcess(w) == own;
        },
        30s));
    EXPECT_TRUE(th::test::X11Screen::IsOwnProcess(own));
    EXPECT_TRUE(screen.Type(x, y, XK_Return, {}, 10s));
    End(own, true);
    End(stranger, false);
}

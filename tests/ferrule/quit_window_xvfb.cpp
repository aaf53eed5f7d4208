// QUIT_APP with a window title on a real X display (under Xvfb): the application's window
// is asked to close, the script waits for it, and the application is gone afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "core/XLog.h"
#include "engine/ScriptInterpreter.h"
#include "platform/AppWindows.h"
#include "platform/Process.h"

using namespace ferrule_test;

namespace {

class WindowHost : public InstallerHost {
public:
    void DispatchRound() override { ++rounds; }
    int32 ShowInstructions(const XString&) override { return 1; }
    int rounds = 0;
};

}  // namespace

TEST(QuitApp, TheWindowNamedIsClosedAndTheScriptWaitsForIt) {
    ASSERT_TRUE(platform::HasDisplay()) << "this test needs DISPLAY (Xvfb)";
    th::test::ScopedMachineRoot root;
    XLog* log = OpenLog(false, "C:\\log.txt", true);
    SetCurrentLog(log);

    // QUIT_APP ends every process of the module it names and closes every window of the
    // title: the window program runs under a module name and a title unique to this test
    // run, so window tests and other runs beside it keep theirs.
    const char* bin = std::getenv("TH_BINARY_DIR");
    const fs::path built = fs::path(bin ? bin : ".") / "tests" / "platform" / "th_window_app";
    const std::string module = th::test::RunUniqueName("quit_test_app");
    const std::string title = th::test::RunUniqueName("Velmar Main Window");
    const fs::path app = th::test::TestTempDir() / module;
    fs::copy_file(built, app, fs::copy_options::overwrite_existing);
    uint32 pid = 0;
    ASSERT_EQ(platform::LaunchProgram(app.string(), {title}, "", &pid), kXOk);
    ASSERT_TRUE(th::test::WaitUntil([&] { return !platform::WindowsWithTitle(title).empty(); },
                                    std::chrono::seconds(30), std::chrono::milliseconds(20)));

    InstallerState state;
    WindowHost host;
    ScriptInterpreter interpreter(state, host);
    WriteHost(Host("C:\\Pkg\\Script.txt"), "QUIT_APP = \"" + module + ".exe\" ; \"" + title + "\"");
    EXPECT_EQ(interpreter.RunInstallScript("C:\\Pkg\\Script.txt"), kXOk);
    EXPECT_TRUE(platform::WindowsWithTitle(title).empty());
    EXPECT_TRUE(platform::WaitForProcessExit(pid, 10000));
    EXPECT_GE(host.rounds, 1);  // the wait ran dispatch rounds (a quick close leaves time for one)
    CloseLog(log);
    const std::string text = ReadHost(Host("C:\\log.txt"));
    EXPECT_NE(text.find("QUIT_APP: App " + module + ".exe has quit"), std::string::npos) << text;
}

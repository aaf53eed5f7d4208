// The core's process-wide objects: made before main, and a program that uses them (commands,
// parameters, loopers, ports, pooled strings) ends through the destruction of the globals
// without a crash. The exit runs in a child process that returns through exit(), so the
// static destructors run as at any program's end (under the sanitizers in their build).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ExitOrderSupport.h"
#include "core/XClipboard.h"
#include "core/XCommand.h"
#include "core/XGlobalObjects.h"
#include "core/XItemList.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XPerfMonitor.h"
#include "core/XString.h"
#include "core/XThreads.h"

namespace {

class NamedCommand : public XCommand {
public:
    void Execute(XMessage*) override {}
    const char* Label() override { return "Named"; }
    bool CanExecute(XMessage*) override { return true; }
};

// Global objects of the program itself, destroyed after main with the framework's.
NamedCommand gGlobalCommand;
XString gGlobalText("made before main");

int UseAndExit() {
    gGlobalCommand.Register("globalCmd", "Ctrl+G", true);
    static NamedCommand localCommand;  // made on first use, destroyed before the tables
    localCommand.Register("localCmd", nullptr, true);
    static XPerfMonitor monitor;
    monitor.Register("global_objects_test");
    // A looper without a thread keeps a queued message until the globals go.
    static XLooper looper("globals");
    EXPECT_EQ(kXOk, looper.PostMessage(new XMessage(1234)));
    std::exit(0);  // the static destructors run here
}

}  // namespace

void MakeObjectsAfterMain() {
    XClipboard clipboard("globals");  // the clipboard registry is made on first use
    clipboard.Lock();
    clipboard.Unlock();
    NewGlobalObject<XString>("made last");
    static XPerfMonitor monitor;  // a function-local static, gone before the registries
    monitor.Register("exit_order_test");
}

TEST(GlobalObjects, AreDestroyedInTheReverseOrderOfTheirConstruction) {
    const std::vector<std::string> names = th::test::NamesDestroyedAtExit(&MakeObjectsAfterMain);
    ASSERT_FALSE(names.empty()) << "the child did not exit cleanly";
    // Objects made after main go first, the last one made first of all; then the registries
    // built before main, in the reverse order of BuildCoreGlobalObjects.
    const std::vector<std::string> expected = {
        "made last",           "clipboard registry",   "property providers",   "undo history lock",
        "performance handler", "performance monitors", "commands by shortcut", "commands by name"};
    EXPECT_EQ(names.front(), "made last");
    EXPECT_EQ(th::test::OnlyKnown(names, expected), expected);
}

TEST(GlobalObjects, AreMadeBeforeMain) {
    // Already made: the call finds them and changes nothing.
    const int32 before = CountPerfMonitors();
    BuildCoreGlobalObjects();
    EXPECT_EQ(CountPerfMonitors(), before);
    EXPECT_GE(ThreadTable().CountItems(), 0);
    EXPECT_STREQ(gGlobalText.CStr(), "made before main");
}

TEST(GlobalObjects, ProgramEndsThroughTheStaticDestructorsCleanly) {
    const pid_t pid = fork();
    if (pid == 0) UseAndExit();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The views' process-wide objects: made before main after the core's, and destroyed at exit
// in the reverse order, after the objects a program made later, without a crash. The exit
// runs in a child process that returns through exit(), as at any program's end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QtViewTestSupport.h"
#include "core/XGlobalObjects.h"
#include "qt/XColorTable.h"
#include "qt/XControlRegistry.h"
#include "qt/XResourceManager.h"
#include "qt/XViewGlobalObjects.h"

namespace {

int gNamesPipe = -1;
void WriteName(const char* name) {
    const std::string line = std::string(name) + "\n";
    if (write(gNamesPipe, line.data(), line.size()) < 0) _exit(3);
}

// In the child: a host with a view tree from a template, colours and a widget class
// registered after main, a host left alive at exit (as a program's leaked window would be).
void UseViewsAndExit() {
    th::test::FrameworkApp("viewglobals");
    InitGuiModule();
    RegisterWidgetClass("ExitTestWidget", [](QWidget* parent, const char*) { return new QWidget(parent); });
    const std::string text =
        "view:basic\n\nview:basic\nname:Panel\nframe:10,10,110,60\nbackcolor:10,20,30\n\n"
        "widget:ExitTestWidget\n{\nframe=0,0,20,20\n}\n";
    XResourceManager::Global().AddPackedTemplate("Exit.txt", text.data(), int(text.size()));
    XQView* host = th::test::ShowHost(200, 100);
    host->ApplyTemplate("Exit.txt");
    XQView* kept = th::test::ShowHost(50, 50);
    kept->ApplyTemplate("Exit.txt");
    QCoreApplication::processEvents();
    th::test::DeleteHost(host);
    std::exit(0);
}

TEST(ViewGlobalObjects, AreDestroyedAfterLaterObjectsAndInReverseOrder) {
    BuildViewGlobalObjects();  // already made before main: nothing changes
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        gNamesPipe = fds[1];
        SetGlobalExitHook(&WriteName);
        UseViewsAndExit();
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<std::string> names;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        names.push_back(text.substr(start, end - start));
    // The widget class table is made on first use (after main): it goes before everything
    // made before main. Those go in the reverse order of BuildViewGlobalObjects, then the
    // core's.
    const std::vector<std::string> expected = {
        "widget classes", "template constants", "template attributes", "region pool",        "band pool",
        "node pool",      "layout keywords",    "colour table",        "property providers", "commands by name"};
    std::vector<std::string> known;
    for (const std::string& name : names)
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) known.push_back(name);
    EXPECT_EQ(known, expected);
}

}  // namespace

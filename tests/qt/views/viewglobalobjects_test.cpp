// The views' process-wide objects: made before main after the core's, and destroyed at exit
// in the reverse order, after the objects a program made later, without a crash. The exit
// runs in a child process that returns through exit(), as at any program's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExitOrderSupport.h"
#include "QtViewTestSupport.h"
#include "core/XGlobalObjects.h"
#include "models/XColorTable.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XViewGlobalObjects.h"

namespace {

// In the child: a host with a view tree from a template, colours and a widget class
// registered after main, a host left alive at exit (as a program's leaked window would be).
void UseViewsAndExit() {
    th::test::FrameworkApp("viewglobals");
    InitGuiModule();
    RegisterWidgetClass("ExitTestWidget", [](QWidget* parent, const char*) { return new QWidget(parent); });
    const std::string text =
        "view:basic\n\nview:basic\nname:Panel\nframe:10,10,110,60\nbackcolor:10,20,30\n\n"
        "widget:ExitTestWidget\n{\nframe=0,0,20,20\n}\n";
    th::test::AddTemplate("Exit.txt", text);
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
    const std::vector<std::string> names = th::test::NamesDestroyedAtExit(&UseViewsAndExit);
    ASSERT_FALSE(names.empty()) << "the child did not exit cleanly";
    // The widget class table is made on first use (after main): it goes before everything
    // made before main. Those go in the reverse order of BuildViewGlobalObjects, then the
    // core's.
    const std::vector<std::string> expected = {
        "widget classes", "template constants", "template attributes", "region pool",        "band pool",
        "node pool",      "layout keywords",    "colour table",        "property providers", "commands by name"};
    EXPECT_EQ(th::test::OnlyKnown(names, expected), expected);
}

}  // namespace

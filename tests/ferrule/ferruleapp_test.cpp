// The installer's application object on its own, before it runs.
#include <gtest/gtest.h>

#include "FerruleTestSupport.h"
#include "app/Ferrule.h"
#include "core/XApplication.h"
#include "core/XColor.h"
#include "core/XEdition.h"
#include "core/XRect.h"
#include "juce/views/XResourceManager.h"
#include "models/XColorTable.h"

namespace {

using namespace ferrule_test;

TEST(FerruleApp, TheDefaultWindowRectIsTheMainWindowsWholeSizeAndPlacesNoWindow) {
    XApplication::SetExitPauses(0, 0);
    char name[] = "Ferrule";
    char* argv[] = {name, nullptr};
    Ferrule app(1, argv);
    XRect rect(1, 2, 3, 4);
    EXPECT_FALSE(app.DefaultWindowRect(rect));
    EXPECT_EQ(rect, XRect(0, 0, 1028, 784));
    EXPECT_EQ(GetFerrule(), &app);
}

// The program's colours come from the system folder's "System.rsc" (no colour file on disk),
// read through the resource manager's reader that the program hands the table; opening the
// archive leaves the core's edition table as InstallJuceEdition filled it.
TEST(FerruleApp, TheColoursComeFromTheSystemArchive) {
    th::test::ScopedMachineRoot root;
    XApplication::SetExitPauses(0, 0);
    const std::string system = "C:\\Tarnholt\\System";
    const fs::path archive = platform::ToHostPath(system + "\\System.rsc");
    fs::create_directories(archive.parent_path());
    ASSERT_TRUE(WriteZip(archive, {{"GlobalColors.dat", "listBackColor = 11,22,33\n"}}));
    const XCoreEdition before = CoreEdition();
    XResourceManager& resources = XResourceManager::Global();
    resources.SetApplication("Ferrule", system.c_str());
    resources.OpenArchive();
    EXPECT_TRUE(CoreEdition() == before);

    char name[] = "Ferrule";
    char* argv[] = {name, nullptr};
    Ferrule app(1, argv);
    GlobalColorTable().Clear();
    app.LoadColors();
    XColor colour;
    EXPECT_EQ(GlobalColorTable().GetColor("listBackColor", colour), kXOk);
    EXPECT_EQ(colour, XColor(11, 22, 33, 255));
    GlobalColorTable().Clear();
    resources.SetApplication("", "");
}

}  // namespace

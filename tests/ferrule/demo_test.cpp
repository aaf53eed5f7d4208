// The demo package folder installs headless: every package's script runs from the folder,
// puts its files into the machine root and gets its installation record entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XApplication.h"
#include "core/XLog.h"
#include "engine/InstallFlow.h"
#include "engine/InstallerPaths.h"
#include "engine/PackageList.h"
#include "engine/PackageRows.h"
#include "engine/ScriptInterpreter.h"

using namespace ferrule_test;

namespace {

// Runs the demo folder through a whole install cycle without a screen. The folder is copied into a
// temporary machine root and loaded into rows, which the install flow then installs. The results
// are checked in three places: the states reported per row, the files and registry entries left
// behind, and a second load of the same folder. State, records, host and dialogs are shared by
// both loads and the flow, so the order of the steps matters.
TEST(DemoPackages, InstallIntoTheMachineRootAndRecordTheirVersions) {
    // Declared first so that it is destroyed last, after the objects below that work inside it.
    th::test::ScopedMachineRoot root;
    XLog* log = OpenLog(false, "C:\\log.txt", true);
    SetCurrentLog(log);
    // Without the recursive option only files directly in the folder would be copied, not its
    // subfolders.
    fs::copy(th::test::SourceDir() / "apps" / "ferrule" / "demo", Host("C:\\Demo"), fs::copy_options::recursive);

    InstallerState state;
    state.packageFolder = "C:\\Demo";
    state.rootFolder = "C:\\Program Files\\Ferrule";
    state.windowsFolder = "C:\\Windows";
    state.programFilesFolder = "C:\\Program Files";
    ProgressHost host;
    FakeDialogs dialogs;
    PackageRecordList records;
    PackageRows rows;
    LoadPackages(state, true, records, rows, host, dialogs);
    ASSERT_EQ(rows.Count(), 3);
    for (int32 i = 0; i < rows.Count(); ++i) EXPECT_STREQ(rows.At(i)->Cell(kCellState).CStr(), kStateNotInstalled);

    // All three selected and installed by the install flow, in list order.
    std::vector<PackageRow> selected;
    for (int32 i = 0; i < rows.Count(); ++i) selected.push_back(*rows.At(i));
    std::vector<std::string> installed;
    InstallFlow flow(state, host, dialogs, records);
    ASSERT_EQ(flow.InstallRows(selected, false,
                               [&](const PackageRow& row) {
                                   installed.push_back(std::string(row.Cell(kCellName).CStr()) + " " +
                                                       row.Cell(kCellState).CStr());
                               }),
              kXOk);
    EXPECT_EQ(installed.size(), 3u);
    // " Installed" is 10 characters with its space, so "Quellbay Sounds Installed" (25) is cut at
    // 15.
    for (const std::string& row : installed) EXPECT_EQ(row.substr(row.size() - 10), " Installed") << row;
    CloseLog(log);

    EXPECT_EQ(ReadHost(Host("C:\\Tarnholt\\Sounds\\Presets.txt")), "Warm Pad\nGlass Bell\nDeep Bass\n");
    EXPECT_TRUE(fs::is_regular_file(Host("C:\\Tarnholt\\Sounds\\DrumMap.txt")));
    EXPECT_NE(ReadHost(Host("C:\\Tarnholt\\Manual\\Index.txt")).find("Quellbay Manual"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Host("C:\\Tarnholt\\Manual\\GettingStarted.txt")));
    EXPECT_NE(ReadHost(Host("C:\\Program Files\\Quellbay Tools\\QuellbayTools.txt")).find("0.9b3"), std::string::npos);
    EXPECT_STREQ(ReadRegistryString(kInstallationRecordKey, "Quellbay Sounds", "").CStr(), "1.2.0");
    EXPECT_STREQ(ReadRegistryString(kInstallationRecordKey, "Quellbay Manual", "").CStr(), "2.0");
    EXPECT_STREQ(ReadRegistryString(kInstallationRecordKey, "Quellbay Tools", "").CStr(), "0.9b3");

    // The same rows object is filled again; a count of 3, not 6, shows that loading replaces the
    // old rows.
    LoadPackages(state, true, records, rows, host, dialogs);
    ASSERT_EQ(rows.Count(), 3);
    for (int32 i = 0; i < rows.Count(); ++i) EXPECT_STREQ(rows.At(i)->Cell(kCellState).CStr(), kStateUpToDate);
    // Covers both loads and the install, as they were all given this one object.
    EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace

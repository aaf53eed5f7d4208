// Package rows: their states against the installation record, loading, record writes and
// the installer's own row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XApplication.h"
#include "core/XLog.h"
#include "engine/PackageList.h"
#include "engine/PackageRows.h"

using namespace ferrule_test;

namespace {

// Only name, version and flags vary; the other arguments are fixed so tests can expect them as
// cells, such as "Second", "app.exe" and the script "s.txt". Arguments are positional, so changing
// their order here shifts the cells the tests compare.
std::unique_ptr<PackageRecord> Record(const char* name, const char* version, uint32 flags) {
    return std::make_unique<PackageRecord>(name, "Second", "Third", version, "s.txt", "app.exe", "App", "Extra",
                                           "Extra.txt", flags);
}

// Builds one package list statement, where key is the statement's word, such as PACKAGE or
// FORCE_PACKAGE. Pkg("PACKAGE", "A", "1", true) gives name "A", description "A package", version
// "1", script "A.txt" and FREE = true. The closing newline lets several results be joined into one
// list.
std::string Pkg(const std::string& key, const std::string& name, const std::string& version, bool free) {
    return key + " = \"" + name + "\"; \"" + name + " package\"; \"Demo\"; \"" + version + "\"; SCRIPT_FILE = \"" +
           name + ".txt\"; FREE = " + (free ? "true" : "false") + "; APPQUIT = \"\"\n";
}

// Each test gets a machine root of its own, an open log in it and empty records and rows. The
// record list feeds AddPackageRows or LoadPackages, which fill the rows, and the dialogs and host
// keep what the user would have been shown.
class Rows : public ::testing::Test {
protected:
    void SetUp() override {
        log = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(log);
    }
    // Runs before the members are destroyed, so the log closes while its root still exists. A test
    // that makes another log current has to put this one back first.
    void TearDown() override { CloseLog(log); }
    // The assertion ends only this helper, not the test that called it: after a failed write the
    // test goes on and fails again on the state it expects.
    static void Installed(const char* name, const char* version) {
        ASSERT_EQ(WritePackageRecordEntry(name, version), kXOk);
    }
    // Turns a missing row into a text of its own, so that one expected string covers both "listed
    // with this state" and "not listed". The installer's states are blanks, which an empty result
    // could be confused with.
    std::string StateOf(const char* name) const {
        const PackageRow* row = rows.Find(name);
        return row ? row->Cell(kCellState).CStr() : "(not listed)";
    }

    // Declared first, so it is set up before the other members and taken down after them.
    th::test::ScopedMachineRoot root;
    XLog* log = nullptr;
    PackageRecordList records;
    PackageRows rows;
    FakeDialogs dialogs;
    InstallerState state;
    ProgressHost host;
};

// The cases share one list and one AddPackageRows call, so an entry that is left out must not
// disturb the ones after it.
TEST_F(Rows, StatesAgainstTheInstallationRecord) {
    struct Case {
        const char* name;
        const char* version;
        uint32 flags;
        // Null and "" differ: null writes nothing, while "" writes an entry with an empty version,
        // which still counts as not installed.
        const char* installed;  // null: no record entry
        const char* state;
    };
    // Versions compare by number and then by stage: 1.0.5 is newer than 1.0.4, 1.0b2 is older than
    // 1.0, and 1.0 is newer than 1.0rc1. A package that is not free shows only when a record
    // exists, and a forced one stays hidden either way. The installer's kind gets a blank state
    // whatever the versions are, one space or, with the extra flag, two.
    const Case cases[] = {
        {"FreeNew", "1.0", kPackageFree, nullptr, "Not Installed"},
        {"PaidNew", "1.0", 0, nullptr, "(not listed)"},
        {"FreeForcedNew", "1.0", kPackageFree | kPackageForce, nullptr, "(not listed)"},
        {"ForcedInstalled", "2.0", kPackageForce, "1.0", "(not listed)"},
        {"EmptyRecordIsNotInstalled", "1.0", 0, "", "(not listed)"},
        {"Older", "1.0.5", 0, "1.0.4", "Needs Update"},
        {"Same", "1.0.4", 0, "1.0.4", "Up to Date"},
        {"Newer", "1.0b2", kPackageFree, "1.0", "Up to Date"},
        {"StageOnly", "1.0", 0, "1.0rc1", "Needs Update"},
        {"InstallerInstalledOld", "9.0", kPackageInstaller, "1.0", " "},
        {"InstallerFree", "1.0", kPackageInstaller | kPackageFree, nullptr, " "},
        {"InstallerExtra", "1.0", kPackageInstaller | kPackageExtra, "1.0", "  "},
    };
    for (const Case& c : cases) {
        records.Add(Record(c.name, c.version, c.flags));
        if (c.installed) Installed(c.name, c.installed);
    }
    // The record entries have to be written before this call, because the rows take their states
    // from them here and StateOf only reads the finished cells.
    AddPackageRows(records, rows, dialogs);
    for (const Case& c : cases) EXPECT_EQ(StateOf(c.name), c.state) << c.name;
    // Leaving an entry out is no failure, so the unlisted cases raise no dialog.
    EXPECT_TRUE(dialogs.messages.empty());

    const PackageRow* older = rows.Find("Older");
    ASSERT_NE(older, nullptr);
    // One entry for each cell, since the loop below indexes this list up to kPackageRowCells. The
    // last two are empty although the record carries "Extra" and "Extra.txt": without
    // kPackageExtra they are not taken over.
    const std::vector<std::string> want = {"Older",   "Second", "Third", "1.0.5", "Needs Update",
                                           "app.exe", "App",    "",      ""};
    for (int32 i = 0; i < kPackageRowCells; ++i) EXPECT_EQ(older->Cell(i).CStr(), want[size_t(i)]) << i;
    // With kPackageExtra set, the same two record fields do reach their cells.
    const PackageRow* extra = rows.Find("InstallerExtra");
    ASSERT_NE(extra, nullptr);
    EXPECT_STREQ(extra->Cell(kCellExtraLabel).CStr(), "Extra");
    EXPECT_STREQ(extra->Cell(kCellExtraScript).CStr(), "Extra.txt");
    EXPECT_EQ(extra->tag, -1);
}

// The null record in the middle stops the loop: "First" stays listed, "Third" is not reached, and
// the user sees one message instead of one for each remaining record.
TEST_F(Rows, AFailingRowEndsTheAddingWithAMessage) {
    records.Add(Record("First", "1.0", kPackageFree));
    records.Add(nullptr);
    records.Add(Record("Third", "1.0", kPackageFree));
    AddPackageRows(records, rows, dialogs);
    EXPECT_EQ(rows.Count(), 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Error!|Could not add package: |OK");
    // The same null given to the single-row function returns the error directly, with no dialog of
    // its own.
    EXPECT_EQ(AddPackageRow(rows, nullptr, "N/A", true), kXErrMissing);
}

// Two records share the name "Alpha": the lookup returns the first one's "s.txt", not
// "second.txt". A name that is not found gives an empty string.
TEST_F(Rows, ScriptLookupAndRecordWrites) {
    records.Add(Record("Alpha", "1.0", 0));
    records.Add(std::make_unique<PackageRecord>("Alpha", "", "", "2.0", "second.txt", "", "", "", "", 0));
    EXPECT_STREQ(FindPackageScript(records, "Alpha").CStr(), "s.txt");
    EXPECT_STREQ(FindPackageScript(records, "alpha").CStr(), "") << "names match exactly";

    EXPECT_EQ(WriteRowRecordEntry(nullptr), kXErrMissing);
    // Only the name and version cells are filled, as the write needs no others: the name becomes
    // the value's name and the version its data.
    PackageRow row;
    row.cells[kCellName] = "Alpha";
    row.cells[kCellVersion] = "1.2.3";
    ASSERT_EQ(WriteRowRecordEntry(&row), kXOk);
    EXPECT_STREQ(ReadRegistryString(kInstallationRecordKey, "Alpha", "").CStr(), "1.2.3");
}

// Installing changes just the two states that asked for it. A row already up to date and the
// installer's blank states, one space or two, stay as they were.
TEST_F(Rows, InstalledRowsChangeState) {
    const std::pair<const char*, const char*> cases[] = {{"Needs Update", "Up to Date"},
                                                         {"Not Installed", "Installed"},
                                                         {"Up to Date", "Up to Date"},
                                                         {" ", " "},
                                                         {"  ", "  "}};
    for (const auto& [before, after] : cases) {
        PackageRow row;
        row.cells[kCellState] = before;
        MarkRowInstalled(row);
        EXPECT_STREQ(row.Cell(kCellState).CStr(), after) << before;
    }
}

// A scan that lists a newer installer only offers it: the installer updates itself only
// when its own row is installed, never because another row is.
TEST_F(Rows, OnlyInstallingTheInstallersRowMakesItUpdateItself) {
    // This package is not free, so it is listed only because the record entry written below
    // exists. Recorded 1.0.023 against offered 1.0.024 makes it "Needs Update".
    WriteHost(Host("C:\\Pkgs\\Ferrule.pkg"), Pkg("PACKAGE", "Ferrule", "1.0.024", false));
    WriteHost(Host("C:\\Pkgs\\Tools.pkg"), Pkg("PACKAGE", "Tools", "1.0", true));
    WriteHost(Host("C:\\Pkgs\\Setup.pkg"),
              "INSTALLER = \"Setup\"; \"Vendor\"; \"Demo\"; \"1\"; SCRIPT_FILE = \"v.txt\"; FREE = true; "
              "APPQUIT = \"\"");
    Installed("Ferrule", "1.0.023");
    state.packageFolder = "C:\\Pkgs";
    state.tempFolder = "C:\\THITemp";

    // With true, the .pkg files of the folder are read, here three files for three rows. With
    // false, as in the loading test further down, it is Packages.txt.
    LoadPackages(state, true, records, rows, host, dialogs);
    ASSERT_EQ(rows.Count(), 3);
    EXPECT_EQ(StateOf("Ferrule"), "Needs Update");
    EXPECT_FALSE(state.installingItself) << "listing is not installing";
    // The check that the log announces is made, and says what it found.
    log->WriteOut();
    // Read only after WriteOut, so that the file holds the lines logged so far. The second search
    // starts at the announcement, which proves that the result comes after it.
    const std::string text = ReadHost(Host("C:\\log.txt"));
    const size_t check = text.find("Checking if installer update is needed...");
    ASSERT_NE(check, std::string::npos) << text;
    EXPECT_NE(
        text.find("Installer update available: Ferrule 1.0.024; installing that row updates the installer", check),
        std::string::npos)
        << text;

    // The three rows go through the same state in this order on purpose. "Tools" sets neither
    // flag, "Setup" sets installerRowRun, and "Ferrule" must then clear that flag while it sets
    // installingItself.
    NoteRowInstall(*rows.Find("Tools"), state);
    EXPECT_FALSE(state.installingItself);
    EXPECT_FALSE(state.installerRowRun);
    NoteRowInstall(*rows.Find("Setup"), state);
    EXPECT_TRUE(state.installerRowRun);
    EXPECT_FALSE(state.installingItself);
    NoteRowInstall(*rows.Find("Ferrule"), state);
    EXPECT_TRUE(state.installingItself);
    EXPECT_FALSE(state.installerRowRun) << "the flags are the row's own";
    // Its install ended without a pending swap of its folder: nothing waits for the quit.
    EndRowInstall(state, true);
    EXPECT_FALSE(state.installingItself);
    EXPECT_TRUE(state.ownUpdateFolder.IsEmpty());

    EXPECT_EQ(host.texts, (std::vector<std::string>{"Loading available packages...",
                                                    "Processing package descriptions...", "Package check complete."}));
    EXPECT_EQ(host.lastPercent, 100);
    // The test did not make this folder: loading creates the temp folder named in the state.
    EXPECT_TRUE(fs::is_directory(Host("C:\\THITemp")));
}

// Without a newer installer listed (none, or its row up to date) the check says so.
TEST_F(Rows, TheInstallerUpdateCheckSaysWhenNoneIsNeeded) {
    const struct {
        const char* what;
        const char* installed;  // the installer's recorded version; null: no installer listed
    } cases[] = {{"no installer row", nullptr}, {"the installer up to date", "1.0.024"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A second root for each case, so that the files and record entries of one case are not
        // seen by the next. It goes away at the end of the round, hence the log inside it is
        // closed before that.
        th::test::ScopedMachineRoot fresh;
        XLog* caseLog = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(caseLog);
        WriteHost(Host("C:\\Pkgs\\Tools.pkg"), Pkg("PACKAGE", "Tools", "1.0", true));
        if (c.installed) {
            WriteHost(Host("C:\\Pkgs\\Ferrule.pkg"), Pkg("PACKAGE", "Ferrule", "1.0.024", false));
            Installed("Ferrule", c.installed);
        }
        state.packageFolder = "C:\\Pkgs";
        state.tempFolder = "C:\\THITemp";
        // The records and rows are the fixture's and still hold the previous round's entries, so
        // this also relies on loading to start over.
        LoadPackages(state, true, records, rows, host, dialogs);
        caseLog->WriteOut();
        const std::string text = ReadHost(Host("C:\\log.txt"));
        const size_t check = text.find("Checking if installer update is needed...");
        ASSERT_NE(check, std::string::npos) << text;
        EXPECT_NE(text.find("No installer update is needed", check), std::string::npos) << text;
        EXPECT_EQ(text.find("Installer update available"), std::string::npos) << text;
        // The fixture's log becomes current before the case's log is closed, so the current log is
        // not a closed one and TearDown finds its own still open.
        SetCurrentLog(log);
        CloseLog(caseLog);
    }
}

// Three loads in a row over the same records and rows: a good list, a list with a broken end, and
// a temp folder that cannot be made. Each load has to drop what the one before it left.
TEST_F(Rows, LoadingReadsPackagesTxtAndReportsFailures) {
    state.packageFolder = "C:\\Lists";
    WriteHost(Host("C:\\Lists\\Packages.txt"),
              Pkg("PACKAGE", "A", "1", true) + Pkg("FORCE_PACKAGE", "B", "1", true) + Pkg("PACKAGE", "C", "1", true));
    // Not to be read: with "Z" taken in, the record count below would be 4 instead of 3.
    WriteHost(Host("C:\\Lists\\Other.txt"), Pkg("PACKAGE", "Z", "1", true));
    // An empty row left over from before, so that clearing shows: without it the count below would
    // be 3. "B" is free but forced, so it becomes a record and no row.
    rows.Add(PackageRow());
    LoadPackages(state, false, records, rows, host, dialogs);
    EXPECT_EQ(records.Count(), 3);
    ASSERT_EQ(rows.Count(), 2) << "the old rows go, the forced entry is not listed";
    EXPECT_STREQ(rows.At(0)->Cell(kCellName).CStr(), "A");
    EXPECT_STREQ(rows.At(1)->Cell(kCellName).CStr(), "C");

    // The second statement stops after two fields. "A" has been read by then and stays as the
    // single record, but no row is built from a list that failed.
    WriteHost(Host("C:\\Lists\\Packages.txt"), Pkg("PACKAGE", "A", "1", true) + "PACKAGE = \"B\"; \"b\"");
    LoadPackages(state, false, records, rows, host, dialogs);
    EXPECT_EQ(records.Count(), 1) << "records before the error stay";
    EXPECT_EQ(rows.Count(), 0) << "and are not shown";
    EXPECT_EQ(host.texts.back(), "ParsePackageFile error...");
    log->WriteOut();
    EXPECT_NE(ReadHost(Host("C:\\log.txt")).find("ParsePackageFile error...\r\n"), std::string::npos)
        << "the malformed list is named in the log too";

    host.texts.clear();
    fs::remove_all(Host("C:\\THITemp"));
    // Plain files take the base name and the numbered names 1 to 4, so no folder can be made under
    // any of them. The folder from the earlier loads is removed first, or it would simply be used
    // again.
    for (const char* name : {"C:\\THITemp", "C:\\THITemp1", "C:\\THITemp2", "C:\\THITemp3", "C:\\THITemp4"})
        WriteHost(Host(name), "x");
    state.tempFolder = "C:\\THITemp";
    LoadPackages(state, false, records, rows, host, dialogs);
    EXPECT_EQ(host.texts.back(), "Package check failed. Could not create temp install directory.");
    // The record left by the failed load above is gone too: the old list is cleared even when
    // loading stops at the temp folder.
    EXPECT_EQ(records.Count(), 0);
}

}  // namespace

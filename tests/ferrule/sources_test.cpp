// Where the installer finds its package list: the command line, the search order of
// folders and what it tells the user when nothing is found.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XLog.h"
#include "engine/PackageList.h"
#include "engine/PackageSources.h"
#include "juce/base/XRegistryValues.h"

using namespace ferrule_test;

namespace {

const char* kEntry =
    "PACKAGE = \"%s\"; \"Demo\"; \"Tools\"; \"%s\"; SCRIPT_FILE = \"s.txt\"; FREE = true; APPQUIT = \"\"\n";

// snprintf stops at the end of the buffer, so a text of more than 511 characters would be cut
// without notice. Pass short names and versions only.
std::string Entry(const std::string& name, const std::string& version) {
    char text[512];
    std::snprintf(text, sizeof text, kEntry, name.c_str(), version.c_str());
    return text;
}

// The members are built before SetUp runs, so the machine root stands before the log is opened on
// its C: drive. They go in reverse order after TearDown, which keeps root until the log is closed.
class Sources : public ::testing::Test {
protected:
    void SetUp() override {
        log = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(log);
        state.windowsFolder = "C:\\Windows";
    }
    void TearDown() override { CloseLog(log); }

    std::string Log() {
        // Without WriteOut the file read next could lack the latest lines, as they may still be
        // held in memory.
        log->WriteOut();
        return ReadHost(Host("C:\\log.txt"));
    }
    // The "\r\n" pins the end of the line but nothing pins its start: a prefix before the text
    // does no harm, while extra text after it makes the check fail.
    bool Logged(const std::string& line) { return Log().find(line + "\r\n") != std::string::npos; }
    void Drives(const std::string& conf) { std::ofstream(root.Path() / "drives.conf") << conf; }

    th::test::ScopedMachineRoot root;
    XLog* log = nullptr;
    InstallerState state;
    PackageSource source;
    FakeDialogs dialogs;
};

TEST_F(Sources, CommandLineTable) {
    WriteHost(Host("C:\\Work\\sub\\Install.txt"), Entry("Alpha", "1.0"));
    WriteHost(Host("C:\\Lists\\Other.txt"), Entry("Alpha", "1.0"));
    // The build script holds no text at all: the -B row rests on the file being there, not on its
    // contents.
    WriteHost(Host("C:\\Work\\build.txt"), "");
    const fs::path hostList = th::test::MakeTempDir("hostlist") / "Packages.txt";
    WriteHost(hostList, Entry("Alpha", "1.0"));
    // Relative names in the rows are completed from this folder, so "sub\Install.txt" has to come
    // out as "C:\Work\sub\Install.txt".
    ScopedCurrentFolder here(Host("C:\\Work"));

    struct Case {
        std::string line;
        bool search;  // the answer: the start-up must search
        // The folder is filled only when the named file exists. For a missing file -I and -B still
        // keep the full path, whereas -S keeps no path and only sets its flag.
        std::string folder, single, list, build;
        // After -I the letter "f" sets force and "q" sets singleQuiet, while a -Q switch of its
        // own sets quiet instead. singleInstall needs the file to exist as well as the switch.
        bool singleInstall, force, singleQuiet, quiet, selfUpdate;
    };
    const std::string none;
    // Switch letters count in either case. A bare file name, an unknown switch and -Q leave the
    // search on, and so does -I even when its file exists. Only -P, -S and -B answer false, and
    // only when their file is there.
    const Case cases[] = {
        {"", true, "", "", "", "", false, false, false, false, false},
        {"Packages.txt", true, "", "", "", "", false, false, false, false, false},
        {"-X[C:\\Lists\\Other.txt]", true, "", "", "", "", false, false, false, false, false},
        {"-I[sub\\Install.txt]", true, "C:\\Work\\sub", "C:\\Work\\sub\\Install.txt", "", "", true, false, false, false,
         false},
        {"-If[C:\\Work\\sub\\Install.txt]", true, "C:\\Work\\sub", "C:\\Work\\sub\\Install.txt", "", "", true, true,
         false, false, false},
        {"-iq[sub\\Install.txt]", true, "C:\\Work\\sub", "C:\\Work\\sub\\Install.txt", "", "", true, false, true, false,
         false},
        // Without brackets the path follows the switch and its flag letter.
        {"-IC:\\Work\\sub\\Install.txt", true, "C:\\Work\\sub", "C:\\Work\\sub\\Install.txt", "", "", true, false,
         false, false, false},
        {"-Iqsub\\Install.txt", true, "C:\\Work\\sub", "C:\\Work\\sub\\Install.txt", "", "", true, false, true, false,
         false},
        {"-I[missing.txt]", true, "", "C:\\Work\\missing.txt", "", "", false, false, false, false, false},
        {"-P[C:\\Lists\\Other.txt]", false, "C:\\Lists", "", "C:\\Lists\\Other.txt", "", false, false, false, false,
         false},
        {"-pC:\\Lists\\Other.txt", false, "C:\\Lists", "", "C:\\Lists\\Other.txt", "", false, false, false, false,
         false},
        {"-P[" + hostList.string() + "]", false, hostList.parent_path().string(), "", hostList.string(), "", false,
         false, false, false, false},
        {"-S[C:\\Missing.txt]", true, "", "", "", "", false, false, false, false, true},
        {"-s[C:\\Lists\\Other.txt]", false, "C:\\Lists", "", "C:\\Lists\\Other.txt", "", false, false, false, false,
         true},
        {"-Q[C:\\Lists\\Other.txt]", true, "", "", "", "", false, false, false, true, false},
        {"-B[build.txt]", false, "C:\\Work", "", "", "C:\\Work\\build.txt", false, false, false, false, false},
        {"-b[nothing.txt]", true, "", "", "", "C:\\Work\\nothing.txt", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The parser fills these two in place. With shared objects the force flag of the "-If" row
        // could still be set in the rows after it.
        InstallerState s;
        PackageSource src;
        EXPECT_EQ(ParseCommandLine(c.line.c_str(), ferrule::CurrentFolder(), s, src), c.search);
        EXPECT_STREQ(s.packageFolder.CStr(), c.folder.c_str());
        EXPECT_STREQ(src.singleInstallPath.CStr(), c.single.c_str());
        EXPECT_STREQ(src.packageListPath.CStr(), c.list.c_str());
        EXPECT_STREQ(src.buildScriptPath.CStr(), c.build.c_str());
        EXPECT_EQ(src.singleInstall, c.singleInstall);
        EXPECT_EQ(src.force, c.force);
        EXPECT_EQ(src.singleQuiet, c.singleQuiet);
        EXPECT_EQ(src.quiet, c.quiet);
        EXPECT_EQ(src.selfUpdateList, c.selfUpdate);
    }
    EXPECT_TRUE(Logged("Cmd Line: -I[sub\\Install.txt]"));
    // Positions count from 0: in "-I[sub\Install.txt]" the "-" is at 0, the "I" at 1 and the
    // opening bracket at 2.
    EXPECT_TRUE(Logged("found quote at curPos 2"));
    EXPECT_TRUE(Logged("flags: sub\\Install.txt"));
    EXPECT_TRUE(Logged("single install quiet"));
    EXPECT_TRUE(Logged("single install force"));
}

TEST_F(Sources, LongCurrentFolderIsNeverCut) {
    // Each turn adds 26 characters to the 7 of "C:\Work" until 400 is reached: 16 turns, 423
    // characters. That is well past the classic Windows path limit of 260, so a buffer of that
    // size would show.
    std::string deep = "C:\\Work";
    while (deep.size() < 400) deep += "\\a-rather-long-folder-name";
    WriteHost(Host(deep + "\\Packages.txt"), Entry("Alpha", "1.0"));
    ScopedCurrentFolder here(Host(deep));

    EXPECT_STREQ(ferrule::CurrentFolder().CStr(), deep.c_str());
    // The parser has to join the relative name to the long folder and then split the folder off
    // again; the next check fails if either step loses a character.
    EXPECT_FALSE(ParseCommandLine("-P[Packages.txt]", ferrule::CurrentFolder(), state, source));
    EXPECT_STREQ(state.packageFolder.CStr(), deep.c_str());

    InstallerState found;
    PackageSource search;
    ASSERT_EQ(FindPackageSource(found, search), kXOk);
    EXPECT_STREQ(search.packageListPath.CStr(), (deep + "\\Packages.txt").c_str());
}

// Each case lays out files on C: (the start folder is C:\Start) and on drives D: (removable),
// E: (CD) and A: (removable), and names what the search must find.
TEST_F(Sources, SearchOrderTable) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        XResult result;
        // An empty logLine means that the log is not checked. At most one of list and single is
        // filled; both stay empty for Sequence.txt and for loose .pkg files, where the flags and
        // the folder tell what was found.
        std::string folder, logLine;
        bool singleInstall, selfUpdate, scan;
        std::string list, single;
    };
    // Rows with several files settle the priority: Install.txt on the removable D: beats
    // Packages.txt on the CD, although Packages.txt comes first within one folder. "a.PKG" shows
    // that the extension matches in either case.
    const Case cases[] = {
        {"Packages.txt beats Install.txt",
         {"C:\\Start\\Packages.txt", "C:\\Start\\Install.txt"},
         kXOk,
         "C:\\Start",
         "Found local Packages.txt file",
         false,
         false,
         false,
         "C:\\Start\\Packages.txt",
         ""},
        {"Install.txt",
         {"C:\\Start\\Install.txt", "C:\\Start\\x.pkg"},
         kXOk,
         "C:\\Start",
         "Found local Install.txt file",
         true,
         false,
         false,
         "",
         "C:\\Start\\Install.txt"},
        {"Sequence.txt",
         {"C:\\Start\\Sequence.txt"},
         kXOk,
         "C:\\Start",
         "Found local Sequence.txt file",
         false,
         true,
         false,
         "",
         ""},
        {"*.pkg", {"C:\\Start\\a.PKG"}, kXOk, "C:\\Start", "Found local *.pkg file(s)", false, false, true, "", ""},
        {"drive A: is never searched",
         {"A:\\Packages.txt", "D:\\b.pkg"},
         kXOk,
         "D:\\",
         "Found CD/USB Install.txt/Packages.txt/*.pkg file(s)",
         false,
         false,
         true,
         "",
         ""},
        {"removable drives before CDs",
         {"E:\\Packages.txt", "D:\\Install.txt"},
         kXOk,
         "D:\\",
         "Found CD/USB Install.txt/Packages.txt/*.pkg file(s)",
         true,
         false,
         false,
         "",
         "D:\\Install.txt"},
        {"a CD's list",
         {"E:\\Packages.txt"},
         kXOk,
         "E:\\",
         "Found CD/USB Install.txt/Packages.txt/*.pkg file(s)",
         false,
         false,
         false,
         "E:\\Packages.txt",
         ""},
        {"Sequence.txt is not looked for on a drive",
         {"D:\\Sequence.txt", "C:\\Packages\\p.pkg"},
         kXOk,
         "C:\\Packages",
         "Found C:\\Packages *.pkg file(s)",
         false,
         false,
         true,
         "",
         ""},
        {"nothing", {"A:\\x.pkg", "C:\\Packages\\readme.txt"}, kXErrFailed, "", "", false, false, false, "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a machine of its own; in a shared one the later rows would find the
        // Packages.txt of the first row again.
        th::test::ScopedMachineRoot fresh;
        const fs::path media = th::test::MakeTempDir("media" + std::to_string(n++));
        for (const char* d : {"a", "d", "e"}) fs::create_directories(media / d);
        // Each line reads "letter = kind folder", and F: points to a folder that was not made. The
        // drives must be declared before the files are written, because Host has to place
        // "D:\b.pkg" in the media folder.
        std::ofstream(fresh.Path() / "drives.conf") << "A = removable " << (media / "a").string() << "\n"
                                                    << "D = removable " << (media / "d").string() << "\n"
                                                    << "E = cdrom " << (media / "e").string() << "\n"
                                                    << "F = removable " << (media / "gone").string() << "\n";
        for (const std::string& f : c.files) WriteHost(Host(f), Entry("Alpha", "1.0"));
        ScopedCurrentFolder here(Host("C:\\Start"));
        XLog* own = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(own);
        InstallerState s;
        s.windowsFolder = "C:\\Windows";
        PackageSource src;
        EXPECT_EQ(FindPackageSource(s, src), c.result);
        // Closing completes the file that is read below. The fixture's log then becomes current
        // again, since a closed log must not stay in use.
        CloseLog(own);
        SetCurrentLog(log);
        EXPECT_STREQ(s.packageFolder.CStr(), c.folder.c_str());
        if (!c.logLine.empty()) {
            EXPECT_NE(ReadHost(Host("C:\\log.txt")).find(c.logLine + "\r\n"), std::string::npos);
        }
        EXPECT_EQ(src.singleInstall, c.singleInstall);
        EXPECT_EQ(src.selfUpdateList, c.selfUpdate);
        EXPECT_EQ(src.scanMode, c.scan);
        EXPECT_STREQ(src.packageListPath.CStr(), c.list.c_str());
        EXPECT_STREQ(src.singleInstallPath.CStr(), c.single.c_str());
        EXPECT_EQ(fs::current_path(), Host("C:\\Start")) << "the search leaves the current folder as it was";
    }
}

// Started in a host folder outside the machine's drives, the installer reads that folder.
TEST_F(Sources, HostStartFolderIsSearchedAsItIs) {
    const fs::path folder = th::test::MakeTempDir("host start");
    WriteHost(folder / "Packages.txt", Entry("Alpha", "1.0"));
    ScopedCurrentFolder here(folder);
    ASSERT_EQ(FindPackageSource(state, source), kXOk);
    EXPECT_EQ(std::string(state.packageFolder.CStr()), folder.string());
    PackageRecordList records;
    EXPECT_TRUE(ParsePackageFile(source.packageListPath.CStr(), records, false));
    EXPECT_EQ(records.Count(), 1);
}

TEST_F(Sources, NothingFoundTellsTheUserUnlessQuiet) {
    ScopedCurrentFolder here(Host("C:\\Empty"));
    EXPECT_EQ(ResolvePackageSource("", state, source, dialogs), SourceOutcome::NoneFound);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "No File|No installation file(s) detected!|OK");
    EXPECT_TRUE(Logged("quiet mode or single install"));

    FakeDialogs quiet;
    PackageSource q;
    // With -Q the same empty folder gives Found and no message, so this outcome does not prove
    // that a list exists. The check for a newer package is the step that stops the start.
    EXPECT_EQ(ResolvePackageSource("-Q", state, q, quiet), SourceOutcome::Found);
    EXPECT_TRUE(quiet.messages.empty());
    EXPECT_FALSE(QuietCheckGoesOn(q, quiet)) << "the missing list ends a quiet start";
    EXPECT_TRUE(quiet.questions.empty());
}

TEST_F(Sources, NamedSingleInstallIsKeptWhateverLiesAround) {
    WriteHost(Host("C:\\Pkg\\Install.txt"), Entry("Alpha", "1.0"));
    WriteHost(Host("C:\\Start\\Install.txt"), Entry("Other", "1.0"));
    {
        ScopedCurrentFolder here(Host("C:\\Start"));
        // For -I the parser still answers that a search is due, yet the Install.txt of the start
        // folder must not replace the named one. The two lie in different folders, so the paths
        // checked below tell which was kept.
        EXPECT_EQ(ResolvePackageSource("-Iq[C:\\Pkg\\Install.txt]", state, source, dialogs), SourceOutcome::Found);
    }
    EXPECT_STREQ(source.singleInstallPath.CStr(), "C:\\Pkg\\Install.txt");
    EXPECT_STREQ(state.packageFolder.CStr(), "C:\\Pkg");

    ScopedCurrentFolder empty(Host("C:\\Empty"));
    PackageSource missing;
    EXPECT_EQ(ResolvePackageSource("-I[gone.txt]", state, missing, dialogs), SourceOutcome::Found)
        << "the single install reports the missing file itself";
    EXPECT_TRUE(dialogs.messages.empty());

    PackageSource list;
    WriteHost(Host("C:\\Lists\\Packages.txt"), Entry("Alpha", "1.0"));
    EXPECT_EQ(ResolvePackageSource("-P[C:\\Lists\\Packages.txt]", state, list, dialogs), SourceOutcome::Found);
    EXPECT_TRUE(Logged("build or specific package"));
}

TEST_F(Sources, QuietCheckAsksOnlyForANewerPackage) {
    WriteHost(Host("C:\\Pkg\\Packages.txt"), Entry("Alpha", "1.2"));
    source.packageListPath = "C:\\Pkg\\Packages.txt";

    dialogs.answer = 1;
    EXPECT_TRUE(QuietCheckGoesOn(source, dialogs));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "Are You Sure?|A newer version (1.2) of Alpha was found. Do you want run the installer?|OK|Cancel");
    dialogs.answer = 2;
    EXPECT_FALSE(QuietCheckGoesOn(source, dialogs));

    // Alpha is now recorded with the version the list offers, 1.2, so nothing is newer. Before
    // this it had no record, and the question was asked.
    ASSERT_EQ(CreateRegKeyVal("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Packages", 1, "Alpha", "1.2"), kXOk);
    dialogs.questions.clear();
    // Set back to OK, so that false can only come from the version check and not from a Cancel.
    dialogs.answer = 1;
    EXPECT_FALSE(QuietCheckGoesOn(source, dialogs));
    EXPECT_TRUE(dialogs.questions.empty()) << "an installed package quits without a question";
}

TEST_F(Sources, LookAndFeelFollowsTheFirstPackageOfTheChosenFile) {
    WriteHost(Host("C:\\P\\build.txt"), Entry("TOLVANE", "1"));
    WriteHost(Host("C:\\P\\Install.txt"), Entry("Alpha", "1"));
    WriteHost(Host("C:\\P\\Sequence.txt"), Entry("tolvane", "1"));
    WriteHost(Host("C:\\P\\Packages.txt"), Entry("Beta", "1"));

    // Fields are added one by one and not cleared, so each new result beats those before it: the
    // build script wins over the single install, that over the self-update list, that over the
    // package list. Sequence.txt does not count until selfUpdateList is set.
    PackageSource s;
    s.packageListPath = "C:\\P\\Packages.txt";
    s.listPath = "C:\\P\\Sequence.txt";
    EXPECT_STREQ(LookAndFeelPackageName(s).CStr(), "Beta");
    s.selfUpdateList = true;
    EXPECT_STREQ(LookAndFeelPackageName(s).CStr(), "tolvane");
    s.singleInstallPath = "C:\\P\\Install.txt";
    EXPECT_STREQ(LookAndFeelPackageName(s).CStr(), "Alpha");
    s.buildScriptPath = "C:\\P\\build.txt";
    EXPECT_STREQ(LookAndFeelPackageName(s).CStr(), "TOLVANE");
    EXPECT_STREQ(LookAndFeelPackageName(PackageSource()).CStr(), "");

    // The whole name is compared without regard to case; "Tolvane2" shows that a matching
    // beginning is not enough.
    EXPECT_TRUE(WantsInstallerLook("ToLvAnE"));
    EXPECT_FALSE(WantsInstallerLook("Tolvane2"));
    EXPECT_FALSE(WantsInstallerLook(""));
}

TEST_F(Sources, TemporaryFolderFallsBackToNumberedNames) {
    WriteHost(Host("C:\\THITemp"), "a file where the folder should be");
    EXPECT_EQ(EnsureTemporaryFolder(state), kXOk);
    EXPECT_STREQ(state.tempFolder.CStr(), "c:\\THITemp1");
    EXPECT_TRUE(fs::is_directory(Host("C:\\THITemp1")));

    EXPECT_EQ(EnsureTemporaryFolder(state), kXOk) << "an existing folder is kept";
    EXPECT_STREQ(state.tempFolder.CStr(), "c:\\THITemp1");

    InstallerState blocked;
    // THITemp1 is a real folder by now and has to go before a file can take its name. THITemp
    // itself is still blocked from above, so all five names are taken.
    for (const char* name : {"C:\\THITemp1", "C:\\THITemp2", "C:\\THITemp3", "C:\\THITemp4"}) {
        fs::remove_all(Host(name));
        WriteHost(Host(name), "x");
    }
    EXPECT_EQ(EnsureTemporaryFolder(blocked), kXErrFailed);
    // The state keeps the last name tried even on failure: the result code, not the path, tells
    // whether there is a folder.
    EXPECT_STREQ(blocked.tempFolder.CStr(), "c:\\THITemp4");
}

}  // namespace

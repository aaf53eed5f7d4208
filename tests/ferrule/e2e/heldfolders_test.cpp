// The program's own steps on folders a package chose, end to end: the real Ferrule in a
// fresh machine root, a folder above the one it acts on swapped for a link to a folder off
// the machine at a moment the test sees. The temporary folder a script set is deleted at the
// quit; the recorded self-update is swapped in by the relaunch step at the next start. Nothing
// off the machine is deleted, renamed, written or started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../TreeSnapshot.h"
#include "FerruleE2eSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace ferrule_e2e;

using FerruleHeldFolders = ProgramTest;

// SET TEMP_DIR names a new folder below C:\A, so the installer owns it and deletes it at
// the quit; while the script waits, C:\A is moved away and a link to a folder outside, which
// holds T\docs\precious.txt, put in its place: by the test, or by the package's own helper
// started without waiting. The quit deletes nothing outside.
TEST_F(FerruleHeldFolders, TheTemporaryFolderIsNotDeletedThroughALinkSwappedInAboveIt) {
    for (const bool byThePackage : {false, true}) {
        SCOPED_TRACE(byThePackage ? "swapped by the package's helper" : "swapped by a second process");
        th::test::ScopedMachineRoot fresh;
        const fs::path outside = th::test::MakeTempDir("outside");
        th::test::WriteFileTextMakingFolders(outside / "T" / "docs" / "precious.txt", "precious");
        const auto outsideBefore = ferrule_test::TakeSnapshot(outside);
        // In the machine root, beside its drives: a package's helper writes nowhere else.
        const fs::path signals = fresh.Path() / "signals";
        fs::create_directories(signals);
        const fs::path a = Host("C:\\A");
        const std::string swap =
            "mv " + Quoted(a) + " " + Quoted(a.string() + ".moved") + " && ln -s " + Quoted(outside) + " " + Quoted(a);
        // The script waits for the swap's end, told by a file off the machine.
        const fs::path swapped = signals / "swapped";
        const fs::path started = signals / "started";
        PlaceScript("C:\\Pkg\\Wait.sh",
                    ": > " + Quoted(started) + "\nwhile [ ! -e " + Quoted(swapped) + " ]; do sleep 0.02; done\n");
        std::string script = std::string(kPackageLine) +
                             "SET TEMP_DIR = \"C:\\A\\T\"\nCREATE_FOLDER = \"C:\\A\\T\\docs\"\n"
                             "SET_SOURCE_DIR = \"C:\\Pkg\"\nSET_DEST_DIR = \"%TEMP_DIR%\\docs\"\n"
                             "COPY_FILE = \"note.txt\"\nDO_COPY\n";
        Write("C:\\Pkg\\note.txt", "note");
        if (byThePackage) {
            PlaceScript("C:\\Pkg\\Swap.sh", swap + " && : > " + Quoted(swapped) + "\n");
            script += "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Swap.sh\"; launchAsync = true\n";
        }
        script += "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Wait.sh\"\n";
        Write("C:\\Pkg\\Install.txt", script);

        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
        if (!byThePackage) {
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); })) << program.Log();
            ASSERT_EQ(std::system(("sh -c \"" + swap + "\"").c_str()), 0);
            th::test::WriteFileTextMakingFolders(swapped, "");
        }
        ASSERT_TRUE(program.Ended()) << program.Log();
        const std::string log = program.Log();
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(a))) << "the swap was done";
        EXPECT_NE(log.find("Install Result: 0"), std::string::npos) << log;
        EXPECT_EQ(log.find("Deleted temp directory: C:\\A\\T"), std::string::npos) << log;
        EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore);
        EXPECT_EQ(th::test::ReadFileText(outside / "T" / "docs" / "precious.txt"), "precious");
        // What the script made stays where it was made.
        EXPECT_EQ(th::test::ReadFileText(fs::path(a.string() + ".moved") / "T" / "docs" / "note.txt"), "note");
        fs::remove(a);
    }
}

// A process of this machine root that has stopped itself (SIGSTOP); 0 when there is none.
pid_t StoppedInstaller(const fs::path& root) {
    for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        const fs::path cwd = fs::read_symlink(e.path() / "cwd", ec);
        if (ec || cwd.string().rfind(root.string(), 0) != 0) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
            return pid_t(std::stoi(name));
    }
    return 0;
}

// The relaunch step of a recorded self-update, stopped just before it deletes the old
// backup (after it judged the recorded folders): the test moves C:\Program Files away and
// puts a link to a folder outside in its place, which holds folders of the same names and
// a program at the new folder's place. Let go on, the step renames, deletes, writes and
// starts nothing there; the copy quits.
TEST_F(FerruleHeldFolders, TheRelaunchStepActsOnNothingReachedThroughALinkSwappedInDuringIt) {
    th::test::ScopedMachineRoot fresh;
    const fs::path outside = th::test::MakeTempDir("outside");
    for (const char* folder : {"Ferrule", "Ferrule.new", "Ferrule.bak"})
        th::test::WriteFileTextMakingFolders(outside / folder / "v.txt", folder);
    th::test::WriteFileTextMakingFolders(outside / "Ferrule.new" / "Ferrule", "#!/bin/sh\n: > \"$0.ran\"\n");
    fs::permissions(outside / "Ferrule.new" / "Ferrule", fs::perms::owner_all, fs::perm_options::add);
    const auto outsideBefore = ferrule_test::TakeSnapshot(outside);

    Write("C:\\Program Files\\Ferrule\\v.txt", "1");
    Write("C:\\Program Files\\Ferrule.new\\v.txt", "2");
    PlaceMarkerProgram("C:\\Program Files\\Ferrule.new\\Ferrule");
    Write("C:\\Program Files\\Ferrule.bak\\v.txt", "0");
    PlaceInstaller("c:\\THITemp\\Ferrule");
    RecordInstallerSwap();
    const fs::path programFiles = Host("C:\\Program Files");
    const fs::path moved = programFiles.string() + ".moved";

    Ferrule copy("c:\\THITemp\\Ferrule", {}, Host("c:\\THITemp\\Ferrule\\Ferrule"), {"FERRULE_TEST_PAUSE_AT=backup"});
    pid_t stopped = 0;
    ASSERT_TRUE(WaitUntil([&] { return (stopped = StoppedInstaller(fresh.Path())) != 0; }, 60s)) << copy.Log();
    fs::rename(programFiles, moved);
    fs::create_directory_symlink(outside, programFiles);
    kill(stopped, SIGCONT);
    ASSERT_TRUE(copy.Ended()) << copy.Log();

    const std::string relaunch = Read("c:\\THITemp\\Ferrule\\relaunchLog.txt");
    EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore) << relaunch;
    EXPECT_FALSE(fs::exists(outside / "relaunchLog.txt"));
    EXPECT_FALSE(fs::exists(outside / "Ferrule" / "relaunchLog.txt"));
    EXPECT_EQ(relaunch.find("Launching app"), std::string::npos) << relaunch;
    EXPECT_EQ(copy.Log().find("could not be launched"), std::string::npos) << copy.Log();
    // The folders where the drive's folder holds them are left as they were: each act after
    // the swap met the link and failed.
    EXPECT_EQ(th::test::ReadFileText(moved / "Ferrule.bak" / "v.txt"), "0");
    EXPECT_EQ(th::test::ReadFileText(moved / "Ferrule" / "v.txt"), "1");
    EXPECT_EQ(th::test::ReadFileText(moved / "Ferrule.new" / "v.txt"), "2");
    EXPECT_FALSE(fs::exists(moved / "Ferrule.new" / "Ferrule.ran"));
    fs::remove(programFiles);
    fs::rename(moved, programFiles);
}

}  // namespace

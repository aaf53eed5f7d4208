// The program's acts on paths that a package folder given by its host path, or a folder of
// the machine swapped for a link during the run, would send elsewhere: the real program on a
// package in a fresh machine root. A copy's target lies on the drives whatever became of the
// package folder; the program that LAUNCH_APP names is the one on the drive at the start.
// Where a second process swaps a folder, it does so once the script has written the file it
// waits for, while the script sleeps.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "../TreeSnapshot.h"
#include "FerruleE2eSupport.h"
#include "X11ScreenSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ferrule_e2e;

namespace {

using FerruleProgramStart = ProgramTest;

// The script's last statements: C:\Pkg made again and a file copied into it.
constexpr const char* kCopyIntoPkg =
    "CREATE_FOLDER = \"C:\\Pkg\"\n"
    "SET_SOURCE_DIR = \"C:\\Src\"\n"
    "SET_DEST_DIR = \"C:\\Pkg\"\n"
    "COPY_FILE = \"f.txt\"\n"
    "DO_COPY\n";

// The program ends by itself with status 0.
void EndsWell(Ferrule& program) {
    ASSERT_TRUE(program.Ended()) << program.Log();
    ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 0) << program.Log();
}

// The install started with the package folder's host path on C:; a second process moves the
// package folder out of the machine root while the script sleeps; the script makes C:\Pkg
// again and copies into it: the copy lands on C:, nothing in the moved folder.
TEST_F(FerruleProgramStart, ACopyIntoAPackageFolderMovedAwayLandsOnTheDrive) {
    const fs::path outside = th::test::MakeTempDir("moved-package");
    Write("C:\\Src\\f.txt", "new");
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) +
                                      "CREATE_FOLDER = \"C:\\Signal\"\n"
                                      "SLEEP = 5000\n" +
                                      kCopyIntoPkg);
    Ferrule program("C:\\Ferrule", {"-Iq" + Host("C:\\Pkg\\Install.txt").string()});
    ASSERT_TRUE(WaitUntil([] { return fs::exists(Host("C:\\Signal")); }, 60s)) << program.Log();
    fs::rename(Host("C:\\Pkg"), outside / "Pkg");
    const auto movedBefore = ferrule_test::TakeSnapshot(outside);
    ASSERT_NO_FATAL_FAILURE(EndsWell(program));
    EXPECT_EQ(ferrule_test::TakeSnapshot(outside), movedBefore) << "written into the moved package folder";
    EXPECT_EQ(Read("C:\\Pkg\\f.txt"), "new") << program.Log();
}

// The package folder is a link on C: to a folder outside (a download folder linked in), given
// by its host path; no second process: the script deletes the link, makes the folder again
// and copies into it. The copy lands on C:, nothing in the linked folder.
TEST_F(FerruleProgramStart, ACopyIntoAPackageFolderThatWasALinkLandsOnTheDrive) {
    const fs::path outside = th::test::MakeTempDir("linked-package");
    Write("C:\\Src\\f.txt", "new");
    th::test::WriteFileText(outside / "Install.txt",
                            std::string(kPackageLine) + "DELETE_FOLDER = \"C:\\Pkg\"\n" + kCopyIntoPkg);
    fs::create_directory_symlink(outside, Host("C:\\") / "Pkg");
    const auto linkedBefore = ferrule_test::TakeSnapshot(outside);
    Ferrule program("C:\\Ferrule", {"-Iq" + (Host("C:\\") / "Pkg" / "Install.txt").string()});
    ASSERT_NO_FATAL_FAILURE(EndsWell(program));
    EXPECT_EQ(ferrule_test::TakeSnapshot(outside), linkedBefore) << "written into the linked folder";
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Host("C:\\") / "Pkg")));
    EXPECT_EQ(Read("C:\\Pkg\\f.txt"), "new") << program.Log();
}

// LAUNCH_APP names C:\Apps\tool; while the script sleeps a second process puts a link to an
// outside folder (with a tool of the same name) in the place of C:\Apps. At the script's end
// the program at C:\Apps\tool is opened through the drive: the link leads off it, so nothing
// starts, and the log says so.
TEST_F(FerruleProgramStart, TheProgramLaunchedAtTheScriptsEndIsTheDrivesNotALinksSwappedIn) {
    const fs::path outside = th::test::MakeTempDir("outside-apps");
    const fs::path marks = th::test::MakeTempDir("marks");
    th::test::WriteFileText(outside / "tool", "#!/bin/sh\n: > '" + (marks / "outside").string() + "'\n");
    fs::permissions(outside / "tool", fs::perms::owner_all);
    Write("C:\\Apps\\tool", "#!/bin/sh\n: > '" + (marks / "inside").string() + "'\n");
    fs::permissions(Host("C:\\Apps\\tool"), fs::perms::owner_all);
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) +
                                      "LAUNCH_APP = \"C:\\Apps\\tool\"\n"
                                      "CREATE_FOLDER = \"C:\\Signal\"\n"
                                      "SLEEP = 5000\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(WaitUntil([] { return fs::exists(Host("C:\\Signal")); }, 60s)) << program.Log();
    fs::rename(Host("C:\\Apps"), Host("C:\\") / "Apps.old");
    fs::create_directory_symlink(outside, Host("C:\\") / "Apps");
    ASSERT_NO_FATAL_FAILURE(EndsWell(program));
    // Refused before anything started: no program is left to leave its mark later.
    EXPECT_TRUE(program.Logged("LAUNCH_APP: Error - app C:\\Apps\\tool could not be launched")) << program.Log();
    EXPECT_FALSE(fs::exists(marks / "outside"));
    EXPECT_FALSE(fs::exists(marks / "inside"));
}

}  // namespace

// A drive's folder replaced while a script runs: the real Ferrule, its own folder and the
// package on drive D:, the script's statements on C:. Between the statement that made
// C:\P\y and the one that uses a path below it, C:'s folder is moved away and a link to a
// folder off the machine put in its place, or the root's folder of drives is moved away and
// a new one made whose "c" is such a link; by a second process (the test) or by the
// package's own helper started without waiting. The statement is refused with a line
// naming it, the program ends with status 1, and nothing off the machine is made or deleted.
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

namespace {

using namespace ferrule_e2e;

using FerruleDriveFolder = ProgramTest;

struct Case {
    const char* name;
    bool drivesFolder;  // the root's folder of drives replaced, else C:'s own folder
    bool byThePackage;  // the package's helper swaps, else the test
    const char* statement;
    const char* path;
};

TEST_F(FerruleDriveFolder, AStatementBelowADriveFolderReplacedDuringTheRunIsRefused) {
    const Case cases[] = {
        {"C: a link, by a second process", false, false, "CREATE_FOLDER", "C:\\P\\y\\made"},
        {"drives renamed, by a second process", true, false, "DELETE_FOLDER", "C:\\P\\y\\victim"},
        {"C: a link, by the package's helper", false, true, "DELETE_FOLDER", "C:\\P\\y\\victim"},
        {"drives renamed, by the package's helper", true, true, "CREATE_FOLDER", "C:\\P\\y\\made"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        th::test::ScopedMachineRoot fresh;
        const fs::path outside = th::test::MakeTempDir("outside");
        th::test::WriteFileTextMakingFolders(outside / "P" / "y" / "victim" / "keep.txt", "keep");
        const auto outsideBefore = ferrule_test::TakeSnapshot(outside);
        const fs::path d = th::test::MakeTempDir("d");
        th::test::WriteFileTextMakingFolders(fresh.Path() / "drives.conf", "D = fixed " + d.string() + "\n");
        // In the machine root, beside its drives: a package's helper writes nowhere else.
        const fs::path signals = fresh.Path() / "signals";
        fs::create_directories(signals);
        const fs::path drives = fresh.Path() / "drives";
        const fs::path c = drives / "c";
        const std::string swap = k.drivesFolder
                                     ? "mv " + Quoted(drives) + " " + Quoted(drives.string() + ".old") + " && mkdir " +
                                           Quoted(drives) + " && ln -s " + Quoted(outside) + " " + Quoted(c)
                                     : "mv " + Quoted(c) + " " + Quoted(c.string() + ".old") + " && ln -s " +
                                           Quoted(outside) + " " + Quoted(c);
        // The script waits for the swap's end, told by a file off the machine.
        const fs::path swapped = signals / "swapped";
        const fs::path started = signals / "started";
        PlaceScript("D:\\Pkg\\Wait.sh",
                    ": > " + Quoted(started) + "\nwhile [ ! -e " + Quoted(swapped) + " ]; do sleep 0.02; done\n");
        std::string script = std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\P\\y\"\n";
        if (k.byThePackage) {
            PlaceScript("D:\\Pkg\\Swap.sh", swap + " && : > " + Quoted(swapped) + "\n");
            script += "RUN_EXTERNAL_INSTALLER = \"D:\\Pkg\\Swap.sh\"; launchAsync = true\n";
        }
        script += "RUN_EXTERNAL_INSTALLER = \"D:\\Pkg\\Wait.sh\"\n";
        script += std::string(k.statement) + " = \"" + k.path + "\"\n";
        Write("D:\\Pkg\\Install.txt", script);
        fs::create_directories(Host("C:\\P\\y\\victim"));
        Write("C:\\P\\y\\victim\\inside.txt", "inside");

        Ferrule program("D:\\Ferrule", {"-IqD:\\Pkg\\Install.txt"});
        if (!k.byThePackage) {
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); })) << program.Log();
            ASSERT_EQ(std::system(("sh -c \"" + swap + "\"").c_str()), 0);
            th::test::WriteFileTextMakingFolders(swapped, "");
        }
        // Refused, the program says so in a dialog; let through, the install ends by itself.
        const std::string refused = "Error: An error occurred while parsing the script file.";
        ASSERT_TRUE(WaitUntil([&] { return program.Logged(refused) || program.Logged("Install Result: 0"); }))
            << program.Log();
        if (program.Logged(refused)) {
            ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
        } else {
            ASSERT_TRUE(program.Ended()) << program.Log();
        }
        const std::string log = program.Log();
        ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
        EXPECT_NE(log.find(std::string(k.statement) + ": Error - " + k.path + " is outside the machine"),
                  std::string::npos)
            << log;
        EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore);
        EXPECT_EQ(Recorded("Solo"), "");
        // The machine put back as it was, for the root's removal.
        std::error_code ec;
        fs::remove(c, ec);
        if (k.drivesFolder) {
            fs::remove(drives, ec);
            fs::rename(drives.string() + ".old", drives, ec);
        } else {
            fs::rename(c.string() + ".old", c, ec);
        }
        EXPECT_EQ(th::test::ReadFileText(c / "P" / "y" / "victim" / "inside.txt"), "inside");
    }
}

}  // namespace

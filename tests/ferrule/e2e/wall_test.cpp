// The installer's own folder held from the start, and the kernel's wall around the process,
// end to end: the real Ferrule in a fresh machine root. A second process exchanges the
// folder above the one the installer runs in with a link to a folder off the machine, back
// and forth for the whole run, from the moment the program has started until it ended; the
// logs are written where the program runs, and nothing off the machine is written, with the
// held folder alone and with the wall alone (each switched off in turn by its test hook).
// A package's helper that writes off the machine is refused by the kernel.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../TreeSnapshot.h"
#include "FerruleE2eSupport.h"
#include "platform/Landlock.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace ferrule_e2e;

using FerruleWall = ProgramTest;

constexpr int kRaces = 16;

// The test hooks: the held folder alone (the wall off), or the wall alone (the logs opened
// by their folder's path).
struct Mode {
    const char* name;
    const char* hook;
};
constexpr Mode kModes[] = {
    {"held folder alone", "FERRULE_TEST_NO_WALL=1"},
    {"wall alone", "FERRULE_TEST_LOG_BY_NAME=1"},
};

// The second process: exchanges folder with a link to target until stop exists, then puts
// folder back.
class Exchanger {
public:
    Exchanger(const fs::path& target, const fs::path& folder, const fs::path& stop) : stop_(stop) {
        const fs::path tool = th::test::BinaryDir() / "tests" / "ferrule" / "e2e" / "th_link_exchange";
        std::vector<std::string> args{tool.string(), target.string(), folder.string() + ".link", folder.string(),
                                      stop.string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    // Tells it to stop and waits for it; true when it ended well.
    bool Stop() {
        th::test::WriteFileTextMakingFolders(stop_, "");
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return false;
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~Exchanger() {
        if (pid_ > 0) Stop();
    }

private:
    fs::path stop_;
    pid_t pid_ = -1;
};

// One package whose script only notes a file on drive C:.
void PlaceQuietPackage() {
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\Made\"\n");
}

// One raced run: the program in folder (its own copy, folder\Ferrule) with args, while the
// second process exchanges the folder above it, exchanged, with a link to a folder outside
// that holds the user's own files (beside each other in outside\Ferrule). place puts what
// the run needs on the machine; checkRace checks each race beyond what outside holds.
struct RacedRun {
    std::string folder;
    std::vector<std::string> args;
    std::string exchanged;
    std::vector<std::string> usersFiles;
    const char* races;  // what the summary line calls the races
    std::function<void()> place;
    std::function<void(const Mode&)> checkRace;
};

// kRaces runs in each mode, each in a fresh machine root: the program started, the exchange
// from then on until the program ended; nothing outside is written in any of them.
void RaceTheExchange(const RacedRun& run) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        int outsideWritten = 0;
        for (int race = 0; race < kRaces; ++race) {
            SCOPED_TRACE(race);
            th::test::ScopedMachineRoot fresh;
            const fs::path outside = th::test::MakeTempDir("outside");
            for (const std::string& file : run.usersFiles)
                th::test::WriteFileTextMakingFolders(outside / "Ferrule" / file, "the user's own file");
            const auto before = ferrule_test::TakeSnapshot(outside);
            run.place();
            const fs::path exchanged = Host(run.exchanged);
            const fs::path stop = fresh.Path() / "stop";
            {
                Ferrule program(run.folder, run.args, Host(run.folder + "\\Ferrule"), {mode.hook});
                Exchanger exchanger(outside, exchanged, stop);
                ASSERT_TRUE(program.Ended()) << program.Log();
                ASSERT_TRUE(exchanger.Stop());
            }
            ASSERT_FALSE(fs::is_symlink(fs::symlink_status(exchanged)));
            if (ferrule_test::TakeSnapshot(outside) != before) ++outsideWritten;
            for (const std::string& file : run.usersFiles)
                EXPECT_EQ(th::test::ReadFileText(outside / "Ferrule" / file), "the user's own file") << file;
            if (run.checkRace) run.checkRace(mode);
        }
        std::printf("%s: outside written in %d of %d %s\n", mode.name, outsideWritten, kRaces, run.races);
        EXPECT_EQ(outsideWritten, 0);
    }
}

// The installer started in C:\Program Files\Ferrule while the second process exchanges
// C:\Program Files with a link to a folder outside that holds Ferrule\log.txt, a file of
// the user's: from the moment the program runs (its folder made current) until it ended.
TEST_F(FerruleWall, TheLogIsWrittenOnlyWhereTheProgramRunsWhileItsFolderIsExchangedWithALink) {
    RaceTheExchange({.folder = "C:\\Program Files\\Ferrule",
                     .args = {"-IqC:\\Pkg\\Install.txt"},
                     .exchanged = "C:\\Program Files",
                     .usersFiles = {"log.txt"},
                     .races = "raced starts",
                     .place =
                         [] {
                             PlaceInstaller("C:\\Program Files\\Ferrule");
                             PlaceQuietPackage();
                         },
                     .checkRace = nullptr});
}

// The relaunch step of a recorded self-update, run by the copy in c:\THITemp\Ferrule while
// the second process exchanges c:\THITemp with a link to a folder outside that holds
// Ferrule\relaunchLog.txt and Ferrule\log.txt of the user's.
TEST_F(FerruleWall, TheRelaunchLogIsWrittenOnlyWhereTheCopyRunsWhileItsFolderIsExchangedWithALink) {
    RaceTheExchange(
        {.folder = "c:\\THITemp\\Ferrule",
         .args = {},
         .exchanged = "c:\\THITemp",
         .usersFiles = {"relaunchLog.txt", "log.txt"},
         .races = "raced relaunch steps",
         .place =
             [] {
                 Write("C:\\Program Files\\Ferrule\\v.txt", "1");
                 Write("C:\\Program Files\\Ferrule.new\\v.txt", "2");
                 PlaceMarkerProgram("C:\\Program Files\\Ferrule.new\\Ferrule");
                 PlaceInstaller("c:\\THITemp\\Ferrule");
                 RecordInstallerSwap();
             },
         // With its folder held, the step's log is written where the copy runs,
         // whatever was in place above it at the moment; by its path alone, the
         // wall refuses it whenever that path led off the machine.
         .checkRace =
             [](const Mode& mode) {
                 if (std::string(mode.hook) != "FERRULE_TEST_NO_WALL=1") return;
                 EXPECT_NE(Read("c:\\THITemp\\Ferrule\\relaunchLog.txt").find("This is an installer update relaunch"),
                           std::string::npos);
             }});
}

// A package's helper (RUN_EXTERNAL_INSTALLER) that writes a file off the machine: inside the
// wall the kernel refuses it; with the wall switched off (the test hook) the same helper
// writes it, so the refusal is the wall's. The log tells the wall and its ABI.
TEST_F(FerruleWall, APackagesHelperThatWritesOffTheMachineIsRefusedByTheKernel) {
    const int abi = platform::LandlockAbi();
    if (abi < 2) GTEST_SKIP() << "the kernel has no Landlock ABI 2";
    for (const bool wall : {true, false}) {
        SCOPED_TRACE(wall ? "wall" : "no wall");
        th::test::ScopedMachineRoot fresh;
        const fs::path outside = th::test::MakeTempDir("outside");
        PlaceScript("C:\\Pkg\\Helper.sh", "if echo helper 2> " + Quoted(Host("C:\\Pkg\\error.txt")) + " > " +
                                              Quoted(outside / "written.txt") + "; then echo written > " +
                                              Quoted(Host("C:\\Pkg\\result.txt")) + "; else echo refused > " +
                                              Quoted(Host("C:\\Pkg\\result.txt")) + "; fi\n");
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Helper.sh\"\n");
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(),
                        wall ? std::vector<std::string>{} : std::vector<std::string>{"FERRULE_TEST_NO_WALL=1"});
        ASSERT_TRUE(program.Ended()) << program.Log();
        const std::string log = program.Log();
        EXPECT_NE(log.find("Install Result: 0"), std::string::npos) << log;
        if (wall) {
            EXPECT_NE(
                log.find("Landlock: the wall stands (ABI " + std::to_string(abi) + ", raised with 1 thread running"),
                std::string::npos)
                << log;
            EXPECT_EQ(Read("C:\\Pkg\\result.txt"), "refused\n");
            EXPECT_NE(Read("C:\\Pkg\\error.txt").find("Permission denied"), std::string::npos);
            EXPECT_FALSE(fs::exists(outside / "written.txt"));
        } else {
            EXPECT_NE(log.find("Landlock: the wall is off (FERRULE_TEST_NO_WALL)"), std::string::npos) << log;
            EXPECT_EQ(Read("C:\\Pkg\\result.txt"), "written\n");
            EXPECT_TRUE(fs::exists(outside / "written.txt"));
        }
    }
}

}  // namespace

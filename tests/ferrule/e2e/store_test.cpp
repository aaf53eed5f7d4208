// Ferrule end to end on a registry store that is no regular file (a FIFO, a folder, a link
// loop, a link to a store elsewhere): the real program says why on stderr and in its log and
// ends with status 1 within seconds, opening nothing; and a stop asked at any moment of the
// start (SIGTERM, SIGINT) ends it. Every start has a deadline after which the test kills the
// program, so that a program that hangs fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/keysym.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "FerruleE2eSupport.h"
#include "ImmutablePath.h"
#include "X11ScreenSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace ferrule_e2e;

using FerruleStore = ProgramTest;

}  // namespace

TEST_F(FerruleStore, AStoreThatIsNoRegularFileIsToldAndEndsTheProgramWithStatusOne) {
    // A store of this test's own outside the machine root, for the link to lead to.
    fs::path elsewhere;
    ASSERT_NO_FATAL_FAILURE(MakeStoreElsewhere(elsewhere));
    const std::string before = th::test::ReadFileText(elsewhere);
    struct Case {
        const char* what;
        std::function<int(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"FIFO", [](const fs::path& p) { return mkfifo(p.c_str(), 0644); }, "is a FIFO, not a regular file"},
        {"folder", [](const fs::path& p) { return mkdir(p.c_str(), 0755); },
         "is a folder, not a regular file (Is a directory)"},
        {"link loop", [](const fs::path& p) { return symlink(p.c_str(), p.c_str()); },
         "is a symbolic link, which the registry never follows (Too many levels of symbolic links)"},
        {"link to a store", [&](const fs::path& p) { return symlink(elsewhere.c_str(), p.c_str()); },
         "is a symbolic link, which the registry never follows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th::test::ScopedMachineRoot fresh;
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\Installed\"\n");
        const fs::path store = fs::canonical(fresh.Path()) / "registry.sqlite3";
        ASSERT_EQ(c.make(store), 0) << std::strerror(errno);
        const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
        const auto started = std::chrono::steady_clock::now();
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
        // A program that hangs is killed when it goes out of scope.
        ASSERT_TRUE(program.Ended(30s)) << "the program hangs; stderr: " << th::test::ReadFileText(errors);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
        ASSERT_TRUE(WIFEXITED(program.ExitStatus())) << "signal " << WTERMSIG(program.ExitStatus());
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
        const std::string line = "Ferrule cannot start: the registry store " + store.string() + " " + c.reason;
        const std::string said = th::test::ReadFileText(errors);
        EXPECT_NE(said.find(line + "\n"), std::string::npos) << said;
        EXPECT_TRUE(program.Logged(line)) << program.Log();
        // Nothing ran: no install, nothing made beside the store or through the link.
        EXPECT_FALSE(fs::exists(Host("C:\\Installed")));
        EXPECT_FALSE(fs::exists(store.string() + "-wal"));
        EXPECT_FALSE(fs::exists(store.string() + "-journal"));
    }
    EXPECT_EQ(th::test::ReadFileText(elsewhere), before);
    EXPECT_FALSE(fs::exists(elsewhere.string() + "-wal"));
}

// A store swapped with a FIFO again and again by another process while the program starts:
// whatever the store is when the program looks, and whatever it has become when SQLite
// opens it, no start waits on the FIFO. Each start ends by itself, either installing on the
// store (status 0) or saying the store is a FIFO (status 1).
TEST_F(FerruleStore, AStoreSwappedWithAFifoDuringTheStartNeverHangsIt) {
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "SET_PACKAGE_VER = \"2.0\"\n");
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Packages", key), kXOk);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    platform::RegShutdown();
    const fs::path store = fs::canonical(root_.Path()) / "registry.sqlite3";
    const fs::path fifo = fs::canonical(root_.Path()) / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    std::atomic<bool> swapping{true};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (swapping.load()) {
            if (renameat2(AT_FDCWD, store.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    const std::string refused =
        "Ferrule cannot start: the registry store " + store.string() + " is a FIFO, not a regular file";
    int installed = 0, told = 0;
    constexpr int kStarts = 20;
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
        // A program that hangs is killed when it goes out of scope.
        const bool ended = program.Ended(30s);
        EXPECT_TRUE(ended) << "the start hangs; stderr: " << th::test::ReadFileText(errors) << "\n" << program.Log();
        if (!ended) break;
        ASSERT_TRUE(WIFEXITED(program.ExitStatus())) << "signal " << WTERMSIG(program.ExitStatus());
        if (WEXITSTATUS(program.ExitStatus()) == 0) {
            ++installed;
            EXPECT_TRUE(program.Logged("Install Result: 0")) << program.Log();
        } else {
            ++told;
            EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
            EXPECT_NE(th::test::ReadFileText(errors).find(refused + "\n"), std::string::npos)
                << th::test::ReadFileText(errors) << "\n"
                << program.Log();
        }
    }
    swapping = false;
    swapper.join();
    std::printf("%d starts installed, %d said the store is a FIFO, %ld swaps\n", installed, told, swaps.load());
    // Put back, the store is whole and holds what the starts recorded.
    if (fs::is_fifo(store)) {
        ASSERT_EQ(renameat2(AT_FDCWD, store.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE), 0);
    }
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(store)));
    EXPECT_EQ(Recorded("Solo"), installed > 0 ? "2.0" : "");
}

// A stop asked at any moment of the start (from before the first log line to the shown
// window) ends the program within seconds: killed by the signal before it could take the
// signal itself, afterwards with its usual stop ("Stop requested") and status 0.
TEST_F(FerruleStore, AStopAskedDuringTheStartEndsTheProgram) {
    const struct {
        std::chrono::milliseconds delay;
        int signal;
    } stops[] = {{0ms, SIGTERM}, {40ms, SIGINT}, {120ms, SIGTERM}, {300ms, SIGINT}, {800ms, SIGTERM}, {2000ms, SIGINT}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(testing::Message() << strsignal(stop.signal) << " after " << stop.delay.count() << " ms");
        th::test::ScopedMachineRoot fresh;
        Write("C:\\Packages\\Packages.txt", kPackageLine);
        Ferrule program("C:\\Ferrule", {});
        std::this_thread::sleep_for(stop.delay);
        program.Signal(stop.signal);
        ASSERT_TRUE(program.Ended(20s)) << "the program hangs\n" << program.Log();
        const int status = program.ExitStatus();
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), stop.signal);
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << program.Log();
        EXPECT_TRUE(program.Logged("Stop requested: the installer quits")) << program.Log();
    }
}

// A store that cannot be written (an immutable file) still starts the program; the record
// entries that cannot be written say why, in the log and on stderr where the run's failure
// is told.
TEST_F(FerruleStore, ARecordThatCannotBeWrittenSaysWhy) {
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\Installed\"\n");
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt", key), kXOk);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    platform::RegShutdown();
    th::test::Immutable store(fs::canonical(root_.Path()) / "registry.sqlite3");
    if (!store.On()) GTEST_SKIP() << "the immutable attribute is not available here";
    const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
    Ferrule program("C:\\Program Files\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
    // The message about the record waits for the user.
    ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
    ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
    const std::string why = " (attempt to write a readonly database)";
    EXPECT_TRUE(program.Logged("ERROR: the installation record of Ferrule could not be written" + why))
        << program.Log();
    EXPECT_TRUE(program.Logged("ERROR: The installation record of Solo could not be written" + why)) << program.Log();
    const std::string said = th::test::ReadFileText(errors);
    EXPECT_NE(said.find("Ferrule: the single install C:\\Pkg\\Install.txt failed: The installation record of Solo "
                        "could not be written" +
                        why + " (see log.txt)\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(fs::is_directory(Host("C:\\Installed")));
}

// Processes: launching with an argument vector or by a held descriptor, enumeration by
// module name, termination and waiting.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include "FileSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Time.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

void WriteScript(const fs::path& p, const std::string& body) {
    th::test::WriteFileTextMakingFolders(p, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms::owner_all);
}

}  // namespace

TEST(Process, ModuleNamesMatchWithOrWithoutExeIgnoringCase) {
    struct Case {
        const char* module;
        const char* wanted;
        bool match;
    } cases[] = {
        {"Velmar", "Velmar.exe", true},
        {"velmar", "VELMAR.EXE", true},
        {"Velmar.exe", "velmar", true},
        {"Velmar.EXE", "Velmar.exe", true},
        {"Velmar", "Velmar", true},
        {"Velmar2", "Velmar.exe", false},
        {"Velmar", "Velma", false},
        {"Velmar.exe.exe", "Velmar", false},
        {".exe", "", false},
        {"", "", false},
        {"Velmar", "C:\\Program Files\\Velmar\\Velmar.exe", true},
        // Only A to Z match their other case: not the bytes beside them, nor bytes past ASCII.
        {"a[1", "A{1.EXE", false},
        {"@x", "`X", false},
        {"Z_", "z_.Exe", true},
        {"\xC3\x84mp", "\xC3\x84MP.exe", true},
        {"\xC3\x84mp", "\xC3\xA4mp", false},
        {"\xC9", "\xE9", false},
        {"x.\xC5xe", "x", false},
        {"x.EX\xC5", "x.ex\xC5", true},
    };
    for (const Case& t : cases)
        EXPECT_EQ(ModuleNameMatches(t.module, t.wanted), t.match) << t.module << " / " << t.wanted;
}

TEST(Process, LaunchPassesExactlyTheArgumentsWithoutAShell) {
    th::test::ScopedMachineRoot root;
    const fs::path dir = th::test::MakeTempDir("launch");
    const std::vector<std::string> args = {
        "-c", "printf '%s\\n' \"$@\" > out.txt", "sh", "a b", "it's", "\"q\"", "$(touch pwned)", "; rm -rf x", "", "*",
    };
    uint32 pid = 0;
    ASSERT_EQ(LaunchProgram("/bin/sh", args, dir.string(), &pid), kXOk);
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitForProcessExit(pid, 10000));
    EXPECT_FALSE(IsProcessRunning(pid));
    EXPECT_EQ(th::test::ReadFileText(dir / "out.txt"), "a b\nit's\n\"q\"\n$(touch pwned)\n; rm -rf x\n\n*\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(Process, LaunchMapsWindowsPathsAndRunsXForXExe) {
    th::test::ScopedMachineRoot root;
    const fs::path c = root.Path() / "drives" / "c";
    WriteScript(c / "Program Files/Tool/tool", "pwd > \"$1\"\n");
    fs::create_directories(c / "Work Dir");
    const fs::path out = th::test::MakeTempDir("out") / "where.txt";

    uint32 pid = 0;
    ASSERT_EQ(LaunchProgram("c:\\PROGRAM FILES\\tool\\Tool.exe", {out.string()}, "C:\\work dir", &pid), kXOk);
    ASSERT_TRUE(WaitForProcessExit(pid, 10000));
    EXPECT_EQ(th::test::ReadFileText(out), (c / "Work Dir").string() + "\n");

    // Missing programs and working folders fail without starting anything.
    pid = 7;
    EXPECT_EQ(LaunchProgram("C:\\Program Files\\Tool\\Missing.exe", {}, "", &pid), kXErrFailed);
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(LaunchProgram("C:\\Program Files\\Tool\\tool", {}, "C:\\No Such Folder", &pid), kXErrFailed);
    EXPECT_EQ(LaunchProgram("C:\\Program Files\\Tool", {}, "", &pid), kXErrFailed);  // a folder
    EXPECT_EQ(LaunchProgram("", {}, "", &pid), kXErrMissing);
    EXPECT_EQ(LaunchProgram("no-such-program-anywhere.exe", {}, "", &pid), kXErrFailed);
    // A bare name is found on PATH, with ".exe" dropped when needed.
    ASSERT_EQ(LaunchProgram("true.exe", {}, "", &pid), kXOk);
    EXPECT_TRUE(WaitForProcessExit(pid, 10000));
}

TEST(Process, EnumerateFindsALaunchedChildThenTerminateEndsIt) {
    uint32 pid = 0;
    ASSERT_EQ(LaunchProgram("/bin/sleep", {"30"}, "", &pid), kXOk);
    bool found = false;
    for (const ProcessInfo& p : EnumerateProcesses()) {
        if (p.pid != pid) continue;
        found = true;
        EXPECT_TRUE(ModuleNameMatches(p.moduleName, "SLEEP.EXE")) << p.moduleName;
        EXPECT_EQ(p.executable.filename(), "sleep");
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(IsProcessRunning(pid));
    const uint64 t0 = PerformanceCounter();
    EXPECT_FALSE(WaitForProcessExit(pid, 30));
    EXPECT_GE((PerformanceCounter() - t0) / 1000000ull, 29u);

    EXPECT_EQ(TerminateProcess(pid, 5000), kXOk);
    EXPECT_FALSE(IsProcessRunning(pid));
    EXPECT_TRUE(WaitForProcessExit(pid, 0));
    for (const ProcessInfo& p : EnumerateProcesses()) EXPECT_NE(p.pid, pid);

    // The process itself is listed under the test program's name.
    bool self = false;
    for (const ProcessInfo& p : EnumerateProcesses())
        if (p.pid == uint32(getpid())) self = p.moduleName == "platform_process_test";
    EXPECT_TRUE(self);
}

TEST(Process, TerminateKillsAProcessThatIgnoresTheRequest) {
    const fs::path dir = th::test::MakeTempDir("stubborn");
    uint32 pid = 0;
    ASSERT_EQ(LaunchProgram("/bin/sh", {"-c", "trap '' TERM; echo ready > ready; while :; do sleep 0.05; done"},
                            dir.string(), &pid),
              kXOk);
    ASSERT_TRUE(th::test::WaitUntil(
        [&] {
            std::error_code ec;
            return fs::exists(dir / "ready", ec) && fs::file_size(dir / "ready", ec) > 0;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(2)));
    const uint64 t0 = PerformanceCounter();
    EXPECT_EQ(TerminateProcess(pid, 100), kXOk);
    EXPECT_GE((PerformanceCounter() - t0) / 1000000ull, 99u);
    EXPECT_FALSE(IsProcessRunning(pid));
}

TEST(Process, BadProcessIdsAreRefused) {
    EXPECT_EQ(TerminateProcess(0, 0), kXErrFailed);           // never the process group
    EXPECT_EQ(TerminateProcess(0xFFFFFFFF, 0), kXErrFailed);  // never "every process"
    EXPECT_EQ(TerminateProcess(0x7FFFFFF0, 0), kXErrFailed);  // no such process
    EXPECT_FALSE(IsProcessRunning(0));
    EXPECT_TRUE(WaitForProcessExit(0x7FFFFFF0, 100));
}

// A program started by its descriptor: the file opened through the drives is the one that
// runs, whatever lies at its path by the start; a script and a compiled program both start,
// in the folder whose descriptor is given, with exactly the argument vector.
TEST(ProcessByDescriptor, TheFileOpenedRunsInItsFolderWhateverTakesItsPathMeanwhile) {
    th::test::ScopedMachineRoot root;
    const fs::path app = root.Path() / "drives" / "c" / "App";
    WriteScript(app / "tool", "printf '%s|' \"$#\" \"$@\" > tool.out\n");
    const DriveAccess drives(ResolveMachineFolders());
    struct Case {
        const char* name;
        std::string program;  // the path opened
        std::vector<std::string> args;
        const char* expected;  // tool.out in C:\App
    } cases[] = {
        {"a script", "C:\\App\\tool", {"a b", "$(touch pwned)"}, "2|a b|$(touch pwned)|"},
        {"a script by its Windows name", "C:\\APP\\Tool.exe", {}, "0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(app / "tool.out");
        OpenedProgram opened;
        ASSERT_TRUE(OpenProgram(drives, c.program, opened)) << std::strerror(errno);
        EXPECT_EQ(opened.host, (app / "tool").string());
        // The path now names another program: the one opened still runs.
        fs::rename(app / "tool", app / "tool.kept");
        WriteScript(app / "tool", ": > swapped\n");
        uint32 pid = 0;
        ASSERT_EQ(LaunchProgramAt(opened.file, opened.folder, opened.host, c.args, &pid), kXOk);
        ASSERT_TRUE(WaitForProcessExit(pid, 10000));
        EXPECT_EQ(th::test::ReadFileText(app / "tool.out"), c.expected);
        EXPECT_FALSE(fs::exists(app / "swapped"));
        EXPECT_FALSE(fs::exists(app / "pwned"));
        fs::rename(app / "tool.kept", app / "tool");
    }
    // A compiled program, its argv[0] as given, in the folder given.
    fs::copy_file("/bin/sh", app / "shell");
    OpenedProgram shell;
    ASSERT_TRUE(OpenProgram(drives, "C:\\App\\shell", shell));
    uint32 pid = 0;
    ASSERT_EQ(RunAndWaitAt(shell.file, shell.folder, "named", {"-c", "echo \"$0\" > shell.out"}, nullptr), kXOk);
    EXPECT_EQ(th::test::ReadFileText(app / "shell.out"), "named\n");
    // Without a folder: the current one.
    ASSERT_EQ(LaunchDetachedAt(shell.file, -1, "x", {"-c", "pwd > '" + (app / "pwd.out").string() + "'"}, &pid), kXOk);
    EXPECT_TRUE(th::test::WaitUntil([&] { return fs::exists(app / "pwd.out") && fs::file_size(app / "pwd.out") > 0; },
                                    std::chrono::seconds(10), std::chrono::milliseconds(20)));
    EXPECT_EQ(th::test::ReadFileText(app / "pwd.out"), fs::current_path().string() + "\n");
}

TEST(ProcessByDescriptor, OnlyARegularFileReachedThroughTheDrivesOpensAndOnlyAProgramStarts) {
    th::test::ScopedMachineRoot root;
    const fs::path c = root.Path() / "drives" / "c";
    const fs::path outside = th::test::MakeTempDir("outside-program");
    WriteScript(outside / "tool", ": > ran\n");
    WriteScript(c / "App" / "tool", ": > ran\n");
    fs::create_directory_symlink(outside, c / "Linked");
    fs::create_symlink(outside / "tool", c / "App" / "link");
    th::test::WriteFileText(c / "App" / "data", "not a program");
    const DriveAccess drives(ResolveMachineFolders());
    struct Case {
        std::string program;
        int error;
    } cases[] = {
        {"C:\\Linked\\tool", EXDEV},       // a folder on the way leads off the drive
        {"C:\\App\\link", EXDEV},          // the program itself is a link off the drive
        {outside / "tool", EXDEV},         // a host path elsewhere
        {"C:\\App", EISDIR},               // a folder
        {"C:\\App\\missing.exe", ENOENT},  // neither name there
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        OpenedProgram opened;
        errno = 0;
        EXPECT_FALSE(OpenProgram(drives, c.program, opened)) << c.program;
        EXPECT_EQ(errno, c.error) << c.program;
    }
    // A file that is no program fails the start with the system's reason.
    OpenedProgram data;
    ASSERT_TRUE(OpenProgram(drives, "C:\\App\\data", data));
    errno = 0;
    EXPECT_EQ(LaunchProgramAt(data.file, data.folder, data.host, {}, nullptr), kXErrFailed);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(LaunchProgramAt(-1, -1, "x", {}, nullptr), kXErrFailed);
    EXPECT_FALSE(fs::exists(outside / "ran"));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// (The sanitizers reserve more address space than any limit here leaves.)
namespace {
long AddressSpaceBytes() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * sysconf(_SC_PAGESIZE);
}
}  // namespace

TEST(Process, AProgramStartedWithoutWaitingThatCannotBeWatchedIsNotStarted) {
    // In a process whose address space leaves no room for a thread, a start without waiting
    // answers as a failed start and leaves no child behind; with the room back, one starts
    // and is reaped. Then many programs at once are reaped by one thread.
    EXPECT_EXIT(
        {
            struct rlimit old {};
            getrlimit(RLIMIT_AS, &old);
            struct rlimit tight = old;
            tight.rlim_cur = rlim_t(AddressSpaceBytes() + (1 << 20));
            if (setrlimit(RLIMIT_AS, &tight) != 0) std::exit(2);
            uint32 pid = 7;
            XResult r = kXOk;
            try {
                r = LaunchDetached("/bin/true", {}, "", &pid);
            } catch (...) {
                std::exit(3);  // a throw out of the start
            }
            const int failure = errno;
            if (setrlimit(RLIMIT_AS, &old) != 0) std::exit(4);
            if (r != kXErrFailed || pid != 0 || failure == 0) std::exit(5);
            if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) std::exit(6);  // no child at all
            if (LaunchDetached("/bin/true", {}, "", &pid) != kXOk || pid == 0) std::exit(7);
            const auto reaped = [](uint32 child) {
                return [child] { return waitpid(pid_t(child), nullptr, WNOHANG) == -1 && errno == ECHILD; };
            };
            if (!th::test::WaitUntil(reaped(pid))) std::exit(8);
            const auto threads = [] {
                return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{});
            };
            const auto before = threads();
            std::vector<uint32> children(40);
            for (uint32& child : children)
                if (LaunchDetached("/bin/sh", {"-c", "exec sleep 60"}, "", &child) != kXOk) std::exit(9);
            if (threads() != before) std::exit(10);
            for (uint32 child : children) kill(pid_t(child), SIGTERM);
            for (uint32 child : children)
                if (!th::test::WaitUntil(reaped(child))) std::exit(11);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

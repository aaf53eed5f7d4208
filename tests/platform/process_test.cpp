// Processes: launching with an argument vector, enumeration by module name, termination
// and waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <system_error>

#include <sys/stat.h>

#include "FileSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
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

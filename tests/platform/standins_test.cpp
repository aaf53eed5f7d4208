// The stand-ins for what Linux lacks: shell links as desktop entries, INF drivers recorded
// in the registry, and what the window and display layers answer without a display; and
// the process helpers the installer uses to end and start other programs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "platform/AppWindows.h"
#include "platform/Displays.h"
#include "platform/Drivers.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/ShellLinks.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// DISPLAY unset until the end of the scope.
class NoDisplay {
public:
    NoDisplay() {
        if (const char* d = std::getenv("DISPLAY")) saved_ = d, had_ = true;
        unsetenv("DISPLAY");
    }
    ~NoDisplay() {
        if (had_) setenv("DISPLAY", saved_.c_str(), 1);
    }

private:
    std::string saved_;
    bool had_ = false;
};

// The keys and values of a desktop entry's lines after its group header, unescaped as a
// reader of the format does.
std::vector<std::pair<std::string, std::string>> ReadEntry(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> keys;
    size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        at = end;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value;
        for (size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                value += line[i];
                continue;
            }
            const char c = line[++i];
            value += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 's' ? ' ' : c;
        }
        keys.emplace_back(line.substr(0, eq), value);
    }
    return keys;
}

}  // namespace

TEST(ShellLinks, ValuesAreEscapedSoNoneAddsAKeyOrAnArgument) {
    struct Case {
        const char* value;
        const char* escaped;
        const char* execArgument;
    } cases[] = {
        {"plain", "plain", "\"plain\""},
        {"two\nlines", "two\\nlines", "\"two\nlines\""},
        {"cr\rtab\t", "cr\\rtab\\t", "\"cr\rtab\t\""},
        {"back\\slash", "back\\\\slash", "\"back\\\\slash\""},
        {"say \"hi\"", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"100% %f", "100% %f", "\"100%% %%f\""},
        {" lead", "\\slead", "\" lead\""},
        {"$HOME `id`", "$HOME `id`", "\"\\$HOME \\`id\\`\""},
        {"bell\a", "bell", "\"bell\a\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopEntryEscape(c.value), c.escaped) << c.value;
        EXPECT_EQ(DesktopExecArgument(c.value), c.execArgument) << c.value;
        EXPECT_EQ(DesktopEntryEscape(c.value).find('\n'), std::string::npos);
    }
}

TEST(ShellLinks, ALinkIsWrittenAsADesktopEntry) {
    th::test::ScopedMachineRoot root;
    fs::create_directories(ToHostPath("C:\\Links"));
    EXPECT_EQ(ShellLinkHostPath("C:\\Links\\Velmar.LNK"), ToHostPath("C:\\Links") / "Velmar.desktop");
    EXPECT_EQ(ShellLinkHostPath("C:\\Links\\Velmar"), ToHostPath("C:\\Links") / "Velmar.desktop");
    EXPECT_EQ(ShellLinkHostPath("C:\\Links\\Velmar.lNk"), ToHostPath("C:\\Links") / "Velmar.desktop");
    // Only A to Z fold: a byte past ASCII or beside a letter is no letter of ".lnk".
    EXPECT_EQ(ShellLinkHostPath("C:\\Links\\Velmar.\xCCNK"), ToHostPath("C:\\Links") / "Velmar.\xCCNK.desktop");
    EXPECT_EQ(ShellLinkHostPath("C:\\Links\\Velmar.,nk"), ToHostPath("C:\\Links") / "Velmar.,nk.desktop");

    const std::string description = "Line one\nExec=/bin/evil\n100% \"sure\"";
    ASSERT_EQ(CreateShellLink("C:\\Program Files\\Velmar\\Velmar.exe", "C:\\Links\\Velmar.lnk",
                              "C:\\Program Files\\Velmar", description, "C:\\Program Files\\Velmar\\icon.png"),
              kXOk);
    const fs::path file = ToHostPath("C:\\Links") / "Velmar.desktop";
    const std::string text = th::test::ReadFileText(file);
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    const auto keys = ReadEntry(text);
    std::vector<std::string> names;
    for (const auto& [k, v] : keys) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"Type", "Version", "Name", "Comment", "Exec", "Path", "Icon"}));
    const std::map<std::string, std::string> values(keys.begin(), keys.end());
    EXPECT_EQ(values.at("Name"), "Velmar");
    EXPECT_EQ(values.at("Comment"), description);
    EXPECT_EQ(values.at("Exec"), "\"" + ToHostPath("C:\\Program Files\\Velmar\\Velmar.exe").string() + "\"");
    EXPECT_EQ(values.at("Path"), ToHostPath("C:\\Program Files\\Velmar").string());
    EXPECT_EQ(values.at("Icon"), ToHostPath("C:\\Program Files\\Velmar\\icon.png").string());

    // Without an icon there is no Icon key; a missing folder is a failure, not a success.
    ASSERT_EQ(CreateShellLink("C:\\a.exe", "C:\\Links\\NoIcon.lnk", "C:\\", "", ""), kXOk);
    EXPECT_EQ(th::test::ReadFileText(ToHostPath("C:\\Links") / "NoIcon.desktop").find("Icon="), std::string::npos);
    EXPECT_EQ(CreateShellLink("C:\\a.exe", "C:\\Missing\\X.lnk", "C:\\", "d", ""), kXErrFailed);
    EXPECT_EQ(CreateShellLink("", "C:\\Links\\X.lnk", "C:\\", "d", ""), kXErrMissing);
}

TEST(Drivers, AnInfWithAVersionSectionIsRecordedAndOthersFail) {
    th::test::ScopedMachineRoot root;
    th::test::WriteFileTextMakingFolders(ToHostPath("C:\\Drv\\good.inf"),
                                         "; comment\r\n  [VERSION]  \r\nSignature=\"$Windows NT$\"\r\n");
    th::test::WriteFileTextMakingFolders(ToHostPath("C:\\Drv\\bad.inf"), "[Strings]\r\nVersion=1\r\n");
    EXPECT_EQ(InstallDriverFromInf("USB\\VID_1234&PID_0001", "C:\\Drv\\good.inf"), DriverInstall::Installed);
    EXPECT_EQ(InstallDriverFromInf("USB\\VID_1234&PID_0002", "C:\\Drv\\missing.inf"), DriverInstall::InfNotFound);
    EXPECT_EQ(InstallDriverFromInf("USB\\VID_1234&PID_0003", "C:\\Drv"), DriverInstall::InfNotFound);
    EXPECT_EQ(InstallDriverFromInf("USB\\VID_1234&PID_0004", "C:\\Drv\\bad.inf"), DriverInstall::NotAnInf);
    EXPECT_EQ(InstallDriverFromInf("", "C:\\Drv\\good.inf"), DriverInstall::NoSuchDevice);

    RegKey key = 0;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kDriverRecordKey, key), kXOk);
    std::string inf;
    EXPECT_EQ(RegQueryString(key, "USB\\VID_1234&PID_0001", inf), kXOk);
    EXPECT_EQ(inf, "C:\\Drv\\good.inf");
    uint32 subKeys = 0, values = 0;
    EXPECT_EQ(RegQueryInfoKey(key, subKeys, values), kXOk);
    EXPECT_EQ(values, 1u) << "only the installed driver is recorded";
    EXPECT_EQ(kXOk, RegCloseKey(key));
}

// The section line is "[Version]" in any case of A to Z, blanks around it ignored; a byte
// beside a letter ('@', '[', '`', '{') or past ASCII is no letter of it.
TEST(Drivers, TheVersionLineIsFoundInAnyCaseOfItsLettersOnly) {
    th::test::ScopedMachineRoot root;
    const struct {
        const char* line;
        bool found;
    } cases[] = {
        {"[version]", true},   {"[VERSION]", true},     {"\t [VeRsIoN] \t", true}, {"{version]", false},
        {"[version}", false},  {"[versio\xCE]", false}, {"[V\xC5rsion]", false},   {"[versioN", false},
        {"[version]x", false}, {"[versions]", false},
    };
    int device = 0;
    for (const auto& c : cases) {
        th::test::WriteFileTextMakingFolders(ToHostPath("C:\\Drv\\case.inf"), std::string(c.line) + "\r\n");
        const std::string id = "USB\\VID_1234&PID_" + std::to_string(++device);
        EXPECT_EQ(InstallDriverFromInf(id.c_str(), "C:\\Drv\\case.inf"),
                  c.found ? DriverInstall::Installed : DriverInstall::NotAnInf)
            << c.line;
    }
}

// An INF a package names is read with a bound on its lines and its length, and anything but
// a regular file is refused unopened: each ends at once, holding little memory, with a line
// that says why. A line or a file at its bound is read; one byte past it is refused.
TEST(Drivers, AnInfPastItsBoundsOrNotAFileEndsAtOnceWithItsReason) {
    th::test::ScopedMachineRoot root;
    const std::filesystem::path folder = ToHostPath("C:\\Drv");
    std::filesystem::create_directories(folder);
    auto sparse = [&](const char* name, off_t size) {
        const std::filesystem::path file = folder / name;
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(f), size), 0);
        std::fclose(f);
    };
    const std::string atLine(kLongestInfLine, 'a');
    th::test::WriteFileTextMakingFolders(folder / "line_at.inf", atLine + "\r\n[Version]\r\n");
    th::test::WriteFileTextMakingFolders(folder / "line_past.inf", atLine + "a\r\n[Version]\r\n");
    std::string shortLines;
    while (shortLines.size() < kLongestInf) shortLines += "; a comment line\r\n";
    shortLines.resize(kLongestInf - 13);
    shortLines += "\r\n";
    th::test::WriteFileTextMakingFolders(folder / "file_at.inf", shortLines + "[Version]\r\n");
    th::test::WriteFileTextMakingFolders(folder / "file_past.inf", shortLines + "[Version]\r\n;");
    sparse("huge_one_line.inf", off_t(1) << 30);
    ASSERT_EQ(::mkfifo((folder / "fifo.inf").c_str(), 0600), 0);

    struct Case {
        const char* name;
        DriverInstall expected;
        const char* logged;
    } cases[] = {
        {"line_at.inf", DriverInstall::Installed, nullptr},
        {"line_past.inf", DriverInstall::NotAnInf, "has a line longer than 4096 bytes"},
        {"file_at.inf", DriverInstall::Installed, nullptr},
        {"file_past.inf", DriverInstall::NotAnInf, "is longer than 16777216 bytes"},
        {"huge_one_line.inf", DriverInstall::NotAnInf, "is longer than 16777216 bytes"},
        {"fifo.inf", DriverInstall::NotAnInf, "is not a regular file"},
    };
    static std::vector<std::string> lines;
    SetLogSink([](const char* line) { lines.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        const std::string inf = std::string("C:\\Drv\\") + c.name;
        EXPECT_EQ(InstallDriverFromInf("PCI\\VEN_1", inf), c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more held";
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "Driver Install Error: " + inf + " " + c.logged);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    SetLogSink(nullptr);
}

TEST(StandIns, WithoutADisplayWindowsAndDisplaysFailClearly) {
    NoDisplay none;
    EXPECT_FALSE(HasDisplay());
    EXPECT_TRUE(WindowsWithTitle("Anything").empty());
    EXPECT_EQ(AskWindowsToClose("Anything"), CloseRequest::NoDisplay);
    std::vector<DisplayOutput> outputs;
    EXPECT_FALSE(ListDisplayOutputs(outputs));
    EXPECT_EQ(AttachDisplayDevice(), DisplayAttach::NoDisplay);
    EXPECT_STREQ(DisplayAttachText(DisplayAttach::NoDisplay), "no X display");
}

// Ending by module name reaches every process of that name, so the programs ended here run
// under names unique to this test run: another run on the same machine keeps its own.
TEST(ProcessHelpers, EndingByModuleNameSparesThisProcess) {
    th::test::ScopedMachineRoot root;
    const fs::path dir = th::test::MakeTempDir("modules");
    // A copy of sleep under a name of its own, started twice.
    const std::string name = th::test::RunUniqueName("th_quit_me");
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const fs::path program = dir / name;
    fs::copy_file("/bin/sleep", program);
    uint32 a = 0, b = 0;
    ASSERT_EQ(LaunchProgram(program.string(), {"30"}, "", &a), kXOk);
    ASSERT_EQ(LaunchProgram(program.string(), {"30"}, "", &b), kXOk);
    ASSERT_TRUE(th::test::WaitUntil([&] { return ProcessesWithModule(upper + ".exe").size() == 2; }));
    EXPECT_EQ(ProcessesWithModule(name), (std::vector<uint32>{std::min(a, b), std::max(a, b)}));
    EXPECT_EQ(TerminateProcessesWithName(name + ".exe", 2000), kXOk);
    EXPECT_FALSE(IsProcessRunning(a));
    EXPECT_FALSE(IsProcessRunning(b));

    // A process ending its own module name: its namesake goes, it is never among the
    // matches and never signalled (the program checks that and answers 0).
    const fs::path namesake = dir / th::test::RunUniqueName("th_namesake");
    fs::copy_file(th::test::BinaryDir() / "tests" / "platform" / "th_namesake", namesake);
    uint32 sleeper = 0;
    ASSERT_EQ(LaunchProgram(namesake.string(), {"sleep"}, "", &sleeper), kXOk);
    ASSERT_TRUE(th::test::WaitUntil([&] { return ProcessesWithModule(namesake.filename().string()).size() == 1; }));
    uint32 ender = 0;
    ASSERT_EQ(LaunchProgram(namesake.string(), {"end"}, "", &ender), kXOk);
    int status = -1;
    ASSERT_EQ(waitpid(pid_t(ender), &status, 0), pid_t(ender));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(IsProcessRunning(sleeper));
    WaitForProcessExit(sleeper, 1000);  // reaps it

    // This process by its id: never signalled.
    EXPECT_EQ(TerminateProcess(CurrentProcessId(), 100), kXErrFailed);
    EXPECT_FALSE(SignalTerminate(CurrentProcessId()));
}

TEST(ProcessHelpers, ProgramsNotWaitedForAreReapedAndWaitsKeepCallingBack) {
    uint32 pid = 0;
    ASSERT_EQ(LaunchDetached("/bin/true", {}, "", &pid), kXOk);
    // Once it has ended, it is no zombie of this process: waitpid finds no child.
    EXPECT_TRUE(th::test::WaitUntil([&] {
        const std::string stat = th::test::ReadFileText("/proc/" + std::to_string(pid) + "/stat");
        return stat.empty();
    }));

    int calls = 0;
    ASSERT_EQ(RunAndWait(
                  "/bin/sleep", {"0.3"}, "", [&] { ++calls; }, 20),
              kXOk);
    EXPECT_GE(calls, 5) << "the waiting caller keeps being called back";
    EXPECT_EQ(RunAndWait("/no/such/program", {}, "", nullptr), kXErrFailed);
}

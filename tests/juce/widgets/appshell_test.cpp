// End to end: the installer-shaped program (shellapp/ShellApp.cpp) started by JUCE's runner
// through the adapter under the test display, in a folder on drive C of a fresh machine root,
// checked by its "log.txt", the registry, the fonts folder, its exit code and the order in
// which its process-wide objects go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileSupport.h"
#include "core/XApplication.h"
#include "juce/views/XJuceApplication.h"
#include "juce/base/XRegistryValues.h"
#include "platform/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

// Each test launches the real executable as a child process, waits for it to end and then judges
// the traces it left. RunProgram forks, prepares folder, environment and output files in the
// child, and gathers the exit code and three texts into a ProgramRun, which InOrder and
// NumberAfter help to search. The suite's set-up must come first, because the child changes into a
// folder made there. Files and registry values outlive a run, so a later start sees what an
// earlier one saved, and the test process reads them directly once the child has gone.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string log;
};

// Without TH_BINARY_DIR the path is relative to the current folder, and the child resolves it only
// after its chdir.
fs::path ProgramPath() {
    const char* bin = std::getenv("TH_BINARY_DIR");
    return fs::path(bin ? bin : ".") / "tests" / "juce" / "widgets" / "juce_shell_app";
}

fs::path AppFolder() {
    return platform::SystemDriveFolder() / "Program Files" / "ShellApp";
}

// Starts the program in its folder with the arguments and the environment changes
// (NAME=VALUE sets, NAME= removes); before waiting, during(pid) runs (may be null).
ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                      void (*during)() = nullptr) {
    const fs::path dir = AppFolder();
    const fs::path outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit, which skips the exit handlers and stdio buffers it
        // inherited from the test process. Code 120 means the folder could not be entered, 121
        // that the program could not be executed.
        if (chdir(dir.c_str()) != 0) _exit(120);
        for (const std::string& e : env) {
            // The split is at the first '=', so "A=b=c" sets A to "b=c", while "DISPLAY=" has an
            // empty value and removes DISPLAY.
            const size_t eq = e.find('=');
            const std::string name = e.substr(0, eq), value = e.substr(eq + 1);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // Truncating keeps output of an earlier run in the same folder out of this run's result.
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // The array holds bare pointers into exe and args, which must stay alive and unchanged
        // until execv; the closing null marks its end.
        std::vector<char*> argv;
        const std::string exe = ProgramPath().string();
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // On success execv does not return, and the program inherits the environment as changed
        // above.
        execv(exe.c_str(), argv.data());
        _exit(121);
    }
    ProgramRun run;
    // When fork fails nothing ran, so the caller gets exit code -1 and empty texts.
    if (pid < 0) return run;
    if (during) during();
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop can poll every 20 ms
    // and keep an eye on the deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // A hung program is killed after 60 seconds. The second, blocking waitpid reaps it and
            // fills status with the signal, which becomes exit code -1 below.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = th::test::ReadFileText(outFile);
    run.err = th::test::ReadFileText(errFile);
    run.log = th::test::ReadFileText(dir / "log.txt");
    return run;
}

// Each line appears in the text, in this order.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << line << "\" missing after offset " << at << " in:\n"
                                                 << text;
        // The search resumes behind the match, so a line listed twice must occur twice, as the two
        // document replies do. Matching is by substring, so an entry may be just the start of a
        // log line.
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

// The number after "prefix" in text, -1 when the prefix is missing.
int NumberAfter(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    // atoi stops at the first character that is not a digit, so "started, 12 words" gives 12; a
    // prefix with no number behind it gives 0.
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + prefix.size());
}

// Takes the first candidate that exists. An empty path means neither does: set-up then skips the
// copy, and the first test fails with a message naming the package.
fs::path RealFont() {
    for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"})
        if (fs::exists(candidate)) return candidate;
    return {};
}

class AppShell : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::create_directories(AppFolder() / "System" / "Custom Fonts");
        fs::create_directories(platform::SystemDriveFolder() / "Windows" / "Fonts");
        const fs::path font = RealFont();
        if (!font.empty())
            fs::copy_file(font, AppFolder() / "System" / "Custom Fonts" / "Foo.TTF",
                          fs::copy_options::overwrite_existing);
    }
};

constexpr const char* kFontsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
// The first test reads the saved window edges here; the second writes them here before a start.
constexpr const char* kMainKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\ShellApp\\windows\\Main";

TEST_F(AppShell, StartsPumpsAndQuitsInOrder) {
    ASSERT_FALSE(RealFont().empty()) << "a TrueType font from Debian (fonts-dejavu-core)";
    const ProgramRun run =
        RunProgram({"--fast-exit", "--quit-after=1500", "--thread-posts=300", "--modal-ms=200", "--exit-hook"},
                   {"TARNHOLT_EMBEDDED=1", "TARNHOLT_JOYSTICK="});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(InOrder(run.log, {
                                     "ShellApp - Version: ",
                                     "--- Running on XP Embedded ---",
                                     "ShellApp: framework started",
                                     "ShellApp: started, X_CLOSE_REQUESTED=10000006 X_TOGGLE_FULLSCREEN=10000025, "
                                     "1 fonts loaded",
                                     "ShellApp: 2 windows, main 100,100,500,400 tool 250,220,350,280",
                                     "ShellApp: document reply result=0x80000001",
                                     "ShellApp: document reply result=0x80000001",
                                     "ShellApp: quit requested",
                                     "XApplication::SaveSystemPrefs Success",
                                     "ShellApp: ",
                                     "Exiting THGui...",
                                     "All Modules Exited.",
                                     "Closing Log on ",
                                 }));
    // A missing line gives -1 and fails this check as well.
    EXPECT_GE(NumberAfter(run.log, "ShellApp: framework started, "), 1) << "the widget set's keywords";
    // Pulses fire, every message from the other thread arrives, and the nested loop kept
    // the queue moving.
    int pulses = -1, messages = -1, modal = -1;
    const size_t counts = run.log.find(" pulses, ");
    ASSERT_NE(counts, std::string::npos) << run.log;
    // Steps back from the match to the start of its line, where the sscanf pattern has to begin.
    // Were there no newline before it, npos + 1 would wrap to 0, the start of the log.
    const size_t line = run.log.rfind('\n', counts) + 1;
    ASSERT_EQ(std::sscanf(run.log.c_str() + line, "ShellApp: %d pulses, %d thread messages, %d pulses", &pulses,
                          &messages, &modal),
              3);
    // Pulse counts depend on timing, so they get lower bounds; the message count must equal the
    // --thread-posts value exactly.
    EXPECT_GE(pulses, 5);
    EXPECT_EQ(messages, 300);
    EXPECT_GE(modal, 2) << "pulses inside the modal loop";

    // The font was copied once and entered; the main window's position was saved at quit.
    EXPECT_TRUE(fs::exists(platform::SystemDriveFolder() / "Windows" / "Fonts" / "Foo.TTF"));
    EXPECT_STREQ(ReadRegistryString(kFontsKey, "Foo", "").CStr(), "Foo.TTF");
    // The default of -1 makes a value that was never saved fail. The edges match the logged main
    // window, 100,100,500,400.
    EXPECT_EQ(ReadRegistryDword(kMainKey, "left", -1), 100);
    EXPECT_EQ(ReadRegistryDword(kMainKey, "bottom", -1), 400);
    EXPECT_EQ(ReadRegistryDword(kMainKey, "visible", -1), 1);

    // The process-wide objects went in reverse order: the pool made after the core's goes
    // before them.
    const size_t pool = run.out.find("exit: XVirtualBlockPool\n");
    const size_t commands = run.out.find("exit: commands by name\n");
    ASSERT_NE(pool, std::string::npos) << run.out;
    // Needed before the comparison: npos is the largest size_t, so a missing second line would
    // otherwise pass as coming later.
    ASSERT_NE(commands, std::string::npos) << run.out;
    EXPECT_LT(pool, commands);
}

TEST_F(AppShell, SecondStartRestoresTheWindowAndLeavesTheFont) {
    // This first run puts the font in place, so the test does not depend on another one having run
    // before it.
    RunProgram({"--fast-exit", "--quit-after=200"});
    const fs::path installed = platform::SystemDriveFolder() / "Windows" / "Fonts" / "Foo.TTF";
    ASSERT_TRUE(fs::exists(installed));
    const auto written = fs::last_write_time(installed);
    // Lets the clock move on, so that a repeated copy would show a different write time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Written after the first run, since a quitting program saves its own window position under
    // this key.
    WriteRegistryDword(kMainKey, "left", 300);
    WriteRegistryDword(kMainKey, "top", 200);
    WriteRegistryDword(kMainKey, "right", 700);
    WriteRegistryDword(kMainKey, "bottom", 500);
    const ProgramRun run = RunProgram({"--fast-exit", "--quit-after=200"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The tool window follows the restored main one: 300..700 by 200..500 has its centre at
    // 500,350, and so has 450..550 by 320..380.
    EXPECT_NE(run.log.find("ShellApp: 2 windows, main 300,200,700,500 tool 450,320,550,380"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("1 fonts loaded"), std::string::npos) << "loaded from the installed copy";
    EXPECT_EQ(fs::last_write_time(installed), written) << "not copied again";
}

TEST_F(AppShell, WithoutADisplayItSaysSoAndFails) {
    // No --quit-after is given, so the program must end by itself; if it hung, the deadline would
    // turn the exit code into -1 instead of 1.
    const ProgramRun run = RunProgram({"--fast-exit"}, {"DISPLAY="});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(kXNoDisplayText), std::string::npos) << run.err;
    EXPECT_NE(run.log.find(kXNoDisplayText), std::string::npos) << run.log;
}

}  // namespace

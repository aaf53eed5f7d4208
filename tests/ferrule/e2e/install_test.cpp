// Installing end to end: the real Ferrule in a fresh machine root installs packages made by
// the test (archives by Info-ZIP's zip). A table of scripts runs as quiet single installs
// (-Iq) and checks the files, the registry, the desktop entry and "log.txt"; the package list
// installs a clicked row, shows its new state and says "Repair"; a build script (-B) makes
// archives that Info-ZIP lists and tests.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FerruleE2eSupport.h"
#include "../RawZip.h"
#include "../TreeSnapshot.h"
#include "ImmutablePath.h"
#include "InfoZipSupport.h"
#include "X11ScreenSupport.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace ferrule_e2e;

// Runs a program of the test itself to its end (fixed arguments, no shell): its exit code.
int RunTool(const std::string& folder, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    const int status = th::test::WaitForChild(pid, 60s);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An archive of the files (name, text) made with Info-ZIP's zip, entries named as given.
void Zip(const std::string& zipWindowsPath, const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path staging = th::test::MakeTempDir("zip");
    std::vector<std::string> args{"zip", "-q", "-r", Host(zipWindowsPath).string()};
    for (const auto& [name, text] : files) {
        th::test::WriteFileTextMakingFolders(staging / name, text);
        args.push_back(name);
    }
    fs::create_directories(Host(zipWindowsPath).parent_path());
    ASSERT_EQ(RunTool(staging.string(), args), 0);
}

// A small program of the test's own in the machine: the platform tests' window program
// under a name of its own.
void PlaceWindowProgram(const std::string& windowsPath) {
    fs::create_directories(Host(windowsPath).parent_path());
    fs::copy_file(th::test::BinaryDir() / "tests" / "platform" / "th_window_app", Host(windowsPath),
                  fs::copy_options::overwrite_existing);
}

using FerruleInstall = ProgramTest;

// Answers the program's dialog with the key until the text shows in its log (a key typed
// before the dialog takes the keyboard is typed again).
template <class Screen, class Key>
bool TypeUntilLogged(Screen& screen, Key key, Ferrule& program, const std::string& text) {
    return WaitUntil(
        [&] {
            screen.Type(640, 512, key);
            return program.WaitFor(text, 1s);
        },
        30s);
}

struct ScriptCase {
    const char* name;
    std::function<void()> prepare;  // the package's files and the machine before the install
    std::string script;             // after the package's line
    bool succeeds;                  // the record names the new version
    const char* message;            // a message the user answers before the program quits
    std::function<void(const std::string& log)> check;
};

TEST_F(FerruleInstall, AQuietSingleInstallRunsEachKindOfScriptToItsEnd) {
    // The application that a script quits by module and window title: both unique to this
    // test run, so that no other run's programs or windows are reached.
    const std::string solo = th::test::RunUniqueName("soloapp");
    const std::string soloTitle = th::test::RunUniqueName("Solo Main Window");
    const std::vector<ScriptCase> cases = {
        {"unzip, copy and copy queue",
         [] {
             Zip("C:\\Pkg\\Files.zip", {{"Stage/a.txt", "A"}, {"Stage/sub/b.txt", "B"}});
         },
         "UNZIP_FILE = \"Files.zip\"\n"
         "SET_SOURCE_DIR = \"%TEMP_DIR%\\Stage\" SET_DEST_DIR = \"C:\\Tarnholt\\Solo\"\nCOPY_ALL\nDO_COPY\n",
         true, nullptr,
         [](const std::string&) {
             EXPECT_EQ(Read("C:\\Tarnholt\\Solo\\a.txt"), "A");
             EXPECT_EQ(Read("C:\\Tarnholt\\Solo\\sub\\b.txt"), "B");
         }},
        {"back up, rename and delete",
         [] {
             Write("C:\\Apps\\Solo\\old.txt", "old");
             Write("C:\\F\\a.txt", "a");
             Write("C:\\F\\b.txt", "b");
         },
         "SET INSTALL_ROOT = \"C:\\Apps\"\nBACKUP_DIR = \"Solo\"\n"
         "RENAME_FILE = \"C:\\F\\a.txt\" ; \"C:\\F\\moved.txt\"\n"
         "SET_DEST_DIR = \"C:\\F\" DELETE_FILE = \"b.txt\"\n",
         true, nullptr,
         [](const std::string& log) {
             // The backup folder holds what the folder held, flat.
             EXPECT_EQ(Read("C:\\Apps\\Solo.bak\\old.txt"), "old") << log;
             EXPECT_FALSE(fs::exists(Host("C:\\Apps\\Solo\\old.txt")));
             EXPECT_EQ(Read("C:\\F\\moved.txt"), "a");
             EXPECT_FALSE(fs::exists(Host("C:\\F\\b.txt")));
             EXPECT_NE(log.find("DELETE_FILE: File b.txt deleted"), std::string::npos);
         }},
        {"registry values and a font",
         [] {
             fs::create_directories(Host("C:\\Windows\\Fonts"));
             fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Host("C:\\Windows\\Fonts\\Face.ttf"));
             platform::RegKey key = 0;
             ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Solo", key), 0u);
             EXPECT_EQ(kXOk, platform::RegSetString(key, "Gone", "x"));
             EXPECT_EQ(kXOk, platform::RegCloseKey(key));
         },
         "SET_REG_KEY_BASE = \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Solo\"\n"
         "CREATE_REG_KEY_VAL = \"STRING\" ; \"Name\" ; \"%TEMP_DIR%\"\n"
         "COPY_REG_KEY_VAL = \"Name\" ; \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Copy\" ; \"Named\" ; \"STRING\"\n"
         "DELETE_REG_KEY_VAL = \"Gone\"\n"
         "SET_REG_KEY_BASE = \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fonts\"\n"
         "CREATE_REG_KEY_FONT = \"STRING\" ; \"Face (TrueType)\" ; \"Face.ttf\"\n",
         true, nullptr,
         [](const std::string&) {
             EXPECT_EQ(RegText("SOFTWARE\\Solo", "Name"), "c:\\THITemp");
             EXPECT_EQ(RegText("SOFTWARE\\Copy", "Named"), "c:\\THITemp");
             EXPECT_EQ(RegText("SOFTWARE\\Solo", "Gone"), "");
             EXPECT_EQ(RegText("SOFTWARE\\Fonts", "Face (TrueType)"), "Face.ttf");
         }},
        {"a shortcut", [] { fs::create_directories(Host("C:\\Links")); },
         "CREATE_SHORTCUT = \"C:\\App\\Run.exe\" ; \"C:\\Links\\Run.lnk\" ; \"Runs it 100%\"\n", true, nullptr,
         [](const std::string&) {
             const std::string entry = Read("C:\\Links\\Run.desktop");
             EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
             EXPECT_NE(entry.find("\nPath=" + Host("C:\\App").string() + "\n"), std::string::npos) << entry;
             EXPECT_NE(entry.find("\nExec="), std::string::npos) << entry;
             EXPECT_NE(entry.find("\nComment=Runs it 100%\n"), std::string::npos) << entry;
         }},
        {"quit by title and module, external installer, launch at the end",
         [&] {
             PlaceWindowProgram("C:\\Pkg\\" + solo);
             PlaceMarkerProgram("C:\\Pkg\\Setup.exe");
             // It leaves the number of its arguments: its path is its only one (argv[0]). It
             // runs in its own folder.
             Write("C:\\App\\Run.exe", "#!/bin/sh\necho $# > Run.exe.tmp && mv Run.exe.tmp Run.exe.ran\n");
             fs::permissions(Host("C:\\App\\Run.exe"), fs::perms::owner_all);
             pid_t pid = -1;
             std::string program = Host("C:\\Pkg\\" + solo).string(), title = soloTitle;
             char* argv[] = {program.data(), title.data(), nullptr};
             ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
             // The window program ends when the script quits it; it is reaped by the test.
             std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
             std::this_thread::sleep_for(500ms);
         },
         "QUIT_APP = \"" + solo + ".exe\" ; \"" + soloTitle +
             "\"\n"
             "RUN_EXTERNAL_INSTALLER = \"Setup.exe\"\n"
             "LAUNCH_APP = \"C:\\App\\Run.exe\"\n",
         true, nullptr,
         [&](const std::string& log) {
             EXPECT_NE(log.find("QUIT_APP: App " + solo + ".exe has quit"), std::string::npos) << log;
             EXPECT_TRUE(fs::exists(Host("C:\\Pkg\\Setup.exe.ran"))) << "waited for";
             EXPECT_TRUE(WaitUntil([] { return fs::exists(Host("C:\\App\\Run.exe.ran")); }, 10s)) << "launched";
             EXPECT_EQ(Read("C:\\App\\Run.exe.ran"), "0\n");
         }},
        {"an updated product folder swapped into place",
         [] {
             Write("C:\\Apps\\Product\\old.txt", "1");
             Zip("C:\\Pkg\\Update.zip", {{"Stage/new.txt", "2"}});
             Write("C:\\Pkg\\late.txt", "late");
         },
         "SET INSTALL_ROOT = \"C:\\Apps\"\nSET PRODUCT_DIR = \"Product\"\nUNZIP_FILE = \"Update.zip\"\n"
         "SET_SOURCE_DIR = \"%TEMP_DIR%\\Stage\" SET_DEST_DIR = \"\"\nCOPY_ALL\nDO_COPY\nSWAP_INSTALL_FOLDERS\n"
         "SET_SOURCE_DIR = \"C:\\Pkg\" COPY_FILE = \"late.txt\"\n",
         true, nullptr,
         [](const std::string&) {
             EXPECT_EQ(Read("C:\\Apps\\Product\\new.txt"), "2");
             EXPECT_EQ(Read("C:\\Apps\\Product\\late.txt"), "late") << "a copy after the swap";
             EXPECT_FALSE(fs::exists(Host("C:\\Apps\\Product\\old.txt")));
             EXPECT_EQ(Read("C:\\Apps\\Product.bak\\old.txt"), "1");
             EXPECT_FALSE(fs::exists(Host("C:\\Apps\\Product.new")));
         }},
        {"instructions, logged on one line", [] { Write("C:\\Pkg\\Read.txt", "Read this first\r\nThen this\n"); },
         "SHOW_INSTRUCTIONS = \"Read.txt\"\n", true, "Instructions: Read this first\\nThen this\\n\r\n",
         [](const std::string& log) {
             EXPECT_EQ(log.find("\nThen this"), std::string::npos) << log;
             EXPECT_NE(log.find("SHOW_INSTRUCTIONS shown"), std::string::npos) << log;
         }},
        {"a failing statement", [] { Write("C:\\F\\a.txt", "a"); },
         "SET_DEST_DIR = \"C:\\F\" SHOW_INSTRUCTIONS = \"Nowhere.txt\"\nDELETE_FILE = \"a.txt\"\n", false,
         "Error: An error occurred while parsing the script file.",
         [](const std::string& log) {
             EXPECT_TRUE(fs::exists(Host("C:\\F\\a.txt"))) << "nothing after the failure runs";
             EXPECT_EQ(log.find("Updating package Solo"), std::string::npos);
         }},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        c.prepare();
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + c.script);
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
        if (c.message) {
            ASSERT_TRUE(program.WaitFor(c.message)) << program.Log();
            ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
        } else {
            ASSERT_TRUE(program.Ended()) << program.Log();
        }
        const std::string log = program.Log();
        EXPECT_NE(log.find("Running Single Install: C:\\Pkg\\Install.txt"), std::string::npos) << log;
        EXPECT_EQ(Recorded("Solo"), c.succeeds ? "2.0" : "");
        EXPECT_EQ(log.find("Install Result: 0") != std::string::npos, c.succeeds) << log;
        c.check(log);
    }
}

// A single-install file named on the command line that is not there is told ("Quit"), and
// the installer ends once the message is answered.
TEST_F(FerruleInstall, ANamedSingleInstallFileThatIsMissingIsTold) {
    Ferrule program("C:\\Ferrule", {"-IC:\\Pkg\\Mistyped.txt"});
    ASSERT_TRUE(program.WaitFor("Error: An error occurred while trying to check the version.")) << program.Log();
    ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
    const std::string log = program.Log();
    EXPECT_NE(log.find("Running Single Install: C:\\Pkg\\Mistyped.txt"), std::string::npos) << log;
    EXPECT_EQ(log.find("not built yet"), std::string::npos) << log;
}

// Ctrl+C or SIGTERM ends the program at any moment: while a dialog waits for its answer,
// and while a script runs, before its next statement, with no record written.
TEST_F(FerruleInstall, AStopEndsTheProgramWhileADialogWaitsAndBetweenStatements) {
    {
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "SHOW_INSTRUCTIONS = \"Nowhere.txt\"\n");
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
        ASSERT_TRUE(program.WaitFor("Error: An error occurred while parsing the script file.")) << program.Log();
        std::this_thread::sleep_for(300ms);
        program.Signal(SIGINT);
        ASSERT_TRUE(program.Ended(10s)) << program.Log();
        EXPECT_TRUE(program.Logged("Stop requested: the installer quits")) << program.Log();
        EXPECT_TRUE(program.Logged("Exiting THGui")) << program.Log();
    }
    th::test::ScopedMachineRoot fresh;
    Write("C:\\Pkg\\Install.txt",
          std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\Before\"\nSLEEP = 60000\nCREATE_FOLDER = \"C:\\After\"\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(program.WaitFor("Create Dir: C:\\Before")) << program.Log();
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Ended(10s)) << program.Log();
    EXPECT_TRUE(program.Logged("RunInstallScript: Stopped before CREATE_FOLDER")) << program.Log();
    EXPECT_FALSE(fs::exists(Host("C:\\After")));
    EXPECT_EQ(Recorded("Solo"), "");
}

// A stop asked by a signal ends the program within a bound whatever the running statement
// waits for (here a waited installer that would take 30 s): the statements after it never
// run, nothing is recorded, and the log says why it ended and is closed.
TEST_F(FerruleInstall, AStopEndsTheProgramWithinABoundWhateverAStatementWaitsFor) {
    const fs::path pidFile = Host("C:\\Pkg\\slow.pid");
    PlaceScript("C:\\Pkg\\Slow.sh", "echo $$ > " + Quoted(pidFile) + ".part && mv " + Quoted(pidFile) + ".part " +
                                        Quoted(pidFile) + "\nexec sleep 30\n");
    Write("C:\\Pkg\\Install.txt",
          std::string(kPackageLine) + "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Slow.sh\"\nCREATE_FOLDER = \"C:\\After\"\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(pidFile); })) << program.Log();
    const pid_t helper = std::stoi(th::test::ReadFileText(pidFile));
    const auto asked = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    const bool ended = program.Ended(2s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    ::kill(helper, SIGKILL);  // the package's own helper, started for this test
    ASSERT_TRUE(ended || program.Ended(60s)) << program.Log();
    EXPECT_LT(took, 2s) << "ended " << took.count() << " ms after the signal";
    EXPECT_TRUE(WIFEXITED(program.ExitStatus()) && WEXITSTATUS(program.ExitStatus()) == 128 + SIGTERM)
        << program.ExitStatus();
    const std::string log = program.Log();
    EXPECT_NE(log.find("Stop requested: the installer quits"), std::string::npos) << log;
    EXPECT_NE(log.find("Stop requested: the running install did not end within 1000 ms; the installer ends without it"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Closing Log on"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(Host("C:\\After")));
    EXPECT_EQ(Recorded("Solo"), "");
}

// The files a package names for CREATE_REG_KEY_FONT and INSTALL_DRIVER: a FIFO and a 1 GB
// file each end the install at once, in little memory, with a line that says why.
TEST_F(FerruleInstall, AFontOrDriverFileThatIsAFifoOrHugeEndsAtOnceInLittleMemory) {
    struct Case {
        const char* name;
        bool fifo;
        const char* script;
        const char* logged;
    } cases[] = {
        {"font FIFO", true,
         "SET_REG_KEY_BASE = \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fonts\"\n"
         "CREATE_REG_KEY_FONT = \"STRING\" ; \"Face\" ; \"face.ttf\"\n",
         "Font C:\\Windows\\Fonts\\face.ttf is not loaded: it is not a regular file"},
        {"font of 1 GB", false,
         "SET_REG_KEY_BASE = \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Fonts\"\n"
         "CREATE_REG_KEY_FONT = \"STRING\" ; \"Face\" ; \"face.ttf\"\n",
         "Font C:\\Windows\\Fonts\\face.ttf is not loaded: it is longer than 16777216 bytes"},
        {"INF FIFO", true, "SET_SOURCE_DIR = \"C:\\Windows\\Fonts\"\nINSTALL_DRIVER = \"PCI\\VEN_1\" ; \"face.ttf\"\n",
         "Driver Install Error: C:\\Windows\\Fonts\\face.ttf is not a regular file"},
        {"INF of 1 GB", false,
         "SET_SOURCE_DIR = \"C:\\Windows\\Fonts\"\nINSTALL_DRIVER = \"PCI\\VEN_1\" ; \"face.ttf\"\n",
         "Driver Install Error: C:\\Windows\\Fonts\\face.ttf is longer than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        const fs::path file = Host("C:\\Windows\\Fonts\\face.ttf");
        fs::create_directories(file.parent_path());
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            std::FILE* f = std::fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(::ftruncate(::fileno(f), off_t(1) << 30), 0);
            std::fclose(f);
        }
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + c.script + "CREATE_FOLDER = \"C:\\After\"\n");
        const auto start = std::chrono::steady_clock::now();
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
        long peakKb = 0;
        // A refused driver fails the script, whose message then waits for the user: the line is
        // the event waited for, and a stop ends the program after it.
        const bool told = WaitUntil(
            [&] {
                peakKb = std::max(peakKb, program.PeakResidentKb());
                return program.Logged(c.logged);
            },
            20s, 20ms);
        if (!told) {
            // Freed so that the test ends and says so.
            const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_TRUE(told) << "not told within 20 s";
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_LT(peakKb, 400 * 1024) << "peak resident kB";
        program.Signal(SIGTERM);
        if (!program.Ended(10s)) {
            program.Signal(SIGKILL);
            ASSERT_TRUE(program.Ended(10s));
        }
        const std::string log = program.Log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

// A long script that logs a long line for each statement keeps log.txt within its bound:
// the lines up to it, one line saying the rest was not written, and the closing line.
TEST_F(FerruleInstall, ALongScriptKeepsTheLogWithinItsBound) {
    std::string script(kPackageLine);
    const std::string name(900, 'd');
    for (int i = 0; i < 6000; ++i) script += "SET_SOURCE_DIR = \"C:\\Pkg\\" + name + std::to_string(i) + "\"\n";
    script += "CREATE_FOLDER = \"C:\\After\"\n";
    Write("C:\\Pkg\\Install.txt", script);
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(program.Ended(120s)) << program.Log().size();
    EXPECT_TRUE(fs::exists(Host("C:\\After"))) << "the script ran to its end";
    const std::string log = program.Log();
    EXPECT_LE(log.size(), 4194304u);
    EXPECT_NE(log.find("The log has reached its bound of 4194304 bytes: the rest of this run's lines are not "
                       "written\r\nClosing Log"),
              std::string::npos)
        << log.substr(log.size() > 600 ? log.size() - 600 : 0);
}

// A script holding one value of 50 MB is refused taking little more memory than the script
// itself: the value is not held whole while it is read.
TEST_F(FerruleInstall, AScriptWithOneHugeValueIsRefusedWithoutHoldingItWhole) {
    const size_t kValue = 50u << 20;
    long peaks[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        th::test::ScopedMachineRoot fresh;
        Write("C:\\Pkg\\Install.txt",
              std::string(kPackageLine) + "SET_SOURCE_DIR = \"" + std::string(run == 0 ? 40000 : kValue, 'v') + "\"\n");
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
        // The refusal fails the script, whose message then waits for the user: the line is the
        // event waited for, and a stop ends the program after it.
        EXPECT_TRUE(WaitUntil(
            [&] {
                peaks[run] = std::max(peaks[run], program.PeakResidentKb());
                return program.Logged("SET_SOURCE_DIR: Error - value longer than 32767 characters");
            },
            60s, 20ms))
            << program.Log();
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.Ended(30s)) << program.Log();
    }
    const long taken = peaks[1] - peaks[0];
    EXPECT_LT(taken, long(kValue / 1024 * 5 / 2)) << "kB taken for a value of " << kValue / 1024 << " kB";
    std::printf("a %zu kB value: %ld kB more than a small one\n", kValue / 1024, taken);
}

// Ctrl+C while the single install's question waits, with OK and Cancel (-I) or with OK
// alone (-If): a stop, not an answer. No statement of the script runs, nothing is recorded,
// and the installer ends as a declined install does: status 0, nothing on stderr.
TEST_F(FerruleInstall, AStopAtTheSingleInstallsQuestionEndsItAsDeclinedWithOrWithoutCancel) {
    for (const char* mode : {"-I", "-If"}) {
        SCOPED_TRACE(mode);
        th::test::ScopedMachineRoot fresh;
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "CREATE_FOLDER = \"C:\\After\"\n");
        const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
        Ferrule program("C:\\Ferrule", {std::string(mode) + "C:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
        ASSERT_TRUE(program.WaitFor("Install?: Would you like to install Solo version 2.0?")) << program.Log();
        std::this_thread::sleep_for(300ms);
        program.Signal(SIGINT);
        ASSERT_TRUE(program.Ended(30s)) << program.Log();
        const std::string log = program.Log();
        EXPECT_TRUE(WIFEXITED(program.ExitStatus()) && WEXITSTATUS(program.ExitStatus()) == 0) << log;
        EXPECT_EQ(th::test::ReadFileText(errors), "");
        EXPECT_EQ(log.find("Script File:"), std::string::npos) << log;
        EXPECT_EQ(log.find("RunInstallScript:"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(Host("C:\\After")));
        EXPECT_EQ(Recorded("Solo"), "");
    }
}

// Once a LAUNCH_APP has started its program, the installer's current folder is that
// program's folder for the rest of the run: a later package's RUN_EXTERNAL_INSTALLER finds a
// file that lies only there (through the last place of the search, copied to the temporary
// folder first). The program's own current folder stays where it was started.
TEST_F(FerruleInstall, AfterLaunchAppALaterPackageFindsItsFileInTheLaunchedProgramsFolder) {
    PlaceMarkerProgram("C:\\App\\Run.exe");
    PlaceMarkerProgram("C:\\App\\Setup.exe");
    std::string list;
    for (const char* name : {"A", "B"})
        list += std::string("PACKAGE = \"") + name + "\"; \"" + name +
                " package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"" + name + ".txt\"; FREE = true; APPQUIT = \"\"\n";
    Write("C:\\Pkg\\Sequence.txt", list);
    Write("C:\\Pkg\\A.txt", "LAUNCH_APP = \"C:\\App\\Run.exe\"\n");
    // A self-update list makes no temporary folder: the script makes the one the file is
    // copied into.
    Write("C:\\Pkg\\B.txt", "CREATE_FOLDER = \"%TEMP_DIR%\"\nRUN_EXTERNAL_INSTALLER = \"Setup.exe\"\n");
    Ferrule program("C:\\Ferrule", {"-SC:\\Pkg\\Sequence.txt"});
    ASSERT_TRUE(program.Ended()) << program.Log();
    const std::string log = program.Log();
    EXPECT_TRUE(WIFEXITED(program.ExitStatus()) && WEXITSTATUS(program.ExitStatus()) == 0) << log;
    EXPECT_NE(log.find("LAUNCH_APP: App C:\\App\\Run.exe has launched"), std::string::npos) << log;
    EXPECT_NE(log.find("Run External Installer: c:\\THITemp\\Setup.exe"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(Host("C:\\App\\Setup.exe.ran"))) << log;
    EXPECT_EQ(Recorded("A"), "2.0");
    EXPECT_EQ(Recorded("B"), "2.0");
    EXPECT_TRUE(fs::exists(Host("C:\\Ferrule\\log.txt")));
}

// Cancel at a single install's instructions: the box says what it says of a script that
// ended early, but the log and stderr say that the user cancelled; the installer ends as a
// declined install does (status 0) and records nothing.
TEST_F(FerruleInstall, ACancelAtASingleInstallsInstructionsIsToldAsTheUsersOwn) {
    Write("C:\\Pkg\\Read.txt", "Read this first\n");
    Write("C:\\Pkg\\Install.txt",
          std::string(kPackageLine) + "SHOW_INSTRUCTIONS = \"Read.txt\"\nCREATE_FOLDER = \"C:\\After\"\n");
    const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
    ASSERT_TRUE(program.WaitFor("Instructions: Read this first")) << program.Log();
    ASSERT_TRUE(TypeUntilLogged(screen_, XK_Escape, program, "Error: An error occurred while parsing the script file."))
        << program.Log();
    ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
    const std::string log = program.Log();
    EXPECT_NE(log.find("Installation cancelled: the user cancelled the instructions of Solo"), std::string::npos)
        << log;
    EXPECT_EQ(th::test::ReadFileText(errors),
              "Ferrule: the single install C:\\Pkg\\Install.txt was cancelled: the user cancelled the instructions "
              "(see log.txt)\n");
    EXPECT_TRUE(WIFEXITED(program.ExitStatus()) && WEXITSTATUS(program.ExitStatus()) == 0) << log;
    EXPECT_FALSE(fs::exists(Host("C:\\After")));
    EXPECT_EQ(Recorded("Solo"), "");
}

// The log's text in lower case with "/" for "\", for lines whose spelling of a path the test
// does not fix.
std::string Folded(std::string text) {
    for (char& c : text) c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A damaged skin picture (in "System.rsc", so that it is looked at first) is logged by
// name and drawn as missing, and a line break in the command line's file name stays inside
// its log line: the install runs to its end.
TEST_F(FerruleInstall, ADamagedSkinPictureAndALineBreakInTheCommandLineAreLoggedAndTheInstallRuns) {
    const fs::path pictures = th::test::BinaryDir() / "apps" / "ferrule" / "System" / "Skins" / "Quellbay" / "Images";
    const std::string strip = th::test::ReadFileText(pictures / "Widgets" / "windowBg" / "StripTexture.png");
    std::string title = th::test::ReadFileText(pictures / "Widgets" / "windowBg" / "titleBarMid.png");
    ASSERT_GT(title.size(), 40u);
    title[29] = char(title[29] ^ 0x55);  // the header's CRC
    Zip("C:\\Ferrule\\System\\System.rsc",
        {{"Skins/Quellbay/Images/Widgets/windowBg/StripTexture.png", strip.substr(0, 60)},
         {"Skins/Quellbay/Images/Widgets/windowBg/titleBarMid.png", title}});
    Write("C:\\Pkg\\Install\nForged.txt",
          "PACKAGE = \"Tolvane\"; \"Skin\"; \"Demo\"; \"3.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"\n"
          "SET_PACKAGE_VER = \"3.0\"\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install\nForged.txt"});
    ASSERT_TRUE(program.Ended()) << program.Log();
    ASSERT_TRUE(WIFEXITED(program.ExitStatus())) << "signal " << WTERMSIG(program.ExitStatus()) << "\n"
                                                 << program.Log();
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 0);
    const std::string log = program.Log();
    EXPECT_NE(log.find("InitQuellbay: Setting default draw style..."), std::string::npos) << log;
    const std::string folded = Folded(log);
    EXPECT_NE(folded.find("error: could not decode picture c:/ferrule/system/skins/quellbay/images/widgets/windowbg/"
                          "striptexture.png in system.rsc: the file ends early"),
              std::string::npos)
        << log;
    EXPECT_NE(folded.find("titlebarmid.png in system.rsc: ihdr: crc error"), std::string::npos) << log;
    EXPECT_NE(log.find("Running Single Install: C:\\Pkg\\Install\\x0AForged.txt\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nForged"), std::string::npos) << log;
    EXPECT_EQ(Recorded("Tolvane"), "3.0");
}

// A damaged GIF (its LZW code size out of range), and a JPEG of 175 bytes whose header
// declares 4096 x 16384 pixels, each as the installer's strip texture: the program shows its
// list, names the picture in the log, stays as small as with its own pictures, and ends
// normally.
TEST_F(FerruleInstall, DamagedAndOversizedSkinPicturesAreLoggedByNameAndTheListShows) {
    const fs::path seeds = th::test::SourceDir() / "tests" / "fuzz-seeds" / "picture_fuzz";
    std::string jpeg = th::test::ReadFileText(seeds / "grey.jpg");
    const size_t frame = jpeg.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    jpeg.replace(frame + 5, 4, std::string("\x40\x00\x10\x00", 4));  // height 16384, width 4096
    std::string gif = th::test::ReadFileText(seeds / "static.gif");
    ASSERT_EQ(gif[35], 2);
    gif[35] = char(0xEA);  // the LZW code size, at most 8 in a sound GIF
    const std::string path =
        "c:/ferrule/system/skins/quellbay/images/widgets/windowbg/striptexture.png in system.rsc: ";
    struct Case {
        const char* name;
        std::string bytes;  // the strip texture; none for the installer's own
        std::string reason;
    };
    const Case cases[] = {
        {"the installer's own pictures", "", ""},
        {"a GIF whose code size is out of range", gif, path + "damaged gif data"},
        {"a JPEG declaring 4096 x 16384", jpeg, path + "the picture is too large (4096 x 16384 pixels)"},
    };
    long ownPeak = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        if (!c.bytes.empty())
            Zip("C:\\Ferrule\\System\\System.rsc",
                {{"Skins/Quellbay/Images/Widgets/windowBg/StripTexture.png", c.bytes}});
        Write(
            "C:\\Ferrule\\Packages.txt",
            "PACKAGE = \"Tolvane\"; \"Skin\"; \"Demo\"; \"3.0\"; SCRIPT_FILE = \"Tolvane.txt\"; FREE = true; APPQUIT = "
            "\"\"\n");
        Ferrule program("C:\\Ferrule", {});
        ASSERT_TRUE(program.WaitFor("Package list shown: 1 rows")) << program.Log();
        const long peak = program.PeakResidentKb();
        RecordProperty(std::string("peak kB, ") + c.name, std::to_string(peak));
        program.Signal(SIGINT);
        ASSERT_TRUE(program.Ended()) << program.Log();
        ASSERT_TRUE(WIFEXITED(program.ExitStatus())) << "signal " << WTERMSIG(program.ExitStatus());
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 0);
        const std::string log = program.Log();
        EXPECT_NE(log.find("InitQuellbay: Setting default draw style..."), std::string::npos) << log;
        if (c.reason.empty()) {
            ownPeak = peak;
            EXPECT_EQ(log.find("Could not decode picture"), std::string::npos) << log;
            continue;
        }
        EXPECT_NE(Folded(log).find("error: could not decode picture " + c.reason), std::string::npos) << log;
        // A picture refused costs nothing: the peak stays near the run with the installer's own.
        EXPECT_LT(peak, ownPeak + 32 * 1024) << "kB at the peak, " << ownPeak << " kB with its own pictures";
    }
}

// With drive C: read-only (nothing can be created on it, not even the log), a quiet install
// says so: a dialog, a line on stderr, and the exit status 1.
TEST_F(FerruleInstall, AQuietInstallOnAReadOnlyDriveSaysWhyAndEndsWithStatusOne) {
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "SET_PACKAGE_VER = \"2.0\"\n");
    fs::create_directories(Host("C:\\Ferrule"));
    fs::copy(th::test::BinaryDir() / "apps" / "ferrule" / "System", Host("C:\\Ferrule\\System"),
             fs::copy_options::recursive);
    th::test::Immutable drive(Host("C:\\"));
    th::test::Immutable folder(Host("C:\\Ferrule"));
    if (!drive.On() || !folder.On()) GTEST_SKIP() << "the immutable attribute is not available here";
    const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
    // The message about the temporary folder waits for the user.
    ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << th::test::ReadFileText(errors);
    ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
    const std::string said = th::test::ReadFileText(errors);
    EXPECT_NE(said.find("Ferrule/log.txt cannot be written: Operation not permitted\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Ferrule: the single install C:\\Pkg\\Install.txt failed: Could not create the temporary "
                        "folder c:\\THITemp4: Operation not permitted (see log.txt)\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(Recorded("Solo"), "");
}

// A package's relative link deep in its folder, moved onto the installer's log: where it
// leads from there (a host file) is judged, and the move refused. A link that stands at the
// log's place anyway is never written through: the next start removes it, says so on stderr
// and in the log, and writes the log in its place. Nothing outside the machine root changes.
TEST_F(FerruleInstall, ALinkIsNeverMovedOntoTheLogNorTheLogWrittenThroughOne) {
    const fs::path outside = th::test::MakeTempDir("outside");
    const fs::path victim = outside / "log.txt";
    const std::string installed = "C:\\Program Files\\Ferrule";
    fs::create_directories(Host(installed));
    // From the installed folder, ups ".." reach "/"; from a folder ups levels below C:, the
    // same steps end on C:.
    const fs::path folder = fs::canonical(Host(installed)).relative_path();
    const size_t ups = size_t(std::distance(folder.begin(), folder.end()));
    std::string deep = "C:\\Pkg";
    for (size_t i = 1; i < ups; ++i) deep += "\\d";
    fs::create_directories(Host(deep));
    std::string target;
    for (size_t i = 0; i < ups; ++i) target += "../";
    target += victim.relative_path().string();
    fs::create_symlink(target, Host(deep) / "lnk");
    Write("C:\\Pkg\\Install.txt",
          std::string(kPackageLine) + "RENAME_FILE = \"" + deep + "\\lnk\" ; \"" + installed + "\\log.txt\"\n");
    const auto outsideBefore = ferrule_test::TakeSnapshot(outside);
    {
        Ferrule program(installed, {"-IqC:\\Pkg\\Install.txt"});
        ASSERT_TRUE(program.WaitFor("Error: An error occurred while parsing the script file.")) << program.Log();
        ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
        EXPECT_NE(program.Log().find("RENAME_FILE: Error - the link " + deep + "\\lnk would lead outside the machine"),
                  std::string::npos)
            << program.Log();
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Host(deep + "\\lnk"))));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Host(installed + "\\log.txt"))));

    // The link put at the log's place all the same: the next start writes the log in place.
    fs::remove(Host(installed + "\\log.txt"));
    fs::create_symlink(target, Host(installed + "\\log.txt"));
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "SET_PACKAGE_VER = \"2.0\"\n");
    const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
    {
        Ferrule program(installed, {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
        ASSERT_TRUE(program.Ended()) << program.Log();
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 0);
        const std::string log = program.Log();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Host(installed + "\\log.txt"))));
        EXPECT_NE(log.find("Install Result: 0"), std::string::npos) << log;
        EXPECT_NE(log.find("log.txt was a symbolic link to " + target +
                           ": the link is removed and the log written in its place"),
                  std::string::npos)
            << log;
    }
    EXPECT_NE(th::test::ReadFileText(errors).find("log.txt was a symbolic link to " + target), std::string::npos)
        << th::test::ReadFileText(errors);
    EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore);
    EXPECT_FALSE(fs::exists(victim));
}

// A name on C: that is a hard link to a file outside the machine, moved onto the installer's
// log: the move is refused, since the next start would truncate the log and write it. A hard
// link that stands at the log's place anyway is never written through: the next start
// removes that name, says so on stderr and in the log, and writes the log in a new file.
// The outside file keeps its bytes throughout.
TEST_F(FerruleInstall, AHardLinkIsNeverMovedOntoTheLogNorTheLogWrittenThroughOne) {
    const fs::path outside = th::test::MakeTempDir("outside") / "victim.txt";
    th::test::WriteFileTextMakingFolders(outside, "outside bytes\n");
    const std::string installed = "C:\\Program Files\\Ferrule";
    fs::create_directories(Host(installed));
    fs::create_directories(Host("C:\\Pk"));
    fs::create_hard_link(outside, Host("C:\\Pk\\hl.txt"));
    Write("C:\\Pkg\\Install.txt",
          std::string(kPackageLine) + "RENAME_FILE = \"C:\\Pk\\hl.txt\" ; \"" + installed + "\\log.txt\"\n");
    {
        Ferrule program(installed, {"-IqC:\\Pkg\\Install.txt"});
        // The refusal's message waits for the user.
        ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
        EXPECT_TRUE(program.Logged("Error: An error occurred while parsing the script file.")) << program.Log();
        EXPECT_TRUE(
            program.Logged("RENAME_FILE: Error - C:\\Pk\\hl.txt is one of 2 names of a file (a hard link) "
                           "and never becomes the log " +
                           installed + "\\log.txt"))
            << program.Log();
    }
    EXPECT_EQ(fs::hard_link_count(outside), 2u);
    EXPECT_EQ(fs::hard_link_count(Host(installed + "\\log.txt")), 1u);
    EXPECT_EQ(th::test::ReadFileText(outside), "outside bytes\n");
    EXPECT_EQ(Recorded("Solo"), "");

    // The hard link put at the log's place all the same: the next start makes the log new.
    fs::remove(Host(installed + "\\log.txt"));
    fs::create_hard_link(outside, Host(installed + "\\log.txt"));
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "SET_PACKAGE_VER = \"2.0\"\n");
    const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
    const std::string line =
        "Ferrule/log.txt was one of 3 names of a file (a hard link): the name is removed and the log "
        "written in a new file in its place";
    {
        Ferrule program(installed, {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
        ASSERT_TRUE(program.Ended()) << program.Log();
        ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 0);
        const std::string log = program.Log();
        EXPECT_NE(log.find("Install Result: 0"), std::string::npos) << log;
        EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << log;
    }
    EXPECT_NE(th::test::ReadFileText(errors).find(line + "\n"), std::string::npos) << th::test::ReadFileText(errors);
    EXPECT_EQ(Recorded("Solo"), "2.0");
    EXPECT_EQ(fs::hard_link_count(Host(installed + "\\log.txt")), 1u);
    EXPECT_EQ(fs::hard_link_count(outside), 2u);
    EXPECT_EQ(th::test::ReadFileText(outside), "outside bytes\n");
}

// A script that deletes a drive (C:, or a drive of drives.conf) fails with a line naming it,
// the program ends with status 1, and the drive keeps everything, the installer included.
TEST_F(FerruleInstall, AScriptThatDeletesADriveFailsAndTheDriveStays) {
    const fs::path usb = th::test::MakeTempDir("usb");
    for (const char* drive : {"C:\\", "D:\\"}) {
        SCOPED_TRACE(drive);
        th::test::ScopedMachineRoot fresh;
        Write("C:\\keep.txt", "c");
        th::test::WriteFileTextMakingFolders(fresh.Path() / "drives.conf", "D = removable " + usb.string() + "\n");
        th::test::WriteFileTextMakingFolders(usb / "keep.txt", "d");
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "DELETE_FOLDER = \"" + drive + "\"\n");
        const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
        ASSERT_TRUE(program.WaitFor("Error: An error occurred while parsing the script file.")) << program.Log();
        ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
        ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
        EXPECT_NE(program.Log().find("DELETE_FOLDER: Error - " + std::string(drive) + " is the root of drive " +
                                     std::string(drive).substr(0, 2) + " and cannot be deleted"),
                  std::string::npos)
            << program.Log();
        EXPECT_EQ(Read("C:\\keep.txt"), "c");
        EXPECT_EQ(th::test::ReadFileText(usb / "keep.txt"), "d");
        EXPECT_TRUE(fs::exists(Host("C:\\Ferrule\\System")));
        EXPECT_EQ(Recorded("Solo"), "");
    }
}

// A second process makes a link to a folder outside the machine and exchanges it, in one
// step, with a folder the script has made, while the script waits for it (as its external
// installer): the statements that name paths below that folder afterwards are refused, the
// program ends with status 1, and nothing outside is made or deleted.
TEST_F(FerruleInstall, AFolderExchangedWithALinkByASecondProcessIsNotWrittenThrough) {
    const fs::path outside = th::test::MakeTempDir("outside");
    th::test::WriteFileTextMakingFolders(outside / "victim" / "keep.txt", "keep");
    const auto outsideBefore = ferrule_test::TakeSnapshot(outside);
    const char* statements[] = {"CREATE_FOLDER = \"C:\\P\\y\\made\"", "DELETE_FOLDER = \"C:\\P\\y\\victim\""};
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        th::test::ScopedMachineRoot fresh;
        const fs::path tool = PlaceLinkExchangeTool("C:\\Pkg\\LinkExchange");
        fs::create_directories(Host("C:\\P"));
        const std::string folder = Host("C:\\P").string();
        Write("C:\\Pkg\\Swap.sh", "#!/bin/sh\nexec '" + tool.string() + "' '" + outside.string() + "' '" + folder +
                                      "/x' '" + folder + "/y'\n");
        fs::permissions(Host("C:\\Pkg\\Swap.sh"), fs::perms::owner_all, fs::perm_options::add);
        Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) +
                                          "CREATE_FOLDER = \"C:\\P\\y\"\n"
                                          "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Swap.sh\"\n" +
                                          statement + "\n");
        Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
        ASSERT_TRUE(program.WaitFor("Error: An error occurred while parsing the script file.") || program.Ended())
            << program.Log();
        if (!fs::is_symlink(fs::symlink_status(Host("C:\\P") / "y"))) {
            TypeUntilEnded(screen_, XK_Return, program);
            GTEST_SKIP() << "this file system cannot exchange two names: " << program.Log();
        }
        ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
        ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
        EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
        const std::string command = std::string(statement).substr(0, std::string(statement).find(' '));
        const std::string path = command == "CREATE_FOLDER" ? "C:\\P\\y\\made" : "C:\\P\\y\\victim";
        EXPECT_NE(program.Log().find(command + ": Error - " + path + " is outside the machine"), std::string::npos)
            << program.Log();
        EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore);
        EXPECT_EQ(Recorded("Solo"), "");
    }
}

// The package's own helper, run and waited for, puts a link to a folder outside the machine
// (which mirrors the drive's folders) in the place of drive C:'s folder: by exchanging the
// drive's folder with the link, or by moving the root's "drives" folder away and making a
// new one whose "c" is the link. The statements after it act on the drive through the
// folder the run opened, or are refused, and nothing outside is made or deleted.
TEST_F(FerruleInstall, ADriveFolderReplacedByALinkDuringTheRunIsNotWrittenThrough) {
    const char* statements[] = {"CREATE_FOLDER = \"C:\\P\\y\\made\"", "DELETE_FOLDER = \"C:\\P\\y\\victim\""};
    for (const bool wholeDrives : {false, true}) {
        for (const char* statement : statements) {
            SCOPED_TRACE(std::string(statement) + (wholeDrives ? ", drives moved" : ", drive exchanged"));
            th::test::ScopedMachineRoot fresh;
            const fs::path tool = PlaceLinkExchangeTool("C:\\Pkg\\LinkExchange");
            const fs::path outside = th::test::MakeTempDir("outside");
            th::test::WriteFileTextMakingFolders(outside / "P" / "y" / "victim" / "keep.txt", "keep");
            const fs::path drives = fresh.Path() / "drives";
            const fs::path drive = drives / "c";
            // Where the drive's folder goes; the program's folder, where the test reads its
            // log, stays reachable by its name.
            const fs::path moved = wholeDrives ? fresh.Path() / "drives.old" / "c" : fs::path(drive.string() + ".swap");
            fs::create_directory_symlink(moved / "Ferrule", outside / "Ferrule");
            const auto outsideBefore = ferrule_test::TakeSnapshot(outside);
            th::test::WriteFileTextMakingFolders(Host("C:\\P\\y\\victim\\keep.txt"), "keep");
            const std::string swap = wholeDrives ? "mv '" + drives.string() + "' '" + drives.string() +
                                                       ".old' && mkdir '" + drives.string() + "' && ln -s '" +
                                                       outside.string() + "' '" + drive.string() + "'\n"
                                                 : "exec '" + tool.string() + "' '" + outside.string() + "' '" +
                                                       drive.string() + ".swap' '" + drive.string() + "'\n";
            Write("C:\\Pkg\\Swap.sh", "#!/bin/sh\n" + swap);
            fs::permissions(Host("C:\\Pkg\\Swap.sh"), fs::perms::owner_all, fs::perm_options::add);
            Write("C:\\Pkg\\Install.txt",
                  std::string(kPackageLine) + "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Swap.sh\"\n" + statement + "\n");
            Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
            // Refused (a dialog says so) or carried out on the drive the run opened: either
            // way the program ends.
            const char* refused = "Error: An error occurred while parsing the script file.";
            ASSERT_TRUE(WaitUntil([&] { return program.Logged(refused) || program.Logged("Closing Log"); }, 60s));
            const bool replaced = fs::is_symlink(fs::symlink_status(drive));
            if (program.Logged(refused)) {
                ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
            } else {
                ASSERT_TRUE(program.Ended()) << program.Log();
            }
            // The drive's folder back in its place, for the log.
            if (replaced) {
                if (wholeDrives) {
                    fs::remove_all(drives);
                    fs::rename(drives.string() + ".old", drives);
                } else {
                    fs::remove(drive);
                    fs::rename(moved, drive);
                }
            }
            if (!replaced) GTEST_SKIP() << "this file system cannot exchange two names: " << program.Log();
            EXPECT_EQ(ferrule_test::TakeSnapshot(outside), outsideBefore) << program.Log();
        }
    }
}

// A script that deletes a name on C: which is a hard link to a read-only file outside the
// machine removes that name only: the outside file keeps its mode (0444) and its text, and
// the install succeeds.
TEST_F(FerruleInstall, DeletingAHardLinkLeavesTheModeAndTextOfItsOutsideNameAlone) {
    const fs::path outside = th::test::MakeTempDir("outside") / "shared.txt";
    th::test::WriteFileTextMakingFolders(outside, "shared");
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(outside, readOnly);
    fs::create_directories(Host("C:\\F"));
    fs::create_hard_link(outside, Host("C:\\F\\hard.txt"));
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "DELETE_FILE = \"C:\\F\\hard.txt\"\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(program.Ended()) << program.Log();
    ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 0);
    const std::string log = program.Log();
    EXPECT_NE(log.find("DELETE_FILE: File C:\\F\\hard.txt deleted"), std::string::npos) << log;
    EXPECT_NE(log.find("Install Result: 0"), std::string::npos) << log;
    EXPECT_EQ(Recorded("Solo"), "2.0");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host("C:\\F\\hard.txt"))));
    ASSERT_TRUE(fs::is_regular_file(outside));
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all, readOnly);
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_EQ(th::test::ReadFileText(outside), "shared");
}

// An unzip refused for room says why on stderr as in the log: the bytes it needs.
TEST_F(FerruleInstall, AnUnzipRefusedForRoomSaysWhyOnStderr) {
    std::vector<ferrule_test::RawEntry> huge;
    for (int i = 0; i < 5000; ++i) {
        ferrule_test::RawEntry entry;
        entry.name = "big" + std::to_string(i);
        entry.data = "tiny";
        entry.method = 0;
        entry.size = 0xFFFFFFF0u;
        huge.push_back(entry);
    }
    Write("C:\\Pkg\\Huge.zip", ferrule_test::BuildRawZip(huge));
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + "UNZIP_FILE = \"Huge.zip\"\n");
    const fs::path errors = th::test::MakeTempDir("stderr") / "stderr.txt";
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(), {}, errors);
    ASSERT_TRUE(program.WaitFor("UNZIP_FILE: Error unzipping file")) << program.Log();
    ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
    ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
    EXPECT_EQ(WEXITSTATUS(program.ExitStatus()), 1);
    const std::string said = th::test::ReadFileText(errors);
    EXPECT_NE(
        said.find("Ferrule: the single install C:\\Pkg\\Install.txt failed: Could not unzip c:\\THITemp\\Huge.zip: "
                  "The entries need "),
        std::string::npos)
        << said;
    EXPECT_NE(program.Log().find("UnzipArchive: The entries need "), std::string::npos);
}

// A single-install file that is no regular file (a FIFO nobody writes, a device) is refused
// before it is opened: the program says so in its log and in its message, and ends once that
// is answered instead of waiting for good.
TEST_F(FerruleInstall, ASingleInstallFileThatIsNoRegularFileIsRefusedAtOnce) {
    struct Case {
        const char* what;
        std::function<std::string()> prepare;  // the path given to -Iq
        std::string logged;
    };
    const Case cases[] = {
        {"a FIFO",
         [] {
             fs::create_directories(Host("C:\\Pkg"));
             EXPECT_EQ(::mkfifo(Host("C:\\Pkg\\Install.txt").c_str(), 0600), 0);
             return std::string("C:\\Pkg\\Install.txt");
         },
         "Could not read C:\\Pkg\\Install.txt: not a regular file"},
        {"a device", [] { return std::string("/dev/zero"); }, "Could not read /dev/zero: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th::test::ScopedMachineRoot fresh;
        const std::string path = c.prepare();
        const auto start = std::chrono::steady_clock::now();
        Ferrule program("C:\\Ferrule", {"-Iq" + path});
        ASSERT_TRUE(program.WaitFor(c.logged)) << program.Log();
        ASSERT_TRUE(TypeUntilEnded(screen_, XK_Return, program)) << program.Log();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
}

// A long script runs in time linear in its length: 10,000 statements, half of them copies of
// distinct files into one folder, take moments, not minutes (a millisecond per statement, or
// a folder listed again for every new name, would take far longer than the limit).
TEST_F(FerruleInstall, ALongScriptRunsInLinearTime) {
    constexpr int kFiles = 5000;
    std::string script = "SET_SOURCE_DIR = \"\"\nSET_DEST_DIR = \"C:\\Dest\"\n";
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        th::test::WriteFileTextMakingFolders(Host("C:\\Pkg") / name, name);
        script += "COPY_FILE = \"" + name + "\"\nSET_PACKAGE_VER = \"2.0\"\n";
    }
    Write("C:\\Pkg\\Install.txt", std::string(kPackageLine) + script);
    const auto start = std::chrono::steady_clock::now();
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(program.Ended(120s)) << "still running after 120 s";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_TRUE(program.Logged("Install Result: 0"));
    EXPECT_EQ(Read("C:\\Dest\\f4999.txt"), "f4999.txt");
}

// The main window (1028 x 784) centred on the 1280 x 1024 test screen; its rows start
// below the list's 20-pixel header, 25 pixels apart; Install at 24,712-204,746.
constexpr int kWindowLeft = 126;
constexpr int kWindowTop = 120;

TEST_F(FerruleInstall, TheListInstallsTheClickedRowAndSaysRepairAfterwards) {
    Write("C:\\Work\\Packages.txt",
          "PACKAGE = \"Solo\"; \"Solo package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"Solo.txt\"; FREE = true; "
          "APPQUIT = \"\"\n");
    Write("C:\\Work\\Solo.txt",
          "SET_SOURCE_DIR = \"\"\nSET_DEST_DIR = \"C:\\Tarnholt\\Solo\"\nCOPY_FILE "
          "= \"Solo.txt\"\n"
          "DO_COPY\n");
    Ferrule program("C:\\Work", {});
    ASSERT_TRUE(program.WaitFor("Package list shown: 1 rows")) << program.Log();
    const int buttonTop = kWindowTop + 712;
    auto install = [&] { return screen_.InkWidth(kWindowLeft + 24, buttonTop, 180, 34); };
    // The row, clicked until it is drawn selected (blue) and the Install button shows.
    const int rowY = kWindowTop + 72 + 20 + 12;
    auto selected = [&] { return screen_.Pixel(kWindowLeft + 100, rowY)[2] > 120; };
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!selected()) screen_.Click(kWindowLeft + 200, rowY);
            return WaitUntil([&] { return selected() && install() > 0; }, 1s);
        },
        20s));
    const int installWidth = install();

    // The progress text (24,636-1004,656) says "Ready." until the install starts.
    auto progressText = [&] { return screen_.InkWidth(kWindowLeft + 24, kWindowTop + 636, 980, 20); };
    const int ready = progressText();
    ASSERT_GT(ready, 0);
    // The click may come before the button takes it: repeated (the row chosen again when
    // it lost its selection) until the progress moves.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!selected()) screen_.Click(kWindowLeft + 200, rowY);
            screen_.Click(kWindowLeft + 114, buttonTop + 17);
            return WaitUntil([&] { return progressText() != ready; }, 1s);
        },
        15s))
        << program.Log();
    ASSERT_TRUE(WaitUntil([] { return fs::exists(Host("C:\\Tarnholt\\Solo\\Solo.txt")); })) << program.Log();
    EXPECT_TRUE(WaitUntil([] { return Recorded("Solo") == "2.0"; }, 10s));
    // "Repair" is wider than "Install".
    EXPECT_TRUE(WaitUntil([&] { return install() > installWidth; }, 10s)) << install() << " vs " << installWidth;
    if (const char* shot = std::getenv("FERRULE_SCREENSHOT")) {
        const std::string target = shot;
        RunTool("/", {"import", "-window", "root", target});
    }
}

// The sorted entry names "unzip -l" lists.
std::vector<std::string> InfoZipNames(const std::string& zipWindowsPath) {
    std::vector<std::string> names = th::test::InfoZipNames(Host(zipWindowsPath));
    std::sort(names.begin(), names.end());
    return names;
}
bool InfoZipTestsClean(const std::string& zipWindowsPath) {
    return th::test::InfoZipTestsClean(Host(zipWindowsPath));
}

struct BuildCase {
    const char* name;
    std::string script;                  // the build script "C:\Work\Build.txt"; "" leaves it missing
    KeySym key;                          // typed at the question until the program ends
    std::vector<std::string> logged;     // lines of "log.txt", in this order
    std::vector<std::string> notLogged;  // text "log.txt" never holds
    std::function<void()> check;
};

TEST_F(FerruleInstall, ABuildScriptMakesItsPackagesAndSaysBuildIsCompleteOnlyWhenEveryStatementSucceeded) {
    const std::string stageAndZip =
        "SET_SCRIPT_TYPE = \"BUILD\"\n"
        "SET_SOURCE_DIR = \"C:\\Work\\Src\"\nSET_DEST_DIR = \"C:\\Work\\Stage\\App\"\nCOPY_ALL\nDO_COPY\n"
        "SET_DEST_DIR = \"C:\\Work\\Out\"\n"
        "ZIP_TO_FILE = \"C:\\Work\\Stage\\App\"; \"App.zip\"; \"C:\\Work\\Stage\"\n";
    const std::string question = "Package Builder: Do you want to build the script \"Build.txt\"?";
    const std::string complete = "Package Builder: Build is complete.";
    const std::string failed = "Package Builder: An error occurred while parsing the script file.";
    const std::vector<BuildCase> cases = {
        {"built: two packages",
         stageAndZip + "ZIP_TO_FILE = \"C:\\Work\\Stage\\App\\data\", \"Data.zip\"\n",
         XK_Return,
         {"Running Build Package: C:\\Work\\Build.txt", question, "Script File: C:\\Work\\Build.txt",
          "ZIP_TO_FILE: Zip File Created", "Build Result: 0", complete},
         {failed},
         [] {
             EXPECT_EQ(InfoZipNames("C:\\Work\\Out\\App.zip"),
                       (std::vector<std::string>{"\\App\\app.exe", "\\App\\data\\notes.txt"}));
             EXPECT_TRUE(InfoZipTestsClean("C:\\Work\\Out\\App.zip"));
             EXPECT_EQ(InfoZipNames("C:\\Work\\Out\\Data.zip"),
                       (std::vector<std::string>{"\\Work\\Stage\\App\\data\\notes.txt"}));
             EXPECT_TRUE(InfoZipTestsClean("C:\\Work\\Out\\Data.zip"));
         }},
        {"a failing statement: the error, never \"Build is complete.\"",
         stageAndZip + "UNZIP_FILE = \"Missing.zip\"\nZIP_TO_FILE = \"C:\\Work\\Stage\\App\"; \"Late.zip\"\n",
         XK_Return,
         {question, "ZIP_TO_FILE: Zip File Created", "UNZIP_FILE: Zip C:\\Work\\Missing.zip does not exist", failed},
         {complete, "Build Result:"},
         [] {
             EXPECT_TRUE(InfoZipTestsClean("C:\\Work\\Out\\App.zip")) << "what came before the failure stays";
             EXPECT_FALSE(fs::exists(Host("C:\\Work\\Out\\Late.zip")));
         }},
        {"cancelled at the question: nothing is built",
         stageAndZip,
         XK_Escape,
         {question},
         {"Script File:", complete, failed},
         [] {
             EXPECT_FALSE(fs::exists(Host("C:\\Work\\Out")));
             EXPECT_FALSE(fs::exists(Host("C:\\THITemp")));
         }},
        {"a missing build script fails as a missing install script does",
         "",
         XK_Return,
         {"Running Build Package: C:\\Work\\Build.txt", question, "RunInstallScript: Could not load script", failed},
         {complete},
         [] {}},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        th::test::ScopedMachineRoot fresh;
        Write("C:\\Work\\Src\\app.exe", std::string(300000, 'x') + "tail");
        Write("C:\\Work\\Src\\data\\notes.txt", "notes");
        if (!c.script.empty()) {
            Write("C:\\Work\\Build.txt", c.script);
        } else {
            // Without a package source where it starts, the installer would stop at "No
            // installation file(s) detected!" before it gets to the build.
            Write("C:\\Ferrule\\Packages.txt", kPackageLine);
        }
        Ferrule program("C:\\Ferrule", {"-B[C:\\Work\\Build.txt]"});
        ASSERT_TRUE(program.WaitFor(question)) << program.Log();
        ASSERT_TRUE(TypeUntilEnded(screen_, c.key, program, 60s)) << program.Log();
        const std::string log = program.Log();
        size_t at = 0;
        for (const std::string& line : c.logged) {
            const size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << log;
            at = found + line.size();
        }
        for (const std::string& text : c.notLogged) EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
        c.check();
    }
}

// The root position and size of the program's shown top-level window (X class
// "Ferrule"); all 0 while there is none.
struct WindowArea {
    int x = 0, y = 0, w = 0, h = 0;
};
WindowArea FindWindowArea(::Display* display) {
    WindowArea area;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return area;
    for (unsigned i = 0; i < count && area.w == 0; ++i) {
        XClassHint hint{};
        XWindowAttributes attributes;
        if (!XGetClassHint(display, children[i], &hint)) continue;
        const bool ours = hint.res_class && std::string(hint.res_class) == "Ferrule";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (ours && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            area = {attributes.x, attributes.y, attributes.width, attributes.height};
        }
    }
    if (children) XFree(children);
    return area;
}

class WaitingScreen : public th::test::X11Screen {
public:
    ::Display* Display() const { return display_; }
    // Lays a window of plain magenta over the area for a moment and takes it away: what
    // shows there afterwards is what the window below paints once it is exposed.
    void CoverAndUncover(const WindowArea& area) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xFF00FF;
        const Window cover =
            XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y, unsigned(area.w), unsigned(area.h), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, cover);
        XSync(display_, False);
        std::this_thread::sleep_for(300ms);
        XDestroyWindow(display_, cover);
        XSync(display_, False);
    }
    int Magenta(const WindowArea& area) {
        return Count(area.x, area.y, area.w, area.h, [](int r, int g, int b) { return r > 240 && g < 16 && b > 240; });
    }
};

// A script that waits keeps its window answering: while SLEEP runs, the window paints again
// once it is uncovered, and a key typed into it reaches the program's key handler. A stop
// asked meanwhile ends the wait and the install before the next statement.
TEST(FerruleWaits, TheWindowRepaintsAndTakesKeysWhileAScriptSleeps) {
    WaitingScreen screen;
    if (!screen.Ok()) GTEST_SKIP() << "no X display";
    th::test::ScopedMachineRoot root;
    // The sleep only has to outlast the checks (the stop ends it); a loaded machine may take
    // seconds to repaint or to pass a key on.
    constexpr int kSleepMs = 30000;
    Write("C:\\Pkg\\Install.txt",
          std::string(kPackageLine) + "SLEEP = " + std::to_string(kSleepMs) + "\nCREATE_FOLDER = \"C:\\Slept\"\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(program.WaitFor("Script File: C:\\Pkg\\Install.txt")) << program.Log();
    WindowArea area;
    ASSERT_TRUE(WaitUntil([&] { return (area = FindWindowArea(screen.Display())).w > 0; }, 5s));
    // The progress text ("Parsing install script...") is drawn before the sleep starts.
    ASSERT_TRUE(WaitUntil([&] { return screen.InkWidth(area.x + 24, area.y + 56, 512, 20) > 0; }, 5s));

    screen.CoverAndUncover(area);
    EXPECT_TRUE(WaitUntil([&] { return screen.Magenta(area) == 0; }, 8s))
        << screen.Magenta(area) << " magenta pixels left where the window is";
    EXPECT_GT(screen.InkWidth(area.x + 24, area.y + 56, 512, 20), 0) << "the progress text is painted again";

    screen.Type(area.x + area.w / 2, area.y + area.h / 2, XK_S, {XK_Control_L, XK_Shift_L});
    EXPECT_TRUE(program.WaitFor("The server settings are not opened while an install runs", 8s)) << program.Log();

    // A stop asked meanwhile (SIGTERM) ends the sleep and the install: the statement after
    // it never runs and nothing is recorded.
    EXPECT_FALSE(fs::exists(Host("C:\\Slept")));
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Ended()) << program.Log();
    EXPECT_FALSE(fs::exists(Host("C:\\Slept")));
    EXPECT_NE(program.Log().find("RunInstallScript: Stopped before CREATE_FOLDER"), std::string::npos) << program.Log();
    EXPECT_EQ(program.Log().find("Install Result: 0"), std::string::npos);
    EXPECT_EQ(Recorded("Solo"), "");
}

// A scripted update killed at points of its run: the real program stops itself at the point
// that FERRULE_TEST_PAUSE_AT names and is killed there (SIGKILL). The next start repairs
// what the kill left: the product folder is whole at its old version or its new one, and
// the installation record names the version in it.
TEST(FerruleCrashes, AKilledUpdateLeavesOneWholeVersionAndATruthfulRecord) {
    th::test::X11Screen screen;
    if (!screen.Ok()) GTEST_SKIP() << "no X display";
    const std::map<std::string, std::string> oldTree{{"old.txt", "1"}, {"version.txt", "1.0"}};
    std::map<std::string, std::string> newTree{{"version.txt", "2.0"}};
    std::vector<std::pair<std::string, std::string>> entries{{"Stage/version.txt", "2.0"}};
    for (int i = 0; i < 6; ++i) {
        const std::string name = (i % 2 ? "sub/f" : "f") + std::to_string(i) + ".dat";
        newTree[name] = std::string(64 * 1024, char('a' + i));
        entries.push_back({"Stage/" + name, newTree[name]});
    }
    const std::string update = std::string(kPackageLine) +
                               "SET INSTALL_ROOT = \"C:\\Apps\"\nSET PRODUCT_DIR = \"Product\"\n"
                               "UNZIP_FILE = \"Update.zip\"\n"
                               "SET_SOURCE_DIR = \"%TEMP_DIR%\\Stage\" SET_DEST_DIR = \"\"\nCOPY_ALL\nDO_COPY\n"
                               "SWAP_INSTALL_FOLDERS\n";
    auto tree = [](const std::string& windowsPath) {
        std::map<std::string, std::string> files;
        const fs::path base = Host(windowsPath);
        if (!fs::is_directory(base)) return files;
        for (const auto& entry : fs::recursive_directory_iterator(base))
            if (entry.is_regular_file())
                files[entry.path().lexically_relative(base).generic_string()] = th::test::ReadFileText(entry.path());
        return files;
    };

    struct Case {
        const char* point;
        bool productThere;        // a folder at the product's path when killed
        const char* recordAfter;  // the record after the next start
        const char* repairLine;   // what the next start logs, or null
    } cases[] = {
        {"unzip", true, "1.0", nullptr},
        {"copy", true, "1.0", nullptr},
        // Between the swap's exchange and the old folder's rename: the new version is whole in
        // place, and goes back, as the record still names the old one.
        {"swap", true, "1.0",
         "Interrupted swap of C:\\Apps\\Product: the old folder is back from C:\\Apps\\Product.new\r\n"
         "Interrupted install of Solo: version 2.0 is not in place; the installation record stays as it was\r\n"},
        {"record", true, "2.0", "Interrupted install of Solo: the installation record now names version 2.0\r\n"},
        {"recorded", true, "2.0", "Interrupted install of Solo: the installation record now names version 2.0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        th::test::ScopedMachineRoot fresh;
        for (const auto& [name, text] : oldTree) Write("C:\\Apps\\Product\\" + name, text);
        platform::RegKey key = 0;
        ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Packages", key), 0u);
        EXPECT_EQ(kXOk, platform::RegSetString(key, "Solo", "1.0"));
        EXPECT_EQ(kXOk, platform::RegCloseKey(key));
        Zip("C:\\Pkg\\Update.zip", entries);
        Write("C:\\Pkg\\Install.txt", update);
        Write("C:\\Pkg\\Check.txt",
              "PACKAGE = \"Check\"; \"Check\"; \"Demo\"; \"1.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"\n");

        {
            Ferrule killed("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"}, BuiltProgram(),
                           {std::string("FERRULE_TEST_PAUSE_AT=") + c.point});
            ASSERT_TRUE(killed.KilledWhenStopped()) << killed.Log();
        }
        EXPECT_EQ(fs::exists(Host("C:\\Apps\\Product")), c.productThere);
        if (std::string(c.point) == "unzip") {
            EXPECT_LT(tree("C:\\THITemp\\Stage").size(), newTree.size()) << "killed inside the unzip";
        }
        if (std::string(c.point) == "copy") {
            const auto copied = tree("C:\\Apps\\Product.new");
            EXPECT_GT(copied.size(), 0u);
            EXPECT_LT(copied.size(), newTree.size()) << "killed inside the copy queue";
        }
        if (std::string(c.point) == "swap") {
            EXPECT_EQ(tree("C:\\Apps\\Product"), newTree);
            EXPECT_EQ(tree("C:\\Apps\\Product.new"), oldTree);
        }
        if (std::string(c.point) == "record") {
            EXPECT_EQ(Recorded("Solo"), "1.0") << "killed before the record write";
        }

        // The next start repairs; its own install is a package of its own.
        Ferrule next("C:\\Ferrule", {"-IqC:\\Pkg\\Check.txt"});
        ASSERT_TRUE(next.Ended()) << next.Log();
        const std::string log = next.Log();
        EXPECT_NE(log.find("Install Result: 0"), std::string::npos) << log;
        const auto product = tree("C:\\Apps\\Product");
        EXPECT_EQ(product, Recorded("Solo") == "2.0" ? newTree : oldTree) << "the record names the version in place";
        EXPECT_EQ(Recorded("Solo"), c.recordAfter);
        if (c.repairLine) {
            EXPECT_NE(log.find(c.repairLine), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("Interrupted "), std::string::npos) << log;
        }
        EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapInProgress"), "");
        EXPECT_EQ(RegText("SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installSwapRecordPackage"), "");
    }
}

}  // namespace

namespace {
// Whether a process with that id is there (a zombie counts as gone).
bool ProcessAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}
}  // namespace

// A helper that the script starts without waiting and that goes on after the script's end
// never holds the quiet install: the installer ends while the helper still runs. The helper
// ends when the test lets it (a file off the machine).
TEST_F(FerruleInstall, AHelperStartedWithoutWaitingDoesNotHoldTheQuietInstallsEnd) {
    th::test::ScopedMachineRoot fresh;
    // Inside the machine: the helper runs inside the installer's wall.
    const fs::path signals = fresh.Path() / "helper";
    fs::create_directories(signals);
    const fs::path pidFile = signals / "pid";
    const fs::path release = signals / "release";
    // The helper is let go however the test ends, so it never outlives it.
    struct LetGo {
        fs::path release;
        ~LetGo() { th::test::WriteFileTextMakingFolders(release, ""); }
    } letGo{release};
    PlaceScript("C:\\Pkg\\Helper.sh", "echo $$ > " + Quoted(pidFile) + ".new && mv " + Quoted(pidFile) + ".new " +
                                          Quoted(pidFile) + "\nwhile [ ! -e " + Quoted(release) +
                                          " ]; do sleep 0.05; done\n");
    Write("C:\\Pkg\\Install.txt",
          std::string(kPackageLine) + "RUN_EXTERNAL_INSTALLER = \"C:\\Pkg\\Helper.sh\"; launchAsync = true\n");
    Ferrule program("C:\\Ferrule", {"-IqC:\\Pkg\\Install.txt"});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(pidFile); })) << program.Log();
    const pid_t helper = pid_t(std::stol(th::test::ReadFileText(pidFile)));
    const bool ended = program.Ended(30s);
    const bool helperRan = ProcessAlive(helper);
    th::test::WriteFileTextMakingFolders(release, "");
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(helper); })) << "the helper ends once let go";
    ASSERT_TRUE(ended) << program.Log();
    EXPECT_TRUE(helperRan) << "the installer ended while the helper ran";
    EXPECT_TRUE(program.Logged("Install Result: 0")) << program.Log();
    ASSERT_TRUE(WIFEXITED(program.ExitStatus()));
}

// Helpers of Ferrule's end-to-end tests: files and registry values of the machine root,
// waits, a small program of the test's own, and the real program started in a folder of
// the machine.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "X11ScreenSupport.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

extern char** environ;

namespace ferrule_e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A package list of one package whose install script follows the line.
constexpr const char* kPackageLine =
    "PACKAGE = \"Solo\"; \"Solo package\"; \"Demo\"; \"2.0\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"\n";

// A test of the program in a machine root of its own, on the test's display.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!screen_.Ok()) GTEST_SKIP() << "no X display";
    }
    th::test::ScopedMachineRoot root_;
    th::test::X11Screen screen_;
};

// Makes a registry store with one key in a temporary folder outside the machine root, for
// links to lead to (call through ASSERT_NO_FATAL_FAILURE).
inline void MakeStoreElsewhere(fs::path& store) {
    store = th::test::MakeTempDir("elsewhere") / "registry.sqlite3";
    th::test::ScopedMachineRoot other;
    setenv("TARNHOLT_ROOT", store.parent_path().c_str(), 1);
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Packages", key), kXOk);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    platform::RegShutdown();
}

inline fs::path Host(const std::string& windowsPath) {
    return platform::ToHostPath(windowsPath);
}
inline void Write(const std::string& windowsPath, const std::string& text) {
    th::test::WriteFileTextMakingFolders(Host(windowsPath), text);
}
inline std::string Read(const std::string& windowsPath) {
    return th::test::ReadFileText(Host(windowsPath));
}
// A string value below HKEY_LOCAL_MACHINE; "" when there is none.
inline std::string RegText(const char* subKey, const char* name) {
    platform::RegKey key = 0;
    std::string value;
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, subKey, key) != 0) return value;
    if (platform::RegQueryString(key, name, value) != 0) value.clear();
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    return value;
}
// The installation record's entry of the package; "" when there is none.
inline std::string Recorded(const char* name) {
    return RegText("SOFTWARE\\Tarnholt\\Packages", name);
}
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s,
                      std::chrono::milliseconds poll = 50ms) {
    return th::test::WaitUntil(done, limit, poll);
}

// An executable that leaves a file beside itself (named like it, with ".ran") and ends.
inline void PlaceMarkerProgram(const std::string& windowsPath) {
    // Its own path written in: a program started by its descriptor has no path of it in $0.
    Write(windowsPath, "#!/bin/sh\n: > '" + Host(windowsPath).string() + ".ran'\n");
    fs::permissions(Host(windowsPath), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The program built.
inline fs::path BuiltProgram() {
    return th::test::BinaryDir() / "apps" / "ferrule" / "Ferrule";
}

// The installed installer's swap recorded for the relaunch step, as its quit records it.
inline void RecordInstallerSwap() {
    platform::RegKey key = 0;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Ferrule\\Prefs", key), 0u);
    EXPECT_EQ(kXOk, platform::RegSetDword(key, "installUpdateRelaunch", 1));
    EXPECT_EQ(kXOk, platform::RegSetString(key, "installUpdateDefaultPath", "C:\\Program Files\\Ferrule"));
    EXPECT_EQ(kXOk, platform::RegSetString(key, "installUpdateBackupPath", "C:\\Program Files\\Ferrule.bak"));
    EXPECT_EQ(kXOk, platform::RegSetString(key, "installUpdateBuildPath", "C:\\Program Files\\Ferrule.new"));
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
}

// The tests' second process that exchanges a folder with a link (link_exchange_tool.cpp),
// copied to a Windows path for a package's helper to run: a program started by the
// installer runs from the machine (or the system's folders) only. Answers its host path.
inline fs::path PlaceLinkExchangeTool(const std::string& windowsPath) {
    const fs::path to = Host(windowsPath);
    fs::create_directories(to.parent_path());
    fs::copy_file(th::test::BinaryDir() / "tests" / "ferrule" / "e2e" / "th_link_exchange", to,
                  fs::copy_options::overwrite_existing);
    return to;
}

// An executable shell script at a Windows path.
inline void PlaceScript(const std::string& windowsPath, const std::string& text) {
    Write(windowsPath, "#!/bin/sh\n" + text);
    fs::permissions(Host(windowsPath), fs::perms::owner_all, fs::perm_options::add);
}

// A host path quoted for a shell script.
inline std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// The installer's files in a folder of the machine: the program (a link to the one built
// when the file system allows, else a copy) and the default System folder.
inline void PlaceInstaller(const std::string& folder) {
    const fs::path to = Host(folder);
    fs::create_directories(to);
    std::error_code ec;
    fs::create_hard_link(BuiltProgram(), to / "Ferrule", ec);
    if (ec) fs::copy_file(BuiltProgram(), to / "Ferrule", fs::copy_options::overwrite_existing);
    fs::copy(th::test::BinaryDir() / "apps" / "ferrule" / "System", to / "System",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Ferrule started in its folder of the machine (its root folder) with a copy of the default
// System folder there: the program built unless another is given, with the arguments and
// the extra environment entries ("NAME=value") given; its stderr goes to a host file when
// one is given.
class Ferrule {
public:
    Ferrule(const std::string& folder, const std::vector<std::string>& args, const fs::path& program = BuiltProgram(),
            const std::vector<std::string>& extraEnvironment = {}, const fs::path& stderrFile = {})
        : folder_(Host(folder)) {
        fs::create_directories(folder_);
        fs::copy(th::test::BinaryDir() / "apps" / "ferrule" / "System", folder_ / "System",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = extraEnvironment;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        if (!stderrFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Ferrule() {
        if (pid_ > 0) th::test::WaitForChild(pid_, 0ms);
    }
    Ferrule(const Ferrule&) = delete;
    Ferrule& operator=(const Ferrule&) = delete;

    std::string Log() const { return th::test::ReadFileText(folder_ / "log.txt"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 30s) const {
        return WaitUntil([&] { return Logged(text); }, limit);
    }
    // True once the program ended by itself within the limit.
    bool Ended(std::chrono::milliseconds limit = 60s) {
        if (pid_ <= 0) return false;
        const bool ended = WaitUntil([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, limit, 10ms);
        if (ended) pid_ = -1;
        return ended;
    }
    // The largest resident size the running program has had, in kB (VmHWM); -1 once it ended.
    long PeakResidentKb() const {
        const std::string status = th::test::ReadFileText("/proc/" + std::to_string(pid_) + "/status");
        const size_t at = status.find("VmHWM:");
        return pid_ > 0 && at != std::string::npos ? std::stol(status.substr(at + 6)) : -1;
    }
    // How the program ended (a waitpid status), once Ended said it did.
    int ExitStatus() const { return status_; }
    void Signal(int signal) const {
        if (pid_ > 0) kill(pid_, signal);
    }
    // True once the program stopped itself within the limit; it is then killed (SIGKILL)
    // where it stands.
    bool KilledWhenStopped(std::chrono::milliseconds limit = 60s) {
        if (pid_ <= 0) return false;
        int status = 0;
        const bool stopped =
            WaitUntil([&] { return waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status); }, limit);
        if (!stopped) return false;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return true;
    }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// Answers the program's dialog with the key, typed at the screen's centre, and waits for the
// program to end. A key typed before the dialog takes the keyboard is typed again each second.
template <class Screen, class Key>
bool TypeUntilEnded(Screen& screen, Key key, Ferrule& program, std::chrono::milliseconds limit = 30s) {
    std::this_thread::sleep_for(500ms);
    return WaitUntil(
        [&] {
            screen.Type(640, 512, key);
            return program.Ended(1s);
        },
        limit);
}

}  // namespace ferrule_e2e

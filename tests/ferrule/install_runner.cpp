// A headless install for the crash tests: the installer's engine run as the installer runs
// it (the start-up's swap repair, then a package script and the installation record, or
// the relaunch step of a self-update recorded in the preferences), in
// the machine root that TARNHOLT_ROOT names and logged to "C:\Ferrule\log.txt", killing
// itself with SIGKILL at a point the test names. Each progress text goes to the standard
// output at once, one a line.
//
//   ferrule_install_runner repair
//   ferrule_install_runner install <package folder> <script> <package> <version> [<kill point>]
//   ferrule_install_runner relaunch <root folder> [<kill point>]
//
// Kill points: "record-before" and "record-after" (around the installation record's
// write), or "<ending>#<n>": just before the n-th file or folder whose new name ends with
// <ending> takes that name (by a rename, an exchange of two folders, where it is the
// second name, or by the link that publishes a new file). With FERRULE_RUNNER_NO_EXCHANGE
// set, an exchange is refused with EINVAL, as a file system that cannot exchange does; with
// FERRULE_RUNNER_ONE_EXCHANGE set, the first exchange is done and every later one fails with
// EIO, as a disk that fails part-way does.
// The relaunch step's program start is only told ("launch <path>").
// Exit codes: 0 done, 1 the script failed, 2 the record could not be written, 3 bad use.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/XLog.h"
#include "juce/base/XFileOps.h"
#include "juce/base/XInstallJuceEdition.h"
#include "engine/InstallerHost.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "engine/ScriptInterpreter.h"
#include "engine/SelfUpdate.h"
#include "engine/ProductSwap.h"

namespace {

std::string gEnding;  // the kill point's name ending; empty for none
int gCountdown = 0;

void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) return;
}

void Die(const char* where) {
    Say(std::string("killed ") + where);
    ::raise(SIGKILL);
}

void BeforeNaming(const char* newName) {
    if (gEnding.empty() || !newName) return;
    const size_t n = std::strlen(newName);
    if (n < gEnding.size() || std::strcmp(newName + n - gEnding.size(), gEnding.c_str()) != 0) return;
    if (--gCountdown == 0) Die(newName);
}

// A name given relative to an open folder, as the whole path of that folder and the name.
void BeforeNamingAt(int folder, const char* newName) {
    if (gEnding.empty() || !newName) return;
    if (folder == AT_FDCWD || newName[0] == '/') return BeforeNaming(newName);
    char where[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t n = ::readlink(link.c_str(), where, sizeof where - 1);
    if (n < 0) return BeforeNaming(newName);
    BeforeNaming((std::string(where, size_t(n)) + "/" + newName).c_str());
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

class RunnerHost : public InstallerHost {
public:
    void SetProgress(const char* text, int32 percent) override {
        if (text) Say(std::string("progress ") + text);
        (void)percent;
    }
    int32 ShowInstructions(const XString&) override { return 1; }
    XResult LaunchApp(const char* path, const platform::DriveAccess*) override {
        Say(std::string("launch ") + (path ? path : ""));
        return kXOk;
    }
};

void SetKillPoint(const std::string& kill) {
    if (const size_t hash = kill.rfind('#'); hash != std::string::npos) {
        gEnding = kill.substr(0, hash);
        gCountdown = std::atoi(kill.c_str() + hash + 1);
    }
}

}  // namespace

// Every rename and every link that gives a file its name passes here first.
extern "C" int rename(const char* from, const char* to) {
    BeforeNaming(to);
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    BeforeNamingAt(toFolder, to);
    static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    static const bool noExchange = std::getenv("FERRULE_RUNNER_NO_EXCHANGE") != nullptr;
    if ((flags & RENAME_EXCHANGE) && noExchange) {
        errno = EINVAL;
        return -1;
    }
    static const bool oneExchange = std::getenv("FERRULE_RUNNER_ONE_EXCHANGE") != nullptr;
    static bool exchanged = false;
    if ((flags & RENAME_EXCHANGE) && oneExchange && exchanged) {
        errno = EIO;
        return -1;
    }
    BeforeNamingAt(toFolder, to);
    static auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int done = next(fromFolder, from, toFolder, to, flags);
    if (done == 0 && (flags & RENAME_EXCHANGE)) exchanged = true;
    return done;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    BeforeNamingAt(toFolder, to);
    static auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return next(fromFolder, from, toFolder, to, flags);
}

int main(int argc, char** argv) {
    InstallJuceEdition();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "repair" && !(mode == "install" && (argc == 6 || argc == 7)) &&
        !(mode == "relaunch" && (argc == 3 || argc == 4))) {
        std::fprintf(stderr,
                     "usage: %s repair | install <package folder> <script> <package> <version> [<kill>] | "
                     "relaunch <root folder> [<kill>]\n",
                     argv[0]);
        return 3;
    }
    XLog* log = OpenLog(false, "C:\\Ferrule\\log.txt", false);
    SetCurrentLog(log);
    RepairInterruptedSwap();
    if (mode == "repair") {
        CloseLog(log);
        return 0;
    }
    RunnerHost host;
    if (mode == "relaunch") {
        SetKillPoint(argc == 4 ? argv[3] : "");
        const RelaunchOutcome outcome = RunRelaunchStep(argv[2], "no-such-module", host);
        Say(outcome == RelaunchOutcome::Quit ? "done" : "start normally");
        CloseLog(log);
        return 0;
    }

    const std::string kill = argc == 7 ? argv[6] : "";
    SetKillPoint(kill);
    InstallerState state;
    state.packageFolder = argv[2];
    state.tempFolder = "C:\\THITemp";
    state.rootFolder = "C:\\Ferrule";
    state.recordName = argv[4];
    state.recordVersion = argv[5];
    ScriptInterpreter interpreter(state, host);
    if (interpreter.RunInstallScript(argv[3]) != kXOk) {
        EndPendingRecord(state);
        CloseLog(log);
        return 1;
    }
    if (kill == "record-before") Die("before the record");
    const XResult recorded = WritePackageRecordEntry(argv[4], argv[5]);
    if (kill == "record-after") Die("after the record");
    EndPendingRecord(state);
    Say("done");
    CloseLog(log);
    return recorded == kXOk ? 0 : 2;
}

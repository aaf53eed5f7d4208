// The user's processes: matched by module name through the platform's list of processes,
// asked to quit by their window, and ended; the installer never ends itself.
#include "engine/UserProcesses.h"

#include <string>
#include <vector>

#include "core/XLog.h"
#include "platform/AppWindows.h"
#include "platform/Process.h"
#include "platform/Time.h"

namespace {

constexpr uint32 kWindowWaitMs = 30000;
constexpr uint32 kWindowPollMs = 50;
// How long a process asked to end (SIGTERM) has before it is killed.
constexpr uint32 kTerminateGraceMs = 2000;

uint64 NowMs() {
    return platform::PerformanceCounter() / 1000000ull;
}

// Polls every 50 ms, with one slice of the installer's wait each time, until done answers
// true, the time is up or the slice tells of a stop. The slice's dispatch round keeps the
// window answering meanwhile.
template <typename Done>
void WaitDispatching(const std::function<bool(uint32 ms)>& wait, uint32 limitMs, Done done) {
    const uint64 start = NowMs();
    while (!done() && NowMs() - start < limitMs && wait(kWindowPollMs)) {}
}

// The process of that id as the enumeration finds it; null when it is not there (it has
// ended, or it cannot be seen).
const platform::ProcessInfo* FindProcess(const std::vector<platform::ProcessInfo>& all, uint32 pid) {
    for (const platform::ProcessInfo& p : all)
        if (p.pid == pid) return &p;
    return nullptr;
}

// The steps of ProcessMatch on a process of the enumeration: it "opens" when it is there,
// and its module name is the base name of its program as /proc gives it.
bool MatchProcess(const platform::ProcessInfo* process, const char* name) {
    if (!process) {
        LogPrintf("ProcessMatch: OpenProcess returns NULL process handle");
        LogPrintf("ProcessMatch: Closing handle...");
        return false;
    }
    LogPrintf("ProcessMatch: OpenProcess returns process handle");
    std::string module = "<unknown>";
    if (!process->moduleName.empty()) {
        module = process->moduleName;
        LogPrintf("ProcessMatch: GetModuleBaseName returns process name %s", module.c_str());
    }
    LogPrintf("ProcessMatch: Closing handle...");
    if (!process->moduleName.empty() && platform::ModuleNameMatches(module, name)) {
        LogPrintf("KillAllProcesses: Process name %s matches %s", module.c_str(), name);
        return true;
    }
    LogPrintf("ProcessMatch: Process name %s doesn't match %s", module.c_str(), name);
    return false;
}

// The steps of KillAllProcessesWithName on a process of the enumeration. Its exit code can
// be read while it runs; a process that has ended meanwhile has none to read.
XResult KillProcess(const platform::ProcessInfo* process, const char* name) {
    if (!process) {
        LogPrintf("KillAllProcessesWithName failed: OpenProcess returns NULL process handle");
        return kXErrFailed;
    }
    LogPrintf("KillAllProcessesWithName: OpenProcess returns process handle");
    std::string module = "<unknown>";
    if (!process->moduleName.empty()) {
        module = process->moduleName;
        LogPrintf("KillAllProcessesWithName: GetModuleBaseName returns process name %s", module.c_str());
    }
    LogPrintf("KillAllProcessesWithName: Trying to match process name with %s...", name);
    if (process->moduleName.empty() || !platform::ModuleNameMatches(module, name)) {
        LogPrintf("KillAllProcessesWithName: Closing handle...");
        return kXOk;
    }
    LogPrintf("KillAllProcessesWithName: Process name %s matches %s", module.c_str(), name);
    // A package may name the installer's own module: the installer never ends itself.
    if (process->pid == platform::CurrentProcessId()) {
        LogPrintf("KillAllProcessesWithName: %s is the installer itself and is not ended", module.c_str());
        return kXOk;
    }
    if (!platform::IsProcessRunning(process->pid)) {
        LogPrintf("GetExitCodeProcess failed");
        return kXErrFailed;
    }
    if (platform::TerminateProcess(process->pid, kTerminateGraceMs) != kXOk &&
        platform::IsProcessRunning(process->pid)) {
        LogPrintf("TerminateProcess failed");
        return kXErrFailed;
    }
    return kXOk;
}

}  // namespace

bool ProcessMatch(uint32 pid, const char* moduleName) {
    const std::vector<platform::ProcessInfo> all = platform::EnumerateProcesses();
    return MatchProcess(FindProcess(all, pid), moduleName ? moduleName : "");
}

XResult KillAllProcessesWithName(uint32 pid, const char* moduleName) {
    const std::vector<platform::ProcessInfo> all = platform::EnumerateProcesses();
    return KillProcess(FindProcess(all, pid), moduleName ? moduleName : "");
}

bool SaveCurrentDocInApp(const char* moduleName, uint32& pid) {
    const std::vector<platform::ProcessInfo> all = platform::EnumerateProcesses();
    if (all.empty()) return false;
    LogPrintf("SaveCurrentDocInApp: Found %d processes", int(all.size()));
    const uint32 self = platform::CurrentProcessId();
    for (const platform::ProcessInfo& p : all) {
        // The installer itself is not the application a package waits for.
        if (p.pid == self) continue;
        if (MatchProcess(&p, moduleName ? moduleName : "")) {
            pid = p.pid;
            return true;
        }
    }
    return false;
}

XResult ShutdownApp(const char* moduleName, const char* windowTitle, const std::function<bool(uint32 ms)>& wait) {
    const std::string module = moduleName ? moduleName : "";
    const std::string title = windowTitle ? windowTitle : "";
    if (!title.empty()) {
        switch (platform::AskWindowsToClose(title)) {
            case platform::CloseRequest::Sent:
                WaitDispatching(wait, kWindowWaitMs, [&] { return platform::WindowsWithTitle(title).empty(); });
                break;
            case platform::CloseRequest::NoDisplay: {
                // No window can be asked: the application's processes are asked to end.
                std::vector<uint32> asked;
                for (const uint32 pid : platform::ProcessesWithModule(module))
                    if (platform::SignalTerminate(pid)) asked.push_back(pid);
                WaitDispatching(wait, kWindowWaitMs, [&] {
                    for (const uint32 pid : asked)
                        if (platform::IsProcessRunning(pid)) return false;
                    return true;
                });
                break;
            }
            case platform::CloseRequest::NotFound: break;
            case platform::CloseRequest::Failed: return kXErrFailed;
        }
        // Stopped while the application was closing: it is left to close by itself.
        if (!wait(0)) {
            LogPrintf("ShutdownApp: Stopped while %s was asked to quit", module.c_str());
            return kXErrFailed;
        }
    }
    const std::vector<platform::ProcessInfo> all = platform::EnumerateProcesses();
    if (all.empty()) return kXErrFailed;
    LogPrintf("ShutdownApp: Found %d processes", int(all.size()));
    for (const platform::ProcessInfo& p : all) {
        (void)wait(0);
        (void)KillProcess(&p, module.c_str());  // logs its own failure; the next one is tried
    }
    return kXOk;
}

#include "engine/InstallerHost.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/XLog.h"
#include "core/XThreads.h"
#include "engine/InstallerPaths.h"
#include "juce/base/XFileOps.h"
#include "engine/InstallerSystem.h"
#include "platform/Process.h"

XResult DeleteTemporaryFolder(const InstallerState& state) {
    if (!XFolderExists(state.tempFolder.CStr())) return kXErrMissing;
    if (!state.tempFolderOwned) return kXErrFailed;
    return XDeleteDirectoryRecursive(state.tempFolder.CStr());
}

namespace {

std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

}  // namespace

void RequestInstallerStop() {
    gStopRequested.store(true, std::memory_order_relaxed);
}

bool InstallerStopRequested() {
    return gStopRequested.load(std::memory_order_relaxed);
}

void ClearInstallerStop() {
    gStopRequested.store(false, std::memory_order_relaxed);
}

void PauseDispatching(InstallerHost& host, uint32 ms) {
    constexpr uint32 kSliceMs = 20;
    while (ms > 0 && !InstallerStopRequested()) {
        host.DispatchRound();
        const uint32 slice = std::min(ms, kSliceMs);
        host.Sleep(slice);
        ms -= slice;
    }
}

namespace {

// The program file is there: "X.exe" stands for "X" when only that exists, as the platform
// starts programs.
bool ProgramExists(const char* path) {
    if (!path || XFileExists(path)) return path != nullptr;
    const size_t n = std::strlen(path);
    return n > 4 && XString(path + n - 4).Compare(".exe", false) == 0 && XFileExists(std::string(path, n - 4).c_str());
}

}  // namespace

InstallerHost::~InstallerHost() = default;

void InstallerHost::SetProgress(const char*, int32) {}

void InstallerHost::DispatchRound() {}

void InstallerHost::Sleep(uint32 ms) {
    Snooze(ms);
}

bool InstallerHost::IsXPEmbedded() {
    return ::IsXPEmbedded();
}

XResult InstallerHost::LaunchApp(const char* path) {
    if (!ProgramExists(path)) return kXErrFailed;
    const XString folder = ferrule::ParentFolder(path);
    // The file just tested is the one started (a bare name would be looked for on PATH),
    // with no argument but its own path (argv[0]); the platform reaps it once it ends.
    const std::string program = ferrule::HostPath(path).string();
    return platform::LaunchDetached(program, {}, folder.CStr(), nullptr) == kXOk ? kXOk : kXErrFailed;
}

XResult InstallerHost::InstallDriver(const char* hardwareId, const char* infPath) {
    return ::InstallDriver(hardwareId, infPath);
}

XResult InstallerHost::QuitApp(const char* moduleName, const char* windowTitle) {
    return ShutdownApp(moduleName, windowTitle, *this);
}

XResult InstallerHost::RunExternalInstaller(const char* path, bool asynchronous) {
    return ::RunExternalInstaller(path, asynchronous, *this);
}

XResult InstallerHost::CreateShortcut(const char* target, const char* linkFile, const char* description,
                                      const char* icon, const platform::DriveAccess* access) {
    return ::CreateShortcut(target, linkFile, description, icon, access);
}

bool InstallerHost::AttachDisplayDevices() {
    return ::AttachDisplayDevices();
}

int32 InstallerHost::AddFontResource(const char*) {
    return 0;
}

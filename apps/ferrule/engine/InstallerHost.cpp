#include "engine/InstallerHost.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/XLog.h"
#include "core/XThreads.h"
#include "engine/InstallerPaths.h"
#include "juce/base/XFileOps.h"
#include "engine/InstallerSystem.h"
#include "engine/UserProcesses.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"
#include "platform/Process.h"

XResult DeleteTemporaryFolder(const InstallerState& state) {
    // The folder a script named is looked at and deleted through the machine's drives opened
    // now, never by its name: a link swapped in above it leads nowhere off the drives.
    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    const std::filesystem::path folder = platform::ToHostPath(state.tempFolder.CStr());
    struct stat st {};
    if (!drives.Status(folder, st, true)) return errno == ENOENT ? kXErrMissing : kXErrFailed;
    if (!S_ISDIR(st.st_mode)) return kXErrMissing;
    if (!state.tempFolderOwned) return kXErrFailed;
    return drives.RemoveTree(folder) ? kXOk : kXErrFailed;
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

std::unique_ptr<const platform::DriveAccess> MachineDrivesNow() {
    return std::make_unique<const platform::DriveAccess>(platform::ResolveMachineFolders());
}

namespace {

// One slice of a wait below the host (RunExternalInstaller, ShutdownApp): a dispatch round,
// then a pause of ms (none for 0); false once a stop has been asked.
std::function<bool(uint32)> WaitSlice(InstallerHost& host) {
    return [&host](uint32 ms) {
        host.DispatchRound();
        if (ms > 0) host.Sleep(ms);
        return !InstallerStopRequested();
    };
}

}  // namespace

void PauseDispatching(InstallerHost& host, uint32 ms) {
    constexpr uint32 kSliceMs = 20;
    while (ms > 0 && !InstallerStopRequested()) {
        host.DispatchRound();
        const uint32 slice = std::min(ms, kSliceMs);
        host.Sleep(slice);
        ms -= slice;
    }
}

InstallerHost::~InstallerHost() = default;

void InstallerHost::SetProgress(const char*, int32) {}

void InstallerHost::DispatchRound() {}

void InstallerHost::Sleep(uint32 ms) {
    Snooze(ms);
}

bool InstallerHost::IsXPEmbedded() {
    return ::IsXPEmbedded();
}

XResult InstallerHost::LaunchApp(const char* path, const platform::DriveAccess* access) {
    // The file is opened through the drives at the moment of the start and that file is
    // started, in its folder as the drives reach it, with no argument but its own path
    // (argv[0]); the platform reaps it once it ends.
    std::unique_ptr<const platform::DriveAccess> drives;
    if (!access) access = (drives = MachineDrivesNow()).get();
    platform::OpenedProgram program;
    if (!path || !platform::OpenProgram(*access, path, program)) return kXErrFailed;
    return platform::LaunchDetachedAt(program.file, program.folder, program.host, {}, nullptr) == kXOk ? kXOk
                                                                                                       : kXErrFailed;
}

XResult InstallerHost::InstallDriver(const char* hardwareId, const char* infPath) {
    return ::InstallDriver(hardwareId, infPath);
}

XResult InstallerHost::QuitApp(const char* moduleName, const char* windowTitle) {
    return ShutdownApp(moduleName, windowTitle, WaitSlice(*this));
}

XResult InstallerHost::RunExternalInstaller(const char* path, bool asynchronous, const platform::DriveAccess* access) {
    std::unique_ptr<const platform::DriveAccess> drives;
    if (!access) access = (drives = MachineDrivesNow()).get();
    return ::RunExternalInstaller(path, asynchronous, WaitSlice(*this), *access);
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

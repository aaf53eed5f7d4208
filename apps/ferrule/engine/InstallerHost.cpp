#include "engine/InstallerHost.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/XLog.h"
#include "core/XThreads.h"
#include "engine/InstallerPaths.h"
#include "juce/XFileOps.h"
#include "engine/InstallerSystem.h"
#include "platform/Process.h"

XResult DeleteTemporaryFolder(const InstallerState& state) {
    if (!XFolderExists(state.tempFolder.CStr())) return kXErrMissing;
    if (!state.tempFolderOwned) return kXErrFailed;
    return XDeleteDirectoryRecursive(state.tempFolder.CStr());
}

void PauseDispatching(InstallerHost& host, uint32 ms) {
    constexpr uint32 kSliceMs = 20;
    while (ms > 0) {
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

XResult InstallerHost::LaunchApp(const char* path) {
    if (!XFileExists(path)) return kXErrFailed;
    const XString folder = ferrule::ParentFolder(path);
    // The file just tested is the one started (a bare name would be looked for on PATH);
    // the platform reaps it once it ends.
    const std::string program = ferrule::HostPath(path).string();
    return platform::LaunchDetached(program, {path}, folder.CStr(), nullptr) == kXOk ? kXOk : kXErrFailed;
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
                                      const char* icon) {
    return ::CreateShortcut(target, linkFile, description, icon);
}

bool InstallerHost::AttachDisplayDevices() {
    return ::AttachDisplayDevices();
}

int32 InstallerHost::AddFontResource(const char*) {
    return 0;
}

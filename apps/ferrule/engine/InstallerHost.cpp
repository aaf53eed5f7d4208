#include "engine/InstallerHost.h"

#include <string>
#include <vector>

#include "core/XLog.h"
#include "core/XThreads.h"
#include "engine/InstallerFiles.h"
#include "engine/InstallerSystem.h"
#include "platform/Process.h"

XResult DeleteTemporaryFolder(const InstallerState& state) {
    if (!ferrule::FolderExists(state.tempFolder.CStr())) return kXErrMissing;
    if (!state.tempFolderOwned) return kXErrFailed;
    return ferrule::DeleteDirectoryRecursive(state.tempFolder.CStr());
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
    if (!ferrule::FileExists(path)) return kXErrFailed;
    const XString folder = ferrule::ParentFolder(path);
    platform::LaunchDetached(path, {path}, folder.CStr(), nullptr);
    return kXOk;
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

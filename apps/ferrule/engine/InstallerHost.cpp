#include "engine/InstallerHost.h"

#include <string>
#include <vector>

#include "core/XLog.h"
#include "core/XThreads.h"
#include "engine/InstallerPaths.h"
#include "juce/XFileOps.h"
#include "platform/Process.h"

XResult DeleteTemporaryFolder(const InstallerState& state) {
    if (!XFolderExists(state.tempFolder.CStr())) return kXErrMissing;
    if (!state.tempFolderOwned) return kXErrFailed;
    return XDeleteDirectoryRecursive(state.tempFolder.CStr());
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
    // The file just tested is the one started (a bare name would be looked for on PATH).
    const std::string program = ferrule::HostPath(path).string();
    return platform::LaunchProgram(program, {path}, folder.CStr(), nullptr) == kXOk ? kXOk : kXErrFailed;
}

#include "engine/SelfUpdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/XApplication.h"
#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XProgramFolder.h"
#include "engine/InstallFlow.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "engine/PackageRows.h"
#include "engine/ProductSwap.h"
#include "juce/base/XFileOps.h"
#include "juce/base/XRegistryValues.h"
#include "platform/DriveAccess.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Power.h"
#include "platform/Process.h"
#include "platform/Threads.h"

namespace {

constexpr const char* kMissingPath = "error";
constexpr uint32 kWaitSliceMs = 20;

XString PrefText(const char* name) {
    return ReadRegistryString(kInstallerPrefsKey, name, kMissingPath);
}

XString WithEnding(const XString& path, const char* ending) {
    XString text = path;
    text += ending;
    return text;
}

// The three paths as the swap records them: an existing folder, its path with ".bak" and
// its path with ".new".
bool IsRecordedSwap(const XString& defaultPath, const XString& backupPath, const XString& buildPath) {
    return !defaultPath.IsEmpty() && XFolderExists(defaultPath.CStr()) &&
           backupPath.Compare(WithEnding(defaultPath, ".bak"), false) == 0 &&
           buildPath.Compare(WithEnding(defaultPath, ".new"), false) == 0;
}

// Whether the recorded swap is the installer's own on this machine: the installed path is
// the installer's installed folder, a folder reached through the held drives, and the two
// folders beside it are reached through them too (there or missing) with every link
// followed inside them (each is renamed or deleted, and the program started from the
// installed path). The preferences are written by whatever writes the registry, an install
// script included. The step acts through the same drives, so a link swapped in after this
// look leads nowhere off them.
bool IsOwnSwapOnMachine(const platform::DriveAccess& drives, const XString& defaultPath, const XString& backupPath,
                        const XString& buildPath) {
    const std::filesystem::path installed = platform::ToHostPath(InstallerInstalledFolder().CStr()).lexically_normal();
    if (platform::ToHostPath(defaultPath.CStr()).lexically_normal() != installed) return false;
    if (!IsFolderThrough(drives, defaultPath)) return false;
    for (const XString* path : {&backupPath, &buildPath}) {
        struct stat st {};
        if (!drives.Status(platform::ToHostPath(path->CStr()), st, true) && errno != ENOENT) return false;
    }
    return true;
}

// The file's bytes, read through the held drives when it lies on them (else by its name);
// "" when it cannot be read.
std::string ReadFileBytes(const platform::DriveAccess& drives, const std::filesystem::path& file) {
    if (!drives.Holds(file)) {
        // Off the held drives: read as a regular file only (never waiting on a FIFO), within
        // the bound every log keeps; anything else reads as empty.
        std::string bytes;
        if (platform::ReadRegularFile(file, bytes, kLogMostBytes) != 0) bytes.clear();
        return bytes;
    }
    std::string bytes;
    const platform::OwnedFd in(drives.Open(file, O_RDONLY | O_CLOEXEC));
    char chunk[8192];
    for (ssize_t n; in.fd >= 0 && (n = ::read(in.fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.append(chunk, size_t(n));
    }
    return bytes;
}

// Writes the bytes to a new file beside the target through the held drives and puts it in
// the target's place: whatever stood there, a link included, is replaced itself.
bool ReplaceFileThrough(const platform::DriveAccess& drives, const std::filesystem::path& target,
                        const std::string& bytes) {
    const std::string leaf = target.filename().string();
    std::filesystem::path temp;
    platform::OwnedFd out;
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        temp = target.parent_path() / XTempNameBeside(leaf, attempt);
        out = platform::OwnedFd(drives.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.fd < 0 && errno != EEXIST) return false;
    }
    if (out.fd < 0) return false;
    bool written = true;
    for (size_t put = 0; written && put < bytes.size();) {
        const ssize_t n = ::write(out.fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) put += size_t(n);
    }
    if (::close(out.Release()) != 0) written = false;
    if (written && drives.Rename(temp, target)) return true;
    (void)drives.RemoveFile(temp);
    return false;
}

// The relaunch value goes, so that the next start is an ordinary one.
void ClearRelaunch(XLog* log) {
    LogPrintfTo(log, "Deleting install update reg keys...");
    if (DeleteRegKeyVal(kInstallerPrefsKey, kPrefInstallUpdateRelaunch) != kXOk)
        LogPrintfTo(log, "%s could not be deleted", kPrefInstallUpdateRelaunch);
}

}  // namespace

XResult RunSequence(const char* listPath, InstallerState& state, InstallerHost& host, InstallerDialogs& dialogs) {
    PackageRecordList records;
    if (!ParsePackageFile(listPath, records, false) || records.Count() == 0) {
        LogPrintf("The self-update list %s could not be read", listPath);
        return kXErrFailed;
    }
    InstallFlow flow(state, host, dialogs, records);
    XString text;
    for (int32 i = 0; i < records.Count(); ++i) {
        const PackageRecord& record = *records.At(i);
        const XResult result = flow.InstallPackage(record.name.CStr(), record.module.CStr(), record.windowTitle.CStr());
        if (result == kXErrFailed) {
            text.Format("An error occurred while installing the package %s.", record.name.CStr());
            dialogs.ShowMessage("Error", WithFailureReason(text.CStr(), state).CStr(), "OK");
            return kXErrFailed;
        }
        if (result != kXOk) continue;  // cancelled, or a driver failed: nothing is recorded
        host.SetProgress("Updating installation record...", 100);
        if (WritePackageRecordEntry(record.name.CStr(), record.version.CStr()) != kXOk) {
            text.Format("Package %s install failed. Could not update installation record.", record.name.CStr());
            host.SetProgress(text.CStr(), -1);
            return kXErrFailed;
        }
        text.Format("Installation of %s complete.", record.name.CStr());
        host.SetProgress(text.CStr(), 100);
    }
    return kXOk;
}

XString InstallerInstalledFolder() {
    return ferrule::JoinPath(XString(platform::SpecialFolderPath(platform::SpecialFolder::ProgramFiles).c_str()),
                             kInstallerFolderName);
}

XString CurrentModuleName() {
    const uint32 self = platform::CurrentProcessId();
    for (const platform::ProcessInfo& p : platform::EnumerateProcesses())
        if (p.pid == self) return XString(p.moduleName.c_str());
    return XString();
}

bool WaitForOtherInstances(const char* moduleName, uint32 limitMs, InstallerHost& host) {
    const std::string module = moduleName ? moduleName : "";
    const uint32 self = platform::CurrentProcessId();
    // A program of another machine root of this host is not this machine's installer; one
    // whose program cannot be read counts.
    auto othersRun = [&] {
        for (const platform::ProcessInfo& p : platform::EnumerateProcesses()) {
            if (p.pid == self || !platform::ModuleNameMatches(p.moduleName, module)) continue;
            if (!p.executable.empty() && !platform::IsPathOnMachine(p.executable.string())) continue;
            if (platform::IsProcessRunning(p.pid)) return true;
        }
        return false;
    };
    // The limit is wall-clock time: looking through the processes takes time of its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (othersRun()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        host.DispatchRound();
        host.Sleep(uint32(std::min<int64_t>(kWaitSliceMs, left)));
    }
    return true;
}

RelaunchOutcome RunRelaunchStep(const XString& rootFolder, const char* moduleName, InstallerHost& host) {
    // The old installer pauses before it ends: the folders are renamed once it is gone.
    const auto waitStart = std::chrono::steady_clock::now();
    const bool ended = WaitForOtherInstances(moduleName, kOldInstallerWaitMs, host);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waitStart);

    const XString logPath = ferrule::JoinPath(rootFolder, kRelaunchLogName);
    // Beside the program's log, beneath the folder the program holds (rootFolder is where it
    // lies).
    XLog* log = OpenLogInProgramFolder(kRelaunchLogName, logPath.CStr(), true);
    LogPrintfTo(log, "Root Folder %s", rootFolder.CStr());
    LogPrintfTo(log, "This is an installer update relaunch");
    if (ended)
        LogPrintfTo(log, "The old installer ended after %d ms", int(waited.count()));
    else
        LogPrintfTo(log, "The old installer still runs after %d ms", int(waited.count()));

    const XString defaultPath = PrefText(kPrefInstallUpdateDefaultPath);
    const XString backupPath = PrefText(kPrefInstallUpdateBackupPath);
    const XString buildPath = PrefText(kPrefInstallUpdateBuildPath);
    LogPrintfTo(log, "defaultPath: %s, backupPath: %s, buildPath: %s", defaultPath.CStr(), backupPath.CStr(),
                buildPath.CStr());

    // The recorded folders are looked at and acted on through the drives held for the step.
    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    RelaunchOutcome outcome = RelaunchOutcome::Quit;
    // Set once the paths are a swap's: the installed folder, where the log is kept.
    bool keepLog = false;
    XString launch;
    if (defaultPath == kMissingPath || backupPath == kMissingPath || buildPath == kMissingPath) {
        LogPrintfTo(log, "An install update path is missing: nothing is renamed");
        ClearRelaunch(log);
    } else if (!IsRecordedSwap(defaultPath, backupPath, buildPath)) {
        LogPrintfTo(log, "The install update paths are not those of a swap: nothing is renamed");
        ClearRelaunch(log);
        outcome = RelaunchOutcome::StartNormally;
    } else if (!IsOwnSwapOnMachine(drives, defaultPath, backupPath, buildPath)) {
        LogPrintfTo(log, "The install update folder %s is not the installer's own on this machine: nothing is renamed",
                    defaultPath.CStr());
        ClearRelaunch(log);
        outcome = RelaunchOutcome::StartNormally;
    } else if (!IsFolderThrough(drives, buildPath)) {
        // Nothing to swap in: the swap was done by an earlier run cut off before it cleared
        // the relaunch value, or the update is gone. The backup may be the only copy of the
        // old installer, so it stays, and the installer in place starts.
        LogPrintfTo(log, "The install update folder %s is not there: nothing is renamed", buildPath.CStr());
        ClearRelaunch(log);
        outcome = RelaunchOutcome::StartNormally;
    } else {
        keepLog = true;
        if (IsFolderThrough(drives, backupPath)) {
            TestPausePoint("backup");
            const bool deleted = drives.RemoveTree(platform::ToHostPath(backupPath.CStr()));
            LogPrintfTo(log, "XDeleteDirectoryRecursive: %s %s", backupPath.CStr(), deleted ? "successful" : "failed");
        }
        // Noted like the ordinary swap: a start after a crash between the two renames puts
        // the installed folder back whole (RepairInterruptedSwap).
        NoteSwapStart(drives, defaultPath, buildPath);
        // Each move's line is written as that move is made.
        const FolderSwap swap = SwapFolderIntoPlace(
            drives, defaultPath, buildPath, backupPath, "relaunch",
            [](const XString& from, const XString& to, void* user) {
                LogPrintfTo(static_cast<XLog*>(user), "XRenameDirectory: %s to %s", from.CStr(), to.CStr());
            },
            log);
        if (!swap.swapped) {
            LogPrintfTo(log, "XRenameDirectory from %s to %s, error code %d", swap.failedFrom.CStr(),
                        swap.failedTo.CStr(), swap.error);
            if (swap.triedPutBack) {
                // The installed installer went back to its place rather than staying in the
                // backup folder with nothing at its path.
                if (swap.putBack == kXOk)
                    LogPrintfTo(log, "XRenameDirectory: %s back to %s", backupPath.CStr(), defaultPath.CStr());
                else
                    LogPrintfTo(log, "XRenameDirectory from %s back to %s, error code %d", backupPath.CStr(),
                                defaultPath.CStr(), swap.putBackError);
            }
            EndSwapNote(drives, defaultPath, false);
            ClearRelaunch(log);
        } else {
            EndSwapNote(drives, defaultPath, true);
            if (swap.oldAtNewPath) {
                // The build folder's path holds the old installer now: it is kept.
                LogPrintfTo(log, "The old installer stays at %s: it could not be moved to %s", buildPath.CStr(),
                            backupPath.CStr());
            } else {
                LogPrintfTo(log, "Deleting temp install update folder");
                if (IsFolderThrough(drives, buildPath) && !drives.RemoveTree(platform::ToHostPath(buildPath.CStr())))
                    LogPrintfTo(log, "%s could not be deleted", buildPath.CStr());
            }
            ClearRelaunch(log);
            launch = ferrule::JoinPath(defaultPath, kInstallerProgram);
            LogPrintfTo(log, "Launching app %s...", launch.CStr());
        }
    }
    CloseLog(log);
    // The new installer deletes the temporary folder as it starts: the log is kept beside
    // the installed program first.
    if (keepLog && IsFolderThrough(drives, defaultPath)) {
        const XString kept = ferrule::JoinPath(defaultPath, kRelaunchLogName);
        // Written through the drives over whatever stands there, a link itself rather than
        // where it leads.
        const std::string text = ReadFileBytes(drives, platform::ToHostPath(logPath.CStr()));
        if (!ReplaceFileThrough(drives, platform::ToHostPath(kept.CStr()), text))
            LogPrintf("The relaunch log could not be kept as %s", kept.CStr());
    }
    if (!launch.IsEmpty() && host.LaunchApp(launch.CStr(), &drives) != kXOk)
        LogPrintf("%s could not be launched", launch.CStr());
    return outcome;
}

bool ResumeOwnUpdate(InstallerState& state) {
    if (state.ownUpdateFolder.IsEmpty()) return false;
    state.productFolder = state.ownUpdateFolder;
    state.ownUpdateFolder = XString();
    state.installingItself = true;
    state.swapPending = true;
    return true;
}

bool LaunchTemporaryInstaller(const InstallerState& state, InstallerHost& host) {
    if (!state.runningFromInstalledLocation || !state.installingItself || !state.swapPending) return false;
    const XString program = ferrule::JoinPath(state.tempFolder, kTemporaryInstallerProgram);
    LogPrintf("Launching temp dir Ferrule: %s", program.CStr());
    if (host.LaunchApp(program.CStr()) == kXOk) return true;
    LogPrintf("The installer copy %s could not be launched", program.CStr());
    return false;
}

void XPEPowerAction(const InstallerState& state, InstallerHost& host) {
    if (!state.restartRequested && !state.shutdownRequested) return;
    const bool restart = state.restartRequested;
    const char* what = restart ? "restart" : "shutdown";
    if (!host.IsXPEmbedded()) {
        LogPrintf("XPEPowerAction: no %s outside the embedded system", what);
        return;
    }
    std::string command;
    switch (platform::RequestPowerAction(restart ? platform::PowerRequest::Restart : platform::PowerRequest::Shutdown,
                                         &command)) {
        case platform::PowerResult::Started: LogPrintf("XPEPowerAction: %s started: %s", what, command.c_str()); break;
        case platform::PowerResult::NotAvailable:
            LogPrintf("XPEPowerAction: %s is not available on this system", what);
            break;
        case platform::PowerResult::Refused:
            LogPrintf("XPEPowerAction: %s refused: %s lies outside the machine", what, command.c_str());
            break;
        case platform::PowerResult::Failed:
            LogPrintf("XPEPowerAction: %s could not be started: %s", what, command.c_str());
            break;
    }
}

#include "engine/InstallerSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "engine/PackageRows.h"
#include "juce/base/XFileOps.h"
#include "engine/InstallerHost.h"
#include "engine/SelfUpdate.h"
#include "juce/base/XRegistryValues.h"
#include "platform/AppWindows.h"
#include "platform/Displays.h"
#include "platform/DriveAccess.h"
#include "platform/Drivers.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/ShellLinks.h"
#include "platform/Threads.h"
#include "platform/Time.h"

namespace {

constexpr uint32 kWindowWaitMs = 30000;
constexpr uint32 kWindowPollMs = 50;
// How often a waited-for program is looked at; the host's sleep between the looks keeps the
// window answering.
constexpr uint32 kProgramPollMs = 20;
// How long a process asked to end (SIGTERM) has before it is killed.
constexpr uint32 kTerminateGraceMs = 2000;

uint64 NowMs() {
    return platform::PerformanceCounter() / 1000000ull;
}

// Polls every 50 ms, with one dispatch round of the host each time, until done answers
// true, the time is up or a stop is asked. The host's sleep keeps the window answering
// meanwhile.
template <typename Done>
void WaitDispatching(InstallerHost& host, uint32 limitMs, Done done) {
    const uint64 start = NowMs();
    while (!done() && NowMs() - start < limitMs && !InstallerStopRequested()) {
        host.DispatchRound();
        host.Sleep(kWindowPollMs);
    }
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

XResult ShutdownApp(const char* moduleName, const char* windowTitle, InstallerHost& host) {
    const std::string module = moduleName ? moduleName : "";
    const std::string title = windowTitle ? windowTitle : "";
    if (!title.empty()) {
        switch (platform::AskWindowsToClose(title)) {
            case platform::CloseRequest::Sent:
                WaitDispatching(host, kWindowWaitMs, [&] { return platform::WindowsWithTitle(title).empty(); });
                break;
            case platform::CloseRequest::NoDisplay: {
                // No window can be asked: the application's processes are asked to end.
                std::vector<uint32> asked;
                for (const uint32 pid : platform::ProcessesWithModule(module))
                    if (platform::SignalTerminate(pid)) asked.push_back(pid);
                WaitDispatching(host, kWindowWaitMs, [&] {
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
        if (InstallerStopRequested()) {
            LogPrintf("ShutdownApp: Stopped while %s was asked to quit", module.c_str());
            return kXErrFailed;
        }
    }
    const std::vector<platform::ProcessInfo> all = platform::EnumerateProcesses();
    if (all.empty()) return kXErrFailed;
    LogPrintf("ShutdownApp: Found %d processes", int(all.size()));
    for (const platform::ProcessInfo& p : all) {
        host.DispatchRound();
        (void)KillProcess(&p, module.c_str());  // logs its own failure; the next one is tried
    }
    return kXOk;
}

XResult InstallDriver(const char* hardwareId, const char* infPath) {
    const char* id = hardwareId ? hardwareId : "";
    const char* inf = infPath ? infPath : "";
    LogPrintf("Updating Driver: %s", inf);
    switch (platform::InstallDriverFromInf(id, inf)) {
        case platform::DriverInstall::Installed: return kXOk;
        case platform::DriverInstall::InfNotFound: LogPrintf("Driver Install Error: File not found: %s", inf); break;
        case platform::DriverInstall::NoSuchDevice: LogPrintf("Driver Install Error: No Such Device: %s", id); break;
        case platform::DriverInstall::NotAnInf:
        case platform::DriverInstall::RecordFailed: break;
    }
    return kXErrFailed;
}

XResult RunExternalInstaller(const char* path, bool asynchronous, InstallerHost& host,
                             const platform::DriveAccess& access) {
    LogPrintf("Launching App: %s", path ? path : "");
    // The file opened through the held folders now is the one started: never a name looked
    // for on PATH, nor whatever a link swapped in meanwhile leads to.
    platform::OpenedProgram program;
    const bool opened = path && platform::OpenProgram(access, path, program);
    const XResult r = !opened        ? kXErrFailed
                      : asynchronous ? platform::LaunchDetachedAt(program.file.fd, -1, program.host, {}, nullptr)
                                     : platform::RunAndWaitAt(
                                           program.file.fd, -1, program.host, {},
                                           [&host] {
                                               host.DispatchRound();
                                               host.Sleep(kProgramPollMs);
                                           },
                                           0);
    if (r != kXOk) {
        LogPrintf("RunExternalInstaller failed.");
        return kXErrFailed;
    }
    return kXOk;
}

bool AttachDisplayDevices() {
    const platform::DisplayAttach r = platform::AttachDisplayDevice();
    if (r == platform::DisplayAttach::Attached) return true;
    LogPrintf("AttachDisplayDevices: %s", platform::DisplayAttachText(r));
    return false;
}

XResult CreateShortcut(const char* target, const char* linkFile, const char* description, const char* icon,
                       const platform::DriveAccess* access) {
    const XString folder = ferrule::ParentFolder(target ? target : "");
    const XResult r = platform::CreateShellLink(target ? target : "", linkFile ? linkFile : "", folder.CStr(),
                                                description ? description : "", icon ? icon : "", access);
    return r == kXOk ? kXOk : kXErrFailed;
}

const XString& PlatformName() {
    static const XString name = [] {
        XString n("X86");
#if defined(__x86_64__) || defined(__i386__)
        if (__builtin_cpu_supports("sse2")) n += "_SSE2";
#endif
        return n;
    }();
    return name;
}

bool PlatformMatches(const XString& filter) {
    return filter.IsEmpty() || filter == PlatformName();
}

int32 RegValueType(const char* word) {
    const std::string w = word ? word : "";
    if (w == "STRING" || w == "FLOAT") return kXRegSz;
    if (w == "DWORD") return kXRegDword;
    if (w == "EXPANDABLE_STRING") return kXRegExpandSz;
    if (w == "BINARY") return kXRegBinary;
    return kXRegTypeLimit;
}

namespace {

// A string value of the installer's preferences; "" when missing.
std::string ReadPref(const char* name) {
    platform::RegKey key = 0;
    std::string value;
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Ferrule\\Prefs", key) != kXOk)
        return value;
    if (platform::RegQueryString(key, name, value) != kXOk) value.clear();
    (void)platform::RegCloseKey(key);  // our own open handle
    return value;
}

}  // namespace

namespace {

// The preference that names the product folder while a swap is between its two renames.
constexpr const char* kSwapJournal = "installSwapInProgress";
// What the new folder is (platform::PathIdentity), noted with the swap: after an exchange it
// stands at the product's path, which the folders' names alone cannot tell.
constexpr const char* kSwapNewFolder = "installSwapNewFolder";
// The record entry of the install whose swap this is, noted with the swap and kept after
// it until the install has written its record: a start that finds it after a done swap
// writes it, so that the record names the version in place.
constexpr const char* kSwapRecordPackage = "installSwapRecordPackage";
constexpr const char* kSwapRecordVersion = "installSwapRecordVersion";

void DropPendingRecord() {
    for (const char* name : {kSwapRecordPackage, kSwapRecordVersion})
        if (!ReadPref(name).empty() && DeleteRegKeyVal(kInstallerPrefsKey, name) != kXOk)
            LogPrintf("ERROR: the swap note %s could not be deleted", name);
}

// A note of a swap in progress that stayed would have the next start finish the swap again.
void DropSwapJournal() {
    if (!ReadPref(kSwapNewFolder).empty() && DeleteRegKeyVal(kInstallerPrefsKey, kSwapNewFolder) != kXOk)
        LogPrintf("ERROR: the swap note %s could not be deleted", kSwapNewFolder);
    if (DeleteRegKeyVal(kInstallerPrefsKey, kSwapJournal) != kXOk)
        LogPrintf("ERROR: the swap note %s could not be deleted", kSwapJournal);
}

std::string Identity(const XString& folder) {
    return platform::PathIdentity(platform::ToHostPath(folder.CStr()));
}

// The two folders exchanged in one step: 0, or the system's error number (EINVAL or ENOSYS
// when the file system cannot exchange).
int Exchange(const XString& a, const XString& b) {
    return platform::ExchangePaths(platform::ToHostPath(a.CStr()), platform::ToHostPath(b.CStr()));
}

// Ends the record entry that a cut-off install left noted: written when its version is in
// place, else dropped. Kept for the next start when the write fails.
void FinishPendingRecord(const std::string& package, const std::string& version, bool inPlace) {
    if (inPlace && !version.empty()) {
        if (WritePackageRecordEntry(package.c_str(), version.c_str()) != kXOk) {
            LogPrintf("Interrupted install of %s: the installation record could not be set to version %s",
                      package.c_str(), version.c_str());
            return;
        }
        LogPrintf("Interrupted install of %s: the installation record now names version %s", package.c_str(),
                  version.c_str());
    } else {
        LogPrintf("Interrupted install of %s: version %s is not in place; the installation record stays as it was",
                  package.c_str(), version.c_str());
    }
    DropPendingRecord();
}

XString WithEnding(const XString& folder, const char* ending) {
    XString path = folder;
    path += ending;
    return path;
}

// Writes the folder's tree (or, without wholeTree, its entries) to the disk; false
// (logged) when it cannot.
bool FlushFolder(const XString& folder, bool wholeTree) {
    if (platform::FlushToDisk(platform::ToHostPath(folder.CStr()), wholeTree)) return true;
    LogPrintf("Could not write %s to the disk", folder.CStr());
    return false;
}

}  // namespace

bool NoteSwapStart(const XString& productFolder, const XString& newFolder) {
    FlushFolder(newFolder, true);
    // The new folder's identity first: a note of the swap without it is read as an older
    // run's, whose folders only ever moved by renames.
    const std::string identity = Identity(newFolder);
    if ((identity.empty() || CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kSwapNewFolder, identity.c_str()) == kXOk) &&
        CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kSwapJournal, productFolder.CStr()) == kXOk)
        return true;
    LogPrintf("The swap of %s could not be noted", productFolder.CStr());
    return false;
}

FolderSwap SwapFolderIntoPlace(const XString& productFolder, const XString& newFolder, const XString& backupFolder,
                               const char* pausePoint, const platform::DriveAccess* access) {
    FolderSwap out;
    // Through held folders when given: a link swapped in on the way leads nowhere else.
    auto exchange = [access](const XString& a, const XString& b) {
        if (!access) return Exchange(a, b);
        return access->Rename(platform::ToHostPath(a.CStr()), platform::ToHostPath(b.CStr()), RENAME_EXCHANGE) ? 0
                                                                                                               : errno;
    };
    auto move = [access](const XString& from, const XString& to, bool replace) {
        if (!access) return XMoveFile(from.CStr(), to.CStr(), replace);
        return access->Rename(platform::ToHostPath(from.CStr()), platform::ToHostPath(to.CStr()),
                              replace ? 0 : RENAME_NOREPLACE)
                   ? kXOk
                   : kXErrFailed;
    };
    auto fail = [&out](const XString& from, const XString& to) {
        out.failedFrom = from;
        out.failedTo = to;
        out.failure = kXErrFailed;
        return out;
    };
    const int exchanged = XFolderExists(productFolder.CStr()) && XFolderExists(newFolder.CStr())
                              ? exchange(newFolder, productFolder)
                              : ENOENT;
    if (exchanged == 0) {
        // The new folder is in place; the old one stands at the new folder's path.
        TestPausePoint(pausePoint);
        if (move(newFolder, backupFolder, true) == kXOk) {
            out.swapped = true;
            return out;
        }
        if (exchange(newFolder, productFolder) == 0) return fail(productFolder, backupFolder);
        // Neither way: the new folder stays in place, the old one beside it.
        LogPrintf("XRenameDirectory from %s to %s failed: the old folder stays at %s", newFolder.CStr(),
                  backupFolder.CStr(), newFolder.CStr());
        out.swapped = true;
        out.oldAtNewPath = true;
        return out;
    }
    if (exchanged != EINVAL && exchanged != ENOSYS) {
        // A folder missing, or the exchange refused for another reason: nothing has moved.
        return XFolderExists(productFolder.CStr()) ? fail(newFolder, productFolder) : fail(productFolder, backupFolder);
    }
    // This file system cannot exchange: two renames.
    if (move(productFolder, backupFolder, true) != kXOk) return fail(productFolder, backupFolder);
    TestPausePoint(pausePoint);
    if (move(newFolder, productFolder, true) == kXOk) {
        out.swapped = true;
        return out;
    }
    // The old folder goes back to its place: the product is never left without a folder at
    // its path.
    fail(newFolder, productFolder);
    out.triedPutBack = true;
    out.putBack = move(backupFolder, productFolder, false);
    return out;
}

void EndSwapNote(const XString& productFolder, bool swapped) {
    FlushFolder(ferrule::ParentFolder(productFolder.CStr()), false);
    // A product left without its folder keeps the note for the next start. A failed swap
    // leaves the old version in place: the record entry noted for the new one goes first.
    if (!XFolderExists(productFolder.CStr())) return;
    if (!swapped) DropPendingRecord();
    DropSwapJournal();
}

XResult SwapInstallFolders(InstallerState& state, const platform::DriveAccess* access) {
    // The new folder is the product folder (its path ends ".new"); the old one is its path
    // without that ending.
    const XString newFolder = state.productFolder;
    XString oldFolder = newFolder;
    const uint32 n = oldFolder.Length();
    if (n > 4 && std::string(oldFolder.CStr() + n - 4) == ".new") oldFolder.SetLength(n - 4);
    const XString backupFolder = WithEnding(oldFolder, ".bak");

    const bool backupDeleted =
        !XFolderExists(backupFolder.CStr()) || (access ? access->RemoveTree(platform::ToHostPath(backupFolder.CStr()))
                                                       : XDeleteDirectoryRecursive(backupFolder.CStr()) == kXOk);
    if (!backupDeleted) LogPrintf("XDeleteDirectoryRecursive: %s could not be deleted", backupFolder.CStr());
    if (state.installingItself) {
        if (state.runningFromInstalledLocation) {
            // The running installer's own folder: the copy started from the temporary
            // folder at quit swaps it (the relaunch step).
            WriteRegistryDword(kInstallerPrefsKey, kPrefInstallUpdateRelaunch, 1);
            const XResult noted[] = {
                CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kPrefInstallUpdateDefaultPath, oldFolder.CStr()),
                CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kPrefInstallUpdateBackupPath, backupFolder.CStr()),
                CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kPrefInstallUpdateBuildPath, newFolder.CStr())};
            for (const XResult r : noted) {
                if (r == kXOk) continue;
                LogPrintf("ERROR: the installer update could not be noted for the relaunch");
                return kXErrFailed;
            }
            return kXOk;
        }
        LogPrintf("This is an installer update run remotely.");
    } else {
        LogPrintf("This is not an installer update.");
        if (!state.runningFromInstalledLocation) LogPrintf("This is an installer update run remotely.");
    }

    // A swap that cannot be noted is not started: the registry that would not take the note
    // would not take the new version's record either, and the product would run a version
    // its record does not name. The old folder stays in place with its record.
    bool noted = NoteSwapStart(oldFolder, newFolder);
    if (noted && !state.recordName.IsEmpty() && XFolderExists(newFolder.CStr())) {
        // After the note of the swap: a record noted without it is one whose swap was done.
        noted = CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kSwapRecordVersion, state.recordVersion.CStr()) == kXOk &&
                CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kSwapRecordPackage, state.recordName.CStr()) == kXOk;
        if (!noted) {
            DropPendingRecord();
            DropSwapJournal();
        }
    }
    if (!noted) {
        state.failureReason.Format(
            "The registry cannot be written: %s stays the installed version and %s is not swapped in.",
            oldFolder.CStr(), newFolder.CStr());
        LogPrintf("SWAP_INSTALL_FOLDERS: Error - %s", state.failureReason.CStr());
        return kXErrFailed;
    }

    const FolderSwap swap = SwapFolderIntoPlace(oldFolder, newFolder, backupFolder, "swap", access);
    const XResult result = swap.swapped ? kXOk : kXErrFailed;
    if (!swap.swapped) {
        LogPrintf("XRenameDirectory from %s to %s failed", swap.failedFrom.CStr(), swap.failedTo.CStr());
        if (swap.triedPutBack && swap.putBack != kXOk)
            LogPrintf("XRenameDirectory from %s to %s failed", backupFolder.CStr(), oldFolder.CStr());
    }
    EndSwapNote(oldFolder, result == kXOk);
    if (result != kXOk) return result;

    const std::string mainApp = ReadPref("oldMainAppPath");
    if (!mainApp.empty()) {
        LogPrintf("Resetting mainApp pref to %s...", mainApp.c_str());
        if (CopyRegKeyVal(kInstallerPrefsKey, "installUpdateOldMainAppPath", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt",
                          "mainApp", kXRegSz) != kXOk)
            LogPrintf("ERROR: the mainApp pref could not be reset");
        if (DeleteRegKeyVal(kInstallerPrefsKey, "oldMainAppPath") != kXOk)
            LogPrintf("ERROR: the oldMainAppPath pref could not be deleted");
    }
    state.swapPending = false;
    // The installer's own update, waiting for the quit, keeps its copy there.
    // The swap is done either way: a temporary folder that stays is only space.
    if (state.ownUpdateFolder.IsEmpty()) (void)DeleteTemporaryFolder(state);
    return kXOk;
}

void RepairInterruptedSwap() {
    const std::string noted = ReadPref(kSwapJournal);
    const std::string package = ReadPref(kSwapRecordPackage);
    const std::string version = ReadPref(kSwapRecordVersion);
    if (noted.empty()) {
        // The swap was done, and the install was cut off before it wrote its record.
        if (!package.empty()) FinishPendingRecord(package, version, true);
        return;
    }
    const XString product(noted.c_str());
    const XString backup = WithEnding(product, ".bak");
    const XString build = WithEnding(product, ".new");
    // The note is read from the registry, which a package's script may write: the product and
    // the two folders beside it, each renamed here, must lie on the machine with every link
    // followed, or a link beside the product would be moved into its place.
    const XString* const outside = !platform::IsPathOnMachine(noted)           ? &product
                                   : !platform::IsPathOnMachine(backup.CStr()) ? &backup
                                   : !platform::IsPathOnMachine(build.CStr())  ? &build
                                                                               : nullptr;
    if (outside) {
        LogPrintf("Interrupted swap: %s is outside the machine", outside->CStr());
        DropPendingRecord();
        DropSwapJournal();
        return;
    }
    // Whether the new version ends up at the product's path.
    bool swapped = false;
    const std::string newIdentity = ReadPref(kSwapNewFolder);
    if (XFolderExists(product.CStr()) && XFolderExists(build.CStr()) && !newIdentity.empty() &&
        Identity(product) == newIdentity) {
        // Cut after the exchange, before the old folder went on to the backup: the
        // installation record still names the old version, which goes back in one step.
        if (Exchange(product, build) == 0) {
            LogPrintf("Interrupted swap of %s: the old folder is back from %s", product.CStr(), build.CStr());
        } else if (XMoveFile(build.CStr(), backup.CStr(), true) == kXOk) {
            swapped = true;
            LogPrintf("Interrupted swap of %s: the new folder stays, the old one is moved to %s", product.CStr(),
                      backup.CStr());
        } else {
            swapped = true;
            LogPrintf("Interrupted swap of %s: the new folder stays, the old one at %s", product.CStr(), build.CStr());
        }
    } else if (XFolderExists(product.CStr())) {
        // Cut before the folders moved (the new folder is still beside it) or after they
        // did: the product folder is whole.
        swapped = !XFolderExists(build.CStr());
    } else if (XFolderExists(backup.CStr())) {
        // The installation record still names the old version: the old folder goes back.
        if (XMoveFile(backup.CStr(), product.CStr(), false) == kXOk)
            LogPrintf("Interrupted swap of %s: the old folder is back from %s", product.CStr(), backup.CStr());
        else
            LogPrintf("Interrupted swap of %s: %s could not be put back", product.CStr(), backup.CStr());
    } else if (XFolderExists(build.CStr())) {
        swapped = XMoveFile(build.CStr(), product.CStr(), false) == kXOk;
        if (swapped)
            LogPrintf("Interrupted swap of %s: the new folder is moved in from %s", product.CStr(), build.CStr());
        else
            LogPrintf("Interrupted swap of %s: %s could not be moved in", product.CStr(), build.CStr());
    } else {
        LogPrintf("Interrupted swap of %s: neither %s nor %s is there", product.CStr(), backup.CStr(), build.CStr());
    }
    if (XFolderExists(product.CStr())) {
        FlushFolder(ferrule::ParentFolder(product.CStr()), false);
    } else if (XFolderExists(backup.CStr()) || XFolderExists(build.CStr())) {
        return;  // kept for the next start
    }
    if (!package.empty()) FinishPendingRecord(package, version, swapped);
    DropSwapJournal();
}

void EndPendingRecord(InstallerState& state) {
    DropPendingRecord();
    state.recordName = XString();
    state.recordVersion = XString();
}

void TestPausePoint(const char* point) {
    static const char* const wanted = std::getenv("FERRULE_TEST_PAUSE_AT");
    if (!wanted || !point || std::strcmp(wanted, point) != 0) return;
    LogPrintf("Stopped for a test at %s", point);
    ::raise(SIGSTOP);
}

bool MoveFolderContents(const platform::DriveAccess& access, const std::filesystem::path& from,
                        const std::filesystem::path& to) {
    if (!access.MakeFolders(to)) return false;
    // The source folder listed through its own descriptor, never through a link at its name.
    platform::OwnedFd fd(access.Open(from, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) return false;
    DIR* dir = ::fdopendir(fd.fd);
    if (!dir) return false;
    fd.Release();
    std::vector<std::pair<std::string, bool>> entries;  // name, a folder (not a link to one)
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ::closedir(dir);
            return false;
        }
        entries.emplace_back(name, S_ISDIR(st.st_mode));
    }
    ::closedir(dir);
    for (const auto& [name, folder] : entries) {
        const std::filesystem::path source = from / name, target = to / name;
        bool moved;
        if (folder) {
            moved = access.Rename(source, target, RENAME_NOREPLACE) ||
                    (MoveFolderContents(access, source, target) && access.RemoveTree(source));
        } else {
            struct stat st {};
            const bool link = access.Status(source, st, false) && S_ISLNK(st.st_mode);
            moved = link ? access.Rename(source, target, RENAME_NOREPLACE)
                         : access.CopyFile(source, target, false, false, [](const std::string& leaf, int attempt) {
                               return XTempNameBeside(leaf, attempt);
                           });
        }
        if (!moved) return false;
    }
    return true;
}

XResult BackupDirectoryContents(const char* targetFolder, const char* backupFolder,
                                const platform::DriveAccess* access) {
    // Through held folders when given: each name moved where the folders opened lead.
    auto moveFile = [access](const XString& from, const XString& to) {
        if (!access) return XCopyOrMoveFile(from.CStr(), to.CStr(), false, false) == kXOk;
        return XIsExistingFile(from.CStr()) &&
               access->CopyFile(platform::ToHostPath(from.CStr()), platform::ToHostPath(to.CStr()), false, false,
                                [](const std::string& leaf, int attempt) { return XTempNameBeside(leaf, attempt); });
    };
    auto moveFolder = [access, backupFolder](const XString& from, const XString& name) {
        if (!access) return XShellCopy(from.CStr(), backupFolder, false, false) == kXOk;
        const XString to = ferrule::JoinPath(XString(backupFolder), name.CStr());
        return access->Rename(platform::ToHostPath(from.CStr()), platform::ToHostPath(to.CStr()), RENAME_NOREPLACE);
    };
    XString files;
    (void)XListFilesAsText(targetFolder, files, "");  // answers 0: an unreadable folder lists nothing
    bool logSkipped = false;
    uint32 cursor = 0;
    while (cursor < files.Length()) {
        const XString name = files.ReadLine(cursor);
        if (name.IsEmpty()) continue;
        // The running installer's log stays where it is open.
        if (!logSkipped && name.Compare("log.txt", false) == 0) {
            logSkipped = true;
            continue;
        }
        const XString from = ferrule::JoinPath(XString(targetFolder), name.CStr());
        const XString to = ferrule::JoinPath(XString(backupFolder), name.CStr());
        if (!moveFile(from, to)) {
            LogPrintf("BACKUP_DIR: Failed to move file %s to %s", from.CStr(), to.CStr());
            return kXErrFailed;
        }
    }
    XString folders;
    (void)XListFoldersAsText(targetFolder, folders);  // answers 0: an unreadable folder lists nothing
    cursor = 0;
    while (cursor < folders.Length()) {
        const XString name = folders.ReadLine(cursor);
        if (name.IsEmpty()) continue;
        const XString from = ferrule::JoinPath(XString(targetFolder), name.CStr());
        if (!moveFolder(from, name)) {
            LogPrintf("BACKUP_DIR: Failed to move directory %s to %s", from.CStr(), backupFolder);
            return kXErrFailed;
        }
    }
    return kXOk;
}

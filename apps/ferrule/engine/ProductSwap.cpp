// The product folder's swap, its note in the installer's preferences and the start-up's
// repair of a swap cut off part-way, each acting on the folders through held drives.
#include "engine/ProductSwap.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/XLog.h"
#include "engine/InstallerHost.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "juce/base/XRegistryValues.h"
#include "platform/DriveAccess.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {

// The preference that names the product folder while a swap is between its two renames.
constexpr const char* kSwapJournal = "installSwapInProgress";
// What the new folder is (its device and inode, as platform::PathIdentity tells them),
// noted with the swap: after an exchange it stands at the product's path, which the
// folders' names alone cannot tell.
constexpr const char* kSwapNewFolder = "installSwapNewFolder";
// The record entry of the install whose swap this is, noted with the swap and kept after
// it until the install has written its record: a start that finds it after a done swap
// writes it, so that the record names the version in place.
constexpr const char* kSwapRecordPackage = "installSwapRecordPackage";
constexpr const char* kSwapRecordVersion = "installSwapRecordVersion";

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

std::filesystem::path HostOf(const XString& path) {
    return platform::ToHostPath(path.CStr());
}

// What the name stands for now (its last link not followed), reached through the held
// drives: "device:inode", or "" when it cannot be reached.
std::string Identity(const platform::DriveAccess& drives, const XString& folder) {
    struct stat st {};
    if (!drives.Status(HostOf(folder), st, false)) return {};
    return std::to_string(uint64(st.st_dev)) + ":" + std::to_string(uint64(st.st_ino));
}

// The two names exchanged in one step through the held drives: 0, or the system's error
// number (EINVAL or ENOSYS when the file system cannot exchange).
int Exchange(const platform::DriveAccess& drives, const XString& a, const XString& b) {
    return drives.Rename(HostOf(a), HostOf(b), RENAME_EXCHANGE) ? 0 : errno;
}

// A rename through the held drives; without replace, a name already there stays.
XResult Move(const platform::DriveAccess& drives, const XString& from, const XString& to, bool replace) {
    return drives.Rename(HostOf(from), HostOf(to), replace ? 0 : RENAME_NOREPLACE) ? kXOk : kXErrFailed;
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
// (logged) when it cannot. Only written out: nothing is changed there. The tree is walked
// through the held drives; nothing in it that can block (a FIFO) is opened.
bool FlushFolder(const platform::DriveAccess& drives, const XString& folder, bool wholeTree) {
    if (platform::FlushToDisk(drives, HostOf(folder), wholeTree)) return true;
    LogPrintf("Could not write %s to the disk", folder.CStr());
    return false;
}

// Whether the path can be acted on through the held drives: there, or missing. A path off
// the drives, or one a link leads off them, cannot (EXDEV); nor can one whose way holds
// something that is no folder (a FIFO, a file), whose reason is left in error.
bool ReachedThrough(const platform::DriveAccess& drives, const XString& path, int& error) {
    struct stat st {};
    error = 0;
    if (drives.Status(HostOf(path), st, true) || errno == ENOENT) return true;
    error = errno;
    return false;
}

XResult SwapWith(const platform::DriveAccess& drives, InstallerState& state) {
    // The new folder is the product folder (its path ends ".new"); the old one is its path
    // without that ending.
    const XString newFolder = state.productFolder;
    XString oldFolder = newFolder;
    const uint32 n = oldFolder.Length();
    if (n > 4 && std::string(oldFolder.CStr() + n - 4) == ".new") oldFolder.SetLength(n - 4);
    const XString backupFolder = WithEnding(oldFolder, ".bak");

    const bool backupDeleted = !IsFolderThrough(drives, backupFolder) || drives.RemoveTree(HostOf(backupFolder));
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
    bool noted = NoteSwapStart(drives, oldFolder, newFolder);
    if (noted && !state.recordName.IsEmpty() && IsFolderThrough(drives, newFolder)) {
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

    const FolderSwap swap = SwapFolderIntoPlace(drives, oldFolder, newFolder, backupFolder, "swap");
    const XResult result = swap.swapped ? kXOk : kXErrFailed;
    if (!swap.swapped) {
        LogPrintf("XRenameDirectory from %s to %s failed", swap.failedFrom.CStr(), swap.failedTo.CStr());
        if (swap.triedPutBack && swap.putBack != kXOk)
            LogPrintf("XRenameDirectory from %s to %s failed", backupFolder.CStr(), oldFolder.CStr());
    }
    EndSwapNote(drives, oldFolder, result == kXOk);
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

}  // namespace

bool IsFolderThrough(const platform::DriveAccess& drives, const XString& path) {
    struct stat st {};
    return drives.Status(HostOf(path), st, true) && S_ISDIR(st.st_mode);
}

bool NoteSwapStart(const platform::DriveAccess& drives, const XString& productFolder, const XString& newFolder) {
    FlushFolder(drives, newFolder, true);
    // The new folder's identity first: a note of the swap without it is read as an older
    // run's, whose folders only ever moved by renames.
    const std::string identity = Identity(drives, newFolder);
    if ((identity.empty() || CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kSwapNewFolder, identity.c_str()) == kXOk) &&
        CreateRegKeyVal(kInstallerPrefsKey, kXRegSz, kSwapJournal, productFolder.CStr()) == kXOk)
        return true;
    LogPrintf("The swap of %s could not be noted", productFolder.CStr());
    return false;
}

FolderSwap SwapFolderIntoPlace(const platform::DriveAccess& drives, const XString& productFolder,
                               const XString& newFolder, const XString& backupFolder, const char* pausePoint,
                               SwapMoveFn moving, void* user) {
    FolderSwap out;
    auto fail = [&out](const XString& from, const XString& to, int error) {
        out.failedFrom = from;
        out.failedTo = to;
        out.failure = kXErrFailed;
        out.error = error;
        return out;
    };
    auto tell = [&](const XString& from, const XString& to) {
        if (moving) moving(from, to, user);
    };
    const bool productThere = IsFolderThrough(drives, productFolder);
    const bool newThere = productThere && IsFolderThrough(drives, newFolder);
    if (productThere) tell(productFolder, backupFolder);
    const int exchanged = newThere ? Exchange(drives, newFolder, productFolder) : ENOENT;
    if (exchanged == 0) {
        // The new folder is in place; the old one stands at the new folder's path.
        TestPausePoint(pausePoint);
        if (Move(drives, newFolder, backupFolder, true) == kXOk) {
            tell(newFolder, productFolder);
            out.swapped = true;
            return out;
        }
        const int error = errno;
        if (Exchange(drives, newFolder, productFolder) == 0) return fail(productFolder, backupFolder, error);
        // Neither way: the new folder stays in place, the old one beside it.
        LogPrintf("XRenameDirectory from %s to %s failed: the old folder stays at %s", newFolder.CStr(),
                  backupFolder.CStr(), newFolder.CStr());
        out.swapped = true;
        out.oldAtNewPath = true;
        return out;
    }
    if (exchanged != EINVAL && exchanged != ENOSYS) {
        // A folder missing, or the exchange refused for another reason (a link met on the
        // way, say): nothing has moved.
        return productThere ? fail(newFolder, productFolder, exchanged) : fail(productFolder, backupFolder, ENOENT);
    }
    // This file system cannot exchange: two renames.
    if (Move(drives, productFolder, backupFolder, true) != kXOk) return fail(productFolder, backupFolder, errno);
    TestPausePoint(pausePoint);
    tell(newFolder, productFolder);
    if (Move(drives, newFolder, productFolder, true) == kXOk) {
        out.swapped = true;
        return out;
    }
    // The old folder goes back to its place: the product is never left without a folder at
    // its path.
    fail(newFolder, productFolder, errno);
    out.triedPutBack = true;
    out.putBack = Move(drives, backupFolder, productFolder, false);
    if (out.putBack != kXOk) out.putBackError = errno;
    return out;
}

void EndSwapNote(const platform::DriveAccess& drives, const XString& productFolder, bool swapped) {
    FlushFolder(drives, ferrule::ParentFolder(productFolder.CStr()), false);
    // A product left without its folder keeps the note for the next start. A failed swap
    // leaves the old version in place: the record entry noted for the new one goes first.
    if (!IsFolderThrough(drives, productFolder)) return;
    if (!swapped) DropPendingRecord();
    DropSwapJournal();
}

XResult SwapInstallFolders(InstallerState& state, const platform::DriveAccess* access) {
    if (access) return SwapWith(*access, state);
    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    return SwapWith(drives, state);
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
    // the two folders beside it, each renamed here, must lie on the machine's drives with
    // every link followed, or a link beside the product would be moved into its place. They
    // are looked at and moved through the drives held for the repair.
    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    int error = 0;
    const XString* const outside = !ReachedThrough(drives, product, error)  ? &product
                                   : !ReachedThrough(drives, backup, error) ? &backup
                                   : !ReachedThrough(drives, build, error)  ? &build
                                                                            : nullptr;
    if (outside) {
        if (error == EXDEV)
            LogPrintf("Interrupted swap: %s is outside the machine", outside->CStr());
        else
            LogPrintf("Interrupted swap: %s cannot be reached: %s", outside->CStr(), platform::FileErrorText(error));
        DropPendingRecord();
        DropSwapJournal();
        return;
    }
    // Whether the new version ends up at the product's path.
    bool swapped = false;
    const std::string newIdentity = ReadPref(kSwapNewFolder);
    if (IsFolderThrough(drives, product) && IsFolderThrough(drives, build) && !newIdentity.empty() &&
        Identity(drives, product) == newIdentity) {
        // Cut after the exchange, before the old folder went on to the backup: the
        // installation record still names the old version, which goes back in one step.
        if (Exchange(drives, product, build) == 0) {
            LogPrintf("Interrupted swap of %s: the old folder is back from %s", product.CStr(), build.CStr());
        } else if (Move(drives, build, backup, true) == kXOk) {
            swapped = true;
            LogPrintf("Interrupted swap of %s: the new folder stays, the old one is moved to %s", product.CStr(),
                      backup.CStr());
        } else {
            swapped = true;
            LogPrintf("Interrupted swap of %s: the new folder stays, the old one at %s", product.CStr(), build.CStr());
        }
    } else if (IsFolderThrough(drives, product)) {
        // Cut before the folders moved (the new folder is still beside it) or after they
        // did: the product folder is whole.
        swapped = !IsFolderThrough(drives, build);
    } else if (IsFolderThrough(drives, backup)) {
        // The installation record still names the old version: the old folder goes back.
        if (Move(drives, backup, product, false) == kXOk)
            LogPrintf("Interrupted swap of %s: the old folder is back from %s", product.CStr(), backup.CStr());
        else
            LogPrintf("Interrupted swap of %s: %s could not be put back", product.CStr(), backup.CStr());
    } else if (IsFolderThrough(drives, build)) {
        swapped = Move(drives, build, product, false) == kXOk;
        if (swapped)
            LogPrintf("Interrupted swap of %s: the new folder is moved in from %s", product.CStr(), build.CStr());
        else
            LogPrintf("Interrupted swap of %s: %s could not be moved in", product.CStr(), build.CStr());
    } else {
        LogPrintf("Interrupted swap of %s: neither %s nor %s is there", product.CStr(), backup.CStr(), build.CStr());
    }
    if (IsFolderThrough(drives, product)) {
        FlushFolder(drives, ferrule::ParentFolder(product.CStr()), false);
    } else if (IsFolderThrough(drives, backup) || IsFolderThrough(drives, build)) {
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

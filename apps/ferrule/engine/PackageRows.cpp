/*
 * Builds the package list the installer shows and keeps it in step with what gets installed.
 * LoadPackages reads the records and turns them into rows, each with a state worked out from the
 * installation record. Around one row's install, NoteRowInstall must come first and EndRowInstall
 * after it, as they share flags in InstallerState that tell whether the installer is updating
 * itself and whether a folder swap is pending. Writing the record entry and changing the row's
 * state cell are separate steps, and neither does the other.
 */
#include "engine/PackageRows.h"

#include <string>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "engine/PackageList.h"
#include "engine/PackageSources.h"
#include "engine/ProductSwap.h"
#include "juce/base/XFileOps.h"
#include "juce/base/XRegistryValues.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"

namespace {

// Compared with row names to recognize the installer's own package, so the package list must use
// this same name for a self-update to be noticed.
constexpr const char* kInstallerName = "Ferrule";

}  // namespace

// The two states differ from each other only by one space, so the cell's text must not be trimmed
// before this test.
bool PackageRow::IsInstallerRow() const {
    const XString& state = Cell(kCellState);
    return state.Compare(kStateInstaller, true) == 0 || state.Compare(kStateInstallerExtra, true) == 0;
}

// The pointer leads into the row vector, so adding or removing rows can make it invalid.
const PackageRow* PackageRows::Find(const char* name) const {
    for (const PackageRow& row : fRows) {
        if (row.Cell(kCellName).Compare(name, true) == 0) return &row;
    }
    return nullptr;
}

XResult AddPackageRow(PackageRows& rows, const PackageRecord* record, const char* installedVersion, bool needsUpdate) {
    if (!record) return kXErrMissing;
    PackageRow row;
    row.cells[kCellName] = record->name;
    row.cells[kCellText2] = record->text2;
    row.cells[kCellText3] = record->text3;
    row.cells[kCellVersion] = record->version;
    // The order of the tests matters. An external installer gets its blank state whatever its
    // version, and a row that needs no update is settled before "N/A" is looked at. For example,
    // installed 1.0 against listed 1.1 gives "Needs Update", while "N/A" with FREE gives "Not
    // Installed".
    if (record->flags & kPackageInstaller)
        row.cells[kCellState] = (record->flags & kPackageExtra) ? kStateInstallerExtra : kStateInstaller;
    else if (!needsUpdate)
        row.cells[kCellState] = kStateUpToDate;
    else if (XString(installedVersion).Compare("N/A", true) == 0 && (record->flags & kPackageFree))
        row.cells[kCellState] = kStateNotInstalled;
    else
        row.cells[kCellState] = kStateNeedsUpdate;
    row.cells[kCellModule] = record->module;
    row.cells[kCellWindowTitle] = record->windowTitle;
    // Without the flag both cells stay empty, even if the record holds texts for them.
    if (record->flags & kPackageExtra) {
        row.cells[kCellExtraLabel] = record->extraLabel;
        row.cells[kCellExtraScript] = record->extraScript;
    }
    rows.Add(row);
    return kXOk;
}

void AddPackageRows(const PackageRecordList& records, PackageRows& rows, InstallerDialogs& dialogs) {
    for (int32 i = 0; i < records.Count(); ++i) {
        const PackageRecord* record = records.At(i);
        // Read before the null check below because the message's title depends on it too; a null
        // record counts as not installed.
        const XString installed =
            record ? ReadRegistryString(kInstallationRecordKey, record->name.CStr(), "") : XString();
        XResult result = kXOk;
        if (!record) {
            result = kXErrMissing;
        } else if (!installed.IsEmpty()) {
            if (record->flags & kPackageForce) continue;
            // True only when the listed version is newer. An installed version that is equal or
            // newer leads to "Up to Date".
            const bool needsUpdate =
                IsNewerVersion(ParseVersion(installed.CStr()), ParseVersion(record->version.CStr()));
            result = AddPackageRow(rows, record, installed.CStr(), needsUpdate);
        } else {
            if (!(record->flags & kPackageFree) || (record->flags & kPackageForce)) continue;
            // "N/A" is the marker AddPackageRow looks for; together with FREE, which was checked
            // just above, it gives "Not Installed" unless the record is an INSTALLER.
            result = AddPackageRow(rows, record, "N/A", true);
        }
        if (result != kXOk) {
            const XString text(XString("Could not add package: %1").Arg(record ? record->name.CStr() : ""));
            dialogs.ShowMessage(installed.IsEmpty() ? "Error!" : "Error", text.CStr(), "OK");
            return;
        }
    }
}

// With duplicate names the first record wins, in the order the records were added.
XString FindPackageScript(const PackageRecordList& records, const char* name) {
    for (int32 i = 0; i < records.Count(); ++i) {
        const PackageRecord* record = records.At(i);
        if (record && record->name.Compare(name, true) == 0) return record->script;
    }
    return XString();
}

XResult WriteRowRecordEntry(const PackageRow* row) {
    if (!row) return kXErrMissing;
    return WritePackageRecordEntry(row->Cell(kCellName).CStr(), row->Cell(kCellVersion).CStr());
}

void NoteRowInstall(const PackageRow& row, InstallerState& state) {
    // These flags stay in the state while the package is installed, and EndRowInstall reads them
    // afterwards.
    state.installingItself = row.Cell(kCellName).Compare(kInstallerName, true) == 0;
    state.installerRowRun = row.IsInstallerRow();
    state.swapPending = false;
}

void EndRowInstall(InstallerState& state, bool installed) {
    // Both conditions are needed: another package's pending swap is not the installer's own, and
    // without a pending swap there is no update folder to keep or drop.
    if (state.installingItself && state.swapPending) {
        const XString& folder = state.productFolder;
        if (installed) {
            state.ownUpdateFolder = folder;
            LogPrintf("The installer's update in %s is swapped in when the installer quits", folder.CStr());
        } else {
            LogPrintf("The installer's update in %s was not installed whole: it is not swapped in", folder.CStr());
            // An earlier update of this session went with it: SET PRODUCT_DIR made the
            // folder anew.
            if (state.ownUpdateFolder.Compare(folder, true) == 0) state.ownUpdateFolder = XString();
            // The folder a script named is deleted through the machine's drives opened now:
            // a link swapped in above it leads nowhere off them.
            const std::string path = folder.CStr();
            // The suffix limits the deletion to an update's side folder. A product folder with any
            // other name is left on the disk.
            if (path.ends_with(".new")) {
                const platform::DriveAccess drives(platform::ResolveMachineFolders());
                // The folder is looked for first, so one that does not exist is neither deleted
                // nor logged as a failure.
                if (IsFolderThrough(drives, folder) && !drives.RemoveTree(platform::ToHostPath(path)))
                    LogPrintf("%s could not be deleted", folder.CStr());
            }
        }
    }
    // Cleared on every path, also when the row was not the installer's own, so nothing carries
    // over to the next row.
    state.swapPending = false;
    state.installingItself = false;
    state.installerRowRun = false;
}

// Changes the cell only. The states of external installers match neither test and so stay blank.
void MarkRowInstalled(PackageRow& row) {
    XString& cell = row.cells[kCellState];
    if (cell.Compare(kStateNeedsUpdate, true) == 0)
        cell = kStateUpToDate;
    else if (cell.Compare(kStateNotInstalled, true) == 0)
        cell = kStateInstalled;
}

void LoadPackages(InstallerState& state, bool scanMode, PackageRecordList& records, PackageRows& rows,
                  InstallerHost& host, InstallerDialogs& dialogs) {
    // Rows and records are emptied before anything can fail, so an early return never leaves the
    // previous listing in place.
    rows.RemoveAll();
    records.MakeEmpty();
    host.SetProgress("Loading available packages...", 0);
    LogPrintf("Ensuring temp directory exists...");
    if (EnsureTemporaryFolder(state) != kXOk) {
        host.SetProgress("Package check failed. Could not create temp install directory.", -1);
        return;
    }
    host.SetProgress("Processing package descriptions...", 50);
    if (scanMode) {
        // In scan mode a bad file costs only its own package, whereas a malformed entry in
        // "Packages.txt" below stops the whole listing.
        ScanPackageFiles(state.packageFolder.CStr(), records);
    } else {
        const XString list = ferrule::JoinPath(state.packageFolder, "Packages.txt");
        // Records read before the malformed entry remain in the record list, but no rows are made
        // from them.
        if (!ParsePackageFile(list.CStr(), records, false)) {
            LogPrintf("ParsePackageFile error...");
            LogPrintf("The package list %s could not be read whole: no package is shown", list.CStr());
            host.SetProgress("ParsePackageFile error...", 100);
            return;
        }
    }
    LogPrintf("Adding package rows...");
    AddPackageRows(records, rows, dialogs);
    host.SetProgress("Package check complete.", 100);
    // The check only tells: the installer updates itself when its own row is installed
    // (NoteRowInstall), whatever was listed here.
    LogPrintf("Checking if installer update is needed...");
    // Null when the installer's package is not listed or was left out by AddPackageRows, as a
    // FORCE_PACKAGE record is. That case is logged as no update needed.
    const PackageRow* own = rows.Find(kInstallerName);
    if (own && own->Cell(kCellState).Compare(kStateNeedsUpdate, true) == 0)
        LogPrintf("Installer update available: %s %s; installing that row updates the installer",
                  own->Cell(kCellName).CStr(), own->Cell(kCellVersion).CStr());
    else
        LogPrintf("No installer update is needed");
}

// The rows of the installer's package list, without a toolkit: one row per listed package
// record with its state against the installation record, and the record's writes. The
// installer's list view shows these rows; the install flow reads and updates them.
#pragma once

#include <array>
#include <vector>

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"
#include "engine/PackageRecord.h"

// Cells of a package row.
enum : int32 {
    kCellName = 0,
    kCellText2 = 1,
    kCellText3 = 2,
    kCellVersion = 3,
    kCellState = 4,
    kCellModule = 5,
    kCellWindowTitle = 6,
    kCellExtraLabel = 7,   // only with kPackageExtra
    kCellExtraScript = 8,  // only with kPackageExtra
    kPackageRowCells = 9,
};

// States of a row (cell 4).
constexpr const char* kStateUpToDate = "Up to Date";
constexpr const char* kStateNeedsUpdate = "Needs Update";
constexpr const char* kStateNotInstalled = "Not Installed";
constexpr const char* kStateInstalled = "Installed";
constexpr const char* kStateInstaller = " ";        // external installer
constexpr const char* kStateInstallerExtra = "  ";  // external installer with a second action

struct PackageRow {
    std::array<XString, kPackageRowCells> cells;
    int32 tag = -1;

    const XString& Cell(int32 index) const { return cells[size_t(index)]; }
    // An external installer's row (" " or "  "): installed without a record entry.
    bool IsInstallerRow() const;
};

// The list's rows in the order they were added; the list view sorts what it shows.
class PackageRows {
public:
    void Add(const PackageRow& row) { fRows.push_back(row); }
    void RemoveAll() { fRows.clear(); }
    int32 Count() const { return int32(fRows.size()); }
    // Null out of range.
    PackageRow* At(int32 index) { return index >= 0 && index < Count() ? &fRows[size_t(index)] : nullptr; }
    const PackageRow* At(int32 index) const { return index >= 0 && index < Count() ? &fRows[size_t(index)] : nullptr; }
    // The first row whose name is exactly the name; null when none is.
    const PackageRow* Find(const char* name) const;

private:
    std::vector<PackageRow> fRows;
};

// Adds the record's row: 0, or kXErrMissing for a null record.
XResult AddPackageRow(PackageRows& rows, const PackageRecord* record, const char* installedVersion, bool needsUpdate);
// One row per listed record, each with its state against the installation record. A
// FORCE_PACKAGE record is never listed; a record that is not installed only when FREE. A
// failing row shows "Could not add package: %1" and ends the adding.
void AddPackageRows(const PackageRecordList& records, PackageRows& rows, InstallerDialogs& dialogs);

// The script file of the first record named exactly the name; "" when none is.
XString FindPackageScript(const PackageRecordList& records, const char* name);
// The row's entry (its name and version); kXErrMissing for a null row.
XResult WriteRowRecordEntry(const PackageRow* row);

// Before a row's package is installed: installing the installer's own row ("Ferrule")
// means the installer updates itself; an external installer's row is remembered as run.
// Both flags describe this row only, and a swap left pending before it is not its own.
void NoteRowInstall(const PackageRow& row, InstallerState& state);
// After a row's install, installed telling whether it ended well (its script and its record
// entry). When it was the installer's own and its script's SET PRODUCT_DIR left the swap of
// its folder pending, that swap is kept for the quit (InstallerState::ownUpdateFolder) only
// when installed; a failed, stopped or cancelled update of the installer is dropped with
// its ".new" folder, so that the installer in place stays. The row's flags and pending swap
// are cleared, so that the next package's swap and backup are its own.
void EndRowInstall(InstallerState& state, bool installed);
// After a row's package was installed: "Needs Update" becomes "Up to Date", "Not Installed"
// becomes "Installed"; other states stay.
void MarkRowInstalled(PackageRow& row);

// Fills the record list and the rows from the package folder: its "*.pkg" files in scan
// mode, else its "Packages.txt". Progress and failures go to the host's progress text.
void LoadPackages(InstallerState& state, bool scanMode, PackageRecordList& records, PackageRows& rows,
                  InstallerHost& host, InstallerDialogs& dialogs);

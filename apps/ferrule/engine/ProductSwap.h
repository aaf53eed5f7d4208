// The swap of a product folder with the new folder an install filled beside it: the old
// folder becomes the backup (".bak"), the new one (".new") takes its path. Its note in the
// installer's preferences lets the next start repair a swap cut off part-way.
//
// The folders' paths come from outside: a script's SET PRODUCT_DIR, the preferences a
// script can write. Every look at them and every move or deletion goes through a
// platform::DriveAccess opened for the swap (or the run's own), never by name: a link or a
// folder swapped in above them, before or during the swap, leads off the machine's drives
// nowhere; the act fails instead.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"

namespace platform {
class DriveAccess;
}
struct InstallerState;

// The installer's preferences of a swap of its own folder recorded for the relaunch step.
constexpr const char* kPrefInstallUpdateRelaunch = "installUpdateRelaunch";
constexpr const char* kPrefInstallUpdateDefaultPath = "installUpdateDefaultPath";
constexpr const char* kPrefInstallUpdateBackupPath = "installUpdateBackupPath";
constexpr const char* kPrefInstallUpdateBuildPath = "installUpdateBuildPath";

// Whether the path is a folder, reached through the held drives with its links followed
// inside them (a link leading off them is no folder here).
bool IsFolderThrough(const platform::DriveAccess& drives, const XString& path);

// Swaps the product folder that SET PRODUCT_DIR installed beside the old one (its path
// with ".new") into place: the old folder becomes the backup (".bak", an earlier one is
// deleted), the new one takes its path (SwapFolderIntoPlace).
// Then the main application's path is reset when the preferences ask for it, the swap is
// no longer pending and the temporary folder is deleted (kept while the installer's own update
// waits for the quit, InstallerState::ownUpdateFolder). 0, or kXErrFailed when a rename
// failed (logged). The new folder's files are written to the disk before the first rename,
// and the swap is noted in the preferences until both renames are done; with it the
// install's record entry (InstallerState::recordName), which stays noted after a done swap
// until the install ends (EndPendingRecord). When the installer installs itself from its
// installed location, nothing is renamed: the swap is recorded in the "installUpdate"
// preferences for the relaunch step (SelfUpdate.h) and stays pending.
// The folders are looked at, moved and deleted through access (a script's run passes its
// own); without it, through the machine's drives opened now.
XResult SwapInstallFolders(InstallerState& state, const platform::DriveAccess* access = nullptr);

// How a swap of a product folder with its new folder went (SwapFolderIntoPlace).
struct FolderSwap {
    // The new folder stands at the product folder's path and the old one at the backup path,
    // or, with oldAtNewPath, still at the new folder's path (it could neither go on to the
    // backup path nor be exchanged back; logged): never to be deleted as the new folder.
    bool swapped = false;
    bool oldAtNewPath = false;
    // When not swapped: the move that failed (from, to) and its result. Nothing has moved
    // then, unless the old folder's way back failed too (triedPutBack, putBack).
    XString failedFrom, failedTo;
    XResult failure = kXOk;
    int error = 0;  // the system's error of the failed act (errno)
    bool triedPutBack = false;
    XResult putBack = kXOk;
    int putBackError = 0;  // errno of a failed way back
};
// The moves of a swap, through the held drives: the new folder takes the product folder's
// path, the old folder the backup path (an earlier backup is the caller's to delete first).
// Where the file system can, the two folders are exchanged in one step and the old one then
// goes from the new folder's path to the backup path, so that at every moment a whole
// folder, the old or the new, stands at the product folder's path; a backup path that
// cannot be taken exchanges them back. Where it cannot exchange, by two renames, the old
// folder to the backup and the new one into place, the first put back when the second
// fails. The test pause point (TestPausePoint) is passed between the two steps.
// moving, when given, is told each of the two moves (from, to) as it is made: the old folder
// to the backup path as the first act starts, the new one into place once the old one is
// out of the way (with the exchange, the new one went into place in its first act).
using SwapMoveFn = void (*)(const XString& from, const XString& to, void* user);
FolderSwap SwapFolderIntoPlace(const platform::DriveAccess& drives, const XString& productFolder,
                               const XString& newFolder, const XString& backupFolder, const char* pausePoint,
                               SwapMoveFn moving = nullptr, void* user = nullptr);

// The note of a swap of the product folder with its new folder, for a repair at the next
// start (RepairInterruptedSwap). NoteSwapStart, before the folders move, writes the new
// folder's files to the disk and notes the swap with what the new folder is (its
// identity, which its exchange keeps); false (logged) when the note cannot be written.
// EndSwapNote, once the renames are over, writes them to the disk and deletes the note when
// the product folder is at its path (else it stays for the next start); without swapped
// (the old version stayed or went back), the record entry noted for the new version goes
// too. Both look at the folders through the held drives.
bool NoteSwapStart(const platform::DriveAccess& drives, const XString& productFolder, const XString& newFolder);
void EndSwapNote(const platform::DriveAccess& drives, const XString& productFolder, bool swapped);
// The start-up's repair of a swap cut off part-way (the installer killed, the power gone).
// Cut after the exchange, before the old folder's rename to the backup (the noted new
// folder at the product's path, the old one at the ".new" path): the two are exchanged
// back, since the installation record still names the old version. Cut between two
// renames (nothing at the product folder's path, as a swap without the exchange or an
// older run's leaves it): the old folder (".bak") is put back; without it the new folder
// (".new") is moved in. Then the record entry noted with the swap is
// written when the new version ended up in place (also when the install was cut off after
// a done swap), else dropped. Logged; nothing is done when no swap was cut off. The note is
// read from the registry, which a script may write: the folders are looked at and moved
// through the machine's drives opened for the repair, and one that leads off them is
// refused. The installer calls it once its log is open, before it reads any package state.
void RepairInterruptedSwap();
// The running install's record entry (InstallerState::recordName) is no longer pending:
// written by the install, or not to be written. Its note is deleted and the state's fields
// cleared.
void EndPendingRecord(InstallerState& state);

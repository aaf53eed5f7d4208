// What the installer does to the system around it: quitting and terminating applications,
// drivers, external installers, display devices, shortcuts, the platform filter, registry
// type words, and the swap of a product folder installed beside the old one. Everything
// goes through the platform layer and logs to the main log.
#pragma once

#include <filesystem>

#include "core/XString.h"
#include "core/XTypes.h"

namespace platform {
class DriveAccess;
}
struct InstallerState;
class InstallerHost;

// Whether the process's module name is the name (with or without ".exe", any case); each
// step is logged ("ProcessMatch: ..."): a process that is not there does not open.
bool ProcessMatch(uint32 pid, const char* moduleName);
// Terminates the process when its module name matches, logging each step: 0 (also when it
// does not match), or kXErrFailed when it is not there ("OpenProcess returns NULL"), ended
// before it could be ("GetExitCodeProcess failed") or could not be ended. The installer's
// own process is never ended.
XResult KillAllProcessesWithName(uint32 pid, const char* moduleName);
// Whether a process with that module name runs (the installer itself aside), each process
// matched with ProcessMatch's steps in id order; the first one's id goes to pid.
bool SaveCurrentDocInApp(const char* moduleName, uint32& pid);
// Asks the application's window (found by its title) to close and waits up to 30 s for it
// to go, polling every 50 ms and running the host's dispatch rounds meanwhile, then
// runs KillAllProcessesWithName's steps on every process, so that each one with the module
// name is terminated (never the installer). A stop asked during the wait ends it: nothing
// is terminated and the answer is kXErrFailed. Without a display,
// the window step asks the processes themselves to end (SIGTERM). 0, or kXErrFailed when a
// window found can be asked neither way.
XResult ShutdownApp(const char* moduleName, const char* windowTitle, InstallerHost& host);
// Installs the driver of a hardware id from an INF file (the platform's stand-in): 0, or
// kXErrFailed with the failure logged.
XResult InstallDriver(const char* hardwareId, const char* infPath);
// Starts a program (no arguments, no shell) and, unless asynchronous, waits for its end,
// running the host's dispatch rounds meanwhile. The program is the file opened through
// access at the start (OpenProgram), in the installer's current folder. A program not
// waited for is reaped when it ends. 0, or kXErrFailed when it could not be started.
XResult RunExternalInstaller(const char* path, bool asynchronous, InstallerHost& host,
                             const platform::DriveAccess& access);
// Attaches the first display device that is not part of the desktop; false when none was
// attached (the reason is logged).
bool AttachDisplayDevices();
// Makes a shortcut (a desktop entry) to the target, its working folder the target's
// folder: 0, or kXErrFailed when it could not be saved.
XResult CreateShortcut(const char* target, const char* linkFile, const char* description, const char* icon,
                       const platform::DriveAccess* access = nullptr);

// "X86", with "_SSE2" on processors that have SSE2 ("OSX" and "UNK" name other systems).
const XString& PlatformName();
// True when the filter is empty or equals PlatformName exactly.
bool PlatformMatches(const XString& filter);
// "STRING" and "FLOAT" 1, "EXPANDABLE_STRING" 2, "BINARY" 3, "DWORD" 4 (exact case); any
// other word a code the registry writers refuse.
int32 RegValueType(const char* word);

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
// With access, the folders are moved and deleted through its held folders only.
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
    bool triedPutBack = false;
    XResult putBack = kXOk;
};
// The moves of a swap: the new folder takes the product folder's path, the old folder the
// backup path (an earlier backup is the caller's to delete first). Where the file system
// can, the two folders are exchanged in one step and the old one then goes from the new
// folder's path to the backup path, so that at every moment a whole folder, the old or the
// new, stands at the product folder's path; a backup path that cannot be taken exchanges
// them back. Where it cannot exchange, by two renames, the old folder to the backup and the
// new one into place, the first put back when the second fails. The test pause point
// (TestPausePoint) is passed between the two steps.
FolderSwap SwapFolderIntoPlace(const XString& productFolder, const XString& newFolder, const XString& backupFolder,
                               const char* pausePoint, const platform::DriveAccess* access = nullptr);

// The note of a swap of the product folder with its new folder, for a repair at the next
// start (RepairInterruptedSwap). NoteSwapStart, before the folders move, writes the new
// folder's files to the disk and notes the swap with what the new folder is (its
// identity, which its exchange keeps); false (logged) when the note cannot be written. EndSwapNote, once the renames are over, writes them to the disk and deletes the
// note when the product folder is at its path (else it stays for the next start); without
// swapped (the old version stayed or went back), the record entry noted for the new
// version goes too.
bool NoteSwapStart(const XString& productFolder, const XString& newFolder);
void EndSwapNote(const XString& productFolder, bool swapped);
// The start-up's repair of a swap cut off part-way (the installer killed, the power gone).
// Cut after the exchange, before the old folder's rename to the backup (the noted new
// folder at the product's path, the old one at the ".new" path): the two are exchanged
// back, since the installation record still names the old version. Cut between two
// renames (nothing at the product folder's path, as a swap without the exchange or an
// older run's leaves it): the old folder (".bak") is put back; without it the new folder
// (".new") is moved in. Then the record entry noted with the swap is
// written when the new version ended up in place (also when the install was cut off after
// a done swap), else dropped. Logged; nothing is done when no swap was cut off. The
// installer calls it once its log is open, before it reads any package state.
void RepairInterruptedSwap();
// The running install's record entry (InstallerState::recordName) is no longer pending:
// written by the install, or not to be written. Its note is deleted and the state's fields
// cleared.
void EndPendingRecord(InstallerState& state);

// For the crash tests: when the environment's FERRULE_TEST_PAUSE_AT names the point, the
// process logs it and stops itself there (SIGSTOP) for the test to kill. Points: "unzip"
// (after the first file unpacked), "copy" (after the first queued copy), "swap" (between
// the two steps of the swap's moves), "relaunch" (the same in the relaunch step), "record"
// and "recorded" (before and after the record write).
// Nothing happens without the variable.
void TestPausePoint(const char* point);

// Moves the target folder's files (except the first "log.txt", any case) and sub-folders
// into the backup folder: 0, or kXErrFailed at the first that cannot be moved (logged).
XResult BackupDirectoryContents(const char* targetFolder, const char* backupFolder,
                                const platform::DriveAccess* access = nullptr);

// Moves everything in the host folder from into the host folder to (made when missing)
// through the held folders: a sub-folder renamed, or when that fails made again and its
// contents moved the same way; a file moved (copied, then deleted, across file systems); a
// link moved as itself. The emptied sub-folders are deleted; from itself stays. false at
// the first that cannot be moved.
bool MoveFolderContents(const platform::DriveAccess& access, const std::filesystem::path& from,
                        const std::filesystem::path& to);

// The preferences key of the installer.
constexpr const char* kInstallerPrefsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule\\Prefs";

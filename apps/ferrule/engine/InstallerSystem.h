// What the installer does to the system around it: drivers, external installers, display
// devices, shortcuts, the platform filter, registry type words, a folder's contents moved
// for a backup, and the crash tests' pause points. The user's processes have their own file
// (UserProcesses.h), and so has the swap of a product folder installed beside the old one
// (ProductSwap.h). Everything goes through the platform layer and logs to the main log.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/XString.h"
#include "core/XTypes.h"

namespace platform {
class DriveAccess;
}

// Installs the driver of a hardware id from an INF file (the platform's stand-in): 0, or
// kXErrFailed with the failure logged.
XResult InstallDriver(const char* hardwareId, const char* infPath);
// Starts a program (no arguments, no shell) and, unless asynchronous, waits for its end,
// calling wait between its looks at the program: wait(ms) is one slice of the installer's
// wait (a dispatch round, then a pause of ms) and its answer, whether a stop was asked,
// does not end this one. The program is the file opened through access at the start
// (OpenProgram), in the installer's current folder. A program not waited for is reaped when
// it ends. 0, or kXErrFailed when it could not be started.
XResult RunExternalInstaller(const char* path, bool asynchronous, const std::function<bool(uint32 ms)>& wait,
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

// For the crash tests: when the environment's FERRULE_TEST_PAUSE_AT names the point, the
// process logs it and stops itself there (SIGSTOP) for the test to kill. Points: "unzip"
// (after the first file unpacked), "copy" (after the first queued copy), "swap" (between
// the two steps of the swap's moves), "relaunch" (the same in the relaunch step), "backup"
// (before the relaunch step deletes the old backup folder), "record" and "recorded" (before
// and after the record write). A test may also let the process go on (SIGCONT).
// Nothing happens without the variable.
void TestPausePoint(const char* point);

// One entry of a folder listed through the held folders: its name, whether it is a folder
// (else a regular file), whether the name itself is a link, and whether it is a link that
// leads off the held folders (where it leads is never looked at: neither a file nor a folder).
struct HeldFolderEntry {
    std::string name;
    bool folder = false;
    bool link = false;
    bool off = false;
};
// The regular files and folders in the host folder, listed through the folder's own
// descriptor opened through access (its links followed inside the held folders only), sorted
// by name ignoring case, then byte by byte. A link in it counts as what it leads to inside the
// held folders, or as off when it leads off them; a dangling link, a device, a socket or a
// FIFO is left out. Empty when the folder cannot be opened or read.
std::vector<HeldFolderEntry> ListHeldFolder(const platform::DriveAccess& access, const std::filesystem::path& folder);

// Moves the target folder's files (except the first "log.txt", any case) and sub-folders
// into the backup folder through the held folders, the target listed through them too (a
// link in it that leads off them moves as itself): 0, or kXErrFailed at the first that
// cannot be moved (logged).
XResult BackupDirectoryContents(const char* targetFolder, const char* backupFolder,
                                const platform::DriveAccess& access);

// Moves everything in the host folder from into the host folder to (made when missing)
// through the held folders: a sub-folder renamed, or when that fails made again and its
// contents moved the same way; a file moved (copied, then deleted, across file systems); a
// link moved as itself. The emptied sub-folders are deleted; from itself stays. false at
// the first that cannot be moved.
bool MoveFolderContents(const platform::DriveAccess& access, const std::filesystem::path& from,
                        const std::filesystem::path& to);

// The preferences key of the installer.
constexpr const char* kInstallerPrefsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule\\Prefs";

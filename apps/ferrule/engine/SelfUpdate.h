// The installer's self-update and the steps of its quit that reach beyond the process:
// the self-update list, the relaunch step of a copy started from the temporary folder,
// the launch of that copy, and the restart or shutdown of the embedded system.
//
// A self-update spans three processes. The installed installer installs its own package
// into the ".new" folder beside its own, records the swap in its preferences and, at quit,
// starts the copy of itself that the package put into the temporary folder. That copy
// finds the record at start (RunRelaunchStep), waits for the old installer to end, swaps
// the folders and starts the new installed installer, which deletes the temporary folder.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"

// The relaunch step's log, in the root folder of the relaunched copy.
constexpr const char* kRelaunchLogName = "relaunchLog.txt";
// The installer's program in its folder, and its copy in the temporary folder.
constexpr const char* kInstallerProgram = "Ferrule.exe";
constexpr const char* kTemporaryInstallerProgram = "Ferrule\\Ferrule.exe";
// The installer's folder in the program files folder, where it is installed.
constexpr const char* kInstallerFolderName = "Ferrule";
// The longest the relaunched copy waits for the old installer to end.
constexpr uint32 kOldInstallerWaitMs = 4000;

// Installs every entry of the self-update list in order (its flags play no part). The
// first entry whose install fails is told ("An error occurred while installing the package
// %1.") and ends the list with kXErrFailed; a cancelled entry or one whose driver failed is
// passed over without a record entry. 0 once every entry was tried; kXErrFailed also when
// the list cannot be read or names no package, or a record entry cannot be written.
XResult RunSequence(const char* listPath, InstallerState& state, InstallerHost& host, InstallerDialogs& dialogs);

// The folder the installer is installed in ("C:\Program Files\Ferrule").
XString InstallerInstalledFolder();

// The module name of this process (the base name of its program).
XString CurrentModuleName();

// Waits until no process of this machine other than this one runs with the module name (a
// program outside the machine root belongs to another machine of the host), or the time is
// up, in short slices with the host's dispatch rounds. True when none is left.
bool WaitForOtherInstances(const char* moduleName, uint32 limitMs, InstallerHost& host);

// How the start-up goes on after the relaunch step.
enum class RelaunchOutcome {
    Quit,           // the step ran (or failed at a rename): the copy quits
    StartNormally,  // the recorded paths were not a swap's: an ordinary start follows
};

// The relaunch step, run at start when "installUpdateRelaunch" is set: waits for the old
// installer (a process named moduleName) to end, at most kOldInstallerWaitMs, then, logging
// to "relaunchLog.txt" in the root folder (beneath the program's own folder when it is held,
// XProgramFolder.h; each folder move's line as the move is made, a failed one with the
// system's error), puts the ".new" folder in the installed folder's
// place and the installed one at its ".bak" (SwapFolderIntoPlace: one exchange where the
// file system allows), deletes "installUpdateRelaunch", copies the closed log into the
// installed folder (the temporary folder goes when the new installer starts) and starts
// "Ferrule.exe" of the installed folder (host.LaunchApp). A missing path preference or a
// failed move clears the relaunch value too, so the next start is an ordinary one, with
// the installed installer in place. Without the ".new" folder (the swap done by an earlier
// run cut off before it cleared the value) nothing is renamed or deleted, the ".bak" folder
// included: the value is cleared and an ordinary start follows. An old installer left at
// the ".new" path (SwapFolderIntoPlace's oldAtNewPath) is kept. The moves are noted like
// the ordinary swap's (NoteSwapStart), so that the next start of either copy repairs a
// step cut off between them (RepairInterruptedSwap) and, the relaunch value still set,
// runs it again. Paths not of the shape a swap writes (an existing folder, its path with
// ".bak", its path with ".new") are not touched, nor are those of any folder but the
// installer's installed one (InstallerInstalledFolder) or any that leads off the machine
// through a link: the preferences can be written by an install script. Either is logged,
// the relaunch value is cleared and an ordinary start follows.
RelaunchOutcome RunRelaunchStep(const XString& rootFolder, const char* moduleName, InstallerHost& host);

// The quit's start of the installer's own update: the swap its package left pending
// (InstallerState::ownUpdateFolder) becomes again the pending swap of the installer updating
// itself, whatever was installed after it. False when there is none.
bool ResumeOwnUpdate(InstallerState& state);

// The quit's launch of the installer copy that the installer's own package put into the
// temporary folder, when the swap was recorded for the relaunch step (running from the
// installed location, installing itself, swap still pending). Logged; a copy that cannot be
// started is passed over. True when it was started.
bool LaunchTemporaryInstaller(const InstallerState& state, InstallerHost& host);

// The restart or shutdown the scripts or the main window asked for: on the embedded system
// only, through the platform's stand-in; a request that is not available there is logged
// and the installer quits as usual.
void XPEPowerAction(const InstallerState& state, InstallerHost& host);

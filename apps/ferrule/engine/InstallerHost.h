// What the install-script interpreter needs of the installer application: its folders,
// flags and script variables (InstallerState, kept for the whole program run), and the
// operations that reach the window, the user or the system (InstallerHost). The installer
// application implements InstallerHost; tests and fuzzers give stand-ins.
#pragma once

#include <array>
#include <memory>

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/ScriptTables.h"

class InstallerHost;
namespace platform {
class DriveAccess;
}

// The installer's default temporary folder.
constexpr const char* kDefaultTempFolder = "c:\\THITemp";

struct InstallerState {
    XString packageFolder;  // where the package's files come from
    XString rootFolder;     // the folder the installer runs from
    XString tempFolder = kDefaultTempFolder;
    XString installRoot;
    XString productFolder;
    XString windowsFolder;
    XString systemFolder;
    XString programFilesFolder;
    XString desktopFolder;
    XString startMenuFolder;
    XString platformFolder = "C:\\Tarnholt";
    XString packageVersion;  // SET_PACKAGE_VER
    // The installation record entry that the running install writes when its script ends
    // well (empty name: none); the product-folder swap notes it for the next start.
    XString recordName;
    XString recordVersion;
    XString platformFilter;  // SET_PLATFORM; kept from script to script
    // The installer's current folder as the scripts see it: where a file that
    // RUN_EXTERNAL_INSTALLER or SHOW_INSTRUCTIONS finds nowhere else is looked for last.
    // Empty: the folder the installer was started in. A LAUNCH_APP whose program exists makes
    // it that program's folder for the rest of the run; it is kept here, for this run's
    // scripts only, and the process's own current folder never changes.
    XString currentFolder;
    // Why the last script failed, where a statement knows it in words a user can act on
    // ("Could not copy X to Y: No space left on device"); cleared when a script starts.
    // The install flows add it to their failure messages.
    XString failureReason;

    // False once a script's SET TEMP_DIR named a folder that already existed: such a
    // folder is not the installer's to delete (DeleteTemporaryFolder).
    bool tempFolderOwned = true;

    // Both describe the row being installed: set before its script runs and cleared when its
    // install has ended (NoteRowInstall, EndRowInstall).
    bool installingItself = false;
    bool installerRowRun = false;
    bool swapPending = false;
    bool quitRequested = false;
    bool restartRequested = false;
    bool shutdownRequested = false;
    bool runningFromInstalledLocation = false;
    // The installer's own update waiting for the quit: the new folder (".new") its package
    // filled beside the installed one; empty when none. Kept apart from the product folder
    // and the swap-pending flag, which the next package's SET PRODUCT_DIR sets anew.
    XString ownUpdateFolder;

    // The script variables 0 to 10, refilled at the start of every script.
    std::array<XString, kScriptVariableCount> variables;
};

// The machine's drives as they are now, opened: what a start-up or quit step that runs
// without a script acts through.
std::unique_ptr<const platform::DriveAccess> MachineDrivesNow();

// Waits ms milliseconds in short slices with a dispatch round of the host before each, so
// the window keeps being painted while the installer waits. A stop ends the wait early.
void PauseDispatching(InstallerHost& host, uint32 ms);

// A stop asked by the user or the system (Ctrl+C, SIGTERM). RequestInstallerStop only sets
// a flag and may be called from a signal handler. The script interpreter looks at it
// between statements and between queued copies, the waits end early, and the installer
// quits once the running step has ended; nothing is cut in the middle of a file operation.
void RequestInstallerStop();
bool InstallerStopRequested();
// For tests: the flag cleared again.
void ClearInstallerStop();

// Deletes the temporary folder with its contents when it exists and is the installer's own
// (see tempFolderOwned): 0 when deleted, kXErrFailed when it was left in place or the
// delete failed, kXErrMissing when there is no such folder.
XResult DeleteTemporaryFolder(const InstallerState& state);

class InstallerHost {
public:
    virtual ~InstallerHost();

    // Sets the progress text (null leaves it) and, for a percent of 0 or more, the bar,
    // then repaints the window at once.
    virtual void SetProgress(const char* text, int32 percent);
    // One non-blocking dispatch round of the application's queue.
    virtual void DispatchRound();
    // Pauses the installer for one slice of a longer wait; the waits call DispatchRound
    // between slices, so the window keeps being painted.
    virtual void Sleep(uint32 ms);
    virtual bool IsXPEmbedded();

    // The instructions dialog with OK and Cancel: 2 when the user cancels, else 1.
    virtual int32 ShowInstructions(const XString& text) = 0;
    // Installs a driver for a hardware id from an INF file: 0, or a failure. The default is
    // the platform's stand-in (InstallerSystem.h).
    virtual XResult InstallDriver(const char* hardwareId, const char* infPath);
    // Quits an application by window title and module name (ShutdownApp): 0, or a failure.
    virtual XResult QuitApp(const char* moduleName, const char* windowTitle);
    // Starts a program and, unless asynchronous, waits for its end (RunExternalInstaller):
    // 0, or kXErrFailed when it could not be started. The program is opened through access
    // at the moment of the start and that file is the one started (null: through the
    // machine's drives, opened then).
    virtual XResult RunExternalInstaller(const char* path, bool asynchronous,
                                         const platform::DriveAccess* access = nullptr);
    // Makes a shortcut (CreateShortcut), written through access when given: 0, or
    // kXErrFailed when it was not saved.
    virtual XResult CreateShortcut(const char* target, const char* linkFile, const char* description, const char* icon,
                                   const platform::DriveAccess* access);
    // Attaches a display device that is not part of the desktop (AttachDisplayDevices).
    virtual bool AttachDisplayDevices();
    // Loads a font file for the session: the number of fonts it added (0 when none). The
    // default loads nothing: only a toolkit can.
    virtual int32 AddFontResource(const char* fontFile);
    // Starts a program without waiting (the end-of-script launch, the relaunch's start): 0,
    // or kXErrFailed when the path is not an existing file or the program could not be
    // started. The default opens the file through access at the moment of the start (null:
    // through the machine's drives, opened then; "X.exe" is "X" when only that exists) and
    // starts that file through the platform layer, without a shell, in its own folder as
    // access reaches it, with its path as its only argument (argv[0]): a link or a folder
    // swapped in on the way leads nowhere outside the held folders.
    virtual XResult LaunchApp(const char* path, const platform::DriveAccess* access = nullptr);
};

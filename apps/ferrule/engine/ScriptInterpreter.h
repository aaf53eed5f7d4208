// The install-script interpreter: reads a script statement by statement and acts on each at
// once, except file copies, which it queues and carries out on DO_COPY and at the end of
// the script. Results: 0 the script ran to its end; kXErrFailed a statement failed (or the
// script could not be loaded); kXErrMissing the user cancelled SHOW_INSTRUCTIONS;
// kXErrDriver INSTALL_DRIVER failed. A stop asked meanwhile ends the script with kXErrFailed
// before its next statement or queued copy.
//
// A statement is a command keyword, for most commands "=" and quoted values separated by
// ";". Tokens that start no statement are skipped; a statement whose "=" or separator is
// missing is skipped. Values may hold %NAME% references to the script variables 0 to 10.
#pragma once

#include <memory>
#include <vector>

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/InstallerHost.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"

class ScriptTokens;
class XTextFile;

class ScriptInterpreter {
public:
    ScriptInterpreter(InstallerState& state, InstallerHost& host);

    // Runs the script file. A missing or unreadable file fails (kXErrFailed, logged); an
    // empty file is no work and answers 0. A script whose text ends early, at a 0xFF byte,
    // fails (logged) without its end sequence: the statements after that byte never run.
    XResult RunInstallScript(const char* path);

    // The longest value a script variable, or any expanded value, may have.
    static constexpr uint32 kMaxValueLength = 32767;

    // Replaces every %NAME% whose NAME is a script variable (any case) by its value. The
    // scan goes forward: an inserted value is not scanned again. False when the text would
    // grow beyond kMaxValueLength characters: the expansion stops there.
    bool ExpandScriptVariables(XString& text) const;

    // The state of the last (or running) script, for the installer and the tests.
    struct Run {
        XString sourceFolder;
        XString destFolder;
        XString regKeyBase;
        std::vector<XString> copyQueue;  // "source\ndestination"
        size_t copiedUpTo = 0;           // entries carried out by the last DO_COPY
        bool copiesDone = false;
        XString launchPath;
        bool launchPending = false;
    };
    const Run& LastRun() const { return fRun; }

    // The command handlers: 0 goes on with the script, any other code ends it.
    typedef XResult (ScriptInterpreter::*Handler)(ScriptTokens& tokens);
    // The handler of a command code; null for a command this engine does not carry out.
    static Handler HandlerFor(int32 code);

    // Carries out queue entries from the index on, each copy landing by a rename: 0, or
    // kXErrFailed when a target folder cannot be made, a source is missing or a copy fails.
    XResult InstallFiles(const std::vector<XString>& queue, size_t from);
    // Progress of file copies: the bar, then one dispatch round.
    static void CopyProgressCallback(float percent, void* interpreter);
    // The longest time the bar stands still while one queued file is copied.
    static constexpr uint32 kCopyProgressIntervalMs = 100;

private:
    struct QueuedCopy;
    static void QueuedCopyProgress(float percent, void* copy);

    enum class PathUse { Read, Write, Delete };
    // Whether the statement may use the path. What a script writes, creates, renames or
    // deletes lies on a drive of the machine; what it reads lies on a drive or inside the
    // package folder. Links are judged where they lead, as the system follows them when the
    // path is used: a link deleted is judged where it lies itself, its target left alone.
    // Any other path is logged, naming the statement, and refused.
    bool OnMachine(const char* statement, const XString& path, PathUse use) const;
    // Whether the statement may delete or move the folder (verb says which): false (logged)
    // when it is the folder of a drive or holds one. No script deletes or moves a drive.
    bool NotADrive(const char* statement, const XString& folder, const char* verb) const;
    // The places paths are judged against, resolved once per run: the drives (what a script
    // writes) and the drives with the package folder (what it reads).
    // Each drive's folder (and, for reads, the package folder) is opened with them, and every
    // statement acts on files through those descriptors (ScriptFiles.cpp).
    struct Confinement {
        bool resolved = false;
        platform::MachineFolders write;
        platform::MachineFolders read;
        std::shared_ptr<const platform::DriveAccess> drives;
        std::shared_ptr<const platform::DriveAccess> readable;
    };
    Confinement ResolveConfinement() const;
    // The run's places, or (outside a run) places resolved now.
    const Confinement& Places() const;

    // The statements' file operations through the run's descriptors (ScriptFiles.cpp): a
    // link or a swapped folder on the way can at worst lead elsewhere on the same drive;
    // anything leading off it fails the operation. What is written, made, renamed or
    // deleted lies on a drive; a file read may lie in the package folder too. False on
    // failure, with the system's reason in FileErrorReason().
    bool MakeFolder(const XString& path) const;
    bool RemoveFolder(const XString& path) const;
    bool RemoveFile(const XString& path) const;
    bool RenameOnDrive(const XString& from, const XString& to, unsigned flags = 0) const;
    bool CopyToDrive(const XString& from, const XString& to, bool copy, bool noReplace,
                     void (*progress)(float, void*) = nullptr, void* user = nullptr) const;
    // Where a program the script starts is opened: through the drives when the path lies
    // on one (a package folder given by a host path on a drive included), else through the
    // package folder.
    const platform::DriveAccess& ProgramPlaces(const XString& path) const;
    // The statements' looks, through the same places as their acts: whether a folder or a
    // regular file stands at the path, its links followed inside the held folders (a link
    // leading off them is nothing here). A read looks through the drives and the package
    // folder, any other use through the drives. Stat answers the path's status, its last
    // link followed or not.
    bool FolderThere(const XString& path, PathUse use) const;
    bool FileThere(const XString& path, PathUse use) const;
    bool Stat(const XString& path, PathUse use, struct stat& st, bool followLast) const;
    // For the deletes: whether an entry of the kind (S_IFDIR, S_IFREG) stands at the path,
    // looked at through the drives with its links followed inside them; a link at the name
    // that leads off them counts too (it is deleted as itself, where it leads never looked
    // at). A folder on the way that leads off them sets failed (FileErrorReason says why).
    bool ToDelete(const XString& path, mode_t kind, bool& failed) const;
    // Reads the instructions file (on a drive or in the package folder), its start only
    // (ReadInstructionText).
    bool LoadThroughDrives(const XString& path, XTextFile& text) const;
    const char* FileErrorReason() const;
    // Expands a value of the statement; false (logged) when it grows beyond kMaxValueLength.
    bool ExpandValue(const char* statement, XString& value) const;

    XResult RunTokens(ScriptTokens& tokens, const char* path);
    // True (logged) when a stop was asked (InstallerStopRequested): the script ends before
    // the step, as at a failing statement.
    bool StoppedBefore(const char* step) const;
    XResult EndOfScript();
    // Reads "=" and a value; false (statement skipped) when the "=" is missing.
    bool ReadEqualsValue(ScriptTokens& tokens, XString& value);
    // A file of the statement by the search rule; 0 found, 1 copy failed, 2 not found, 3 a
    // candidate outside the machine (logged).
    int FindScriptFile(const char* statement, const XString& value, bool trySource, XString& found);
    // A path taken against the installer's current folder (InstallerState::currentFolder).
    XString InCurrentFolder(const XString& value) const;
    XResult QueueFileCopy(const char* name);
    void QueueFolderCopy(const XString& source, const XString& dest);

    XResult SetScriptVariable(ScriptTokens& tokens);
    XResult DoSetSourceDir(ScriptTokens& tokens);
    XResult DoSetDestDir(ScriptTokens& tokens);
    XResult DoCopyFile(ScriptTokens& tokens);
    XResult DoCopyDir(ScriptTokens& tokens);
    XResult DoCopyAll(ScriptTokens& tokens);
    XResult DoDoCopy(ScriptTokens& tokens);
    XResult DoUnzipFile(ScriptTokens& tokens);
    XResult DoZipToFile(ScriptTokens& tokens);
    XResult DoCreateFolder(ScriptTokens& tokens);
    XResult DoDeleteFolder(ScriptTokens& tokens);
    XResult DoSetPlatform(ScriptTokens& tokens);
    XResult DoClearPlatform(ScriptTokens& tokens);
    XResult DoLaunchApp(ScriptTokens& tokens);
    XResult DoSleep(ScriptTokens& tokens);
    XResult DoSetupFullScreen(ScriptTokens& tokens);
    XResult DoSetPackageVer(ScriptTokens& tokens);
    XResult DoSetScriptType(ScriptTokens& tokens);
    XResult DoQuitInstaller(ScriptTokens& tokens);
    XResult DoRestartEmbedded(ScriptTokens& tokens);
    XResult DoShutdownEmbedded(ScriptTokens& tokens);
    XResult DoShowInstructions(ScriptTokens& tokens);
    XResult DoInstallDriver(ScriptTokens& tokens);

    // Files, folders and the system (ScriptCommands.cpp).
    XResult DoBackupDir(ScriptTokens& tokens);
    XResult DoRenameFile(ScriptTokens& tokens);
    XResult DoDeleteFile(ScriptTokens& tokens);
    XResult DoSwapInstallFolders(ScriptTokens& tokens);
    // After the product's new folder was swapped into place: the destination folder, the
    // queued copies and the product folder that named the new folder's path name the
    // product's path instead, so that later copies land in the installed folder.
    void FollowSwappedFolder(const XString& newFolder, const XString& productPath);
    XResult DoSetRegKeyBase(ScriptTokens& tokens);
    XResult DoCreateRegKeyVal(ScriptTokens& tokens);
    XResult DoCreateRegKeyFont(ScriptTokens& tokens);
    XResult CreateRegistryValue(ScriptTokens& tokens, bool font);
    XResult DoDeleteRegKeyVal(ScriptTokens& tokens);
    XResult DoCopyRegKeyVal(ScriptTokens& tokens);
    XResult DoQuitApp(ScriptTokens& tokens);
    XResult DoRunExternalInstaller(ScriptTokens& tokens);
    XResult DoCreateShortcut(ScriptTokens& tokens);
    XResult DoAddUnattachedDisplay(ScriptTokens& tokens);
    // Waits ms milliseconds in slices, with a dispatch round of the host before each.
    void PauseDispatching(uint32 ms);
    // Whether a statement may act on the path (write: create, change or delete it; else
    // read it). The machine-root confinement of script paths is checked here.
    bool PathAllowed(const char* statement, const XString& path, bool write) const;

    InstallerState& fState;
    InstallerHost& fHost;
    Run fRun;
    Confinement fConfinement;
    mutable Confinement fResolvedNow;
    mutable int fFileError = 0;
    int fDepth = 0;
};

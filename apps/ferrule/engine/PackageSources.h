// Where the installer's packages come from: the command line's switch, else a search of the
// start folder, of removable drives and CDs, and of the Windows drive's "Packages" folder.
// The answer sets the package folder of the InstallerState and the source fields below,
// on which the start-up dispatches. Also the temporary-folder rule and the quiet check.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"

struct PackageSource {
    XString buildScriptPath;    // -B: a package build
    XString singleInstallPath;  // -I, or "Install.txt" found by the search
    XString listPath;           // -P or -S: the package list or self-update list named
    XString packageListPath;    // the list the quiet check and the look-and-feel choice read

    bool singleInstall = false;
    bool force = false;        // single install without a Cancel button
    bool singleQuiet = false;  // single install without questions or final message
    bool quiet = false;        // check silently for a newer package first
    bool selfUpdateList = false;
    bool scanMode = false;  // the package folder's "*.pkg" files are the list
};

namespace ferrule {

// The process's current folder as a Windows path ("C:\Work") when it lies on a drive of
// the machine, else as its host path. Never cut, however long.
XString CurrentFolder();
// The path as it is when absolute (a drive letter and colon, a leading "\" or "\\", or a
// host path starting with "/"), else the current folder, a backslash and the path.
XString MakeAbsolute(const char* path, const XString& currentFolder);
// The folder holding the file: the path without its last component ("\" or "/").
XString FolderOfFile(const XString& path);

}  // namespace ferrule

// Reads the installer's command line (one switch; only the first is read). Relative paths
// are taken against currentFolder. True when the command line named no build script,
// package list or self-update list, so that the start-up must search for a source.
bool ParseCommandLine(const char* commandLine, const XString& currentFolder, InstallerState& state,
                      PackageSource& source);

// Searches the current folder, then removable drives and CDs, then "<Windows drive>\Packages":
// 0, or kXErrFailed when nothing was found.
XResult FindPackageSource(InstallerState& state, PackageSource& source);
// The removable-drive and CD part of the search (drives A: and B: are never searched).
bool FindRemovablePackageSource(InstallerState& state, PackageSource& source);

// How the start-up goes on after reading its source.
enum class SourceOutcome {
    Found,      // a source was named or found (or quiet mode goes on to its check)
    NoneFound,  // nothing found: the user was told, the installer quits
};
// The command line, then the search when the command line named no list, build script or
// single-install file. Nothing found outside quiet mode shows "No installation file(s)
// detected!" (the one message, with "OK").
SourceOutcome ResolvePackageSource(const char* commandLine, InstallerState& state, PackageSource& source,
                                   InstallerDialogs& dialogs);

// The name of the first package of the file the look-and-feel is chosen by: the build
// script, the single-install file, the self-update list when that flag is set, else the
// package list.
XString LookAndFeelPackageName(const PackageSource& source);
// True when that name asks for the installer's own look ("Tolvane", any case).
bool WantsInstallerLook(const XString& firstPackageName);

// The quiet start's check of the package list's first entry: true (go on to the window)
// only when that package is newer than what is installed and the user accepts.
bool QuietCheckGoesOn(const PackageSource& source, InstallerDialogs& dialogs);

// Makes sure the temporary folder exists; when it cannot be made, tries "c:\THITemp1" to
// "c:\THITemp4", each becoming the temporary folder. 0, or the failure of the last try.
XResult EnsureTemporaryFolder(InstallerState& state);

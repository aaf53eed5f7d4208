/*
 * Settles where the installer takes its packages from and records the answer in the
 * InstallerState's package folder and the PackageSource fields. ResolvePackageSource drives this:
 * ParseCommandLine reads the one switch, and FindPackageSource searches only when that switch
 * settled nothing. The search stops at its first hit, so the order of its tests is the priority of
 * the sources. LookAndFeelPackageName and QuietCheckGoesOn read the filled PackageSource
 * afterwards and therefore must run after it. EnsureTemporaryFolder stands apart and touches only
 * the temporary folder and the failure reason.
 */
#include "engine/PackageSources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "engine/PackageList.h"
#include "juce/base/XFileOps.h"
#include "platform/CaseMatch.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace ferrule {

// Empty when the system cannot tell the current folder; FindPackageSource takes that as a failure.
XString CurrentFolder() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) return XString();
    return XString(platform::ToWindowsPath(here).c_str());
}

// A null path counts as empty. With the current folder "C:\Work", "a.txt" becomes "C:\Work\a.txt",
// while "D:\a.txt" and "/tmp/a.txt" come back unchanged.
XString MakeAbsolute(const char* path, const XString& currentFolder) {
    const std::string p(path ? path : "");
    const bool absolute =
        (p.size() > 1 && (p[1] == ':' || p[1] == '\\')) || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
    if (absolute) return XString(p.c_str());
    XString out(currentFolder);
    out += '\\';
    out += p.c_str();
    return out;
}

// "C:\Work\a.txt" gives "C:\Work"; a name without any separator gives an empty string.
XString FolderOfFile(const XString& path) {
    const std::string p(path.CStr());
    const size_t cut = p.find_last_of("\\/");
    if (cut == std::string::npos) return XString();
    return XString(p.substr(0, cut).c_str());
}

}  // namespace ferrule

namespace {

bool HasPkgFile(const XString& folder) {
    XString names;
    (void)XListFilesAsText(folder.CStr(), names, "pkg");  // answers 0: an unreadable folder lists nothing
    return !names.IsEmpty();
}

// The path of the switch: between "[" and "]" (or the end) when there is a "["; else what
// follows the switch and, for -I, its flag letter f or q, without leading blanks.
std::string SwitchPath(const std::string& line) {
    // The line must hold at least two characters, which ParseCommandLine checks before it calls:
    // line[1] is read below and the path is taken from index 2.
    const size_t open = line.find('[');
    if (open != std::string::npos) {
        LogPrintf("found quote at curPos %d", int(open));
        const size_t close = line.find(']', open + 1);
        // Blanks inside the brackets are kept. In "-P [C:\a b.txt]" the brackets stand at 3 and
        // 14, so the 10 characters from index 4 on are the path.
        return line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    LogPrintf("found quote at curPos %d", 0);
    size_t from = 2;
    // The flag letter counts only in lower case and directly after the I, as in ParseCommandLine.
    // "-If D:\a.txt" starts at index 3, skips the blank and yields "D:\a.txt".
    if (platform::LowerCase(line[1]) == 'i' && line.size() > 2 && (line[2] == 'f' || line[2] == 'q')) from = 3;
    from = std::min(from, line.size());
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
    return line.substr(from);
}

// One drive root's package source: "Packages.txt", "Install.txt", then any "*.pkg" file.
bool FindSourceOnDrive(const XString& root, InstallerState& state, PackageSource& source) {
    // The state and the source are written only on a hit, so a drive without packages leaves both
    // as they were for the next drive.
    const XString packages = ferrule::JoinPath(root, "Packages.txt");
    if (XFileExists(packages.CStr())) {
        state.packageFolder = root;
        source.packageListPath = packages;
        return true;
    }
    const XString install = ferrule::JoinPath(root, "Install.txt");
    if (XFileExists(install.CStr())) {
        state.packageFolder = root;
        source.singleInstall = true;
        source.singleInstallPath = install;
        return true;
    }
    if (HasPkgFile(root)) {
        source.scanMode = true;
        state.packageFolder = root;
        return true;
    }
    return false;
}

}  // namespace

bool ParseCommandLine(const char* commandLine, const XString& currentFolder, InstallerState& state,
                      PackageSource& source) {
    const std::string line(commandLine ? commandLine : "");
    if (line.empty()) return true;
    LogPrintf("Cmd Line: %s", line.c_str());
    // Text that does not start with a switch is ignored and leaves the choice to the search.
    if (line[0] != '-' || line.size() < 2) return true;

    const std::string flags = SwitchPath(line);
    LogPrintf("flags: %s", flags.c_str());
    const XString path = ferrule::MakeAbsolute(flags.c_str(), currentFolder);
    const bool exists = XFileExists(path.CStr());
    const char third = line.size() > 2 ? line[2] : 0;
    bool result = true;
    switch (line[1]) {
        case 'B':
        case 'b':
            // The path is kept even when the file does not exist; only an existing script sets the
            // package folder and answers false, which stops the search.
            source.buildScriptPath = path;
            if (exists) {
                state.packageFolder = ferrule::FolderOfFile(path);
                source.singleInstall = false;
                result = false;
            }
            break;
        case 'I':
        case 'i':
            // Set before the file is known to exist: ResolvePackageSource looks only at whether
            // this path is empty, so a named file ends the matter there without a search.
            source.singleInstallPath = path;
            if (exists) {
                state.packageFolder = ferrule::FolderOfFile(path);
                source.singleInstall = true;
                if (third == 'f') {
                    LogPrintf("single install force");
                    source.force = true;
                } else if (third == 'q') {
                    LogPrintf("single install quiet");
                    source.singleQuiet = true;
                }
            }
            break;
        case 'P':
        case 'p':
        case 'S':
        case 's':
            // -P and -S share this branch and differ only in selfUpdateList, which makes
            // LookAndFeelPackageName read listPath instead of packageListPath.
            source.listPath = path;
            if (exists) {
                state.packageFolder = ferrule::FolderOfFile(path);
                source.packageListPath = path;
                source.singleInstall = false;
                result = false;
            }
            if (line[1] == 'S' || line[1] == 's') source.selfUpdateList = true;
            break;
        case 'Q':
        // The result stays true, so a quiet start still searches for its package list.
        case 'q': source.quiet = true; break;
        default: break;
    }
    return result;
}

bool FindRemovablePackageSource(InstallerState& state, PackageSource& source) {
    const std::vector<platform::DriveInfo> drives = platform::Drives();
    // Two passes over one drive list put every removable drive before any CD, whatever the
    // letters: with a CD in D: and a stick in E:, E: is searched first.
    for (const platform::DriveType pass : {platform::DriveType::Removable, platform::DriveType::CdRom}) {
        for (const platform::DriveInfo& drive : drives) {
            if (drive.type != pass || drive.letter == 'A' || drive.letter == 'B') continue;
            const char rootText[] = {drive.letter, ':', '\\', 0};
            const XString root(rootText);
            // A drive without media (its folder missing) is skipped.
            if (!XFolderExists(root.CStr())) continue;
            if (FindSourceOnDrive(root, state, source)) return true;
        }
    }
    return false;
}

XResult FindPackageSource(InstallerState& state, PackageSource& source) {
    const XString here = ferrule::CurrentFolder();
    // Without a current folder the whole search fails, removable drives included.
    if (here.IsEmpty()) return kXErrFailed;

    const XString packages = ferrule::JoinPath(here, "Packages.txt");
    const XString install = ferrule::JoinPath(here, "Install.txt");
    const XString sequence = ferrule::JoinPath(here, "Sequence.txt");
    if (XFileExists(packages.CStr())) {
        LogPrintf("Found local Packages.txt file");
        state.packageFolder = here;
        source.packageListPath = packages;
    } else if (XFileExists(install.CStr())) {
        LogPrintf("Found local Install.txt file");
        source.singleInstallPath = install;
        state.packageFolder = here;
        source.singleInstall = true;
    } else if (XFileExists(sequence.CStr())) {
        LogPrintf("Found local Sequence.txt file");
        // packageListPath is not set here; with selfUpdateList on, the look-and-feel choice reads
        // listPath.
        source.listPath = sequence;
        state.packageFolder = here;
        source.selfUpdateList = true;
    } else if (HasPkgFile(here)) {
        LogPrintf("Found local *.pkg file(s)");
        state.packageFolder = here;
        // Scan mode names no list file, so packageListPath is not filled in.
        source.scanMode = true;
    } else if (FindRemovablePackageSource(state, source)) {
        LogPrintf("Found CD/USB Install.txt/Packages.txt/*.pkg file(s)");
    } else {
        XString folder;
        // The first three characters are the drive's root: "C:\Windows" gives "C:\", and so
        // "C:\Packages".
        state.windowsFolder.Substring(folder, 0, 3);
        folder += "Packages";
        if (!HasPkgFile(folder)) return kXErrFailed;
        LogPrintf("Found %s *.pkg file(s)", folder.CStr());
        state.packageFolder = folder;
        source.scanMode = true;
    }
    return kXOk;
}

SourceOutcome ResolvePackageSource(const char* commandLine, InstallerState& state, PackageSource& source,
                                   InstallerDialogs& dialogs) {
    if (!ParseCommandLine(commandLine, ferrule::CurrentFolder(), state, source)) {
        LogPrintf("build or specific package");
        return SourceOutcome::Found;
    }
    LogPrintf("quiet mode or single install");
    // A single-install file named on the command line is the source: a search could only
    // replace its package folder or its file with what lies around the current folder.
    if (!source.singleInstallPath.IsEmpty()) return SourceOutcome::Found;
    // The search must stay the left operand: with the quiet test first, a quiet start would never
    // search. A quiet start that finds nothing shows no message and still answers Found.
    if (FindPackageSource(state, source) != kXOk && !source.quiet) {
        dialogs.ShowMessage("No File", "No installation file(s) detected!", "OK");
        return SourceOutcome::NoneFound;
    }
    return SourceOutcome::Found;
}

XString LookAndFeelPackageName(const PackageSource& source) {
    // The fallback when no test below applies. If the chosen path is empty, no file is read and
    // the name is empty.
    const XString* file = &source.packageListPath;
    if (!source.buildScriptPath.IsEmpty())
        file = &source.buildScriptPath;
    else if (!source.singleInstallPath.IsEmpty())
        file = &source.singleInstallPath;
    else if (source.selfUpdateList)
        file = &source.listPath;
    return file->IsEmpty() ? XString() : FirstPackageName(file->CStr());
}

bool WantsInstallerLook(const XString& firstPackageName) {
    return firstPackageName.Compare("Tolvane", false) == 0;
}

bool QuietCheckGoesOn(const PackageSource& source, InstallerDialogs& dialogs) {
    XString name, version, installed;
    // Only the answer 2 leads to the question; with any other the start ends here without a
    // dialog.
    if (ParsePackageVer(source.packageListPath.CStr(), name, version, installed) != 2) return false;
    // The Arg calls follow the placeholder numbers: the version fills %1, the name %2.
    const XString text(XString("A newer version (%1) of %2 was found. Do you want run the installer?")
                           .Arg(version.CStr())
                           .Arg(name.CStr()));
    return dialogs.AskOkCancel("Are You Sure?", text.CStr(), "OK", "Cancel") == 1;
}

XResult EnsureTemporaryFolder(InstallerState& state) {
    // Made through the machine's drives opened now: a folder a script named (SET TEMP_DIR) is
    // never made through a link leading off them, nor off the drives at all.
    const platform::DriveAccess drives(platform::ResolveMachineFolders());
    int why = 0;
    auto ensure = [&drives, &why](const XString& folder) {
        if (drives.MakeFolders(platform::ToHostPath(folder.CStr()))) return kXOk;
        // Taken at once, before a later call can overwrite errno. Each failure replaces the one
        // before, so the message gives the reason of the last try.
        why = errno;
        return kXErrFailed;
    };
    XResult result = ensure(state.tempFolder);
    for (char digit = '1'; result != kXOk && digit <= '4'; ++digit) {
        // Starts again from the default each round, so that the digits do not pile up:
        // "c:\THITemp2" follows "c:\THITemp1", not "c:\THITemp12".
        state.tempFolder = kDefaultTempFolder;
        state.tempFolder += digit;
        result = ensure(state.tempFolder);
    }
    // By now tempFolder is the fourth fallback, so the message names that folder and not the one
    // first asked for.
    if (result != kXOk) {
        state.failureReason.Format("Could not create the temporary folder %s: %s", state.tempFolder.CStr(),
                                   why ? std::strerror(why) : "unknown reason");
        LogPrintf("%s", state.failureReason.CStr());
    }
    return result;
}

/*
 * Carries out the install steps that act on the system, reducing the platform layer's outcomes to
 * success or failure and logging most failures on the way. Work on folders goes through the
 * DriveAccess the caller hands in. BackupDirectoryContents takes its entries from ListHeldFolder,
 * while MoveFolderContents reads its own listing and calls itself for sub-folders that cannot
 * simply be renamed. Both stop at the first failure and leave what was already moved in its new
 * place. The only state kept between calls is the platform name and the pause point's environment
 * value, each worked out once at first use.
 */
#include "engine/InstallerSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "juce/base/XRegistryValues.h"
#include "platform/AppWindows.h"
#include "platform/CaseMatch.h"
#include "platform/Displays.h"
#include "platform/DriveAccess.h"
#include "platform/Drivers.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/ShellLinks.h"
#include "platform/Threads.h"
#include "platform/Time.h"

namespace {

// How often a waited-for program is looked at; the wait's pause between the looks keeps the
// window answering.
constexpr uint32 kProgramPollMs = 20;

}  // namespace

XResult InstallDriver(const char* hardwareId, const char* infPath) {
    const char* id = hardwareId ? hardwareId : "";
    const char* inf = infPath ? infPath : "";
    LogPrintf("Updating Driver: %s", inf);
    // Each outcome but Installed leaves the switch for the shared kXErrFailed below, so a caller
    // cannot tell them apart; the last two add no log line here.
    switch (platform::InstallDriverFromInf(id, inf)) {
        case platform::DriverInstall::Installed: return kXOk;
        case platform::DriverInstall::InfNotFound: LogPrintf("Driver Install Error: File not found: %s", inf); break;
        case platform::DriverInstall::NoSuchDevice: LogPrintf("Driver Install Error: No Such Device: %s", id); break;
        case platform::DriverInstall::NotAnInf:
        case platform::DriverInstall::RecordFailed: break;
    }
    return kXErrFailed;
}

XResult RunExternalInstaller(const char* path, bool asynchronous, const std::function<bool(uint32 ms)>& wait,
                             const platform::DriveAccess& access) {
    LogPrintf("Launching App: %s", path ? path : "");
    // The file opened through the held folders now is the one started: never a name looked
    // for on PATH, nor whatever a link swapped in meanwhile leads to.
    platform::OpenedProgram program;
    // A null path is never opened, so it takes the same failure way as a program that could not be
    // opened.
    const bool opened = path && platform::OpenProgram(access, path, program);
    const XResult r = !opened ? kXErrFailed
                      : asynchronous
                          ? platform::LaunchDetachedAt(program.file, -1, program.host, {}, nullptr)
                          : platform::RunAndWaitAt(
                                program.file, -1, program.host, {}, [&wait] { (void)wait(kProgramPollMs); }, 0);
    if (r != kXOk) {
        LogPrintf("RunExternalInstaller failed.");
        return kXErrFailed;
    }
    return kXOk;
}

bool AttachDisplayDevices() {
    const platform::DisplayAttach r = platform::AttachDisplayDevice();
    if (r == platform::DisplayAttach::Attached) return true;
    LogPrintf("AttachDisplayDevices: %s", platform::DisplayAttachText(r));
    return false;
}

XResult CreateShortcut(const char* target, const char* linkFile, const char* description, const char* icon,
                       const platform::DriveAccess* access) {
    // The shortcut's working folder is cut from the target: "C:\Apps\run.exe" gives "C:\Apps", and
    // a target without any slash gives an empty folder.
    const XString folder = ferrule::ParentFolder(target ? target : "");
    const XResult r = platform::CreateShellLink(target ? target : "", linkFile ? linkFile : "", folder.CStr(),
                                                description ? description : "", icon ? icon : "", access);
    return r == kXOk ? kXOk : kXErrFailed;
}

const XString& PlatformName() {
    // Built once, at the first call, and kept until the program ends, so the returned reference
    // stays valid. The SSE2 test is compiled for x86 only; elsewhere the name stays "X86".
    static const XString name = [] {
        XString n("X86");
#if defined(__x86_64__) || defined(__i386__)
        if (__builtin_cpu_supports("sse2")) n += "_SSE2";
#endif
        return n;
    }();
    return name;
}

bool PlatformMatches(const XString& filter) {
    // The whole name must match: on a processor with SSE2 the name is "X86_SSE2", so the filter
    // "X86" does not match there.
    return filter.IsEmpty() || filter == PlatformName();
}

int32 RegValueType(const char* word) {
    // Null becomes an empty word and so ends at kXRegTypeLimit like an unknown one. FLOAT shares
    // the string type, so such a value is kept as text.
    const std::string w = word ? word : "";
    if (w == "STRING" || w == "FLOAT") return kXRegSz;
    if (w == "DWORD") return kXRegDword;
    if (w == "EXPANDABLE_STRING") return kXRegExpandSz;
    if (w == "BINARY") return kXRegBinary;
    return kXRegTypeLimit;
}

void TestPausePoint(const char* point) {
    // Read once, at the first call; a later change of the environment is not noticed.
    static const char* const wanted = std::getenv("FERRULE_TEST_PAUSE_AT");
    if (!wanted || !point || std::strcmp(wanted, point) != 0) return;
    // Logged before the signal, because the process stands still from the raise until it is
    // continued or killed. Once continued, it returns to the caller as usual.
    LogPrintf("Stopped for a test at %s", point);
    ::raise(SIGSTOP);
}

std::vector<HeldFolderEntry> ListHeldFolder(const platform::DriveAccess& access, const std::filesystem::path& folder) {
    std::vector<HeldFolderEntry> entries;
    platform::OwnedFd fd(access.Open(folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) return entries;
    DIR* dir = ::fdopendir(fd.fd);
    if (!dir) return entries;
    // From here the DIR stream owns the descriptor and closedir closes it; without the release it
    // would be closed twice. When fdopendir fails, the descriptor still belongs to fd.
    fd.Release();
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // Looks at the name itself, not at what a link leads to. An entry that cannot be examined,
        // for instance because it has just been deleted, is passed over.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Noted now, because the Status call below overwrites st with what the link leads to. A
        // link to a folder is thus listed with both folder and link set.
        const bool link = S_ISLNK(st.st_mode);
        // A link is looked at where it leads, through the held folders only.
        if (link && !access.Status(folder / name, st, true)) {
            // errno still comes from the Status call, so no other call may come between. EXDEV
            // marks a link that leads off the held folders; after any other error, such as for a
            // dangling link, the entry is dropped.
            if (errno == EXDEV) entries.push_back({name, false, true, true});
            continue;
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
        entries.push_back({name, S_ISDIR(st.st_mode), link, false});
    }
    ::closedir(dir);
    // readdir gives names in no fixed order; sorting makes the order of the moves, and which
    // "log.txt" comes first, the same each time.
    std::sort(entries.begin(), entries.end(), [](const HeldFolderEntry& a, const HeldFolderEntry& b) {
        return platform::ListedBefore(a.name, b.name);
    });
    return entries;
}

bool MoveFolderContents(const platform::DriveAccess& access, const std::filesystem::path& from,
                        const std::filesystem::path& to) {
    // The target is made before the source is looked at, so it may exist, empty, even when the
    // source cannot be opened.
    if (!access.MakeFolders(to)) return false;
    // The source folder listed through its own descriptor, never through a link at its name.
    platform::OwnedFd fd(access.Open(from, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) return false;
    DIR* dir = ::fdopendir(fd.fd);
    if (!dir) return false;
    fd.Release();
    // The names are all read before the first move, since renaming entries out of a folder while
    // readdir walks it can make it miss some.
    std::vector<std::pair<std::string, bool>> entries;  // name, a folder (not a link to one)
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ::closedir(dir);
            // Unlike ListHeldFolder, this gives up on an entry it cannot examine: one silently
            // passed over would be lost when the caller deletes the source folder. Nothing in this
            // folder has been moved yet.
            return false;
        }
        // A link to a folder counts as false here, so it is never descended into.
        entries.emplace_back(name, S_ISDIR(st.st_mode));
    }
    ::closedir(dir);
    for (const auto& [name, folder] : entries) {
        const std::filesystem::path source = from / name, target = to / name;
        bool moved;
        if (folder) {
            // RENAME_NOREPLACE makes the rename fail when the target name exists. If both sides
            // hold "data", the contents of the source's "data" are moved into the existing one.
            // RemoveTree runs only after all of them were moved, so a failure inside deletes
            // nothing that is still waiting.
            moved = access.Rename(source, target, RENAME_NOREPLACE) ||
                    (MoveFolderContents(access, source, target) && access.RemoveTree(source));
        } else {
            struct stat st {};
            // Looked at again at the moment of the move. A link is only renamed, with no copy to
            // fall back on, so a failed rename ends the whole move.
            const bool link = access.Status(source, st, false) && S_ISLNK(st.st_mode);
            moved = link ? access.Rename(source, target, RENAME_NOREPLACE)
                         : access.CopyFile(source, target, false, false, [](const std::string& leaf, int attempt) {
                               return XTempNameBeside(leaf, attempt);
                           });
        }
        if (!moved) return false;
    }
    return true;
}

XResult BackupDirectoryContents(const char* targetFolder, const char* backupFolder,
                                const platform::DriveAccess& access) {
    // Through the held folders: the folder listed, and each name moved, where the folders
    // opened lead.
    auto moveFile = [&access](const XString& from, const XString& to) {
        struct stat st {};
        const std::filesystem::path source = platform::ToHostPath(from.CStr());
        // The entry is checked again here, since it may have changed after the listing; anything
        // but a regular file, links followed, is a failure.
        return access.Status(source, st, true) && S_ISREG(st.st_mode) &&
               access.CopyFile(source, platform::ToHostPath(to.CStr()), false, false,
                               [](const std::string& leaf, int attempt) { return XTempNameBeside(leaf, attempt); });
    };
    // A folder, or a link leading off the held folders, moves as itself.
    auto moveAsItself = [&access](const XString& from, const XString& to) {
        // A name already present in the backup folder is a failure; nothing is merged or replaced.
        return access.Rename(platform::ToHostPath(from.CStr()), platform::ToHostPath(to.CStr()), RENAME_NOREPLACE);
    };
    // A null or empty target gives an empty list, and so does a folder that cannot be opened; both
    // end in kXOk with nothing moved.
    const std::vector<HeldFolderEntry> entries = targetFolder && *targetFolder
                                                     ? ListHeldFolder(access, platform::ToHostPath(targetFolder))
                                                     : std::vector<HeldFolderEntry>();
    // Only one name is spared: if "LOG.TXT" and "log.txt" both exist, "LOG.TXT" sorts first and
    // stays, and "log.txt" is moved.
    bool logSkipped = false;
    for (const HeldFolderEntry& entry : entries) {
        if (entry.folder) continue;
        const XString name(entry.name.c_str());
        // The running installer's log stays where it is open.
        if (!logSkipped && name.Compare("log.txt", false) == 0) {
            logSkipped = true;
            continue;
        }
        const XString from = ferrule::JoinPath(XString(targetFolder), name.CStr());
        const XString to = ferrule::JoinPath(XString(backupFolder), name.CStr());
        // A link leading off the held folders is listed with folder false, so it is handled in
        // this pass.
        if (!(entry.off ? moveAsItself(from, to) : moveFile(from, to))) {
            LogPrintf("BACKUP_DIR: Failed to move file %s to %s", from.CStr(), to.CStr());
            return kXErrFailed;
        }
    }
    // Folders go only after every file has moved, so a file that fails leaves all sub-folders in
    // place. A link to a folder is renamed here too, as the link.
    for (const HeldFolderEntry& entry : entries) {
        if (!entry.folder) continue;
        const XString name(entry.name.c_str());
        const XString from = ferrule::JoinPath(XString(targetFolder), name.CStr());
        if (!moveAsItself(from, ferrule::JoinPath(XString(backupFolder), name.CStr()))) {
            LogPrintf("BACKUP_DIR: Failed to move directory %s to %s", from.CStr(), backupFolder);
            return kXErrFailed;
        }
    }
    return kXOk;
}

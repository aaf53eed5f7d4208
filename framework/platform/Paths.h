// Windows paths and drive letters over the host file system.
//
// The framework keeps Windows paths ("C:\Program Files\Ferrule", "System\Skins"); this file
// maps them to host paths inside the machine root and back. Components are matched without
// regard to case, as on Windows: an exact match first, else the smallest entry that matches
// ignoring (ASCII) case (PrefersCaseMatch, CaseMatch.h); a component that does not exist keeps
// its spelling.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace platform {

// A Windows path ("C:\x\y", "c:/x", "System\Skins") as a host path. A drive letter becomes
// that drive's host folder; "\" and "/" both separate; "." and ".." are resolved lexically
// (".." never climbs above the drive's folder). Relative paths are relative to the current
// folder. Host absolute paths ("/home/...") pass through (their components still matched
// ignoring case). An empty path is the current folder.
std::filesystem::path ToHostPath(std::string_view path);

// A host path inside a drive's folder as a Windows path ("C:\Windows\Fonts"); any other
// host path is answered unchanged (as its generic string).
std::string ToWindowsPath(const std::filesystem::path& host);

enum class DriveType { NoDrive, Fixed, Removable, CdRom };

struct DriveInfo {
    char letter;  // upper case
    DriveType type;
    std::filesystem::path hostFolder;
};

// Drive C: followed by the drives of "<root>/drives.conf", sorted by letter. Lines of that
// file read "D = removable /media/usb0" (types fixed, removable, cdrom); blank lines, lines
// starting with '#' or ';' and malformed lines are ignored; C: cannot be redefined.
std::vector<DriveInfo> Drives();

// Parses the text of a drives.conf file (without adding C:).
std::vector<DriveInfo> ParseDrivesConf(std::string_view text);

// The type of the drive with that letter (either case); NoDrive when there is none.
DriveType GetDriveType(char letter);

// The host folder of a drive; empty when there is no such drive.
std::filesystem::path DriveFolder(char letter);

// Free and total bytes of the file system holding the drive (statvfs). False when the
// drive does not exist or its folder cannot be queried.
bool GetDiskFreeSpace(char letter, uint64& freeBytes, uint64& totalBytes);

enum class SpecialFolder { Windows, System32, Fonts, ProgramFiles, Desktop, StartMenuPrograms };

// A special folder as a Windows path ("C:\Windows\Fonts").
std::string SpecialFolderPath(SpecialFolder f);

// True when the path starts with a drive letter and a colon ("C:", "d:\x").
bool HasDriveLetter(std::string_view path);

// How the last component of a path is used when it is a link: followed (a file read or
// written, a folder entered or listed), or acted on itself (deleted).
enum class LastLink { Follow, Itself };

// Whether a path taken from outside input (an install script, a package list) stays on the
// machine: true when it lies on one of the machine's drives or inside one of the given host
// folders. A path with a drive letter, or rooted by "\", must not climb above its drive's
// folder with ".."; any other path (a host path, a path relative to the current folder) is
// judged by where it maps. Links are then followed as the system follows them when the path
// is used (the last one only with LastLink::Follow), and where they lead must lie on a drive
// or in one of the folders too, each folder judged by its own real place; a loop of links is
// refused. A path whose drive letter names no drive maps inside the machine root, where
// using it fails, and counts as on the machine.
bool IsPathOnMachine(std::string_view path, const std::vector<std::filesystem::path>& alsoInside = {},
                     LastLink last = LastLink::Follow);

// The places a confined path may lie, each resolved as the system resolves it: worked out
// once by a caller that judges many paths in a row (an install script's run), so that each
// path costs only its own walk. A drive's folder cannot change under a script: no script
// statement may delete, move or replace a folder that is or holds one (DriveFolderWithin).
struct MachineFolders {
    struct Drive {
        char letter = 0;
        std::filesystem::path base;     // where the drive's paths are mapped from
        std::filesystem::path spelled;  // as the drive table gives it
        std::filesystem::path real;     // where it really lies
        bool existing = false;          // a folder when resolved: paths below it start there
        // The folder's device and inode numbers when resolved.
        unsigned long long device = 0;
        unsigned long long inode = 0;
        bool spelledLink = false;  // the folder as spelled was itself a link when resolved
    };
    std::vector<Drive> drives;
    std::vector<std::filesystem::path> alsoInside;  // real places of the further folders
    std::filesystem::path unknownDrives;            // where a drive that is not there would lie
};
// The machine's drives and the given host folders, resolved now.
MachineFolders ResolveMachineFolders(const std::vector<std::filesystem::path>& alsoInside = {});
// IsPathOnMachine against folders resolved beforehand: the same answer while no drive's
// folder (nor a folder above one) has changed since. A path on a drive whose folder is no
// longer the one resolved (its spelling now leads elsewhere, or is a link where it was
// none) is refused.
bool IsPathOnMachine(std::string_view path, const MachineFolders& folders, LastLink last = LastLink::Follow);

// Whether a link lying at linkPath, if it were moved to newPath, would lead onto the
// machine from there (the link read where it lies now; its target followed from newPath's
// folder as the system would). True when linkPath is no link.
bool LinkStaysOnMachineAt(std::string_view linkPath, std::string_view newPath);

// The letter of a drive whose folder the path names or holds, judged where the path lies
// with its last link not followed (deleting or moving a link never touches its target);
// 0 when there is none. Such a folder is no folder an install script may delete or move.
// itself, when given, tells whether the path is that drive's folder itself.
char DriveFolderWithin(std::string_view path, bool* itself = nullptr);

// What the folder listings kept for path walks hold now, and what they have cost since the
// start (KeptListingStats, in KeptListings.h).
struct KeptListingStats;
KeptListingStats KeptListings();
// For tests: folders of more entries than this (32768 at most, and at the start) are kept in
// part, holding only the names looked for in them. Drops every kept listing.
void SetWholeListingLimit(size_t entries);

// ToHostPath and IsPathOnMachine with every component looked at now, none answered from a
// kept listing: the answers the kept listings must always give, for tests.
namespace uncached {
std::filesystem::path ToHostPath(std::string_view path);
bool IsPathOnMachine(std::string_view path, const MachineFolders& folders, LastLink last = LastLink::Follow);
}  // namespace uncached

// The host path as the system resolves it when it is used: every link met on the way is
// replaced by where it points (the last component's only with LastLink::Follow), "." and
// ".." are resolved, and from the first component that does not exist the rest stays as
// spelled. False (out empty) on a loop of links or a link that cannot be read. The path is
// made absolute against the current folder first.
bool FollowLinks(const std::filesystem::path& path, LastLink last, std::filesystem::path& out);
}  // namespace platform

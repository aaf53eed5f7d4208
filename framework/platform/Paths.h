// Windows paths and drive letters over the host file system.
//
// The framework keeps Windows paths ("C:\Program Files\Ferrule", "System\Skins"); this file
// maps them to host paths inside the machine root and back. Components are matched without
// regard to case, as on Windows: an exact match first, else the first entry that matches
// ignoring (ASCII) case; a component that does not exist keeps its spelling.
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

// Whether a path taken from outside input (an install script, a package list) stays on the
// machine: true when it lies on one of the machine's drives or inside one of the given host
// folders. A path with a drive letter, or rooted by "\", must not climb above its drive's
// folder with ".."; any other path (a host path, a path relative to the current folder) is
// judged by where it maps. The path is judged as written: links are not followed.
bool IsPathOnMachine(std::string_view path, const std::vector<std::filesystem::path>& alsoInside = {});

}  // namespace platform

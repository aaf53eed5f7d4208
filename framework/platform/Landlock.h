// A wall around the process that the kernel keeps (Landlock): what the process, its threads
// made afterwards and every program it starts may change or start on the disk.
//
// The wall handles the rights to write and truncate files, to make files, folders, links,
// pipes, sockets and devices, to remove files and folders, to rename or link a file from
// one folder into another (REFER, from the kernel's ABI 2) and to execute. Each is granted
// only beneath the folders given for it (opened as descriptors: a link or a folder swapped
// in later changes nothing) and refused everywhere else, whatever path leads there: a plain
// name, "..", a symbolic link or a folder moved in between. Reading is not handled. Files
// opened before the wall keep what they were opened for. Truncating is handled from ABI 3;
// on ABI 1 and 2 a file that may be written may be truncated too.
//
// The kernel restricts the thread that raises the wall and what it makes afterwards, never
// threads already running: the wall is raised before the program makes its first thread.
// It cannot be lowered again; a second wall only narrows the first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a folder (or a single file) of the wall allows beneath it.
enum WallRights : unsigned {
    kWallWrite = 1,    // write, truncate, make, remove, rename and link
    kWallExecute = 2,  // start programs
};

// A place of the wall: a descriptor of a folder or a file (O_PATH is enough, the caller
// keeps it and may close it once the wall stands) and what it allows. A file (a regular
// file, or a device such as /dev/null) allows only writing (and truncating) itself, and
// executing itself.
struct WallPlace {
    int fd = -1;
    unsigned rights = 0;
};

// How raising the wall went.
struct WallOutcome {
    bool raised = false;      // the wall stands
    int abi = 0;              // the kernel's Landlock ABI (0: none)
    uint64_t handled = 0;     // the kernel's rights the wall handles (LANDLOCK_ACCESS_FS_*)
    std::string reason;       // why not raised, or what was left out ("" when nothing)
    double microseconds = 0;  // the time the kernel calls took
};

// The kernel's Landlock ABI version; 0 when the kernel has none (or it is switched off).
int LandlockAbi();

// Raises the wall over the calling process: the handled rights only beneath the places
// given, each with its rights. Sets no_new_privs first (a program started afterwards gains
// no rights from set-user-ID bits or file capabilities), which the kernel requires. Without
// Landlock (or with it disabled) nothing changes and the outcome says why. A place whose
// descriptor is no folder and no regular file, or that the kernel refuses, is left out and
// named in reason. minAbi below which the wall is not raised at all (1 raises on any).
WallOutcome RaiseWall(const std::vector<WallPlace>& places, int minAbi = 1);

// The handled rights' names, for a log line ("write_file truncate make_reg ...").
std::string WallRightNames(uint64_t handled);

}  // namespace platform

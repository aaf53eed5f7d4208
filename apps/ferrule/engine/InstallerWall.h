// The wall the kernel keeps around the installer (platform/Landlock.h): whatever path any
// code of the process takes, and whatever programs it starts, files are written, truncated,
// made, removed, renamed and linked only on the machine, and programs started only from the
// machine and the system's own program folders.
//
// Raised once, first thing in main, before the program makes any thread or reads any
// package, list or preference: the kernel restricts the thread that raises it and what it
// makes afterwards, and every program started later inherits it.
#pragma once

#include <string>
#include <vector>

#include "platform/Landlock.h"

struct InstallerWall {
    platform::WallOutcome outcome;
    bool skipped = false;                 // switched off by the test hook
    int threads = 0;                      // threads of the process when it was raised
    std::vector<std::string> writable;    // host folders (and files) written beneath
    std::vector<std::string> executable;  // host folders programs are started from
};

// The machine's folders: where the installer writes. The machine root, each drive's folder
// that lies outside it (drives.conf), and /dev/null, which started programs write to.
std::vector<std::string> InstallerWritableFolders();
// Where programs may be started from: the machine's folders, and the system's program
// folders (/usr, /bin, /sbin and the library folders, where they exist).
std::vector<std::string> InstallerExecutableFolders();

// Raises the wall over the process, the installer's own folders opened once (a folder
// swapped for a link afterwards changes nothing). Needs Landlock ABI 2 (renames and links
// across folders); with an older kernel the wall is not raised, and the installer goes on
// with its held folders alone. The environment variable FERRULE_TEST_NO_WALL=1 is a test
// hook that leaves the wall off, for the tests that show the held folders alone; no
// package can set the environment of a running installer, and a program started inside
// the wall stays inside it whatever it sets.
InstallerWall RaiseInstallerWall();

// One log line telling the wall, its ABI, its rights and folders, or why there is none.
void LogInstallerWall(const InstallerWall& wall);

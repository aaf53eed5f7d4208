/*
 * Works out which host folders the installer may write to and start programs from, and hands them
 * to the platform layer as open descriptors with rights. The executable list is built from the
 * writable one, so the machine's folders get both rights. RaiseInstallerWall keeps the lists and
 * the outcome in an InstallerWall, from which LogInstallerWall later writes its line without
 * looking at the system again.
 */
#include "engine/InstallerWall.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/XLog.h"
#include "platform/DriveAccess.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// The kernel shows one entry for each thread in this folder; 0 means it could not be read.
int CountThreads() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    int count = 0;
    while (const dirent* e = ::readdir(tasks))
        if (e->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count;
}

bool Below(const fs::path& path, const fs::path& folder) {
    const std::string p = path.lexically_normal().string();
    const std::string f = folder.lexically_normal().string();
    // Compares text only, links not resolved, and the folder must not be empty. The next character
    // has to be a slash: "/mnt/ab" is not below "/mnt/a", but "/mnt/a/x" is. An equal path is not
    // below.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && (f.back() == '/' || p[f.size()] == '/');
}

std::string Joined(const std::vector<std::string>& places) {
    std::string out;
    for (const std::string& p : places) out += (out.empty() ? "" : ", ") + p;
    return out;
}

}  // namespace

std::vector<std::string> InstallerWritableFolders() {
    const fs::path root = platform::MachineRoot();
    std::vector<std::string> out{root.string()};
    for (const platform::DriveInfo& drive : platform::Drives()) {
        // A drive at or beneath the root is already covered by the root's own entry.
        if (drive.hostFolder.empty() || drive.hostFolder == root || Below(drive.hostFolder, root)) continue;
        out.push_back(drive.hostFolder.string());
    }
    // Must stay last: InstallerExecutableFolders removes the final entry to keep it out of its
    // list.
    out.push_back("/dev/null");
    return out;
}

std::vector<std::string> InstallerExecutableFolders() {
    std::vector<std::string> out = InstallerWritableFolders();
    out.pop_back();  // /dev/null
    for (const char* system : {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/lib32", "/libx32"}) {
        std::error_code ec;
        // With the error code given, a folder that cannot be examined counts as absent instead of
        // throwing.
        if (fs::is_directory(system, ec)) out.emplace_back(system);
    }
    return out;
}

InstallerWall RaiseInstallerWall() {
    InstallerWall wall;
    wall.threads = CountThreads();
    // Only the exact value "1" skips the wall; "0" or "yes" leaves it on.
    if (const char* off = std::getenv("FERRULE_TEST_NO_WALL"); off && std::strcmp(off, "1") == 0) {
        wall.skipped = true;
        return wall;
    }
    wall.writable = InstallerWritableFolders();
    wall.executable = InstallerExecutableFolders();
    // The places carry bare descriptor numbers, so their owners must live until RaiseWall has
    // returned; they go when this function ends.
    std::vector<platform::OwnedFd> held;
    std::vector<platform::WallPlace> places;
    auto add = [&](const std::string& path, unsigned rights) {
        // A drive whose folder is missing (removable media out) is not written at all.
        platform::OwnedFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (fd.fd < 0) return;
        // The number is taken before the move below hands the descriptor to held.
        places.push_back({fd.fd, rights});
        held.push_back(std::move(fd));
    };
    for (const std::string& path : wall.writable) {
        // A path in both lists is added once with both rights; /dev/null gets write only, and
        // "/usr" follows in the second loop with execute only.
        const bool alsoRun = std::find(wall.executable.begin(), wall.executable.end(), path) != wall.executable.end();
        add(path, platform::kWallWrite | (alsoRun ? platform::kWallExecute : 0u));
    }
    for (const std::string& path : wall.executable)
        if (std::find(wall.writable.begin(), wall.writable.end(), path) == wall.writable.end())
            add(path, platform::kWallExecute);
    wall.outcome = platform::RaiseWall(places, 2);
    return wall;
}

void LogInstallerWall(const InstallerWall& wall) {
    // Asked first, because a skipped wall has an outcome that was never filled in.
    if (wall.skipped) {
        LogPrintf(
            "Landlock: the wall is off (FERRULE_TEST_NO_WALL): the held folders alone keep the installer on "
            "the machine");
        return;
    }
    const platform::WallOutcome& o = wall.outcome;
    if (!o.raised) {
        LogPrintf("Landlock: no wall (%s, ABI %d): the held folders alone keep the installer on the machine",
                  o.reason.c_str(), o.abi);
        return;
    }
    // A raised wall may still carry a reason; it is then added at the end after a semicolon.
    LogPrintf(
        "Landlock: the wall stands (ABI %d, raised with %d thread%s running, in %.0f us; rights handled: %s): "
        "written beneath %s; programs started beneath %s%s%s",
        o.abi, wall.threads, wall.threads == 1 ? "" : "s", o.microseconds, platform::WallRightNames(o.handled).c_str(),
        Joined(wall.writable).c_str(), Joined(wall.executable).c_str(), o.reason.empty() ? "" : "; ", o.reason.c_str());
}

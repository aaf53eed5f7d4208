/*
 * Picks the machine root from the environment and creates its drive C: folders once per root and
 * process. A root that was prepared before is returned without touching the disk.
 */
#include "platform/MachineRoot.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset, and /tmp stands in for a missing home.
fs::path ConfiguredRoot() {
    if (const char* root = std::getenv("TARNHOLT_ROOT"); root && *root) return fs::path(root);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return fs::path(data) / "tarnholt" / "machine";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "tarnholt" / "machine";
}

// The fixed folders of drive C:.
const char* const kSkeleton[] = {
    "Windows/System32",
    "Windows/Fonts",
    "Program Files",
    "Documents and Settings/All Users/Desktop",
    "Documents and Settings/All Users/Start Menu/Programs",
};

std::mutex g_mutex;
std::set<fs::path> g_prepared;

}  // namespace

fs::path MachineRoot() {
    fs::path root = ConfiguredRoot();
    // Held through the folder creation too, so a second thread waits until the first has finished
    // preparing the root.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_prepared.count(root)) return root;
    std::error_code ec;
    const fs::path c = root / "drives" / "c";
    for (const char* folder : kSkeleton) fs::create_directories(c / folder, ec);
    // Remembered only once the skeleton is in place, so a failure is retried.
    if (fs::is_directory(c / kSkeleton[0], ec)) g_prepared.insert(root);
    return root;
}

fs::path SystemDriveFolder() {
    return MachineRoot() / "drives" / "c";
}

}  // namespace platform

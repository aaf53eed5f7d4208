// libFuzzer target: the folder listings kept by path walks against a fresh look. Each input
// is a run of changes to a small tree on drive C: of a throw-away machine root (folders,
// files and links made, removed, renamed and moved, names exchanged, links to a folder off
// the machine swapped in), each followed by paths judged and mapped with the kept listings
// and with every component looked at now; the target stops at the first answer that
// differs. Now and then the drive's folder or the root's folder of drives is renamed and
// replaced by another process while paths are compared, then put back. Its first byte chooses whether folders of more than two entries are kept whole
// or in part. The tree is made anew at the same place for each input, so what was kept for
// one input's tree must not answer for the next.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "PathCacheDiff.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

fs::path gTop;  // the throw-away folder: "machine" (the root) and "outside" beside it

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/pathcache_fuzz-XXXXXX";
    if (!mkdtemp(pattern)) return 0;
    gTop = pattern;
    setenv("TARNHOLT_ROOT", (gTop / "machine").c_str(), 1);
    std::error_code ec;
    fs::create_directories(gTop / "machine" / "drives" / "c", ec);
    std::atexit([] {
        std::error_code e;
        fs::remove_all(gTop, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gTop.empty() || size == 0 || size > 4096) return 0;
    const fs::path top = gTop / "machine" / "drives" / "c" / "T";
    std::error_code ec;
    fs::remove_all(top, ec);
    static const platform::MachineFolders folders = platform::ResolveMachineFolders();
    pathcache_diff::Tree tree(top, "C:\\T", gTop / "outside");
    // The first byte chooses whether folders of more than two entries are kept in part.
    static size_t limit = 32768;
    const size_t wanted = data[0] % 2 ? 32768 : 2;
    if (wanted != limit) platform::SetWholeListingLimit(limit = wanted);
    size_t at = 1;
    const pathcache_diff::Source next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    std::string history;
    for (int step = 0; step < 64 && at < size; ++step) {
        history += tree.Change(next) + "\n";
        std::string difference = tree.Compare(next, folders, 4);
        // Now and then the drive's folder, or the root's folder of drives, is replaced.
        if (difference.empty() && next() % 8 == 0)
            difference = tree.AboveDrive(gTop / "machine" / "drives" / "c", next, folders, 4);
        if (!difference.empty()) {
            std::fprintf(stderr, "kept listings differ from a fresh look: %s\nafter:\n%s", difference.c_str(),
                         history.c_str());
            std::abort();
        }
    }
    return 0;
}

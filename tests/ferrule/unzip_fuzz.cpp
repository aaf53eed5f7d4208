// libFuzzer target: whole archives unzipped into a target folder of a throw-away machine
// root, as UNZIP_FILE does it (the archive lies in the target). The target holds an
// installed file and links to a folder and a file outside it. After each archive nothing
// outside the target may have changed, the archive must be as it was, the target may hold
// no link but the two placed there and no partial file, and the answer is 1 or 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "TreeSnapshot.h"
#include "engine/PackageZip.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using ferrule_test::Snapshot;
using ferrule_test::TakeSnapshot;

namespace {

fs::path gTop;
fs::path gRoot;
fs::path gTarget;
Snapshot gOutside;

void RemoveTop() {
    std::error_code ec;
    if (!gTop.empty()) fs::remove_all(gTop, ec);
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A fresh target: an installed file, a folder and the two links that lead out of it.
void MakeTarget() {
    std::error_code ec;
    fs::remove_all(gTarget, ec);
    fs::create_directories(gTarget / "sub", ec);
    Write(gTarget / "keep.txt", "installed");
    Write(gTarget / "sub" / "old.txt", "old");
    fs::create_directory_symlink("../Outside", gTarget / "inner", ec);
    fs::create_symlink("../Outside/secret.txt", gTarget / "fileln", ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "ferrule-unzip-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    gTop = pattern;
    gRoot = gTop / "machine";
    const fs::path caseFolder = gRoot / "drives" / "c" / "Fuzz";
    gTarget = caseFolder / "Target";
    fs::create_directories(caseFolder / "Outside" / "deeper");
    Write(caseFolder / "Outside" / "secret.txt", "secret");
    Write(caseFolder / "Outside" / "x", "outside x");
    setenv("TARNHOLT_ROOT", gRoot.c_str(), 1);
    std::atexit(RemoveTop);
    platform::ToHostPath("C:\\");  // the root lays out its drive on first use
    MakeTarget();
    gOutside = TakeSnapshot(gRoot, {gTarget});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive(reinterpret_cast<const char*>(data), size);
    MakeTarget();
    Write(gTarget / "pkg.zip", archive);

    const int answer = UnzipArchive("C:\\Fuzz\\Target\\pkg.zip", "C:\\Fuzz\\Target");
    if (answer != 0 && answer != 1) std::abort();
    if (TakeSnapshot(gRoot, {gTarget}) != gOutside) std::abort();

    // The unzip's temporary files are named ".tmp-<process id>-<n>.part".
    const std::string partial = ".tmp-" + std::to_string(getpid()) + "-";
    const Snapshot target = TakeSnapshot(gTarget);
    for (const auto& [path, what] : target) {
        if (what.rfind("L:", 0) == 0 && path != "inner" && path != "fileln") std::abort();
        const std::string name = fs::path(path).filename().string();
        if (name.rfind(partial, 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            std::abort();
    }
    const auto zip = target.find("pkg.zip");
    if (zip == target.end() || zip->second != "F:" + archive) std::abort();
    return 0;
}

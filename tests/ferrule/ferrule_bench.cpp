// The installer engine's throughput: installing a package whose archive holds 200 MB of
// mixed files through the script interpreter (UNZIP_FILE, COPY_ALL, DO_COPY) against the
// same three steps done with cp and Info-ZIP's unzip, with the longest time the progress bar
// stood still during the copy; unzipping the same archive against Info-ZIP's unzip; unzipping 65,536 small files in one folder against
// the same files spread over folders and against Info-ZIP's unzip; reading and running a
// 10,000-statement script; and loading a folder of 500 "*.pkg" packages into rows beside
// scanning it alone; building a package of the archive's 200 MB tree with ZIP_TO_FILE beside
// Info-ZIP's zip -9 -r of the same tree.
// Everything lives in a temporary folder that is removed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/BenchTempFolder.h"
#include "core/XLog.h"
#include "engine/PackageList.h"
#include "engine/PackageRows.h"
#include "engine/PackageZip.h"
#include "engine/ScriptInterpreter.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

fs::path& gTop = th::bench::TempFolder();

class BenchHost : public InstallerHost {
public:
    int32 ShowInstructions(const XString&) override { return 1; }
    XResult InstallDriver(const char*, const char*) override { return kXOk; }
    XResult LaunchApp(const char*, const platform::DriveAccess*) override { return kXOk; }
};

// Zips the folder's "Stage" tree with Info-ZIP's zip: the archive, or empty when zip failed
// or is not installed.
fs::path ZipStage(const fs::path& src, const fs::path& zip) {
    const std::string cmd = "cd '" + src.string() + "' && zip -q -r '" + zip.string() + "' Stage";
    return std::system(cmd.c_str()) == 0 ? zip : fs::path();
}

class BenchDialogs : public InstallerDialogs {
public:
    void ShowMessage(const char*, const char*, const char*) override {}
    int32 AskOkCancel(const char*, const char*, const char*, const char*) override { return 1; }
};

// About 200 MB in some 400 files in nested folders: half random (incompressible), half
// text-like lines with varying numbers.
fs::path MakeArchive() {
    const fs::path src = gTop / "src";
    const fs::path zip = gTop / "mixed.zip";
    if (fs::exists(zip)) return zip;
    std::mt19937 gen(7);
    size_t total = 0;
    for (int i = 0; total < 200u * 1024 * 1024; ++i) {
        const fs::path dir = src / "Stage" / ("d" + std::to_string(i % 7)) / ("s" + std::to_string(i % 3));
        fs::create_directories(dir);
        const size_t size = 16 * 1024 + gen() % (1024 * 1024);
        std::string data(size, '\0');
        if (i % 2) {
            for (char& c : data) c = char(gen());
        } else {
            size_t at = 0;
            while (at < size) {
                const std::string line = "entry " + std::to_string(gen() % 100000) + " value " + std::to_string(at) +
                                         " lorem ipsum dolor sit amet\n";
                data.replace(at, std::min(line.size(), size - at), line.substr(0, size - at));
                at += line.size();
            }
        }
        std::ofstream(dir / ("f" + std::to_string(i) + (i % 2 ? ".bin" : ".txt")), std::ios::binary) << data;
        total += size;
    }
    return ZipStage(src, zip);
}

// Unzips the archive (Info-ZIP's unzip or ours) once per iteration into a folder emptied
// before each, outside the timing.
void TimeUnzips(benchmark::State& state, const fs::path& zip, bool infoZip) {
    if (zip.empty()) {
        state.SkipWithError("Info-ZIP zip is not installed");
        return;
    }
    const fs::path out = gTop / (infoZip ? "out-infozip" : "out-own");
    const std::string cmd = "unzip -qq -o '" + zip.string() + "' -d '" + out.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(out, ec);
        state.ResumeTiming();
        if (infoZip ? std::system(cmd.c_str()) != 0 : UnzipArchive(zip.c_str(), out.c_str()) != 1)
            state.SkipWithError("unzip failed");
    }
}

void BM_UnzipArchive200MB(benchmark::State& state) {
    const fs::path zip = MakeArchive();
    TimeUnzips(state, zip, false);
    if (!zip.empty()) state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(zip)));
}

void BM_InfoZipUnzip200MB(benchmark::State& state) {
    const fs::path zip = MakeArchive();
    TimeUnzips(state, zip, true);
    if (!zip.empty()) state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(zip)));
}

// A host that times the progress updates of the copy queue: from "Copying files..." to
// "Copying complete.", the longest gap between two updates.
class TimingHost : public BenchHost {
public:
    void SetProgress(const char* text, int32) override {
        const auto now = std::chrono::steady_clock::now();
        if (text && std::string(text) == "Copying files...") {
            copying = true;
            last = now;
            return;
        }
        if (!copying) return;
        ++updates;
        longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (text && std::string(text) == "Copying complete.") copying = false;
    }

    bool copying = false;
    std::chrono::steady_clock::time_point last;
    double longestGap = 0;
    int64_t updates = 0;
};

// The package: the 200 MB archive in "C:\Pkg" and its script, which unzips it into the
// temporary folder and copies the unzipped tree into a new product folder.
bool MakePackage() {
    const fs::path zip = MakeArchive();
    if (zip.empty()) return false;
    const fs::path pkg = platform::ToHostPath("C:\\Pkg");
    std::error_code ec;
    fs::create_directories(pkg, ec);
    if (!fs::exists(pkg / "Big.zip")) fs::create_hard_link(zip, pkg / "Big.zip", ec);
    std::ofstream(pkg / "Big.txt", std::ios::binary) << "SET INSTALL_ROOT = \"C:\\Apps\"\n"
                                                        "SET PRODUCT_DIR = \"Big\"\n"
                                                        "UNZIP_FILE = \"Big.zip\"\n"
                                                        "SET_SOURCE_DIR = \"%TEMP_DIR%\\Stage\" SET_DEST_DIR = \"\"\n"
                                                        "COPY_ALL\n"
                                                        "DO_COPY\n";
    return !ec && fs::exists(pkg / "Big.zip");
}

// The bytes of the regular files below the folder.
uintmax_t TreeBytes(const fs::path& folder) {
    uintmax_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) total += it->file_size();
    return total;
}

// After the last install: the product folder holds every byte of the package.
void CheckProduct(benchmark::State& state) {
    if (TreeBytes(platform::ToHostPath("C:\\Apps\\Big")) != TreeBytes(gTop / "src" / "Stage"))
        state.SkipWithError("the product folder is not the package's tree");
}

// Before each install: no product folder and no temporary folder.
void ClearInstall() {
    std::error_code ec;
    fs::remove_all(platform::ToHostPath("C:\\Apps"), ec);
    fs::remove_all(platform::ToHostPath("C:\\THITemp"), ec);
}

void BM_InstallPackage200MB(benchmark::State& state) {
    if (!MakePackage()) {
        state.SkipWithError("Info-ZIP zip is not installed");
        return;
    }
    XLog* log = OpenLog(false, (gTop / "install-log.txt").c_str(), true);
    SetCurrentLog(log);
    double longestGap = 0;
    int64_t updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearInstall();
        InstallerState st;
        st.packageFolder = "C:\\Pkg";
        st.tempFolder = "C:\\THITemp";
        TimingHost host;
        ScriptInterpreter interpreter(st, host);
        state.ResumeTiming();
        if (interpreter.RunInstallScript("C:\\Pkg\\Big.txt") != kXOk) state.SkipWithError("install failed");
        longestGap = std::max(longestGap, host.longestGap);
        updates += host.updates;
    }
    CloseLog(log);
    CheckProduct(state);
    state.counters["longest_still_ms"] = longestGap;
    state.counters["copy_updates"] = benchmark::Counter(double(updates), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(gTop / "mixed.zip")));
}

void BM_CpAndInfoZipUnzip200MB(benchmark::State& state) {
    if (!MakePackage()) {
        state.SkipWithError("Info-ZIP zip is not installed");
        return;
    }
    const std::string pkg = platform::ToHostPath("C:\\Pkg").string();
    const std::string temp = platform::ToHostPath("C:\\THITemp").string();
    const std::string product = platform::ToHostPath("C:\\Apps\\Big").string();
    const std::string cmd = "mkdir -p '" + temp + "' '" + product + "' && cp '" + pkg + "/Big.zip' '" + temp +
                            "/' && unzip -qq -o '" + temp + "/Big.zip' -d '" + temp + "' && cp -r '" + temp +
                            "/Stage/.' '" + product + "/'";
    for (auto _ : state) {
        state.PauseTiming();
        ClearInstall();
        state.ResumeTiming();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp or unzip failed");
    }
    CheckProduct(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(gTop / "mixed.zip")));
}

// The mixed tree of the 200 MB archive staged in "C:\Build\Stage" (hard links to its files)
// for building a package of it; false when it cannot be made.
bool StageTree() {
    if (MakeArchive().empty()) return false;
    const fs::path stage = platform::ToHostPath("C:\\Build\\Stage");
    std::error_code ec;
    if (!fs::exists(stage)) {
        fs::create_directories(stage.parent_path(), ec);
        fs::copy(gTop / "src" / "Stage", stage, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    }
    fs::create_directories(platform::ToHostPath("C:\\Out"), ec);
    return !ec && TreeBytes(stage) == TreeBytes(gTop / "src" / "Stage");
}

// The archive is whole when Info-ZIP's unzip tests it without an error.
void CheckArchive(benchmark::State& state, const fs::path& zip) {
    const std::string cmd = "unzip -tqq '" + zip.string() + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    // 1: a warning (the entries' leading separator), no error.
    if (!WIFEXITED(rc) || WEXITSTATUS(rc) > 1) state.SkipWithError("unzip -t finds errors in the archive");
    state.counters["archive_MB"] = double(fs::file_size(zip)) / (1024.0 * 1024.0);
}

// A build script that zips the staged tree (ZIP_TO_FILE, deflate at level 9), run by the
// interpreter; the archive is deleted before each run.
void BM_BuildPackage200MB(benchmark::State& state) {
    if (!StageTree()) {
        state.SkipWithError("the tree cannot be staged (is Info-ZIP zip installed?)");
        return;
    }
    const fs::path script = platform::ToHostPath("C:\\Build\\Build.txt");
    std::ofstream(script, std::ios::binary) << "SET_SCRIPT_TYPE = \"BUILD\"\n"
                                               "SET_DEST_DIR = \"C:\\Out\"\n"
                                               "ZIP_TO_FILE = \"C:\\Build\\Stage\"; \"Big.zip\"; \"C:\\Build\"\n";
    const fs::path zip = platform::ToHostPath("C:\\Out\\Big.zip");
    XLog* log = OpenLog(false, (gTop / "build-log.txt").c_str(), true);
    SetCurrentLog(log);
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(zip, ec);
        InstallerState st;
        st.packageFolder = "C:\\Build";
        BenchHost host;
        ScriptInterpreter interpreter(st, host);
        state.ResumeTiming();
        if (interpreter.RunInstallScript("C:\\Build\\Build.txt") != kXOk) state.SkipWithError("build failed");
    }
    CloseLog(log);
    CheckArchive(state, zip);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TreeBytes(gTop / "src" / "Stage")));
}

// Info-ZIP's zip -9 -r of the same tree into a new archive.
void BM_InfoZipZip200MB(benchmark::State& state) {
    if (!StageTree()) {
        state.SkipWithError("the tree cannot be staged (is Info-ZIP zip installed?)");
        return;
    }
    const fs::path zip = gTop / "infozip-built.zip";
    const std::string cmd =
        "cd '" + platform::ToHostPath("C:\\Build").string() + "' && zip -q -9 -r '" + zip.string() + "' Stage";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(zip, ec);
        state.ResumeTiming();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("zip failed");
    }
    CheckArchive(state, zip);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TreeBytes(gTop / "src" / "Stage")));
}

// 65,536 small files in one folder, or the same files spread over 256 folders of 256, each
// zipped with Info-ZIP's zip. Empty when zip is not installed.
fs::path MakeManyFilesArchive(bool oneFolder) {
    const std::string name = oneFolder ? "one-folder" : "spread";
    const fs::path zip = gTop / (name + ".zip");
    if (fs::exists(zip)) return zip;
    const fs::path src = gTop / ("src-" + name);
    for (int i = 0; i < 65536; ++i) {
        const std::string file = "file" + std::to_string(i) + ".txt";
        const fs::path dir = oneFolder ? src / "Stage" : src / "Stage" / ("d" + std::to_string(i / 256));
        if (i % 256 == 0) fs::create_directories(dir);
        std::ofstream(dir / file, std::ios::binary)
            << "contents of " << file << " " << std::string(i % 200, 'x') << "\n";
    }
    const fs::path made = ZipStage(src, zip);
    std::error_code ec;
    fs::remove_all(src, ec);
    return made;
}

void UnzipManyFiles(benchmark::State& state, bool oneFolder, bool infoZip) {
    TimeUnzips(state, MakeManyFilesArchive(oneFolder), infoZip);
    state.SetItemsProcessed(int64_t(state.iterations()) * 65536);
}

void BM_Unzip65536FilesInOneFolder(benchmark::State& state) {
    UnzipManyFiles(state, true, false);
}
void BM_Unzip65536FilesSpreadOverFolders(benchmark::State& state) {
    UnzipManyFiles(state, false, false);
}
void BM_InfoZipUnzip65536FilesInOneFolder(benchmark::State& state) {
    UnzipManyFiles(state, true, true);
}

// 10,000 statements that set values, expand variables, pick folders and queue nothing,
// logged to a file as the installer does.
void BM_Script10000Statements(benchmark::State& state) {
    const fs::path script = gTop / "Script.txt";
    {
        std::ofstream s(script, std::ios::binary);
        for (int i = 0; i < 10000; ++i) {
            switch (i % 5) {
                case 0: s << "SET_PACKAGE_VER = \"1.0." << i << "\"\n"; break;
                case 1: s << "SET_SOURCE_DIR = \"%TEMP_DIR%\\Files" << i % 10 << "\"\n"; break;
                case 2: s << "SET_SCRIPT_TYPE = \"BUILD\" // note\n"; break;
                case 3: s << "SET_PLATFORM = \"\" CLEAR_PLATFORM\n"; break;
                default: s << "LAUNCH_APP = \"%PROG_FILES_DIR%\\App" << i << ".exe\"; true\n"; break;
            }
        }
    }
    XLog* log = OpenLog(false, (gTop / "log.txt").c_str(), true);
    SetCurrentLog(log);
    // A script's folders lie on the machine, as the installer's do.
    InstallerState st;
    st.tempFolder = "C:\\THITemp";
    st.programFilesFolder = "C:\\Program Files";
    BenchHost host;
    ScriptInterpreter interpreter(st, host);
    for (auto _ : state) {
        if (interpreter.RunInstallScript(script.c_str()) != kXOk) state.SkipWithError("script failed");
    }
    CloseLog(log);
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    // Shown as the time a statement takes ("10.2us").
    state.counters["per_statement"] = benchmark::Counter(double(state.iterations()) * 10000,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 500 packages, one "*.pkg" file each; every tenth is recorded as installed.
fs::path MakePackageFolder() {
    const fs::path folder = gTop / "pkgs";
    if (fs::exists(folder)) return folder;
    fs::create_directories(folder);
    for (int i = 0; i < 500; ++i) {
        const std::string name = "Package" + std::to_string(i);
        std::ofstream(folder / (name + ".pkg"))
            << "// one package\nPACKAGE = \"" << name << "\"; \"Package number " << i << "\"; \"Demo\"; \"1." << i % 7
            << "." << i << "\"; SCRIPT_FILE = \"" << name << ".txt\"; FREE = true; APPQUIT = \"\"\n";
        if (i % 10 == 0) (void)WritePackageRecordEntry(name.c_str(), "1.0");  // timed here; the tests check the result
    }
    return folder;
}

void BM_ScanPackageFiles500(benchmark::State& state) {
    const fs::path folder = MakePackageFolder();
    for (auto _ : state) {
        PackageRecordList records;
        ScanPackageFiles(folder.c_str(), records);
        if (records.Count() != 500) state.SkipWithError("scan missed packages");
    }
}

// The engine's whole load: the temporary folder, the scan, and each row's state from the
// installation record.
void BM_LoadPackages500(benchmark::State& state) {
    const fs::path folder = MakePackageFolder();
    XLog* log = OpenLog(false, (gTop / "log.txt").c_str(), true);
    SetCurrentLog(log);
    InstallerState st;
    st.packageFolder = folder.c_str();
    st.tempFolder = (gTop / "temp").c_str();
    BenchHost host;
    BenchDialogs dialogs;
    PackageRecordList records;
    PackageRows rows;
    for (auto _ : state) {
        LoadPackages(st, true, records, rows, host, dialogs);
        if (rows.Count() != 500) state.SkipWithError("rows missing");
    }
    CloseLog(log);
}

}  // namespace

BENCHMARK(BM_ScanPackageFiles500)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_LoadPackages500)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_UnzipArchive200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_InfoZipUnzip200MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Single runs repeated, reported as min, median and max.
void MinMedianMax(benchmark::internal::Benchmark* b, int runs) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs)->UseRealTime();
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}
// The three runs of many files, side by side: min, median and max of five each.
void ManyFilesRuns(benchmark::internal::Benchmark* b) {
    MinMedianMax(b, 5);
}
BENCHMARK(BM_Unzip65536FilesInOneFolder)->Apply(ManyFilesRuns);
BENCHMARK(BM_Unzip65536FilesSpreadOverFolders)->Apply(ManyFilesRuns);
BENCHMARK(BM_InfoZipUnzip65536FilesInOneFolder)->Apply(ManyFilesRuns);
// The install and the same steps with the system's tools, side by side: min, median and
// max of five each.
BENCHMARK(BM_InstallPackage200MB)->Apply(ManyFilesRuns);
BENCHMARK(BM_CpAndInfoZipUnzip200MB)->Apply(ManyFilesRuns);
// Building a package beside Info-ZIP's zip of the same tree: min, median and max of three.
void ThreeRuns(benchmark::internal::Benchmark* b) {
    MinMedianMax(b, 3);
}
BENCHMARK(BM_BuildPackage200MB)->Apply(ThreeRuns);
BENCHMARK(BM_InfoZipZip200MB)->Apply(ThreeRuns);
// Five scripts a run; min, median and max of three runs.
BENCHMARK(BM_Script10000Statements)->Apply([](benchmark::internal::Benchmark* b) {
    MinMedianMax(b, 3);
    b->Iterations(5);
});

int main(int argc, char** argv) {
    return th::bench::RunInTempFolder(argc, argv, "ferrule-bench");
}

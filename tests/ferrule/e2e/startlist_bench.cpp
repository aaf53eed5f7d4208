// How long Ferrule takes from its start to the shown package list over a folder of 500
// "*.pkg" files, beside the engine's ScanPackageFiles alone on the same folder: the window's
// share of the start. The program is started afresh for every run in a temporary machine
// root, on the display of DISPLAY; it logs the time from its main to the list shown. Prints
// min, median and max of both and the ratio of the medians.
//
//   build/tests/ferrule/e2e/startlist_bench [runs]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/PackageList.h"
#include "engine/PackageRecord.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kPackages = 500;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The milliseconds the program logged from its start to the shown list; -1 when it did not
// show the list within 60 s.
double RunProgram(const fs::path& exe, const fs::path& folder) {
    fs::remove(folder / "log.txt");
    const std::string path = exe.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    const std::string mark = "Package list shown: ";
    double ms = -1;
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
        const std::string log = ReadText(folder / "log.txt");
        const size_t at = log.find(mark);
        if (at != std::string::npos && log.find(" ms after start", at) != std::string::npos) {
            const size_t comma = log.find(", ", at);
            ms = std::atof(log.c_str() + comma + 2);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s min %8.2f ms  median %8.2f ms  max %8.2f ms\n", what, ms.front(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startlist_bench: needs DISPLAY\n");
        return 2;
    }
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    const fs::path build = self.parent_path().parent_path().parent_path();
    const fs::path exe = build / "apps" / "ferrule" / "Ferrule";

    // In the temporary folder TMPDIR names (else /tmp).
    std::string pattern = (fs::temp_directory_path() / "ferrule-startlist-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "startlist_bench: cannot make %s\n", pattern.c_str());
        return 2;
    }
    const fs::path top = pattern;
    setenv("TARNHOLT_ROOT", (top / "machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (top / "config").c_str(), 1);
    const fs::path folder = top / "machine" / "drives" / "c" / "Work";
    fs::create_directories(folder);
    fs::copy(build / "apps" / "ferrule" / "System", folder / "System", fs::copy_options::recursive);
    for (int i = 0; i < kPackages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Package%03d", i);
        std::ofstream(folder / (std::string(name) + ".pkg"))
            << "PACKAGE = \"" << name << "\"; \"Package number " << i << "\"; \"Bench\"; \"1." << i % 10 << "." << i
            << "\";\n    SCRIPT_FILE = \"" << name << ".txt\"; FREE = true; APPQUIT = \"\"\n";
    }

    std::vector<double> program, scan;
    RunProgram(exe, folder);  // warms the caches of the disk and the fonts
    for (int i = 0; i < runs; ++i) {
        const double ms = RunProgram(exe, folder);
        if (ms < 0) {
            std::fprintf(stderr, "startlist_bench: the program showed no list\n");
            fs::remove_all(top);
            return 1;
        }
        program.push_back(ms);

        PackageRecordList records;
        const auto t0 = std::chrono::steady_clock::now();
        ScanPackageFiles("C:\\Work", records);
        const auto t1 = std::chrono::steady_clock::now();
        if (records.Count() != kPackages) std::fprintf(stderr, "startlist_bench: scanned %d\n", records.Count());
        scan.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("%d \"*.pkg\" files, %d runs each, side by side\n", kPackages, runs);
    Report("program start to the shown list", program);
    Report("ScanPackageFiles alone", scan);
    std::sort(program.begin(), program.end());
    std::sort(scan.begin(), scan.end());
    std::printf("ratio of the medians: %.1f\n", program[program.size() / 2] / scan[scan.size() / 2]);
    fs::remove_all(top);
    return 0;
}

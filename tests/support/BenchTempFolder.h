// A temporary folder for a benchmark program: made before the benchmarks run, its "machine"
// subfolder the program's machine root, and removed once they are done.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace th::bench {

// The program's temporary folder (empty before RunInTempFolder makes it).
inline std::filesystem::path& TempFolder() {
    static std::filesystem::path top;
    return top;
}

// Makes "<temp>/<prefix>-XXXXXX" with a "machine" subfolder as the machine root, runs the
// benchmarks named on the command line, calls atEnd (if given; to close what still holds
// files there) and removes the folder. Returns 2 when the folder cannot be made, 1 on an
// unknown argument, else 0.
inline int RunInTempFolder(int argc, char** argv, const char* prefix, void (*atEnd)() = nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return 2;
    std::filesystem::path& top = TempFolder();
    top = pattern;
    std::filesystem::create_directories(top / "machine");
    setenv("TARNHOLT_ROOT", (top / "machine").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    int rc = 1;
    if (!benchmark::ReportUnrecognizedArguments(argc, argv)) {
        benchmark::RunSpecifiedBenchmarks();
        rc = 0;
    }
    benchmark::Shutdown();
    if (atEnd) atEnd();
    std::error_code ec;
    std::filesystem::remove_all(top, ec);
    return rc;
}

}  // namespace th::bench

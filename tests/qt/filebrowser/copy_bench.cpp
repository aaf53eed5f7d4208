// Copying a 200 MB tree with the shell copy against "cp -r" of the same tree, side by side
// in one run, on the same file system (inside the benchmark's temporary machine root):
// two folders of 100 files of 1 MB each and four files of 2 MB beside them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../../support/BenchTempFolder.h"
#include "core/XFileUtils.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, size_t size, std::mt19937& rng) {
    std::vector<char> data(size);
    for (char& c : data) c = char(rng());
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

// The source tree, made once: C:\bench\tree.
const fs::path& Tree() {
    static const fs::path tree = [] {
        const fs::path root = platform::ToHostPath("C:\\bench\\tree");
        std::mt19937 rng(5);
        for (const char* folder : {"takes", "mixes"}) {
            fs::create_directories(root / folder);
            for (int i = 0; i < 100; ++i)
                WriteFile(root / folder / ("file" + std::to_string(i) + ".wav"), 1 << 20, rng);
        }
        for (int i = 0; i < 4; ++i) WriteFile(root / ("big" + std::to_string(i) + ".wav"), 2 << 20, rng);
        return root;
    }();
    return tree;
}

void RemoveCopy(const fs::path& copy) {
    std::error_code ec;
    fs::remove_all(copy, ec);
    sync();  // each round starts without dirty pages of the round before
}

void BM_ShellCopy200MB(benchmark::State& state) {
    Tree();
    const fs::path copy = platform::ToHostPath("C:\\bench\\shellcopy");
    for (auto _ : state) {
        state.PauseTiming();
        RemoveCopy(copy);
        state.ResumeTiming();
        if (XShellCopy("C:\\bench\\tree", "C:\\bench\\shellcopy", true, false) != kXOk) {
            state.SkipWithError("the shell copy failed");
            break;
        }
    }
    RemoveCopy(copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * 208 * (1 << 20));
}

void BM_CpRecursive200MB(benchmark::State& state) {
    Tree();
    const fs::path copy = platform::ToHostPath("C:\\bench\\cpcopy");
    const std::string command = "cp -r '" + Tree().string() + "' '" + copy.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveCopy(copy);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    RemoveCopy(copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * 208 * (1 << 20));
}

}  // namespace

BENCHMARK(BM_ShellCopy200MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CpRecursive200MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv) {
    return th::bench::RunInTempFolder(argc, argv, "copy-bench");
}

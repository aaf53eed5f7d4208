// XString against std::string, and block pools against new/delete.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

#include "core/XBlockPool.h"
#include "core/XString.h"

namespace {

// Times XString against std::string and XBlockPool against new[] and delete[], in pairs that do
// the same work, so the figures are meant to be read within a pair. Inputs that aren't part of the
// measured work are made before the state loop, and string results go to DoNotOptimize so that the
// compiler can't drop them. The registrations at the end supply state.range(0): the number of
// appends for the string tests, the block size in bytes for the pool tests.
const char* kHaystack =
    "System\\Skins\\Skin1\\Images\\buttons\\transport\\play_pressed_highlighted.png "
    "gui\\LockWindow gui\\TransparentWindow dca\\shift dca\\alt dca\\control Needle";

// ---- append ----

void BM_XStringAppendChar(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        // Built anew in each iteration, so the cost of growing from empty and of the final release
        // is included.
        XString s;
        for (int i = 0; i < n; ++i) s += char('a' + i % 26);
        benchmark::DoNotOptimize(s.CStr());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StdStringAppendChar(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char('a' + i % 26);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_XStringAppendText(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        XString s;
        for (int i = 0; i < n; ++i) s += "word\\";
        benchmark::DoNotOptimize(s.CStr());
    }
    // An item is one appended word of five characters, so 2000 items make a text of 10000
    // characters.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StdStringAppendText(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "word\\";
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A short path built from parts: the common case in view trees and parameter paths.
void BM_XStringBuildPath(benchmark::State& state) {
    // No item count here: the time per iteration is the time for one whole path.
    for (auto _ : state) {
        XString s("gui");
        s += "\\";
        s += "LockWindow";
        benchmark::DoNotOptimize(s.CStr());
    }
}

void BM_StdStringBuildPath(benchmark::State& state) {
    for (auto _ : state) {
        std::string s("gui");
        s += "\\";
        s += "LockWindow";
        benchmark::DoNotOptimize(s.data());
    }
}

// ---- compare ignoring case ----

void BM_XStringCompareNoCase(benchmark::State& state) {
    // The two texts differ in case only, so the comparison can't stop early and has to go through
    // the full length.
    XString a("System\\Skins\\Skin1\\Images\\Button.PNG");
    const char* b = "system\\skins\\skin1\\images\\button.png";
    // For Compare, false means ignoring case; for Find further down, true does.
    for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b, false));
}

void BM_StdStringCompareNoCase(benchmark::State& state) {
    std::string a("System\\Skins\\Skin1\\Images\\Button.PNG");
    const char* b = "system\\skins\\skin1\\images\\button.png";
    for (auto _ : state) benchmark::DoNotOptimize(strcasecmp(a.c_str(), b));
}

// ---- find ----

void BM_XStringFind(benchmark::State& state) {
    // The word searched for stands at the very end of the haystack, so the search covers the whole
    // text.
    XString s(kHaystack);
    for (auto _ : state) {
        // Find reports the place through pos, so it is set again for each round and then kept
        // alive as a result too.
        uint32 pos = 0;
        benchmark::DoNotOptimize(s.Find("Needle", pos, false));
        benchmark::DoNotOptimize(pos);
    }
}

void BM_StdStringFind(benchmark::State& state) {
    std::string s(kHaystack);
    for (auto _ : state) benchmark::DoNotOptimize(s.find("Needle"));
}

void BM_XStringFindNoCase(benchmark::State& state) {
    XString s(kHaystack);
    for (auto _ : state) {
        uint32 pos = 0;
        benchmark::DoNotOptimize(s.Find("needle", pos, true));
        benchmark::DoNotOptimize(pos);
    }
}

void BM_StdStringFindNoCase(benchmark::State& state) {
    // The usual std::string way: search a lower-cased copy.
    std::string s(kHaystack);
    for (auto _ : state) {
        // Copying and lowering stay inside the loop because they are part of the price of this
        // method.
        std::string lower(s);
        // The cast matters: std::tolower is undefined for negative values other than EOF, which a
        // signed char can hold.
        for (char& c : lower) c = char(std::tolower((unsigned char)c));
        benchmark::DoNotOptimize(lower.find("needle"));
    }
}

// ---- format ----

void BM_XStringFormat(benchmark::State& state) {
    // Kept across iterations, so this measures formatting into a string that already has storage,
    // as the std::string version does.
    XString s;
    int i = 0;
    for (auto _ : state) {
        s.Format("%s\\%d = %.4f", "gui\\Fader", ++i, 0.5);
        benchmark::DoNotOptimize(s.CStr());
    }
}

void BM_StdStringFormat(benchmark::State& state) {
    std::string s;
    int i = 0;
    for (auto _ : state) {
        char buffer[4096];
        // The counter changes the text every round. The result is far shorter than the buffer, so
        // n is the true length and can be used for assign.
        int n = std::snprintf(buffer, sizeof buffer, "%s\\%d = %.4f", "gui\\Fader", ++i, 0.5);
        s.assign(buffer, size_t(n));
        benchmark::DoNotOptimize(s.data());
    }
}

// ---- block pools ----

// Allocate a batch, then free it, as a view tree or a message's fields do.
void BM_PoolBatch(benchmark::State& state) {
    const uint32 size = uint32(state.range(0));
    // Made outside the loop, so setting up the pool isn't timed and blocks freed in one round are
    // available to the next.
    XBlockPool pool(size, 100, 0, "");
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (void*& b : blocks) b = pool.Alloc(size);
        // Free is given the same size as Alloc; the blocks go back in the order they were taken.
        for (void* b : blocks) pool.Free(b, size);
    }
    // One item is an allocation together with its release.
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_NewDeleteBatch(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    std::vector<char*> blocks(1000);
    for (auto _ : state) {
        for (char*& b : blocks) {
            b = new char[size];
            // Without this the compiler may remove the new and delete pair altogether.
            benchmark::DoNotOptimize(b);
        }
        for (char* b : blocks) delete[] b;
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_PoolPair(benchmark::State& state) {
    const uint32 size = uint32(state.range(0));
    XBlockPool pool(size, 100, 0, "");
    // Only one block is live at a time here, unlike the batch of 1000 above.
    for (auto _ : state) {
        void* b = pool.Alloc(size);
        benchmark::DoNotOptimize(b);
        pool.Free(b, size);
    }
}

void BM_NewDeletePair(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        char* b = new char[size];
        benchmark::DoNotOptimize(b);
        delete[] b;
    }
}

}  // namespace

BENCHMARK(BM_XStringAppendChar)->Arg(100)->Arg(10000);
BENCHMARK(BM_StdStringAppendChar)->Arg(100)->Arg(10000);
BENCHMARK(BM_XStringAppendText)->Arg(20)->Arg(2000);
BENCHMARK(BM_StdStringAppendText)->Arg(20)->Arg(2000);
BENCHMARK(BM_XStringBuildPath);
BENCHMARK(BM_StdStringBuildPath);
BENCHMARK(BM_XStringCompareNoCase);
BENCHMARK(BM_StdStringCompareNoCase);
BENCHMARK(BM_XStringFind);
BENCHMARK(BM_StdStringFind);
BENCHMARK(BM_XStringFindNoCase);
BENCHMARK(BM_StdStringFindNoCase);
BENCHMARK(BM_XStringFormat);
BENCHMARK(BM_StdStringFormat);
// The sizes must match those of the new and delete version below, or the pair can't be compared.
BENCHMARK(BM_PoolBatch)->Arg(32)->Arg(64)->Arg(96)->Arg(128)->Arg(224);
BENCHMARK(BM_NewDeleteBatch)->Arg(32)->Arg(64)->Arg(96)->Arg(128)->Arg(224);
BENCHMARK(BM_PoolPair)->Arg(32)->Arg(128);
BENCHMARK(BM_NewDeletePair)->Arg(32)->Arg(128);

BENCHMARK_MAIN();

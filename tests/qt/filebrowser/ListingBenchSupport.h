// Shared set-up of the file browser listing benchmarks: folders of numbered wave files on
// the machine root, and the offscreen framework application with a shown host.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../../support/QtBenchApp.h"
#include "platform/Paths.h"
#include "qt/views/XQView.h"

namespace th::bench {

// n one-byte files "take00000.wav" ... in the folder, made in the order i * stride mod n
// (a stride prime to n scrambles the order).
inline void MakeTakes(const char* windowsPath, int n, int stride) {
    const std::filesystem::path folder = platform::ToHostPath(windowsPath);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < n; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "take%05d.wav", int((long long)i * stride % n));
        std::ofstream(folder / file) << "x";
    }
}

// The program's framework application (offscreen unless a platform is set) and a shown
// 820 x 620 host.
inline XQView* StartListingHost(const char* name) {
    QtBenchApp(name);
    return th::test::ShowHost(820, 620);
}

}  // namespace th::bench

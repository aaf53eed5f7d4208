// Benchmark support: the framework application of a benchmark program, on Qt's offscreen
// platform unless the environment names one. Hosts are the view tests' (ShowHost).
#pragma once

#include <stdlib.h>

#include "QtViewTestSupport.h"

namespace th::bench {

// The program's framework application, made on first use (later calls answer the same).
inline XQtApplication& QtBenchApp(const char* name) {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return th::test::FrameworkApp(name);
}

}  // namespace th::bench

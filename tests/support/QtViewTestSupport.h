// Test support for view tests: the framework's Qt application of a test program and a
// shown host widget whose views are deleted with it.
#pragma once

#include <string>

#include "QtTestApp.h"
#include "core/XApplication.h"
#include "qt/XQView.h"
#include "qt/XView.h"
#include "qt/XQtAppGlue.h"

namespace th::test {

// The one framework application of a test program, created on first use under the given
// name (later calls answer the same application whatever name they give).
inline XQtApplication& FrameworkApp(const char* name) {
    QtApp();
    static XQtApplication* app = [name] {
        XApplication::SetExitPauses(0, 0);
        static int argc = 1;
        static std::string arg0 = name;
        static char* argv[] = {arg0.data(), nullptr};
        return new XQtApplication(argc, argv, name);
    }();
    return *app;
}

// A host widget of the given size, shown.
inline XQView* ShowHost(int width, int height) {
    auto* host = new XQView();
    host->resize(width, height);
    host->show();
    return host;
}

// Removes and deletes the host's views, then the host.
inline void DeleteHost(XQView* host) {
    while (XView* v = host->FirstView()) {
        host->RemoveView(v);
        delete v;
    }
    delete host;
}

}  // namespace th::test

// Test support for view tests: the framework's Qt application of a test program, dispatch
// rounds of it, layout templates entered from text, and a shown host widget whose views are
// deleted with it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "QtTestApp.h"
#include "core/XApplication.h"
#include "qt/views/XQView.h"
#include "qt/views/XView.h"
#include "qt/views/XQtAppGlue.h"
#include "qt/views/XResourceManager.h"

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

// Runs dispatch rounds of the application until done answers true. The 30 s limit is only
// an upper bound for a hung test: a loaded machine may need far more than the pulses' own
// periods.
inline bool DispatchUntil(XApplication& app, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        app.DispatchOnce(false);
    }
    return true;
}

// n dispatch rounds of the application.
inline void DispatchRounds(XApplication& app, int n = 4) {
    for (int i = 0; i < n; ++i) app.DispatchOnce(false);
}

// Enters the text of a layout template into the resource manager's cache under name.
inline void AddTemplate(const char* name, const std::string& text) {
    XResourceManager::Global().AddPackedTemplate(name, text.data(), int(text.size()));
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

// Test support for the window and GUI application tests: the one XGuiApp of a test program,
// started (Run) on first use, and events sent straight to widgets.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>

#include "QtTestApp.h"
#include "core/XApplication.h"
#include "qt/views/XGuiApp.h"

namespace th::test {

class TestGuiApp : public XGuiApp {
public:
    TestGuiApp(int& argc, char** argv, const char* name) : XGuiApp(argc, argv, name) {}
    QWidget* MainWidget() override { return mainWidget; }
    QWidget* mainWidget = nullptr;
};

// The program's GUI application, constructed and started on first use.
inline TestGuiApp& GuiApp() {
    QtApp();
    static TestGuiApp* app = [] {
        XApplication::SetExitPauses(0, 0);
        static int argc = 1;
        static std::string arg0 = "GuiTest";
        static char* argv[] = {arg0.data(), nullptr};
        auto* a = new TestGuiApp(argc, argv, "GuiTest");
        a->Run();
        return a;
    }();
    return *app;
}

// A mouse event at the widget-local point (global point given separately).
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
                      Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace th::test

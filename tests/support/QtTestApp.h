// Test support: the one QApplication of a Qt test program, created on first use.
#pragma once

#include <QApplication>

namespace th::test {

inline QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "th-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace th::test

// idle-baseline: a Qt program that only runs a 0 ms timer whose slot sleeps 1 ms, with one
// small window. Runs until killed.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <thread>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 40);
    window.show();
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    idle.start(0);
    return app.exec();
}

#include "qt/views/XQtAppGlue.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <clocale>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XMenuItem.h"
#include "core/XThreads.h"

XString TranslateMainMenu(const char* text) {
    if (!text || !*text) return XString("");
    QString translated = QCoreApplication::translate("MainMenu", text);
    return XString(translated.toUtf8().constData());
}

namespace {
// Menu items and menus translate through Qt in every program of the Qt edition.
const bool kMenuTranslatorInstalled = [] {
    SetMenuTranslator(&TranslateMainMenu);
    return true;
}();
}  // namespace

XQtApplication::XQtApplication(int& argc, char** argv, const char* name) : XApplication(argc, argv, name) {
    if (!QCoreApplication::instance()) fOwnedQt = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    fGlue = std::make_unique<QObject>();
}

XQtApplication::~XQtApplication() {
    // The timer and the event-loop hook go first: no round runs on a dying application.
    fGlue.reset();
    fIdleTimer = nullptr;
}

void XQtApplication::StartIdleTimer() {
    if (fIdleTimer) return;
    fIdleTimer = new QTimer(fGlue.get());
    fIdleTimer->setInterval(0);
    QObject::connect(fIdleTimer, &QTimer::timeout, fGlue.get(), [this] {
        ++fIdleTicks;
        IdleLoop();
    });
    fIdleTimer->start();
    // The event loop also runs a round once it has worked through its own events.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, fGlue.get(), [this] {
            if (IsStarted() && !IsQuitting()) XLooper::DispatchOnce(false);
        });
    }
}

int XQtApplication::Exec() {
    if (StartFailed()) return 1;  // Run said why
    return QCoreApplication::exec();
}

void XQtApplication::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgQuit) {
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->hide();
        if (QuitRequested()) Quit();
        return;
    }
    XApplication::MessageReceived(message);
}

void XQtApplication::Quit() {
    XApplication::Quit();
    if (fIdleTimer) fIdleTimer->stop();
    QCoreApplication::quit();
}

void XQtApplication::Translate(XString& out, XParam* param, float value) {
    if (!param) return;
    out = TranslateMainMenu(param->ShortValueText(value));
    if (out.IsEmpty() && param->Unit() == kXUnitOnOff) out = TranslateMainMenu(param->Name());
}

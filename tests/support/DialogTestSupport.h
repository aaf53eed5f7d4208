// Test support for code that runs skinned modal dialogs: a timer that waits for the active
// modal XQDialog, lets the test look at it, and presses one of its views.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "core/XApplication.h"
#include "qt/XControl.h"
#include "qt/XQDialog.h"

namespace th::test {

// Presses the named view ("OKButton", "CancelButton", "closeBox", ...) of the active modal
// dialog once it shows, after running `before` on it; gives up (hiding the dialog) after
// 10 s. Messages the press posts are dispatched at once.
inline void PressWhenShown(const char* name, std::function<void(XQDialog*)> before = nullptr) {
    auto* timer = new QTimer();
    auto* clock = new QElapsedTimer();
    clock->start();
    std::string view = name;
    QObject::connect(timer, &QTimer::timeout, [timer, clock, view, before] {
        auto* dialog = qobject_cast<XQDialog*>(QApplication::activeModalWidget());
        auto* control = dialog ? dynamic_cast<XControl*>(dialog->FindView(view.c_str())) : nullptr;
        if (!control || !dialog->isVisible()) {
            if (clock->elapsed() > 10000) {
                timer->stop();
                timer->deleteLater();
                delete clock;
                if (dialog) dialog->hide();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (before) before(dialog);
        control->Invoke();
        if (XApplication* app = GetApplication()) app->DispatchNow();
    });
    timer->start(10);
}

}  // namespace th::test

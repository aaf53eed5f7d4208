// Test support for code that runs skinned modal dialogs: the framework's three dialog
// templates, and a timer that waits for the active modal XQDialog, lets the test look at it,
// and presses one of its views.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "QtViewTestSupport.h"
#include "core/XApplication.h"
#include "qt/views/XControl.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XQDialog.h"
#include "qt/widgets/XTextEditView.h"

namespace th::test {

// Adds the templates of the message, OK/Cancel and text-entry dialogs ("Dialogs\\OKDialog.txt",
// "Dialogs\\okcanceldialog.txt", "Dialogs\\GetTextDialog.txt"): a title, the text, a close box
// and OK; then Cancel; then the entry field, whose "edittext" keyword is entered if missing.
inline void AddDialogTemplates() {
    if (!XControlRegistry::Find("edittext")) XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
    const std::string head =
        "view:basic\nframe:0,0,300,120\n\n"
        "view:text\nname:Title\nframe:0,0,300,20\n\n"
        "view:text\nname:DialogText\nframe:0,20,300,60\n\n"
        "view:text\nname:closeBox\nframe:280,0,300,20\nmessage:10000006\n\n"
        "view:text\nname:OKButton\nframe:10,90,90,110\n\n";
    const std::string cancel = "view:text\nname:CancelButton\nframe:100,90,180,110\n\n";
    const std::string field = "view:edittext\nname:TextField\nframe:10,60,290,80\n\n";
    AddTemplate("Dialogs\\OKDialog.txt", head);
    AddTemplate("Dialogs\\okcanceldialog.txt", head + cancel);
    AddTemplate("Dialogs\\GetTextDialog.txt", head + cancel + field);
}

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
        EXPECT_EQ(kXOk, control->Invoke());
        if (XApplication* app = GetApplication()) app->DispatchNow();
    });
    timer->start(10);
}

}  // namespace th::test

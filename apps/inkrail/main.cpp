// Inkrail: shows the LCD texts of the ZR-5150 control surface.
#include <QApplication>
#include <QTimer>

#include <atomic>
#include <csignal>

#include "app/Inkrail.h"
#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XThreads.h"
#include "qt/filebrowser/XFileBrowserControls.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

std::atomic<bool> gStopAsked{false};

void OnStopSignal(int) {
    gStopAsked = true;
}

}  // namespace

int main(int argc, char** argv) {
    int code = 0;
    // The widget set's layout keywords, then the file browsers', join the control registry
    // when the GUI module starts.
    InstallWidgetControls();
    InstallFileBrowserControls();
    {
        Inkrail app(argc, argv);
        // Menus, combo boxes and tool tips appear at once.
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
        QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);

        // Ctrl+C and SIGTERM quit the way the Quit command does: positions and preferences
        // are saved and the log is closed. Whoever sends the signal waits for the end, so the
        // exit path's pauses (which wait for nothing: the framework's threads are joined) are
        // left out, and the program ends within a second or two.
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        QTimer stopWatch;
        QObject::connect(&stopWatch, &QTimer::timeout, [&app] {
            if (!gStopAsked.exchange(false)) return;
            XApplication::SetExitPauses(0, 0);
            if (app.PostCode(kXMsgQuit) != kXOk) LogPrintf("Inkrail: the quit could not be posted");
        });
        stopWatch.start(100);

        app.Run();
        code = app.Exec();
        stopWatch.stop();
        // Stops and joins the framework's threads; none is ever killed.
        app.ExitInstance();
        Snooze(50);
    }
    return code;
}

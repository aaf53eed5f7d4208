// Top-level windows of absurd sizes on a real X server (Qt's xcb platform, on a display of
// the test's own): the native window and Qt's backing store of it are cut to what the
// screens can show, the views inside keep their frames, and the window shows its views.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "GuiAppTestSupport.h"
#include "LogSupport.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XQView.h"
#include "qt/views/XView.h"
#include "qt/views/XWindow.h"

namespace {

using th::test::GuiApp;

long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Runs the event loop for a while, so that the server maps and exposes the windows.
void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The colour the X server shows at a point of the top-level widget.
QColor OnScreen(QWidget* top, int x, int y) {
    return QGuiApplication::primaryScreen()->grabWindow(top->winId(), x, y, 1, 1).toImage().pixelColor(0, 0);
}

TEST(XcbWindows, AbsurdSizesAreCutToWhatTheScreensCanShow) {
    GuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    const QSize limit = XBackingSizeLimit();
    for (const XRect& frame : {XRect(0, 0, 2147483647, 300), XRect(0, 0, 100000, 100000)}) {
        th::test::LogCapture log;
        const long peakBefore = PeakMegabytes();
        // The process's own time, not the clock's: a stall is work done here (a backing
        // store filled for the whole frame), and a loaded machine must not look like one.
        const std::clock_t start = std::clock();
        auto* w = new XWindow();
        w->SetName("Absurd");
        w->SetFrame(frame);
        auto* red = new XView();
        red->SetFrame(XRect(10, 10, 60, 40));
        red->SetBackColor(XColor(255, 0, 0));
        w->AddChild(red);
        w->Build();
        w->SetVisible(true);
        XWindowBase::ResetIdleTick();
        XWindowBase::IdleAll();
        Pump(400);

        QWidget* top = w->HostView()->window();
        const QSize cut = QSize(frame.Width(), frame.Height()).boundedTo(limit);
        EXPECT_EQ(top->size(), cut) << frame.Width();
        // The host view keeps the frame (as far as a Qt widget can hold it).
        EXPECT_EQ(w->HostView()->width(), std::min(frame.Width(), QWIDGETSIZE_MAX));
        EXPECT_EQ(w->HostView()->height(), std::min(frame.Height(), QWIDGETSIZE_MAX));
        EXPECT_EQ(OnScreen(top, 30, 20), QColor(255, 0, 0)) << frame.Width();
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 3.0) << frame.Width();
        // A few window-sized images (the backing store, the host's pixmap, the pool).
        EXPECT_LT(PeakMegabytes() - peakBefore, 300) << frame.Width();
        const std::string told = "ERROR: window \"Absurd\" size " + std::to_string(frame.Width()) + " x " +
                                 std::to_string(frame.Height()) + " is larger than the screens can show; " +
                                 std::to_string(cut.width()) + " x " + std::to_string(cut.height()) + " is used";
        EXPECT_NE(log.Text().find(told), std::string::npos) << log.Text();
        delete w;
    }
}

TEST(XcbWindows, AViewThatIsAWindowIsCutAndAWindowThatFitsIsKept) {
    GuiApp();
    const QSize limit = XBackingSizeLimit();
    XQPopupWindow popup;
    popup.SetFrame(XRect(0, 0, 100000, 100000));
    popup.show();
    Pump(300);
    EXPECT_EQ(popup.size(), limit);
    EXPECT_EQ(popup.Frame(), XRect(0, 0, limit.width(), limit.height()));

    popup.SetFrame(XRect(5, 6, 5 + limit.width(), 6 + limit.height() - 1));
    Pump(100);
    EXPECT_EQ(popup.Frame(), XRect(5, 6, 5 + limit.width(), 6 + limit.height() - 1));
}

}  // namespace

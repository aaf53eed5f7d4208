// The application object on Qt 6: Run() starts the 0 ms idle timer whose ticks run dispatch
// rounds beside Qt's event loop; a message posted on another thread is delivered on the main
// thread; Ctrl+Q runs "quit", which ends the loop; the exit is ordered and closes the log.
// TH_IDLE_SECONDS sets how long the idle processor use is measured (1 s by default).
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/XCommand.h"
#include "core/XHandler.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XThreads.h"
#include "qt/views/XQtAppGlue.h"

namespace {

double NowMicros() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

class GlueApp : public XQtApplication {
public:
    GlueApp(int& argc, char** argv) : XQtApplication(argc, argv, "GlueApp") {}
    const char* VersionText() override { return "4.5.678"; }
};

// Delivery of timed posts: each message carries the time it was posted.
struct LatencyHandler : XHandler {
    LatencyHandler() : XHandler("latency") {}
    void MessageReceived(XMessage* m) override {
        if (m->What() != 4242) return XHandler::MessageReceived(m);
        onMainThread = onMainThread && IsCurrentThread(Looper()->ThreadId());
        double sent = 0;
        const void* data = nullptr;
        int32 size = 0;
        if (m->FindData("sent", kXTypeDouble, &data, &size) == 0 && size == sizeof(double))
            std::memcpy(&sent, data, sizeof sent);
        latencies.push_back(NowMicros() - sent);
    }
    std::vector<double> latencies;
    bool onMainThread = true;
};

// Keys that no widget takes go to the application's shortcuts.
class ShortcutWidget : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        uint8 key = 0;
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            key = static_cast<uint8>('a' + (event->key() - Qt::Key_A));
        uint8 modifiers = 0;
        if (event->modifiers() & Qt::ControlModifier) modifiers |= kXModControl;
        if (event->modifiers() & Qt::ShiftModifier) modifiers |= kXModShift;
        if (event->modifiers() & Qt::AltModifier) modifiers |= kXModAlt;
        if (!key || !GetApplication() || !GetApplication()->RunShortcut(key, modifiers)) QWidget::keyPressEvent(event);
    }
};

}  // namespace

TEST(QtAppGlue, IdleRoundsDeliverPostsAndCtrlQQuitsInOrder) {
    XApplication::SetExitPauses(0, 0);
    double idleSeconds = 1.0;
    if (const char* env = std::getenv("TH_IDLE_SECONDS")) idleSeconds = std::max(0.2, std::atof(env));

    static int argc = 1;
    static char name[] = "appglue";
    static char* argv[] = {name, nullptr};
    {
        GlueApp app(argc, argv);
        LatencyHandler latency;
        app.AddHandler(&latency);
        app.Run();
        ASSERT_TRUE(app.IsStarted());

        ShortcutWidget window;
        window.resize(100, 60);
        window.show();

        double cpuStart = 0, wallStart = 0, cpuUsed = 0, wallUsed = 0;
        uint64 ticksAtStart = 0, ticks = 0;
        std::thread poster;

        // 1. Idle: nothing but the idle timer runs.
        QTimer::singleShot(50, [&] {
            cpuStart = CpuSeconds();
            wallStart = NowMicros();
            ticksAtStart = app.IdleTicks();
        });
        const int idleMs = static_cast<int>(idleSeconds * 1000);
        QTimer::singleShot(50 + idleMs, [&] {
            cpuUsed = CpuSeconds() - cpuStart;
            wallUsed = (NowMicros() - wallStart) / 1e6;
            ticks = app.IdleTicks() - ticksAtStart;
            // 2. Posts from another thread, 2 ms apart.
            poster = std::thread([&] {
                for (int i = 0; i < 200; ++i) {
                    XMessage m(4242);
                    double sent = NowMicros();
                    m.AddData("sent", kXTypeDouble, &sent, sizeof sent);
                    EXPECT_EQ(kXOk, latency.Looper()->PostMessageFor(&m, &latency, nullptr));
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        });
        // 3. Ctrl+Q once the posts are in.
        QTimer watchdog;
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (latency.latencies.size() >= 200) {
                watchdog.stop();
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            }
        });
        watchdog.start();
        QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });  // upper bound only

        EXPECT_EQ(app.Exec(), 0);
        if (poster.joinable()) poster.join();
        EXPECT_TRUE(IsQuitting());
        EXPECT_FALSE(window.isVisible());  // 10000005 hid the top-level widgets
        app.ExitInstance();
        app.RemoveHandler(&latency);

        ASSERT_EQ(latency.latencies.size(), 200u);
        EXPECT_TRUE(latency.onMainThread);
        std::vector<double> sorted = latency.latencies;
        std::sort(sorted.begin(), sorted.end());
        double median = sorted[sorted.size() / 2];
        double p99 = sorted[sorted.size() * 99 / 100];
        double share = wallUsed > 0 ? 100.0 * cpuUsed / wallUsed : 0;
        std::printf("idle: %.1f s, processor %.2f s (%.1f%% of one core), %llu idle ticks (%.0f/s)\n", wallUsed,
                    cpuUsed, share, static_cast<unsigned long long>(ticks), wallUsed > 0 ? ticks / wallUsed : 0.0);
        std::printf("post to delivery: median %.0f us, 99th percentile %.0f us, max %.0f us\n", median, p99,
                    sorted.back());
        EXPECT_GT(ticks, 10u);        // the idle timer keeps running rounds
        EXPECT_LT(share, 60.0);       // the 1 ms sleep per round bounds the idle load
        EXPECT_LT(median, 100000.0);  // generous upper bound for loaded machines
    }
    EXPECT_EQ(GetApplication(), nullptr);

    std::ifstream in("log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string log = text.str();
    size_t banner = log.find("GlueApp - Version: 4.5.678\r\n");
    size_t saved = log.find("XApplication::SaveSystemPrefs Success\r\n");
    size_t closing = log.find("Closing Log on ");
    ASSERT_NE(banner, std::string::npos) << log;
    ASSERT_NE(saved, std::string::npos) << log;
    ASSERT_NE(closing, std::string::npos) << log;
    EXPECT_LT(banner, saved);
    EXPECT_LT(saved, closing);
}

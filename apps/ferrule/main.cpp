// Ferrule: the platform's package installer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/Ferrule.h"
#include "core/XLog.h"
#include "core/XProgramFolder.h"
#include "engine/InstallerHost.h"
#include "engine/InstallerWall.h"
#include "juce/views/XJuceApplication.h"

namespace {

std::chrono::steady_clock::time_point gStarted;

// How long a stop asked by a signal waits for the running install to end and the quit to
// begin before the program ends without it: a statement may wait on what never comes (a
// program that does not end, a file that never answers).
constexpr auto kStopBound = std::chrono::milliseconds(1000);

sem_t gStopAsked;
std::atomic<int> gStopSignal{0};
std::atomic<bool> gStopLogged{false};

// What the stop watch waits on: told when the quit begins (or the program goes) and whenever
// an install begins or ends.
std::mutex gWatchLock;
std::condition_variable gWatchTold;
bool gQuitBegun = false;  // under gWatchLock

// Tells the stop watch that an install began or ended (Installing answers so already): the
// lock taken between the change and the call, so that a watch about to wait cannot miss it.
void TellWatch() {
    { std::lock_guard<std::mutex> held(gWatchLock); }
    gWatchTold.notify_all();
}

// The quit has begun, or the program goes: the stop watch ends.
void BeginQuit() {
    {
        std::lock_guard<std::mutex> held(gWatchLock);
        gQuitBegun = true;
    }
    gWatchTold.notify_all();
}

void LogStop() {
    if (!gStopLogged.exchange(true)) LogPrintf("Stop requested: the installer quits");
}

void OnStopSignal(int signal) {
    RequestInstallerStop();
    int none = 0;
    if (gStopSignal.compare_exchange_strong(none, signal)) (void)sem_post(&gStopAsked);
}

// Waits for a stop signal; when an install is still running kStopBound later and the quit
// has not begun, logs why and ends the program with the log closed. The start and the quit
// (the swap it may do, its pause) are never cut: they end by themselves.
void WatchStop(const Ferrule* program) {
    while (sem_wait(&gStopAsked) != 0 && errno == EINTR) {}
    {
        // Until the bound has passed only the quit ends the watch; from then on an install
        // that runs (or begins) ends the program. The program is looked at under the lock,
        // which its destructor takes before it goes.
        std::unique_lock<std::mutex> held(gWatchLock);
        if (gWatchTold.wait_for(held, kStopBound, [] { return gQuitBegun; })) return;
        gWatchTold.wait(held, [program] { return gQuitBegun || program->Installing(); });
        if (gQuitBegun) return;
    }
    LogStop();
    LogPrintf("Stop requested: the running install did not end within %d ms; the installer ends without it",
              int(kStopBound.count()));
    CloseFrameworkLog();
    ::_exit(128 + gStopSignal.load());
}

// The installer, which Ctrl+C and SIGTERM quit the way its close box does, at any moment:
// a running install stops at its next statement (InstallerStopRequested), an open dialog
// is closed unanswered, and the installer quits once the install has ended. An install still
// running kStopBound after the signal (a statement waiting on what never comes) ends with the
// program (WatchStop).
class FerruleProgram : public Ferrule, private juce::Timer {
public:
    FerruleProgram(int argc, char** argv) : Ferrule(argc, argv) {
        SetStartTime(gStarted);
        (void)sem_init(&gStopAsked, 0, 0);
        std::thread(WatchStop, this).detach();
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        startTimer(100);
    }
    ~FerruleProgram() override {
        BeginQuit();  // the stop watch looks at this program no more
        stopTimer();
    }

private:
    // Runs in the toolkit's loop and in the dialogs' modal loops.
    void timerCallback() override {
        if (!InstallerStopRequested()) return;
        LogStop();
        if (juce::ModalComponentManager* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            if (modal->getNumModalComponents() > 0) modal->cancelAllModalComponents();
        if (!Installing()) Quit();
    }

    void Quit() override {
        BeginQuit();
        Ferrule::Quit();
    }

    void InstallingChanged() override { TellWatch(); }
};

XGuiApp* MakeFerrule(int argc, char** argv) {
    return new FerruleProgram(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    // First, while the process has its one thread and has read nothing a package wrote: the
    // program's own folder is held (its logs are made beneath it), then the wall is raised
    // (every thread made from here on, and every program started, is inside it).
    // FERRULE_TEST_LOG_BY_NAME=1 is a test hook that leaves the folder unheld, for the tests
    // that show the wall alone.
    if (const char* byName = std::getenv("FERRULE_TEST_LOG_BY_NAME"); !byName || std::strcmp(byName, "1") != 0)
        HoldProgramFolder();
    const InstallerWall wall = RaiseInstallerWall();
    LogInstallerWall(wall);  // kept until the log opens
    StartJuceProgram();
    gStarted = std::chrono::steady_clock::now();
    return RunJuceApplication(argc, argv, &MakeFerrule);
}

// Ferrule: the platform's package installer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "app/Ferrule.h"
#include "core/XLog.h"
#include "core/XProgramFolder.h"
#include "engine/InstallerHost.h"
#include "engine/InstallerWall.h"
#include "juce/views/XJuceApplication.h"

namespace {

std::chrono::steady_clock::time_point gStarted;

void OnStopSignal(int) {
    RequestInstallerStop();
}

// The installer, which Ctrl+C and SIGTERM quit the way its close box does, at any moment:
// a running install stops at its next statement (InstallerStopRequested), an open dialog
// is closed unanswered, and the installer quits once the install has ended.
class FerruleProgram : public Ferrule, private juce::Timer {
public:
    FerruleProgram(int argc, char** argv) : Ferrule(argc, argv) {
        SetStartTime(gStarted);
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        startTimer(100);
    }
    ~FerruleProgram() override { stopTimer(); }

private:
    // Runs in the toolkit's loop and in the dialogs' modal loops.
    void timerCallback() override {
        if (!InstallerStopRequested()) return;
        if (!stopLogged_) {
            stopLogged_ = true;
            LogPrintf("Stop requested: the installer quits");
        }
        if (juce::ModalComponentManager* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
            if (modal->getNumModalComponents() > 0) modal->cancelAllModalComponents();
        if (!Installing()) Quit();
    }

    bool stopLogged_ = false;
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

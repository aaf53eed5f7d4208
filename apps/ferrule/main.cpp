// Ferrule: the platform's package installer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <csignal>

#include "app/Ferrule.h"
#include "core/XLog.h"
#include "engine/InstallerHost.h"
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
    StartJuceProgram();
    gStarted = std::chrono::steady_clock::now();
    return RunJuceApplication(argc, argv, &MakeFerrule);
}

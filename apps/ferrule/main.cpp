// Ferrule: the platform's package installer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <csignal>

#include "app/Ferrule.h"
#include "juce/XJuceApplication.h"

namespace {

std::atomic<bool> gStopAsked{false};
std::chrono::steady_clock::time_point gStarted;

void OnStopSignal(int) {
    gStopAsked = true;
}

// The installer, which Ctrl+C and SIGTERM quit the way its close box does.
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
    // A stop asked while an install runs waits for its end (its dialogs run this timer).
    void timerCallback() override {
        if (!Installing() && gStopAsked.exchange(false)) Quit();
    }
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

// Ferrule: the platform's package installer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>

#include "app/Ferrule.h"

namespace {

int gArgc = 0;
char** gArgv = nullptr;
std::atomic<bool> gStopAsked{false};

void OnStopSignal(int) {
    gStopAsked = true;
}

// JUCE's runner for the installer: it makes the application object, starts it and ends it.
class FerruleRunner : public juce::JUCEApplicationBase, private juce::Timer {
public:
    const juce::String getApplicationName() override { return "Ferrule"; }
    const juce::String getApplicationVersion() override { return juce::String(InstallerVersionText().CStr()); }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
    void systemRequestedQuit() override {
        if (app_)
            app_->Quit();
        else
            quit();
    }

    void initialise(const juce::String&) override {
        app_ = std::make_unique<Ferrule>(gArgc, gArgv);
        app_->Run();
        // Ctrl+C and SIGTERM quit the way the close box does.
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        startTimer(100);
    }

    void shutdown() override {
        stopTimer();
        if (!app_) return;
        app_->ExitInstance();
        app_.reset();
    }

private:
    void timerCallback() override {
        if (gStopAsked.exchange(false) && app_) app_->Quit();
    }

    std::unique_ptr<Ferrule> app_;
};

}  // namespace

int main(int argc, char** argv) {
    gArgc = argc;
    gArgv = argv;
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new FerruleRunner(); };
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

// idle-baseline-juce: the least a JUCE program idling as the framework's design asks can
// cost: one small window and a 1 ms timer whose callback sleeps 1 ms. Runs until killed.
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

class Sleeper : public juce::Timer {
public:
    void timerCallback() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

class Baseline : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "idle-baseline-juce"; }
    const juce::String getApplicationVersion() override { return {}; }
    void initialise(const juce::String&) override {
        window_ = std::make_unique<juce::Component>();
        window_->setBounds(100, 100, 400, 300);
        window_->addToDesktop(0);
        window_->setVisible(true);
        timer_.startTimer(1);
    }
    void shutdown() override {
        timer_.stopTimer();
        window_.reset();
    }

private:
    std::unique_ptr<juce::Component> window_;
    Sleeper timer_;
};

}  // namespace

START_JUCE_APPLICATION(Baseline)

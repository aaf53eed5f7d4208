// Test support for JUCE windows on a display (Xvfb): synthetic pointer input through a
// window's peer (start JUCE with JuceAppSupport.h's JuceGui or JuceApp first).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace th::test {

// Synthetic pointer input: events go into the window's peer as the toolkit's own event loop
// hands them over, so hit testing, drags and releases outside the window behave as for a
// real mouse.
class PeerMouse {
public:
    // top: a component on the desktop.
    explicit PeerMouse(juce::Component& top) : top_(top) {}

    // Positions are in the top-level component's coordinates.
    void Down(int x, int y, bool right = false) {
        // Every press comes a second after the one before (of any window), beyond the
        // double-click time.
        Clock() += 1000;
        buttons_ = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        Send(x, y);
    }
    void Move(int x, int y) { Send(x, y); }
    void Up(int x, int y) {
        buttons_ = 0;
        Send(x, y);
    }
    // A press and release at one point, never taken as the second click of a double-click.
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
    }

private:
    void Send(int x, int y) {
        juce::ComponentPeer* peer = top_.getPeer();
        ASSERT_NE(peer, nullptr) << "the component is not on the desktop";
        Clock() += 20;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                               {static_cast<float>(x), static_cast<float>(y)}, juce::ModifierKeys(buttons_),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               Clock());
    }
    // The time of the events, shared by all windows.
    static juce::int64& Clock() {
        static juce::int64 time = juce::Time::currentTimeMillis();
        return time;
    }

    juce::Component& top_;
    int buttons_ = 0;
};

}  // namespace th::test

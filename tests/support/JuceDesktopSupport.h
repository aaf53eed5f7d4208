// Test support for JUCE windows on a display (Xvfb): the X error handling a program has,
// and synthetic pointer input through a window's peer.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace th::test {

// Makes JUCE treat the test program as a standalone application before its GUI starts, as
// Ferrule is: only then does JUCE install its X error handlers, without which a request it
// makes on a display with no window manager (Xvfb) ends the process.
inline void ActAsStandaloneApp() {
    if (!juce::JUCEApplicationBase::createInstance)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
}

// Synthetic pointer input: events go into the window's peer as the toolkit's own event loop
// hands them over, so hit testing, drags and releases outside the window behave as for a
// real mouse.
class PeerMouse {
public:
    // top: a component on the desktop.
    explicit PeerMouse(juce::Component& top) : top_(top) {}

    // Positions are in the top-level component's coordinates.
    void Down(int x, int y, bool right = false) {
        buttons_ = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        Send(x, y);
    }
    void Move(int x, int y) { Send(x, y); }
    void Up(int x, int y) {
        buttons_ = 0;
        Send(x, y);
    }
    // A press and release at one point, later than any double-click would count.
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
        time_ += 1000;
    }

private:
    void Send(int x, int y) {
        juce::ComponentPeer* peer = top_.getPeer();
        ASSERT_NE(peer, nullptr) << "the component is not on the desktop";
        time_ += 20;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                               {static_cast<float>(x), static_cast<float>(y)}, juce::ModifierKeys(buttons_),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time_);
    }

    juce::Component& top_;
    int buttons_ = 0;
    juce::int64 time_ = juce::Time::currentTimeMillis();
};

}  // namespace th::test

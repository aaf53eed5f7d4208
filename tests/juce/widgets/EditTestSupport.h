// Helpers for the tests of the JUCE text fields: synthetic left-button mouse events.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace th::test {

// A left-button event at (x, y) in c's coordinates, with the click count of a double click
// when clicks is 2.
inline juce::MouseEvent LeftButtonEvent(juce::Component& c, int x, int y, int clicks = 1) {
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at(static_cast<float>(x), static_cast<float>(y));
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now,
                            clicks, false);
}

}  // namespace th::test

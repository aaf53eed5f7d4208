// Test support for the JUCE widgets: a looper whose pulses run on the fake clock, a root
// view, a handler that records the messages the widgets send, and synthetic JUCE mouse
// events.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <vector>

#include "FakeClock.h"
#include "JuceViewSupport.h"
#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "juce/views/XView.h"

namespace th::test {

// Keeps every message it gets.
class MessageRecorder : public XHandler {
public:
    MessageRecorder() : XHandler("recorder") {}
    void MessageReceived(XMessage* m) override {
        if (m) got.push_back(*m);
    }
    std::vector<XMessage> got;
};

// A root view of 400 x 300 with a looper beside it: views joined to it (Join) get their
// pulses when the fake clock is moved on with To, and the recorder gets their messages.
class JuceWidgetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        XView::ResetTemplateDefaults();
        root.SetFrame(XRect(0, 0, 400, 300));
        looper.AddHandler(&recorder);
    }
    void TearDown() override {
        for (XHandler* h : joined) looper.RemoveHandler(h);
        DeleteViewTree(root);
        looper.RemoveHandler(&recorder);
        XView::ResetTemplateDefaults();
    }
    // The view's pulses and messages go through the test's looper.
    void Join(XHandler* h) {
        looper.AddHandler(h);
        joined.push_back(h);
    }
    // Sets the fake time and dispatches what fell due (a few rounds).
    void To(uint32 ms) {
        clock.Set(ms);
        for (int i = 0; i < 6; ++i) looper.DispatchOnce(false);
    }
    void Deliver() {
        for (int i = 0; i < 100 && looper.DispatchOnce(false); ++i) {}
    }
    // The messages of one code the recorder got.
    std::vector<XMessage> Got(int32 what) const {
        std::vector<XMessage> out;
        for (const XMessage& m : recorder.got)
            if (m.What() == what) out.push_back(m);
        return out;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    FakeClock clock{1000};
    XLooper looper{"widgets-juce-test"};
    MessageRecorder recorder;
    XView root;
    std::vector<XHandler*> joined;
};

// A JUCE mouse event at (x, y) in c's coordinates.
inline juce::MouseEvent MouseAt(juce::Component& c, float x, float y, juce::ModifierKeys mods, int clicks = 1) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {x, y}, now,
                            clicks, false);
}

inline const juce::ModifierKeys kLeftButton(juce::ModifierKeys::leftButtonModifier);

}  // namespace th::test

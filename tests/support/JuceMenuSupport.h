// Test support for JUCE popup menus: a step that runs on the open menu's window from a
// timer inside the menu's loop, and keys typed into that window as a user types them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

namespace th::test {

// Runs step on the topmost modal window (the popup menu's) once one is open; call it right before
// popping the menu up. The step comes from a timer started here, before the menu opens: JUCE runs
// due timers longest-due first, so however late a loaded machine runs the menu's loop, the step
// comes before the menu's own pointer check, a timer started when the menu opens whose first
// round closes the menu of a process none of whose windows has had the keyboard (a test under
// Xvfb). After 10 s without a menu the step is dropped and every menu is dismissed, which ends
// the menu's loop; a step whose test has ended is dropped too, so that it never acts on a later
// test's menu.
inline void WhenMenuOpen(std::function<void(juce::Component& window)> step) {
    class Waiter : public juce::Timer {
    public:
        explicit Waiter(std::function<void(juce::Component&)> s) : step_(std::move(s)) { startTimer(5); }
        void timerCallback() override {
            juce::Component* window = juce::Component::getCurrentlyModalComponent(0);
            if (CurrentTest() != test_) {
                // Its test is over: its menu closed or never opened while the test ran.
            } else if (!window || !window->isShowing()) {
                if ((waited_ += 5) < 10000) return;
                ADD_FAILURE() << "no popup menu came up";
                juce::PopupMenu::dismissAllActiveMenus();
            } else {
                step_(*window);
            }
            stopTimer();
            delete this;
        }

    private:
        static const ::testing::TestInfo* CurrentTest() {
            return ::testing::UnitTest::GetInstance()->current_test_info();
        }
        std::function<void(juce::Component&)> step_;
        const ::testing::TestInfo* test_ = CurrentTest();
        int waited_ = 0;
    };
    new Waiter(std::move(step));
}

// Keys typed into the menu window, in order.
inline void TypeMenuKeys(juce::Component& window, std::initializer_list<int> keys) {
    for (int key : keys) window.keyPressed(juce::KeyPress(key));
}

}  // namespace th::test

// Test support for JUCE popup menus: a step that runs on the open menu's window from a
// timer inside the menu's loop, and keys typed into that window as a user types them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

namespace th::test {

// Runs step on the topmost modal window (the popup menu's) once one is open; after 10 s without one the
// step is dropped and every menu is dismissed, which ends the menu's loop.
inline void WhenMenuOpen(std::function<void(juce::Component& window)> step) {
    class Waiter : public juce::Timer {
    public:
        explicit Waiter(std::function<void(juce::Component&)> s) : step_(std::move(s)) { startTimer(5); }
        void timerCallback() override {
            juce::Component* window = juce::Component::getCurrentlyModalComponent(0);
            if (!window || !window->isShowing()) {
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
        std::function<void(juce::Component&)> step_;
        int waited_ = 0;
    };
    new Waiter(std::move(step));
}

// Keys typed into the menu window, in order.
inline void TypeMenuKeys(juce::Component& window, std::initializer_list<int> keys) {
    for (int key : keys) window.keyPressed(juce::KeyPress(key));
}

}  // namespace th::test

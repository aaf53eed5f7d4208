// Test support for JUCE popup menus: a step that runs on the open menu's window as the first
// thing the menu's loop does, and keys typed into that window as a user types them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace th::test {

// Runs step on the popup menu's window (the topmost modal one) once the menu is open; call it
// right before popping the menu up. The step is posted to JUCE's message queue, which nothing
// reads until the menu's own loop starts, and that loop takes posted messages in order: the
// step comes before the timer messages posted once the menu is open, however late a loaded
// machine runs the loop. That matters because JUCE checks the pointer 20 times a second from
// the opening on, and its first check closes the menu of a process none of whose windows has
// ever had the keyboard, as in a test under Xvfb. A step that finds no menu open fails the
// test; one left over from an earlier test whose menu never opened does nothing.
inline void WhenMenuOpen(std::function<void(juce::Component& window)> step) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
    juce::MessageManager::callAsync([step = std::move(step), owner] {
        const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!now || owner != std::string(now->test_suite_name()) + "." + now->name()) return;
        juce::Component* window = juce::Component::getCurrentlyModalComponent(0);
        if (!window || !window->isShowing()) {
            ADD_FAILURE() << "no popup menu was open when its step came";
            return;
        }
        step(*window);
    });
}

// Keys typed into the menu window, in order.
inline void TypeMenuKeys(juce::Component& window, std::initializer_list<int> keys) {
    for (int key : keys) window.keyPressed(juce::KeyPress(key));
}

}  // namespace th::test

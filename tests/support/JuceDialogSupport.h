// Test support for code that runs the JUCE edition's modal dialogs: a step that runs on the
// dialog once it is modal (from a timer inside its modal loop), and clicks on the dialog's
// views and keys typed into it through the window's peer, as a user gives them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "JuceDesktopSupport.h"
#include "juce/views/XQDialog.h"

namespace th::test {

// The waiters of WhenModal that have not run yet. A waiter belongs to the test that made it:
// when that test ends (failed before its dialog came up, say), the waiter is deleted, so that
// it never fires in a later test's message loop and reaches into a finished test's frame.
inline std::set<juce::Timer*>& LiveModalWaiters() {
    static std::set<juce::Timer*> waiters;
    return waiters;
}

inline void StopModalWaiters() {
    while (!LiveModalWaiters().empty()) delete *LiveModalWaiters().begin();
}

// Runs step on the topmost modal XQDialog other than `besides` once there is one (and once
// `until`, when given, holds: for what the dialog's messages do, which its idle rounds
// deliver a moment later); after 10 s without that the step is dropped and the topmost
// modal component is hidden, which ends its loop. The step runs once: a step that opens a
// dialog of its own runs a nested modal loop, in which this timer must not fire again. A
// waiter still waiting when its test ends is deleted then.
inline void WhenModal(std::function<void(XQDialog&)> step, XQDialog* besides = nullptr,
                      std::function<bool()> until = nullptr) {
    // Deletes the waiters left at the end of each test; added with the first waiter.
    class EndOfTest : public ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo&) override { StopModalWaiters(); }
    };
    static const bool listening = (::testing::UnitTest::GetInstance()->listeners().Append(new EndOfTest), true);
    (void)listening;

    class Waiter : public juce::Timer {
    public:
        Waiter(std::function<void(XQDialog&)> s, XQDialog* b, std::function<bool()> u)
            : step_(std::move(s)), besides_(b), until_(std::move(u)) {
            LiveModalWaiters().insert(this);
            startTimer(5);
        }
        ~Waiter() override { LiveModalWaiters().erase(this); }
        void timerCallback() override {
            auto* dialog = dynamic_cast<XQDialog*>(juce::Component::getCurrentlyModalComponent(0));
            const bool ready = dialog && dialog != besides_ && dialog->isShowing() && (!until_ || until_());
            if (!ready && (waited_ += 5) < 10000) return;
            stopTimer();
            // Out of the list before the step, which may end the test's part that made it.
            LiveModalWaiters().erase(this);
            std::unique_ptr<Waiter> self(this);
            if (ready) {
                step_(*dialog);
            } else {
                ADD_FAILURE() << "no modal dialog came up";
                if (juce::Component* modal = juce::Component::getCurrentlyModalComponent(0)) modal->setVisible(false);
            }
        }

    private:
        std::function<void(XQDialog&)> step_;
        XQDialog* besides_;
        std::function<bool()> until_;
        int waited_ = 0;
    };
    new Waiter(std::move(step), besides, std::move(until));
}

// A left click through the dialog's peer at the middle of its view of that name.
inline void ClickView(XQDialog& dialog, const char* name) {
    XView* view = dialog.FindView(name, true);
    ASSERT_NE(view, nullptr) << name;
    const juce::Point<int> at = dialog.getLocalPoint(view, view->getLocalBounds().getCentre());
    PeerMouse(dialog).Click(at.x, at.y);
}

// A key typed into the dialog's window.
inline void TypeKey(XQDialog& dialog, int keyCode) {
    juce::ComponentPeer* peer = dialog.getPeer();
    ASSERT_NE(peer, nullptr);
    peer->handleKeyPress(juce::KeyPress(keyCode));
}

// Text typed into the dialog's window, one key at a time (upper-case letters with Shift).
inline void TypeText(XQDialog& dialog, const char* text) {
    juce::ComponentPeer* peer = dialog.getPeer();
    ASSERT_NE(peer, nullptr);
    for (const char* c = text; *c; ++c) {
        const bool upper = *c >= 'A' && *c <= 'Z';
        const int code = *c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c;
        peer->handleKeyPress(juce::KeyPress(code, upper ? juce::ModifierKeys::shiftModifier : 0, *c));
    }
}

}  // namespace th::test

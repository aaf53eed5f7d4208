// Test support for the JUCE application layer and its windows: the one XGuiApp of a test
// program, started (Run) on first use, and a pump of JUCE's message loop.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/XApplication.h"
#include "core/XMessage.h"
#include "juce/views/XGuiApp.h"

namespace th::test {

class TestJuceApp : public XGuiApp {
public:
    TestJuceApp(int argc, char** argv, const char* name) : XGuiApp(argc, argv, name) {}
    // Counts the quit requests (10000005) and refuses them: the test program goes on.
    bool QuitRequested() override {
        ++quitRequests;
        return false;
    }
    int quitRequests = 0;
    // The joystick messages that arrived: what code and "buttonIndex".
    void MessageReceived(XMessage* message) override {
        if (message && message->What() == kMarker) {
            ++markers;
            return;
        }
        if (message && (message->What() == kXMsgJoystickDown || message->What() == kXMsgJoystickUp)) {
            joystick.emplace_back(message->What(), message->GetInt32("buttonIndex"));
            return;
        }
        XGuiApp::MessageReceived(message);
    }
    std::vector<std::pair<int32, int32>> joystick;
    // Markers that came back (PumpPostedMessages).
    static constexpr int32 kMarker = 0x746d726b;  // 'tmrk'
    int markers = 0;
    // The keys the key handler was asked about: framework code and modifier bits.
    using XGuiApp::KeyPressed;
    bool KeyPressed(int32 key, int32 modifiers) override {
        keys.emplace_back(key, modifiers);
        return XGuiApp::KeyPressed(key, modifiers);
    }
    std::vector<std::pair<int32, int32>> keys;
    // Shows watcher each message posted to the application or its handlers, on the posting
    // thread and at the moment of posting, until it is replaced (null: none).
    void WatchPosts(std::function<void(const XMessage&)> watcher) {
        std::lock_guard<std::mutex> guard(postsLock_);
        postWatcher_ = std::move(watcher);
    }
    bool AcceptMessage(XMessage* message) override {
        {
            std::lock_guard<std::mutex> guard(postsLock_);
            if (postWatcher_ && message) postWatcher_(*message);
        }
        return XGuiApp::AcceptMessage(message);
    }

private:
    std::mutex postsLock_;
    std::function<void(const XMessage&)> postWatcher_;
};

// Runs JUCE's message loop (timers, repaints, the application's idle rounds) for ms.
inline void PumpMessages(int ms) {
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Runs JUCE's message loop until done() holds. The limit only catches a hang: a loaded
// machine may take long, and the wait ends on the event.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PumpMessages(10);
    }
    return true;
}

// JUCE's GUI side, kept for the rest of the program. JUCE's X11 layer takes the program
// for a standalone application, as one run by JUCE's runner is: it then installs its X error
// handlers, without which an X server that has no window manager (Xvfb) ends the process at
// the first window property it does not know.
inline void JuceGui() {
    static juce::ScopedJuceInitialiser_GUI* gui = [] {
        if (!juce::JUCEApplicationBase::createInstance)
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        return new juce::ScopedJuceInitialiser_GUI();
    }();
    (void)gui;
}

// The program's GUI application, constructed and started on first use (never destroyed:
// the process ends with it).
inline TestJuceApp& JuceApp() {
    JuceGui();
    static TestJuceApp* app = [] {
        XApplication::SetExitPauses(0, 0);
        static std::string arg0 = "JuceGuiTest";
        static char* argv[] = {arg0.data(), nullptr};
        auto* a = new TestJuceApp(1, argv, "JuceGuiTest");
        a->Run();
        return a;
    }();
    return *app;
}

// Runs JUCE's message loop until every message posted to the application before the call
// has been handled: a marker posted after them comes back.
inline bool PumpPostedMessages() {
    TestJuceApp& app = JuceApp();
    const int want = app.markers + 1;
    XMessage marker(TestJuceApp::kMarker);
    if (app.PostMessage(&marker) != kXOk) return false;
    return PumpUntil([&] { return app.markers >= want; });
}

}  // namespace th::test

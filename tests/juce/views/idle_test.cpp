// Keys typed into a modal window while the application's idle rounds run: each key is
// handled at once, whether the window's loop runs on its own or inside a round (as a
// dialog opened by a message does), and as quickly as without the rounds.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "DisplayAtoms.h"
#include "JuceAppSupport.h"
#include "XTestKeys.h"
#include "core/XHandler.h"
#include "core/XMessage.h"

namespace {

using Clock = std::chrono::steady_clock;
using th::test::PumpMessages;

// A plain window that counts the Returns typed into it.
class KeyWindow : public juce::Component {
public:
    KeyWindow() {
        setOpaque(true);
        setWantsKeyboardFocus(true);
        setBounds(200, 150, 300, 200);
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
    }
    ~KeyWindow() override { removeFromDesktop(); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    bool keyPressed(const juce::KeyPress& key) override {
        if (key.getKeyCode() == juce::KeyPress::returnKey) {
            handledAt = Clock::now();
            ++returns;
        }
        return true;
    }
    std::atomic<int> returns{0};
    Clock::time_point handledAt;
};

struct Latencies {
    std::vector<double> ms;  // one per key; a key not handled within the limit counts as the limit
    int lost = 0;
    double longestPass = 0.0;  // the longest turn of the window's loop asked to run for 2 ms
    double Max() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
    double Median() const {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0.0 : s[s.size() / 2];
    }
};

constexpr int kKeys = 30;
constexpr auto kLimit = std::chrono::milliseconds(1500);

// Makes the window modal, then types Return kKeys times from another thread while this
// thread runs the window's loop, and measures from the end of each key's typing until the
// window has handled it.
Latencies TypeReturns() {
    KeyWindow window;
    window.enterModalState(true);
    th::test::PumpUntil([&] { return window.isShowing() && window.getPeer() != nullptr; }, std::chrono::seconds(5));
    window.grabKeyboardFocus();
    PumpMessages(50);
    const int x = window.getScreenX() + 150, y = window.getScreenY() + 100;

    Latencies result;
    for (int i = 0; i < kKeys; ++i) {
        std::atomic<bool> typed{false};
        std::atomic<bool> ok{false};
        Clock::time_point typedAt;
        const int before = window.returns;
        std::thread typer([&] {
            ok = th::test::TypeKeyAt(x, y, XK_Return);
            typedAt = Clock::now();
            typed = true;
        });
        while (!typed) PumpMessages(2);
        typer.join();
        if (!ok) {
            ADD_FAILURE() << "the window did not take the keyboard";
            break;
        }
        const auto end = typedAt + kLimit;
        while (window.returns == before && Clock::now() < end) {
            const auto start = Clock::now();
            PumpMessages(2);
            result.longestPass =
                std::max(result.longestPass, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (window.returns == before) {
            ++result.lost;
            result.ms.push_back(double(kLimit.count()));
            // The next key brings the waiting one in: both are counted before going on.
            continue;
        }
        const auto waited = std::max(Clock::duration::zero(), window.handledAt - typedAt);
        result.ms.push_back(std::chrono::duration<double, std::milli>(waited).count());
        // The next key is typed after a pause, as a user's would be.
        const auto pause = Clock::now() + std::chrono::milliseconds(20 + 7 * (i % 5));
        while (Clock::now() < pause) PumpMessages(2);
    }
    window.exitModalState(0);
    return result;
}

void Report(const char* what, const Latencies& l) {
    std::printf("%s: %zu keys, %d not handled within %lld ms, median %.1f ms, max %.1f ms, longest loop turn %.1f ms\n",
                what, l.ms.size(), l.lost, static_cast<long long>(kLimit.count()), l.Median(), l.Max(), l.longestPass);
}

class JuceIdle : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(atoms_.Open()) << "a display is needed"; }
    static inline th::test::DisplayAtoms atoms_;
};

constexpr int32 kNestedLoop = XFourCC("nest");

// Runs the modal window's loop inside the application's round that handles the message.
class NestedLoop : public XHandler {
public:
    NestedLoop() : XHandler("nested") {}
    void MessageReceived(XMessage* message) override {
        if (message && message->What() == kNestedLoop) {
            result = TypeReturns();
            done = true;
        }
    }
    Latencies result;
    bool done = false;
};

// Runs first: the application does not exist yet, so no idle rounds run.
TEST_F(JuceIdle, KeysReachAModalWindowWithoutRounds) {
    th::test::JuceGui();
    const Latencies without = TypeReturns();
    Report("without rounds", without);
    EXPECT_EQ(without.lost, 0);
}

TEST_F(JuceIdle, KeysReachAModalWindowAtOnceWhileRoundsRun) {
    XGuiApp& app = th::test::JuceApp();
    PumpMessages(50);
    const uint64 ticks = app.IdleTicks();
    const Latencies top = TypeReturns();
    EXPECT_GT(app.IdleTicks(), ticks + 100) << "the rounds ran beside the window's loop";
    Report("rounds beside the window's loop", top);
    EXPECT_EQ(top.lost, 0);
    EXPECT_LT(top.Max(), 250.0);
    EXPECT_LT(top.longestPass, 250.0) << "the window's loop gets back from its turns";

    NestedLoop nested;
    app.AddHandler(&nested);
    XMessage nest(kNestedLoop);
    EXPECT_EQ(kXOk, nested.PostMessage(&nest));
    th::test::PumpUntil([&] { return nested.done; }, std::chrono::seconds(120));
    app.RemoveHandler(&nested);
    ASSERT_TRUE(nested.done);
    Report("window's loop inside a round", nested.result);
    EXPECT_EQ(nested.result.lost, 0);
    EXPECT_LT(nested.result.Max(), 250.0);
    EXPECT_LT(nested.result.longestPass, 250.0) << "the window's loop gets back from its turns";
}

}  // namespace

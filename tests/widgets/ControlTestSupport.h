// Test support for the control widgets: a handler that records what reaches it, a mouse and
// keyboard state the tests set themselves, a fake looper clock, dispatching until a condition
// holds, and reading back what a host shows.
#pragma once

#include <QImage>

#include <chrono>
#include <functional>
#include <vector>

#include "QtViewTestSupport.h"
#include "core/XApplication.h"
#include "core/XHandler.h"
#include "core/XInputState.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "qt/XGraphicsPort.h"
#include "qt/XQView.h"

namespace th::test {

// Keeps a copy of every message delivered to it.
class Recorder : public XHandler {
public:
    explicit Recorder(const char* name = "recorder") : XHandler(name) {}
    void MessageReceived(XMessage* m) override {
        if (m) messages.emplace_back(*m);
    }
    int Count(int32 what) const {
        int n = 0;
        for (const XMessage& m : messages)
            if (m.What() == what) ++n;
        return n;
    }
    const XMessage* Last(int32 what) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->What() == what) return &*it;
        return nullptr;
    }
    std::vector<XMessage> messages;
};

// The mouse and the modifier keys as the test sets them (screen coordinates).
class FakeInput : public XInputSource {
public:
    XPoint MousePosition() override { return mouse; }
    bool IsMouseButtonDown(int32 button) override { return (buttons & (button == 1 ? 1 : button == 2 ? 2 : 0)) != 0; }
    bool IsKeyDown(XModifierKey key) override {
        switch (key) {
            case XModifierKey::Shift: return shift;
            case XModifierKey::Alt: return alt;
            case XModifierKey::Control: return control;
        }
        return false;
    }
    XPoint mouse;
    int buttons = 0;  // 1 left, 2 right
    bool shift = false;
    bool alt = false;
    bool control = false;
};

// A looper clock the test moves by hand.
inline uint32 gFakeTick = 1000;
inline uint32 FakeTick() {
    return gFakeTick;
}
struct FakeClock {
    FakeClock() {
        gFakeTick = 1000;
        XLooper::SetTickSource(&FakeTick);
    }
    ~FakeClock() { XLooper::SetTickSource(nullptr); }
    void Advance(uint32 ms) { gFakeTick += ms; }
};

// Dispatch rounds of the application until done answers true (30 s upper bound).
inline bool DispatchUntil(XApplication& app, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        app.DispatchOnce(false);
    }
    return true;
}

inline void DispatchRounds(XApplication& app, int n = 4) {
    for (int i = 0; i < n; ++i) app.DispatchOnce(false);
}

// What the host shows after flushing everything pending.
inline QImage HostImage(XQView* host) {
    host->FlushUpdate();
    return host->WidgetPort()->Pixmap()->toImage();
}

// Pixels inside r (exclusive right and bottom) of exactly that colour.
inline int CountColor(const QImage& image, const XRect& r, const QColor& c) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
            if (image.pixelColor(x, y).rgb() == c.rgb()) ++n;
    return n;
}

// Pixels inside r that answer the test (antialiased text is never one exact colour).
inline int CountWhere(const QImage& image, const XRect& r, const std::function<bool(const QColor&)>& test) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
            if (test(image.pixelColor(x, y))) ++n;
    return n;
}

// Pixels inside r whose colour differs from c.
inline int CountOther(const QImage& image, const XRect& r, const QColor& c) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x)
            if (image.pixelColor(x, y).rgb() != c.rgb()) ++n;
    return n;
}

}  // namespace th::test

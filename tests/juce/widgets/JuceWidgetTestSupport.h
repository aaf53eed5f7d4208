// Test support for the JUCE widgets: the framework's application whose looper runs the
// pulses and delivers the messages, pictures of a test skin, synthetic mouse events, pixel
// reads of a view's snapshot, and a fixture holding a root view under the framework's
// look-and-feel with a recorder for the widgets' messages.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <string>

#include "FakeInput.h"
#include "JuceSkinSupport.h"
#include "JuceViewSupport.h"
#include "MessageRecorder.h"
#include "core/XApplication.h"
#include "models/XInputState.h"
#include "core/XMessage.h"
#include "juce/views/XFont.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XView.h"
#include "juce/widgets/XWidgetControls.h"
#include "juce/views/XControlRegistry.h"

namespace th::test {

constexpr int32 kWidgetMessage = XFourCC("tst1");
constexpr const char* kWidgetSystem = "C:\\Tarnholt\\System";

// The installer's kind of application (its texts of values, its handling of messages),
// never started; posted keeps a copy of every message posted to it.
class WidgetTestApp : public XGuiApp {
public:
    WidgetTestApp() : XGuiApp(0, nullptr, "WidgetsTest") {}
    bool AcceptMessage(XMessage* message) override {
        posted.MessageReceived(message);
        return XGuiApp::AcceptMessage(message);
    }
    Recorder posted{"posted"};
};

// The application, made on first use (before the first widget, so the widgets' shared
// views join its looper).
inline WidgetTestApp& WidgetApp() {
    static WidgetTestApp app;
    return app;
}

inline void Dispatch(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) WidgetApp().DispatchNow();
}

// A picture file of the test skin "Test" (names are looked up in lower case).
inline void AddPicture(const std::string& name, int w, int h, juce::Colour colour) {
    WriteWindowsFile(std::string(kWidgetSystem) + "\\Skins\\Test\\Images\\" + name, PngBytes(w, h, colour));
}

inline const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
inline const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

// A mouse event at x, y of c with the buttons of mods.
inline juce::MouseEvent Event(juce::Component& c, int x, int y, juce::ModifierKeys mods) {
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at{float(x), float(y)};
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1,
                            false);
}

inline XColor Pixel(const juce::Image& image, int x, int y) {
    const juce::Colour c = image.getPixelAt(x, y);
    return XColor(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
}

class JuceWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        XResourceManager& resources = XResourceManager::Global();
        resources.SetApplication("WidgetsTest", kWidgetSystem);
        resources.AddSkin("Test");
        // The buttons' font, looked up once by the first button.
        XFontAlias font;
        font.face = "arial";
        XFontRegistry::AddAlias("button", font);
    }
    void SetUp() override {
        WidgetApp();
        XView::ResetTemplateDefaults();
        SetDefaultGuiStyle(&look_);
        XResourceManager::Global().FlushCaches();
        InstallWidgetControls();
        XControlRegistry::RegisterBuiltins();  // the registrars run now, as at a framework start
        WidgetApp().AddHandler(&recorder_);
        root_.SetFrame(XRect(0, 0, 300, 200));
        root_.SetBackColor(XColor(0, 0, 0, 255));
        root_.setVisible(true);
        root_.Attach();
        SetInputSource(&input_);
    }
    void TearDown() override {
        SetInputSource(nullptr);
        DeleteViewTree(root_);
        Dispatch();
        WidgetApp().RemoveHandler(&recorder_);
        SetDefaultGuiStyle(nullptr);
        XView::ResetTemplateDefaults();
    }

    // A widget of the class at frame, configured with attrs; it sends 'tst1' to the
    // recorder unless it is bound to a parameter or noMessage is set.
    template <class T>
    T* Make(XMessage attrs, XRect frame, bool noMessage = false) {
        auto* v = new T();
        attrs.AddRect("frame", frame);
        const bool message = !noMessage && !attrs.FindField("param", 0);
        if (message) attrs.AddInt32("message", kWidgetMessage);
        v->Configure(attrs);
        root_.AddChild(v);
        if (message) {
            EXPECT_EQ(kXOk, v->SetTarget(&recorder_, nullptr));
        }
        return v;
    }
    // Template attributes that bind a widget to param.
    static XMessage Bound(XParam* param) {
        XMessage attrs(0);
        attrs.AddPointer("param", param);
        return attrs;
    }
    void Press(XView* v, int x, int y, juce::ModifierKeys mods = kLeft) { v->mouseDown(Event(*v, x, y, mods)); }
    void Drag(XView* v, int x, int y) { v->mouseDrag(Event(*v, x, y, kLeft)); }
    void Release(XView* v, int x, int y, juce::ModifierKeys mods = kLeft) { v->mouseUp(Event(*v, x, y, mods)); }
    // The widget messages delivered so far.
    int Sent() {
        Dispatch();
        return recorder_.Count(kWidgetMessage);
    }
    juce::Image Snapshot(XView* v) { return v->createComponentSnapshot(v->getLocalBounds()); }

    juce::ScopedJuceInitialiser_GUI gui_;
    // The modifier keys the widgets see.
    FakeInput input_;
    XLookAndFeel look_;
    Recorder recorder_;
    XView root_;
};

}  // namespace th::test

// The popup window on JUCE under a real display: style words, opening on the desktop, the
// painted frame, dragging by the background, keys, the window messages, centring on the
// main window, the window list, and the positions the application keeps in the registry.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "JuceAppSupport.h"
#include "JuceViewSupport.h"
#include "core/XApplication.h"
#include "core/XMessage.h"
#include "models/XTemplateParser.h"
#include "LogSupport.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/base/XRegistryValues.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XTopLevelWindow.h"
#include "platform/AppWindows.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using th::test::TemplateFromTable;
using th::test::TemplateTable;

using th::test::JuceApp;
using th::test::PumpMessages;
using th::test::PumpPostedMessages;
using th::test::PumpUntil;

// A child that takes every press itself.
class PressTaker : public XView {
public:
    explicit PressTaker(const XRect& frame) : XView(frame) {}
    bool MouseDown(const XPoint&, int32) override {
        ++presses;
        return true;
    }
    int presses = 0;
};

class PopupWindows : public ::testing::Test {
protected:
    void SetUp() override {
        JuceApp();
        XTemplateReader::SetTextSource(&TemplateFromTable);
    }
    void TearDown() override {
        XTemplateReader::SetTextSource(nullptr);
        JuceApp().SetShortcutWindow(nullptr);
    }
};

TEST_F(PopupWindows, StyleWordsFromTheTemplateSetTheSwitches) {
    TemplateTable()["styled"] =
        "view:popupwindow\n"
        "name:Styled\n"
        "frame:20,30,220,130\n"
        "style:noframe,BACKMOST,unknownword\n"
        "style:savewindowpos\n"
        "opacity:0.5\n";
    XQPopupWindow window;
    window.ApplyTemplate("styled");
    const XWindowSwitches& s = window.Switches();
    EXPECT_FALSE(s.framed);
    EXPECT_TRUE(s.backmost);
    EXPECT_TRUE(s.saveWindowPos) << "the second style line counts too";
    EXPECT_TRUE(s.movable) << "every popup window is movable from the start";
    EXPECT_TRUE(s.sizable);
    EXPECT_STREQ(window.Name(), "Styled");
    EXPECT_EQ(window.Frame(), XRect(20, 30, 220, 130));
}

TEST_F(PopupWindows, KeywordMakesAPopupWindow) {
    RegisterWidgetControls();
    std::unique_ptr<XView> view(XView::CreateView("PopupWindow"));
    EXPECT_NE(dynamic_cast<XQPopupWindow*>(view.get()), nullptr);
}

TEST_F(PopupWindows, OpensOnTheDesktopWithoutTitleBarOrTaskBarEntry) {
    XQPopupWindow plain;
    plain.Open();
    ASSERT_TRUE(plain.isOnDesktop());
    EXPECT_TRUE(plain.isVisible());
    EXPECT_EQ(plain.Frame(), XRect(0, 0, 10, 10)) << "an empty frame opens at 0,0 with 10 x 10";
    EXPECT_TRUE(plain.isAlwaysOnTop());
    const int style = plain.getPeer()->getStyleFlags();
    EXPECT_EQ(style & juce::ComponentPeer::windowHasTitleBar, 0);
    EXPECT_EQ(style & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
    EXPECT_EQ(plain.DragArea(), XRect(0, 0, 10, 10));

    XQPopupWindow back;
    back.Switches().backmost = true;
    back.SetWindowFrame(XRect(50, 60, 150, 110));
    back.Open();
    EXPECT_FALSE(back.isAlwaysOnTop()) << "a backmost window is not kept on top";
    EXPECT_EQ(back.Frame(), XRect(50, 60, 150, 110));
}

// The native window carries the label as its title, not the name a template gives the view,
// whichever comes first; that is what a search for the window by its title finds.
TEST_F(PopupWindows, TheNativeTitleIsTheLabel) {
    // The display may be shared with other test programs: every title names this process.
    const std::string pid = std::to_string(getpid());
    const std::string name = "WindowFrame" + pid;
    TemplateTable()["named"] = "view:popupwindow\nname:" + name + "\nframe:40,40,240,140\n";
    const auto titled = [](const std::string& title) { return platform::WindowsWithTitle(title).size(); };

    XQPopupWindow labelLast;
    labelLast.Open();
    labelLast.ApplyTemplate("named");
    const std::string label = "Package Installer " + pid;
    labelLast.SetLabelTranslated(label.c_str(), -1);
    EXPECT_TRUE(PumpUntil([&] { return titled(label) == 1u; })) << titled(label) << " windows titled " << label;

    XQPopupWindow labelFirst;
    labelFirst.SetLabelTranslated("Tool %1", getpid());
    labelFirst.Open();
    labelFirst.ApplyTemplate("named");
    EXPECT_TRUE(PumpUntil([&] { return titled("Tool " + pid) == 1u; }));
    EXPECT_EQ(titled(name), 0u);
}

TEST_F(PopupWindows, LookAndFeelPaintsTheFrameUnlessNoframe) {
    XLookAndFeel look;
    auto snapshotCorner = [&](bool framed) {
        XQPopupWindow window;
        window.SetGuiStyle(&look);
        window.SetBackColor(XColor(255, 255, 255));
        window.Switches().framed = framed;
        window.SetWindowFrame(XRect(0, 0, 60, 40));
        const juce::Image image = window.createComponentSnapshot(window.getLocalBounds(), false);
        return std::make_pair(image.getPixelAt(0, 0), image.getPixelAt(30, 35));
    };
    const auto framed = snapshotCorner(true);
    EXPECT_EQ(framed.first, juce::Colour(0, 0, 0)) << "the frame's black outline";
    EXPECT_EQ(framed.second, juce::Colour(255, 255, 255));
    const auto plain = snapshotCorner(false);
    EXPECT_EQ(plain.first, juce::Colour(255, 255, 255)) << "noframe: only the background";
}

// A window that keeps the union of the areas it was asked to paint.
class PaintRecorder : public XQPopupWindow {
public:
    void paint(juce::Graphics& g) override {
        painted = painted.isEmpty() ? g.getClipBounds() : painted.getUnion(g.getClipBounds());
        XQPopupWindow::paint(g);
    }
    juce::Rectangle<int> painted;
};

// A window opened small and then sized by its template (the first block is the window
// itself) paints all of its new area: its background and its frame along the new edges.
TEST_F(PopupWindows, AWindowGrownByItsTemplateIsPaintedWhole) {
    TemplateTable()["grown"] =
        "view:popupwindow\n"
        "name:Grown\n"
        "frame:0,0,240,150\n"
        "backcolor:50,55,66\n";
    XLookAndFeel look;
    PaintRecorder window;
    window.SetGuiStyle(&look);
    window.Open();
    PumpMessages(150);
    window.painted = {};
    window.ApplyTemplate("grown");
    const juce::Rectangle<int> whole(0, 0, 240, 150);
    EXPECT_TRUE(PumpUntil([&] { return window.painted == whole; })) << window.painted.toString();
}

long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A native window is cut to what the displays can show (X11 would wrap its sides at 16
// bits, and JUCE's repaint image follows the window's size); its views keep their frames,
// and a window within that size keeps its own.
TEST_F(PopupWindows, AbsurdSizesAreCutToWhatTheDisplaysCanShow) {
    TemplateTable()["absurd"] =
        "view:popupwindow\nname:Absurd\nframe:0,0,2147483647,300\nbackcolor:200,0,0\n\n"
        "view:basic\nname:inner\nframe:0,0,100000,100000\nbackcolor:0,0,200\n";
    const juce::Point<int32> limit = XBackingSizeLimit();
    const juce::Rectangle<int> displays = juce::Desktop::getInstance().getDisplays().getTotalBounds(false);
    ASSERT_GE(limit.x, displays.getWidth());
    ASSERT_GE(limit.y, displays.getHeight());
    XLookAndFeel look;
    th::test::LogCapture log;
    const long peakBefore = PeakMegabytes();
    const auto start = std::chrono::steady_clock::now();
    {
        XQPopupWindow window;
        window.SetGuiStyle(&look);
        window.Open();
        window.ApplyTemplate("absurd");
        EXPECT_EQ(window.Frame(), XRect(0, 0, limit.x, 300));
        ASSERT_NE(window.getPeer(), nullptr);
        EXPECT_TRUE(PumpUntil([&] { return window.getPeer()->getBounds().getWidth() == limit.x; }))
            << window.getPeer()->getBounds().toString();
        XView* inner = window.FindView("inner", false);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getBounds(), juce::Rectangle<int>(0, 0, 100000, 100000));
        const juce::Image right = window.createComponentSnapshot({limit.x - 20, 100, 10, 10}, false);
        EXPECT_EQ(right.getPixelAt(5, 5), juce::Colour(0, 0, 200));

        // Grown on the desktop, by either setter.
        window.ResizeTo(100000, 100000);
        EXPECT_EQ(window.getBounds().getWidth(), limit.x);
        EXPECT_EQ(window.getBounds().getHeight(), limit.y);
        window.SetWindowFrame(XRect(0, 0, 5000000, 250));
        EXPECT_EQ(window.Frame(), XRect(0, 0, limit.x, 250));
        EXPECT_TRUE(PumpUntil([&] { return window.getPeer()->getBounds().getWidth() == limit.x; }))
            << window.getPeer()->getBounds().toString();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Two repaint images and the ports' of the largest window are some 100 MB at most.
    EXPECT_LT(PeakMegabytes() - peakBefore, 200);
    // The template holds its width within kXTemplateMaxCoordinate, still far beyond the displays.
    EXPECT_NE(
        log.Text().find("size " + std::to_string(kXTemplateMaxCoordinate) +
                        " x 300 is larger than the displays can show; " + std::to_string(limit.x) + " x 300 is used"),
        std::string::npos)
        << log.Text();

    // What fits is kept exactly, on the desktop or not.
    XQPopupWindow large;
    large.SetWindowFrame(XRect(10, 20, 10 + limit.x, 20 + limit.y));
    large.Open();
    PumpMessages(100);
    EXPECT_EQ(large.Frame(), XRect(10, 20, 10 + limit.x, 20 + limit.y));
    EXPECT_EQ(large.DragArea(), XRect(0, 0, limit.x, limit.y));
    large.ResizeTo(displays.getWidth() + 1, displays.getHeight() + 1);
    EXPECT_EQ(large.Frame(), XRect(10, 20, 11 + displays.getWidth(), 21 + displays.getHeight()));
}

// A mouse event for the component at its local point, with the buttons held.
juce::MouseEvent MouseAt(juce::Component& c, float x, float y, juce::ModifierKeys held) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, held,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {x, y}, now,
                            1, false);
}

TEST_F(PopupWindows, DraggingTheBackgroundMovesByThePointerMovementOnly) {
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    XQPopupWindow window;
    window.SetWindowFrame(XRect(100, 100, 300, 250));
    auto* control = new PressTaker(XRect(10, 10, 50, 30));
    auto* plain = new XView(XRect(60, 10, 100, 30));
    window.AddChild(control);
    window.AddChild(plain);
    window.Open();

    // A press that a child handles moves nothing.
    control->mouseDown(MouseAt(*control, 5, 5, left));
    control->mouseDrag(MouseAt(*control, 25, 15, left));
    control->mouseUp(MouseAt(*control, 25, 15, {}));
    EXPECT_EQ(control->presses, 1);
    EXPECT_FALSE(window.IsDragging());
    EXPECT_EQ(window.Frame(), XRect(100, 100, 300, 250));

    // On the background, the pointer 17 right and 9 up (the event's point is in the window's
    // coordinates of its time), then back where it is on the moved window: one move.
    window.mouseDown(MouseAt(window, 150, 100, left));
    EXPECT_TRUE(window.IsDragging());
    window.mouseDrag(MouseAt(window, 167, 91, left));
    EXPECT_EQ(window.Frame(), XRect(117, 91, 317, 241));
    window.mouseDrag(MouseAt(window, 150, 100, left));
    EXPECT_EQ(window.Frame(), XRect(117, 91, 317, 241));
    window.mouseUp(MouseAt(window, 150, 100, {}));
    EXPECT_FALSE(window.IsDragging());
    window.mouseMove(MouseAt(window, 180, 120, {}));
    EXPECT_EQ(window.Frame(), XRect(117, 91, 317, 241)) << "no move after the release";

    // A press that a plain child passes on reaches the window's background.
    plain->mouseDown(MouseAt(*plain, 5, 5, left));
    plain->mouseDrag(MouseAt(*plain, 8, 9, left));
    plain->mouseUp(MouseAt(*plain, 8, 9, {}));
    EXPECT_EQ(window.Frame(), XRect(120, 95, 320, 245));

    // The right button, and a window that is not movable, do not drag.
    window.mouseDown(MouseAt(window, 150, 100, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    EXPECT_FALSE(window.IsDragging());
    window.Switches().movable = false;
    EXPECT_FALSE(window.MouseDown(XPoint(150, 100), 1));
    EXPECT_FALSE(window.IsDragging());
}

TEST_F(PopupWindows, EscapeHidesAndIsTakenReturnIsNot) {
    XQPopupWindow window;
    window.SetWindowFrame(XRect(10, 10, 110, 60));
    window.Open();
    EXPECT_FALSE(window.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.KeyDown('a', 0));
}

TEST_F(PopupWindows, HideAndShowMessagesKeepOneNativeWindow) {
    XQPopupWindow window;
    window.SetWindowFrame(XRect(10, 10, 110, 60));
    window.Open();
    juce::ComponentPeer* peer = window.getPeer();
    const int peers = juce::ComponentPeer::getNumPeers();
    for (int32 hide : {kXMsgHideWindow, int32(kXMsgCloseRequested)}) {
        XMessage hideMessage(hide);
        window.MessageReceived(&hideMessage);
        EXPECT_FALSE(window.isVisible()) << hide;
        XMessage show(kXMsgShowWindow);
        window.MessageReceived(&show);
        EXPECT_TRUE(window.isVisible()) << hide;
    }
    EXPECT_EQ(window.getPeer(), peer);
    EXPECT_EQ(juce::ComponentPeer::getNumPeers(), peers);
}

TEST_F(PopupWindows, CentredOnTheMainWindowWhichStaysWhereItIs) {
    XQPopupWindow main;
    main.SetWindowFrame(XRect(100, 200, 500, 400));
    JuceApp().SetShortcutWindow(&main);

    TemplateTable()["child"] = "view:popupwindow\nframe:0,0,100,50\nstyle:centeronparent\n";
    XQPopupWindow child;
    child.ApplyTemplate("child");
    EXPECT_EQ(child.Frame(), XRect(250, 275, 350, 325));
    EXPECT_EQ(main.Frame(), XRect(100, 200, 500, 400));

    TemplateTable()["main"] = "view:popupwindow\nframe:0,0,400,200\nstyle:centeronparent\n";
    main.ApplyTemplate("main");
    EXPECT_EQ(main.Frame(), XRect(0, 0, 400, 200)) << "the main window is not centred on itself";

    // Negative results become 0.
    TemplateTable()["wide"] = "view:popupwindow\nframe:0,0,900,50\nstyle:centeronparent\n";
    XQPopupWindow wide;
    wide.ApplyTemplate("wide");
    EXPECT_EQ(wide.Frame(), XRect(0, 75, 900, 125));
}

TEST_F(PopupWindows, TheListCountsLiveWindowsInOrder) {
    const unsigned before = CountTopLevelWindows();
    auto* first = new XQPopupWindow();
    XQPopupWindow second;
    EXPECT_EQ(CountTopLevelWindows(), before + 2);
    delete first;
    EXPECT_EQ(CountTopLevelWindows(), before + 1);
    EXPECT_EQ(TopLevelWindowAt(static_cast<int>(before)), &second);
    EXPECT_EQ(TopLevelWindowAt(static_cast<int>(before) + 1), nullptr);
    EXPECT_EQ(TopLevelWindowAt(-1), nullptr);
}

TEST_F(PopupWindows, ClosingByTheSystemHidesAndAsksTheApplicationToQuit) {
    XQPopupWindow window;
    window.SetWindowFrame(XRect(10, 10, 110, 60));
    window.Open();
    const int before = JuceApp().quitRequests;
    window.userTriedToCloseWindow();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(PumpPostedMessages());
    EXPECT_EQ(JuceApp().quitRequests, before + 1);
}

// ---- what the application does with its windows ----

constexpr const char* kWindowsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\JuceGuiTest\\windows\\";

int32 Stored(const char* window, const char* value) {
    return ReadRegistryDword((std::string(kWindowsKey) + window).c_str(), value, -12345);
}

TEST_F(PopupWindows, PositionsAreKeptOnlyForNamedWindowsThatAskForIt) {
    struct Case {
        const char* name;
        bool saves;
        bool sizable;
    };
    const Case cases[] = {{"Saved", true, true}, {"Fixed", true, false}, {"NoSwitch", false, true}, {"", true, true}};
    for (const Case& c : cases) {
        XQPopupWindow window;
        window.SetName(c.name);
        window.Switches().saveWindowPos = c.saves;
        window.Switches().sizable = c.sizable;
        window.SetWindowFrame(XRect(40, 50, 240, 150));
        window.Open();
        window.Close();
        const bool kept = c.saves && *c.name;
        EXPECT_EQ(Stored(c.name, "left"), kept ? 40 : -12345) << c.name;
        EXPECT_EQ(Stored(c.name, "top"), kept ? 50 : -12345) << c.name;
        EXPECT_EQ(Stored(c.name, "right"), kept && c.sizable ? 240 : -12345) << c.name;
        EXPECT_EQ(Stored(c.name, "bottom"), kept && c.sizable ? 150 : -12345) << c.name;
        EXPECT_EQ(Stored(c.name, "visible"), kept ? 0 : -12345) << c.name << ": hidden by the close";
    }
}

TEST_F(PopupWindows, SavedPositionIsRestoredWhenItMeetsAScreen) {
    const std::string key = std::string(kWindowsKey) + "Restored";
    struct Case {
        int32 left, top, right, bottom;
        XRect want;
    };
    const XRect templateFrame(10, 20, 110, 70);
    const Case cases[] = {
        {300, 200, 500, 400, XRect(300, 200, 500, 400)},
        {1280, 1024, 1300, 1050, XRect(1280, 1024, 1300, 1050)},  // touches the screen's corner
        {3000, 100, 3200, 300, templateFrame},                    // on a screen that is gone
        {-500, -500, -100, -100, templateFrame},
        {300, 200, 250, 400, templateFrame},  // crossed edges
    };
    for (const Case& c : cases) {
        WriteRegistryDword(key.c_str(), "left", c.left);
        WriteRegistryDword(key.c_str(), "top", c.top);
        WriteRegistryDword(key.c_str(), "right", c.right);
        WriteRegistryDword(key.c_str(), "bottom", c.bottom);
        XQPopupWindow window;
        window.SetName("Restored");
        window.Switches().saveWindowPos = true;
        window.SetWindowFrame(templateFrame);
        window.Open();
        EXPECT_EQ(window.Frame(), c.want) << c.left << "," << c.top;
    }
    // Not sizable: the stored right and bottom are not read.
    XQPopupWindow fixed;
    fixed.SetName("Restored");
    fixed.Switches().saveWindowPos = true;
    fixed.Switches().sizable = false;
    WriteRegistryDword(key.c_str(), "left", 5);
    WriteRegistryDword(key.c_str(), "top", 6);
    fixed.SetWindowFrame(templateFrame);
    fixed.Open();
    EXPECT_EQ(fixed.Frame(), XRect(5, 6, 105, 56));
}

TEST_F(PopupWindows, MovedWindowsAreSavedWithThePreferences) {
    XQPopupWindow window;
    window.SetName("Moved");
    window.Switches().saveWindowPos = true;
    window.SetWindowFrame(XRect(0, 0, 100, 100));
    window.Open();
    EXPECT_TRUE(JuceApp().WindowPositionsChanged());
    window.SetWindowFrame(XRect(70, 80, 170, 180));
    EXPECT_EQ(JuceApp().SaveSystemPrefs(), kXOk);
    EXPECT_EQ(Stored("Moved", "left"), 70);
    EXPECT_EQ(Stored("Moved", "visible"), 1);
    EXPECT_FALSE(JuceApp().WindowPositionsChanged());
}

TEST_F(PopupWindows, CloseWindowMessageDeletesAWindowOnce) {
    int destroyed = 0;
    struct Counted : XQPopupWindow {
        explicit Counted(int& n) : count(n) {}
        ~Counted() override { ++count; }
        int& count;
    };
    auto* window = new Counted(destroyed);
    window->SetWindowFrame(XRect(10, 10, 60, 60));
    window->Open();
    const unsigned before = CountTopLevelWindows();
    for (int i = 0; i < 2; ++i) {
        XMessage close(kXMsgCloseWindow);
        close.AddPointer("_window", static_cast<XView*>(window));
        EXPECT_EQ(kXOk, JuceApp().PostMessage(&close));
    }
    XMessage none(kXMsgCloseWindow);
    EXPECT_EQ(kXOk, JuceApp().PostMessage(&none));
    ASSERT_TRUE(PumpPostedMessages());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(CountTopLevelWindows(), before - 1);
}

double ThreadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The deepest view below root (0: its children), found without recursion.
int DeepestView(juce::Component& root) {
    int deepest = -1;
    std::vector<std::pair<juce::Component*, int>> todo{{&root, -1}};
    while (!todo.empty()) {
        const auto [c, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        for (juce::Component* k : c->getChildren()) todo.push_back({k, depth + 1});
    }
    return deepest;
}

// A skin's window template that nests views far deeper than any layout (120 blocks of 1024,
// each the parent of the next), or does so through the templates applied to its views, stops
// at the nesting bound with a log line; the window is painted and closed. Unbounded, the
// installer's window crashed on it with a stack overflow.
TEST_F(PopupWindows, ViewsNestAtMostToTheBoundWithALogLine) {
    std::string chain = "view:popupwindow\nframe:0,0,560,150\n";
    for (int i = 0; i < 120; ++i) chain += "\narraysize:1024\npushparent\nview:basic\nframe:0,0,2,2\n";
    TemplateTable()["chain"] = chain;
    std::string step = "view:basic\n";
    for (int i = 0; i < 200; ++i) step += "\nview:basic\nframe:0,0,2,2\npushparent:\n";
    TemplateTable()["steps"] = "view:popupwindow\nframe:0,0,560,150\n\nview:basic\naddtoview:step1\n";
    TemplateTable()["step1"] = step + "\nview:basic\naddtoview:step2\n";
    TemplateTable()["step2"] = step;
    for (const char* name : {"chain", "steps"}) {
        SCOPED_TRACE(name);
        const th::test::LogCapture log;
        auto* window = new XQPopupWindow;
        window->ApplyTemplate(name);
        // The window is the root of the tree: the deepest view lies 256 levels below it.
        EXPECT_EQ(DeepestView(*window), kXTemplateMaxNesting - 1);
        EXPECT_TRUE(log.Has("XTemplateReader: views nested over 256 deep in template")) << log.Text();
        const juce::Image shot = window->createComponentSnapshot(window->getLocalBounds());
        EXPECT_TRUE(shot.isValid());
        // Closing the window destroys the whole tree its templates made, without recursion.
        std::vector<juce::Component::SafePointer<juce::Component>> views;
        std::vector<juce::Component*> todo{window};
        while (!todo.empty()) {
            juce::Component* c = todo.back();
            todo.pop_back();
            for (juce::Component* k : c->getChildren()) {
                views.emplace_back(k);
                todo.push_back(k);
            }
        }
        delete window;
        EXPECT_EQ(std::count_if(views.begin(), views.end(), [](const auto& v) { return v != nullptr; }), 0)
            << "of " << views.size() << " views";
    }
}

// Views that count themselves and note the order they come and go in, and how many views of
// the tree each still held when it went.
struct ViewCensus {
    int live = 0;
    std::vector<const void*> made, destroyed;
    int destroyedWithChildren = 0;
};
ViewCensus& Census() {
    static ViewCensus census;
    return census;
}

class CountedView : public XView {
public:
    CountedView() {
        ++Census().live;
        Census().made.push_back(this);
    }
    ~CountedView() override {
        --Census().live;
        Census().destroyed.push_back(this);
        for (juce::Component* c : getChildren())
            if (auto* v = dynamic_cast<XView*>(c); v && v->MadeByTemplate()) ++Census().destroyedWithChildren;
    }
};

// A widget with two inner views of its own, made by itself (not by a template) and deleted by
// itself, whatever became of them; the views a template adds to it go into its first part.
class PartsWidget : public CountedView {
public:
    PartsWidget() {
        for (CountedView*& part : parts_) {
            part = new CountedView();
            part->SetFrame(XRect(0, 0, 20, 20));
            XView::AddChild(part);
        }
    }
    ~PartsWidget() override {
        for (CountedView* part : parts_) delete part;
    }
    void AddChild(XView* child) override {
        if (child == parts_[0] || child == parts_[1])
            XView::AddChild(child);
        else
            parts_[0]->AddChild(child);
    }
    CountedView* Part(int i) const { return parts_[i]; }

private:
    CountedView* parts_[2] = {nullptr, nullptr};
};

// Closing a window destroys every view its templates made, however deep, last to first, each
// with none of the tree's views left inside it; a widget's own inner views stay the widget's.
// The window deleted only its own children, and every view nested below them was left alive.
TEST_F(PopupWindows, ClosingAWindowDestroysEveryViewItsTemplatesMade) {
    XControlRegistry::Register("censusview", &XMakeView<CountedView>);
    XControlRegistry::Register("censuswidget", &XMakeView<PartsWidget>);
    for (int depth : {2, 10, kXTemplateMaxNesting}) {
        SCOPED_TRACE(depth);
        // A view, then beside it a chain of views each the parent of the next.
        std::string text = "view:popupwindow\nframe:0,0,300,200\n\nview:censusview\nframe:100,0,150,50\n";
        for (int level = 0; level < depth; ++level)
            text += std::string(level > 0 ? "\npushparent" : "") + "\nview:censusview\nframe:1,1,40,40\n";
        const std::string name = "census" + std::to_string(depth);
        TemplateTable()[name] = text;
        Census() = ViewCensus();
        auto* window = new XQPopupWindow;
        window->ApplyTemplate(name.c_str());
        ASSERT_EQ(Census().live, depth + 1);
        EXPECT_EQ(DeepestView(*window), depth - 1);
        EXPECT_EQ(window->getNumChildComponents(), 2);
        delete window;
        EXPECT_EQ(Census().live, 0);
        EXPECT_EQ(Census().destroyedWithChildren, 0);
        // Last made, first destroyed.
        EXPECT_TRUE(std::equal(Census().made.rbegin(), Census().made.rend(), Census().destroyed.begin(),
                               Census().destroyed.end()));
    }

    // A widget's inner views: the widget deletes them; a view a template put inside one goes
    // with the window, before the widget.
    TemplateTable()["widgetparts"] =
        "view:popupwindow\nframe:0,0,300,200\n\nview:censuswidget\nframe:0,0,100,100\n"
        "\npushparent\nview:censusview\nframe:1,1,10,10\n\npushparent\nview:censusview\nframe:1,1,5,5\n";
    Census() = ViewCensus();
    auto* window = new XQPopupWindow;
    window->ApplyTemplate("widgetparts");
    ASSERT_EQ(Census().live, 5);
    auto* widget = dynamic_cast<PartsWidget*>(window->getChildComponent(0));
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->Part(0)->getNumChildComponents(), 1);
    EXPECT_FALSE(widget->Part(0)->MadeByTemplate());
    EXPECT_TRUE(widget->MadeByTemplate());
    delete window;
    EXPECT_EQ(Census().live, 0) << "each view destroyed once";
    EXPECT_EQ(Census().destroyed.size(), 5u);
}

// A skin's window of many sibling views (blocks of 1000 views in a row, as a template of a few
// KB gives): building, painting and closing the window cost in proportion to the views. JUCE
// clipped each view against every opaque sibling after it, and the window's closing searched
// its children for each view: 338,000 took minutes.
TEST_F(PopupWindows, SiblingViewsAreBuiltPaintedAndDisposedInProportionToTheirNumber) {
    struct Cost {
        double build = 1e9, paint = 1e9, dispose = 1e9;
    };
    const auto round = [&](int blocks) {
        const std::string name = "siblings" + std::to_string(blocks);
        std::string text = "view:popupwindow\nframe:0,0,560,150\n";
        for (int i = 0; i < blocks; ++i) text += "\narraysize:1000\nview:basic\nframe:0,0,2,2\n";
        TemplateTable()[name] = text;
        Cost best;
        for (int run = 0; run < 2; ++run) {
            auto* window = new XQPopupWindow;
            double start = ThreadProcessorSeconds();
            window->ApplyTemplate(name.c_str());
            best.build = std::min(best.build, ThreadProcessorSeconds() - start);
            EXPECT_EQ(window->getNumChildComponents(), blocks * 1000);
            start = ThreadProcessorSeconds();
            const juce::Image shot = window->createComponentSnapshot(window->getLocalBounds());
            best.paint = std::min(best.paint, ThreadProcessorSeconds() - start);
            EXPECT_TRUE(shot.isValid());
            start = ThreadProcessorSeconds();
            delete window;
            best.dispose = std::min(best.dispose, ThreadProcessorSeconds() - start);
        }
        return best;
    };
    const Cost small = round(33);
    const Cost large = round(330);
    RecordProperty("seconds to build 33000 siblings", std::to_string(small.build));
    RecordProperty("seconds to build 330000 siblings", std::to_string(large.build));
    RecordProperty("seconds to paint 33000 siblings", std::to_string(small.paint));
    RecordProperty("seconds to paint 330000 siblings", std::to_string(large.paint));
    RecordProperty("seconds to dispose of 33000 siblings", std::to_string(small.dispose));
    RecordProperty("seconds to dispose of 330000 siblings", std::to_string(large.dispose));
    // Ten times the views: about ten times as long; quadratic costs made it a hundred. The
    // bound leaves room for a loaded machine's shared caches.
    EXPECT_LT(large.build, 30 * std::max(small.build, 2e-3)) << small.build << " s, " << large.build << " s";
    EXPECT_LT(large.paint, 30 * std::max(small.paint, 2e-3)) << small.paint << " s, " << large.paint << " s";
    EXPECT_LT(large.dispose, 30 * std::max(small.dispose, 2e-3)) << small.dispose << " s, " << large.dispose << " s";
}

}  // namespace

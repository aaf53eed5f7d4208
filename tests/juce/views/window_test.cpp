// A window-sized view tree built from template text, shown in a top-level window on the
// desktop and driven through the window's peer with mouse, wheel and key events, as the
// display server delivers them; what it shows is checked by the pixels it paints.
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DisplayAtoms.h"
#include "JuceViewSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XTemplateParser.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XTextView.h"
#include "juce/views/XView.h"

namespace {

// A view that records what reaches it.
class Probe : public XView {
public:
    bool MouseDown(const XPoint& p, int32 button) override {
        log.push_back(std::string(IsDoubleClickPending() ? "double " : "") + "down " + std::to_string(p.x) + "," +
                      std::to_string(p.y) + " " + std::to_string(button));
        return true;
    }
    bool MouseUp(const XPoint& p, int32 button) override {
        log.push_back("up " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(button));
        return true;
    }
    bool MouseWheel(const XPoint&, int32 delta) override {
        log.push_back("wheel " + std::to_string(delta));
        return true;
    }
    bool KeyDown(int32 key, int32 modifiers) override {
        log.push_back("key " + std::to_string(key & 0xFF) + " " + std::to_string(modifiers));
        return takesKeys;
    }
    int32 CursorAt(const XPoint&) override { return cursor; }
    bool takesKeys = true;
    int32 cursor = 0;
    std::vector<std::string> log;
};

const XColor kGround(200, 200, 200), kPad(255, 0, 0), kBadge(0, 0, 255), kNote(0, 160, 0);

// The window: a pad that records its input, a text view that shows and steps the level,
// a badge that the mode hides at 0 and 1 (a list, so the maximum shows it), and a note.
constexpr const char* kWindowTemplate =
    "view:probe\n"
    "name:window\n"
    "frame:0,0,640,480\n"
    "backcolor:200,200,200\n"
    "\n"
    "view:probe\n"
    "name:pad\n"
    "frame:20,20,220,120\n"
    "backcolor:255,0,0\n"
    "\n"
    "view:text\n"
    "name:level\n"
    "param:window\\level\n"
    "trackmouse:true\n"
    "frame:300,20,500,60\n"
    "forecolor:0,0,0\n"
    "\n"
    "view:basic\n"
    "name:badge\n"
    "showparam:window\\mode\n"
    "hidevalue:0,1\n"
    "frame:20,200,120,260\n"
    "backcolor:0,0,255\n"
    "\n"
    "view:basic\n"
    "name:note\n"
    "frame:300,200,400,260\n"
    "backcolor:0,160,0\n";

class JuceWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(atoms_.Open()) << "a display is needed"; }
    static inline th::test::DisplayAtoms atoms_;

    void SetUp() override {
        XView::ResetTemplateDefaults();
        InitGuiModule();
        XControlRegistry::Register("probe", &XMakeView<Probe>);
        levelDesc_.max = 999;
        levelDesc_.steps = 1000;
        level_ = std::make_unique<XNumericParam>(&levelDesc_);
        ASSERT_TRUE(level_->Register("window\\level"));
        level_->SetValue(500, false);
        modeDesc_.max = 2;
        modeDesc_.steps = 3;
        mode_ = std::make_unique<XNumericParam>(&modeDesc_);
        ASSERT_TRUE(mode_->Register("window\\mode"));
        mode_->SetValue(2, false);

        th::test::TemplateTable()["window"] = kWindowTemplate;
        XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
        root_ = dynamic_cast<Probe*>(XView::CreateView("probe"));
        ASSERT_NE(root_, nullptr);
        root_->ApplyTemplate("window");
        XTemplateReader::SetTextSource(nullptr);
        pad_ = dynamic_cast<Probe*>(root_->FindView("pad", false));
        levelView_ = dynamic_cast<XTextView*>(root_->FindView("level", false));
        badge_ = root_->FindView("badge", false);
        note_ = root_->FindView("note", false);
        ASSERT_TRUE(pad_ && levelView_ && badge_ && note_);

        window_.setSize(640, 480);
        window_.addAndMakeVisible(root_);
        window_.setTopLeftPosition(40, 30);
        window_.addToDesktop(0);
        window_.setVisible(true);
        peer_ = window_.getPeer();
        ASSERT_NE(peer_, nullptr);
        Settle();
    }
    void TearDown() override {
        window_.removeFromDesktop();
        if (root_) {
            th::test::DeleteViewTree(*root_);
            delete root_;
        }
        XView::ResetTemplateDefaults();
    }

    // Lets the window's queue deliver what was posted (repaints, asynchronous updates).
    static void Settle(int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    // Mouse events at window coordinates, time-stamped as a user would make them.
    void Mouse(float x, float y, juce::ModifierKeys::Flags buttons) {
        now_ += 40;
        const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(buttons);
        peer_->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {x, y}, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, now_);
        Settle(5);
    }
    void Click(float x, float y, juce::ModifierKeys::Flags button) {
        Mouse(x, y, button);
        Mouse(x, y, juce::ModifierKeys::noModifiers);
    }
    void Wheel(float x, float y, float deltaY) {
        now_ += 40;
        juce::MouseWheelDetails d{};
        d.deltaY = deltaY;
        peer_->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, {x, y}, now_, d);
        Settle(5);
    }

    // The window as painted now.
    juce::Image Shot() {
        Settle();
        return window_.createComponentSnapshot(window_.getLocalBounds(), true, 1.0f);
    }
    static XColor At(const juce::Image& img, int x, int y) {
        const juce::Colour c = img.getPixelAt(x, y);
        return XColor(c.getRed(), c.getGreen(), c.getBlue());
    }

    juce::ScopedJuceInitialiser_GUI gui_;
    XParamDesc levelDesc_, modeDesc_;
    std::unique_ptr<XNumericParam> level_, mode_;
    juce::Component window_;
    juce::ComponentPeer* peer_ = nullptr;
    Probe* root_ = nullptr;
    Probe* pad_ = nullptr;
    XTextView* levelView_ = nullptr;
    XView* badge_ = nullptr;
    XView* note_ = nullptr;
    juce::int64 now_ = juce::Time::currentTimeMillis();
};

TEST_F(JuceWindow, TheTemplateTreePaintsTheWindow) {
    const juce::Image img = Shot();
    EXPECT_EQ(At(img, 5, 5), kGround);
    EXPECT_EQ(At(img, 25, 25), kPad);
    EXPECT_EQ(At(img, 219, 119), kPad);
    EXPECT_EQ(At(img, 220, 120), kGround);  // right and bottom are exclusive
    EXPECT_EQ(At(img, 30, 210), kBadge);
    EXPECT_EQ(At(img, 310, 210), kNote);
    // The level's value text is drawn inside its view and nowhere else around it.
    int ink = 0, outside = 0;
    for (int y = 10; y < 70; ++y) {
        for (int x = 290; x < 510; ++x) {
            const bool inView = x >= 300 && x < 500 && y >= 20 && y < 60;
            (inView ? ink : outside) += At(img, x, y) != kGround;
        }
    }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(JuceWindow, TheButtonRuleThroughTheWindow) {
    // Pressed in the pad, released outside the window: the pressed button.
    Mouse(30, 40, juce::ModifierKeys::rightButtonModifier);
    Mouse(700, 500, juce::ModifierKeys::rightButtonModifier);
    Mouse(700, 500, juce::ModifierKeys::noModifiers);
    // Released inside the window, outside the pad: the released button, which the toolkit's
    // release event carries.
    Mouse(30, 40, juce::ModifierKeys::leftButtonModifier);
    Mouse(300, 300, juce::ModifierKeys::leftButtonModifier);
    Mouse(300, 300, juce::ModifierKeys::noModifiers);
    EXPECT_EQ(pad_->log, (std::vector<std::string>{"down 10,20 2", "up 680,480 2", "down 10,20 1", "up 280,280 1"}));
    // The middle button reaches no view.
    pad_->log.clear();
    Click(30, 40, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE(pad_->log.empty());
    EXPECT_TRUE(root_->log.empty());
}

TEST_F(JuceWindow, DoubleClicksAndTheWheelThroughTheWindow) {
    Settle(400);  // no earlier click counts
    Click(50, 50, juce::ModifierKeys::leftButtonModifier);
    Click(50, 50, juce::ModifierKeys::leftButtonModifier);
    ASSERT_GE(pad_->log.size(), 4u);
    // The second click ends with the double click: a press and a release with the flag set.
    const std::vector<std::string> tail(pad_->log.end() - 2, pad_->log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"double down 30,30 1", "up 30,30 1"}));
    EXPECT_FALSE(XView::IsDoubleClickPending());

    struct Case {
        float delta;
        const char* expected;
    } cases[] = {{0.1f, "wheel 1"}, {-0.1f, "wheel -1"}, {2.5f, "wheel 3"}};
    for (const Case& c : cases) {
        pad_->log.clear();
        Wheel(60, 60, c.delta);
        EXPECT_EQ(pad_->log, (std::vector<std::string>{c.expected})) << c.delta;
    }
}

TEST_F(JuceWindow, AControlStepsItsParameterAndRepaints) {
    const juce::Rectangle<int> text(300, 20, 200, 40);
    const juce::Image before = Shot().getClippedImage(text).createCopy();

    Wheel(400, 40, 0.1f);  // one wheel step turns fifteen steps
    EXPECT_EQ(level_->Value(), 515);
    const juce::Image wheeled = Shot().getClippedImage(text).createCopy();

    // Dragged six pixels up: a thousand steps over 200 pixels make thirty.
    Mouse(400, 40, juce::ModifierKeys::leftButtonModifier);
    Mouse(400, 34, juce::ModifierKeys::leftButtonModifier);
    Mouse(400, 34, juce::ModifierKeys::noModifiers);
    EXPECT_EQ(level_->Value(), 545);
    const juce::Image dragged = Shot().getClippedImage(text).createCopy();

    auto differs = [](const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y)) return true;
        return false;
    };
    EXPECT_TRUE(differs(before, wheeled)) << "the new value is painted";
    EXPECT_TRUE(differs(wheeled, dragged));
}

TEST_F(JuceWindow, KeysReachTheFocusViewThenTheRoot) {
    pad_->SetFocus(true);
    EXPECT_EQ(root_->Container().FocusView(), pad_);
    EXPECT_TRUE(peer_->handleKeyPress(juce::KeyPress('a', 0, 'a')));
    EXPECT_EQ(pad_->log, (std::vector<std::string>{"key 97 0"}));
    EXPECT_TRUE(root_->log.empty());

    pad_->takesKeys = false;
    peer_->handleKeyPress(juce::KeyPress(juce::KeyPress::leftKey));
    EXPECT_EQ(pad_->log.back(), "key 28 0");
    EXPECT_EQ(root_->log, (std::vector<std::string>{"key 28 0"}));

    // Ctrl+W is swallowed before any view sees it.
    peer_->handleKeyPress(juce::KeyPress('w', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(pad_->log.size(), 2u);
    EXPECT_EQ(root_->log.size(), 1u);
}

TEST_F(JuceWindow, ShowRulesAndTheHideMessageChangeThePixels) {
    const XColor expected[] = {kGround, kGround, kBadge};
    for (int value : {1, 0, 2}) {
        mode_->SetValue(value, true);
        EXPECT_EQ(At(Shot(), 30, 210), expected[value]) << value;
    }

    EXPECT_EQ(kXOk, note_->PostCode(kXMsgCloseRequested));
    const juce::Image hidden = Shot();
    EXPECT_EQ(At(hidden, 310, 210), kGround);
    EXPECT_EQ(note_->ParentView(), root_) << "hidden, not removed";
    // A click where the note was reaches the view below it.
    Click(310, 210, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(root_->log.front(), "down 310,210 1");
}

TEST_F(JuceWindow, TheCursorSwitchAndThePointerPosition) {
    using C = juce::MouseCursor;
    struct Shape {
        int32 id;
        C::StandardCursorType type;
    } shapes[] = {{0, C::NormalCursor},          {1, C::IBeamCursor},        {2, C::NormalCursor},
                  {3, C::CrosshairCursor},       {4, C::WaitCursor},         {5, C::DraggingHandCursor},
                  {7, C::LeftRightResizeCursor}, {8, C::UpDownResizeCursor}, {28, C::PointingHandCursor}};
    EXPECT_TRUE(XView::IsCursorShown());
    for (const Shape& s : shapes) {
        pad_->cursor = s.id;
        EXPECT_EQ(pad_->getMouseCursor(), C(s.type)) << s.id;
    }

    // While the switch is off every view, whatever its own cursor, shows none.
    pad_->cursor = 1;
    XView::HideCursor();
    EXPECT_FALSE(XView::IsCursorShown());
    for (XView* v : {static_cast<XView*>(root_), static_cast<XView*>(pad_), static_cast<XView*>(levelView_)})
        EXPECT_EQ(v->getMouseCursor(), C(C::NoCursor));
    XView::ShowCursor();
    EXPECT_TRUE(XView::IsCursorShown());
    EXPECT_EQ(pad_->getMouseCursor(), C(C::IBeamCursor));

    struct Case {
        int32 x, y;
    } cases[] = {{123, 45}, {600, 400}, {0, 0}};
    for (const Case& c : cases) {
        XView::SetMousePosition(c.x, c.y);
        EXPECT_EQ(juce::Desktop::getMousePosition(), juce::Point<int>(c.x, c.y));
    }
}

}  // namespace

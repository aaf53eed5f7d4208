// Controls on JUCE: parameter binding from templates, stepping, disable rules, the wheel,
// notifications and the pending-update list.
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "JuceViewSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XLog.h"
#include "core/XThreads.h"
#include "juce/views/XColorPicker.h"
#include "juce/views/XControl.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XScrolledView.h"
#include "juce/views/XTextView.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"

namespace {

class JuceControls : public ::testing::Test {
protected:
    // A maximum of 99 in 100 steps makes one step worth one unit, so the tests can count in plain
    // values. The parameter is registered because the templates find it by name.
    void SetUp() override {
        XView::ResetTemplateDefaults();
        desc_.max = 99;
        desc_.steps = 100;
        level_ = std::make_unique<XNumericParam>(&desc_);
        ASSERT_TRUE(level_->Register("controls\\level"));
        root_.SetFrame(XRect(0, 0, 400, 300));
    }
    // Runs while level_ and root_ still exist, so the controls can leave their parameter's
    // observer list as they are deleted. The template defaults are process-wide and are reset
    // again for the next test.
    void TearDown() override {
        th::test::DeleteViewTree(root_);
        XView::ResetTemplateDefaults();
    }

    // A control of 100 steps (its frame's longer side) bound to the level.
    XControl* Bound(const char* style = nullptr) {
        auto* c = new XControl();
        XMessage m;
        m.AddString("param", "controls\\level");
        m.AddRect("frame", XRect(0, 0, 100, 20));
        if (style) m.AddString("style", style);
        c->Configure(m);
        root_.AddChild(c);
        return c;
    }

    // The order of these members matters: JUCE is started before the root view is built and shut
    // down after it is gone, and the description outlives the parameter that was given its
    // address.
    juce::ScopedJuceInitialiser_GUI gui_;
    XParamDesc desc_;
    std::unique_ptr<XNumericParam> level_;
    XView root_;
};

TEST_F(JuceControls, FollowsItsParameterAndSteps) {
    level_->SetValue(40, false);
    XControl* c = Bound();
    EXPECT_EQ(c->Param(), level_.get());
    EXPECT_EQ(c->Value(), 40);  // pulled when attached
    level_->SetValue(75, true);
    EXPECT_EQ(c->Value(), 75);

    struct Step {
        int32 from, n, expected;
    } steps[] = {{10, 5, 15}, {10, -20, 0}, {95, 10, 100}, {0, 0, 0}};
    // The results are held between 0 and 100: 10 - 20 would be -10 and gives 0, 95 + 10 would be
    // 105 and gives 100.
    for (const Step& s : steps) {
        c->SetValue(s.from);
        c->StepBy(s.n);
        EXPECT_EQ(c->Value(), s.expected) << s.from << " + " << s.n;
    }
    // One and two steps wrap the other way.
    XControl one;
    // The longer side sets the step count, here 1: one step back from 0 lands on 1. With a side of
    // 2 the same step ends at 0.
    one.SetFrame(XRect(0, 0, 1, 1));
    one.StepBy(-1);
    EXPECT_EQ(one.Value(), 1);
    XControl two;
    two.SetFrame(XRect(0, 0, 2, 1));
    two.StepBy(-1);
    EXPECT_EQ(two.Value(), 0);

    // Unbinding also takes the control off the parameter's observer list, which would otherwise
    // keep a pointer to it, and puts its value back to 0.
    c->SetParam(nullptr);
    EXPECT_EQ(c->Value(), 0);
    EXPECT_EQ(level_->CountObservers(), 0);
}

TEST_F(JuceControls, DisableValuesSendPressesToTheParent) {
    XParamDesc d;
    d.max = 5;
    d.steps = 6;
    XNumericParam lock(&d);
    ASSERT_TRUE(lock.Register("controls\\lock"));

    // Stands in as the parent and notes the button of each press that the child hands up, so the
    // test can tell a passed-on press from one the child kept.
    struct Recorder : XView {
        bool MouseDown(const XPoint&, int32 button) override {
            presses.push_back(button);
            return true;
        }
        std::vector<int32> presses;
    };
    auto* parent = new Recorder();
    parent->SetFrame(XRect(0, 0, 200, 200));
    root_.AddChild(parent);
    auto* c = new XControl();
    XMessage m;
    m.AddString("disableparam", "controls\\lock");
    // A list of values separated by commas: the control is disabled while the lock parameter holds
    // 3 or 4 and enabled again at 2.
    m.AddString("disableVals", "3,4");
    m.AddRect("frame", XRect(0, 0, 50, 50));
    c->Configure(m);
    parent->AddChild(c);

    lock.SetValue(3, true);
    EXPECT_FALSE(c->IsEnabled());
    c->MouseDown(XPoint(1, 1), 1);
    EXPECT_EQ(parent->presses, (std::vector<int32>{1}));
    lock.SetValue(2, true);
    EXPECT_TRUE(c->IsEnabled());
    c->MouseDown(XPoint(1, 1), 1);
    // Still one entry: the press made at value 2 stayed with the enabled control and did not reach
    // the parent.
    EXPECT_EQ(parent->presses.size(), 1u);

    XControl styled;
    XMessage s;
    // Style words are split at commas, with the blanks around them dropped and case ignored, so "
    // notouch " and "SOFTFOCUS" both count.
    s.AddString("style", "Disabled, notouch ,SOFTFOCUS");
    styled.Configure(s);
    EXPECT_FALSE(styled.IsEnabled());
    EXPECT_FALSE(styled.IsTouchable());
    EXPECT_TRUE(styled.HasSoftFocus());
    // The lock is a local and ends with this test, before TearDown deletes the view tree, so the
    // control that observes it is deleted here first.
    delete c;
    EXPECT_EQ(lock.CountObservers(), 0);
}

TEST_F(JuceControls, TheWheelMovesFifteenStepsOrTwoWithAlt) {
    level_->SetValue(50, false);
    XControl* c = Bound();
    c->MouseWheel(XPoint(1, 1), 1);
    EXPECT_EQ(level_->Value(), 65);
    EXPECT_EQ(c->Value(), 65);
    // Only the direction of the wheel counts, not its amount: -3 takes 65 back to 50, one move of
    // 15, where three moves would have ended at 20.
    c->MouseWheel(XPoint(1, 1), -3);
    EXPECT_EQ(level_->Value(), 50);

    XParamDesc flag;
    flag.max = 1;
    flag.steps = 2;
    XNumericParam alt(&flag);
    // The wheel finds the Alt state through the parameter registered under this name. With it at 1
    // a move is worth 2 steps, so 50 becomes 52.
    ASSERT_TRUE(alt.Register("dca\\alt"));
    alt.SetValue(1, false);
    c->MouseWheel(XPoint(1, 1), 1);
    EXPECT_EQ(level_->Value(), 52);
}

TEST_F(JuceControls, NotificationsRebindForgetAndPassOn) {
    XControl* c = Bound();
    XParamDesc d;
    d.max = 9;
    d.steps = 10;
    // This parameter is not registered, so the control can get to it only through the pointer that
    // comes with the notification.
    XNumericParam other(&d);
    other.SetValue(9, false);

    // 1000005 from an observed parameter binds it.
    c->ParamChanged(kXParamRebind, &other, 0);
    EXPECT_EQ(c->Param(), &other);
    // The rebind moves the observation instead of adding one: the old parameter is left with no
    // observer and the new one has exactly one.
    EXPECT_EQ(level_->CountObservers(), 0);
    EXPECT_EQ(other.CountObservers(), 1);

    // A show parameter's changes reach the view's rule through a control too.
    XMessage show;
    show.AddString("showparam", "controls\\level");
    show.AddString("showvalue", "1");
    // The second Configure adds a show rule to a control that is already bound. The view is
    // visible while the level is 1, so 0 hides it and 1 brings it back.
    c->Configure(show);
    level_->SetValue(0, true);
    EXPECT_FALSE(c->isVisible());
    level_->SetValue(1, true);
    EXPECT_TRUE(c->isVisible());

    // 1000006: the parameter is forgotten, nothing dangles.
    c->ParamChanged(kXParamGoingAway, &other, 0);
    // The parameter is a local that dies before TearDown deletes the control, so the control may
    // not hold on to its address after this notice.
    EXPECT_EQ(c->Param(), nullptr);
    EXPECT_EQ(c->Value(), 0);
}

TEST_F(JuceControls, QuietChangesQueueVisibleControlsOnce) {
    level_->SetValue(10, false);
    XControl* shown = Bound();
    XControl* hidden = Bound();
    XControl* doomed = Bound();
    hidden->Hide();
    // Two quiet changes reach three controls, one of them hidden. Each visible control is queued
    // at the first change and not again at the second, which makes 2 entries and not 4.
    for (double v : {20.0, 30.0}) level_->SetValueQuietly(v, true);
    EXPECT_EQ(XControl::PendingCount(), 2);  // the hidden one is not queued
    EXPECT_EQ(shown->Value(), 10);
    root_.RemoveChild(doomed);
    // The destructor has to take the control out of the pending list, or the flush below would
    // call into a deleted object.
    delete doomed;  // leaves the list
    EXPECT_EQ(XControl::PendingCount(), 1);
    XControl::FlushPendingUpdates();
    // The flush takes the parameter's value as it is now, so the control goes straight from 10 to
    // 30 and never shows 20.
    EXPECT_EQ(shown->Value(), 30);
    EXPECT_FALSE(shown->IsQueuedForUpdate());
    EXPECT_EQ(XControl::PendingCount(), 0);

    EXPECT_EQ(hidden->Value(), 10);
    hidden->Show();  // takes the value it missed
    EXPECT_EQ(hidden->Value(), 30);
}

TEST_F(JuceControls, DraggingAcrossLikeControlsGivesThemTheSourcesValue) {
    // Four faders in a row named alike, one in another row, one named otherwise.
    std::vector<std::unique_ptr<XNumericParam>> params;
    std::vector<XControl*> faders;
    // Gives each fader a parameter of its own, passed as a pointer in the template instead of by
    // name, so that a value arriving in one can be told from the others.
    auto add = [&](const char* name, XRect frame) {
        params.push_back(std::make_unique<XNumericParam>(&desc_));
        auto* c = new XControl();
        XMessage m;
        m.AddString("name", name);
        m.AddString("style", "swipeable");
        m.AddRect("frame", frame);
        m.AddPointer("param", params.back().get());
        c->Configure(m);
        root_.AddChild(c);
        faders.push_back(c);
    };
    // The faders are 20 wide and start 30 apart, so they cover x 0 to 20, 30 to 50, 60 to 80 and
    // 90 to 110.
    for (int i = 0; i < 4; ++i) add("fader", XRect(i * 30, 0, i * 30 + 20, 100));
    add("fader", XRect(150, 0, 170, 80));  // another height
    add("pan", XRect(180, 0, 200, 100));
    params[0]->SetValue(7, false);

    // Event positions are relative to the first fader. It sits at the root's left edge, so x is
    // also the position in the row, and y 50 is halfway down the faders.
    auto drag = [&](int x) {
        faders[0]->mouseDrag(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {float(x), 50.0f},
                                              juce::ModifierKeys::leftButtonModifier,
                                              juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, faders[0], faders[0],
                                              juce::Time(), {}, juce::Time(), 1, true));
    };
    drag(70);  // nothing: no swipe source yet
    EXPECT_EQ(params[1]->Value(), 0);
    root_.Container().SetSwipeSource(faders[0]);
    drag(10);  // still inside the source
    EXPECT_EQ(params[1]->Value(), 0);
    // The whole stretch since the last event counts, not just where it ends: from 10 to 70 the
    // pointer passes over the second fader and stops in the third. The fourth starts at 90 and is
    // left alone.
    drag(70);  // across the second and third
    EXPECT_EQ(params[1]->Value(), 7);
    EXPECT_EQ(params[2]->Value(), 7);
    EXPECT_EQ(params[3]->Value(), 0);
    // From 70 to 200 the pointer crosses the fourth fader, the shorter one at 150 and the one
    // named "pan" at 180. Only the fourth shares both the source's name and its place in the row.
    drag(200);
    EXPECT_EQ(params[3]->Value(), 7);
    EXPECT_EQ(params[4]->Value(), 0);  // not lined up
    EXPECT_EQ(params[5]->Value(), 0);  // another name
    EXPECT_EQ(faders[3]->Value(), 7);  // the control followed its parameter
}

TEST_F(JuceControls, InvokeNeedsAMessage) {
    XControl c;
    // Without a message from its template the control has nothing to send, and Invoke reports a
    // failure.
    EXPECT_EQ(c.Invoke(), kXErrFailed);
    XMessage m;
    m.AddInt32("message", 4711);
    // The arguments are pairs separated by commas. Each becomes a field of the message, and
    // "track=3" can be read back as a number while "name=Bus" is text.
    m.AddString("messageArgs", "track=3,mute=true,name=Bus");
    c.Configure(m);
    ASSERT_NE(c.Message(), nullptr);
    EXPECT_EQ(c.Message()->What(), 4711);
    EXPECT_EQ(c.Message()->GetInt32("track"), 3);
    EXPECT_STREQ(c.Message()->GetString("name"), "Bus");

    XMessage cmd;
    // A command in the template replaces the message set before: the new one has the run-command
    // code and carries the command's name in a field.
    cmd.AddString("cmd", "Quit");
    c.Configure(cmd);
    EXPECT_EQ(c.Message()->What(), kXMsgRunCommand);
    EXPECT_STREQ(c.Message()->GetString("commandname"), "Quit");
}

TEST_F(JuceControls, ScrollingMovesChildrenByTheOffsetsRealChange) {
    XScrolledView view(XRect(0, 0, 100, 100));
    XView* child = new XView(XRect(10, 10, 20, 20));
    view.AddChild(child);
    // Each row goes on from the one before. The offset never rises above 0, and children move by
    // what the offset really changed: in the last row +50 only takes (-10, -5) back to (0, 0), so
    // the child moves by 10 and 5 to (10, 10), not by 50.
    struct Step {
        int32 dx, dy;
        XPoint offset;
        XPoint childAt;
    } steps[] = {
        {10, 0, XPoint(0, 0), XPoint(10, 10)},  // held at 0: nothing moves
        {-30, -5, XPoint(-30, -5), XPoint(-20, 5)},
        {20, 0, XPoint(-10, -5), XPoint(0, 5)},
        {50, 50, XPoint(0, 0), XPoint(10, 10)},
    };
    for (const Step& s : steps) {
        view.ScrollBy(s.dx, s.dy);
        EXPECT_EQ(view.ScrollOffset(), s.offset) << s.dx << "," << s.dy;
        EXPECT_EQ(child->Frame().left, s.childAt.x) << s.dx << "," << s.dy;
        EXPECT_EQ(child->Frame().top, s.childAt.y) << s.dx << "," << s.dy;
    }
    // ScrollTo sets the offset itself where ScrollBy adds to it: from 0 to -40 the child's left
    // edge goes from 10 to -30.
    view.ScrollTo(-40, 0);
    EXPECT_EQ(view.ScrollOffset(), XPoint(-40, 0));
    EXPECT_EQ(child->Frame().left, -30);
    // The scrolled view is a local outside the root's tree, so TearDown does not reach its child
    // and the test deletes it.
    delete child;
}

TEST_F(JuceControls, TheChosenColourReachesTheValueTheParameterAndThePixels) {
    XParamDesc d;
    d.max = 0xFFFFFF;
    // One step for each colour, so the value is the colour itself with red in the lowest byte: (0,
    // 128, 255) is 255 * 65536 + 128 * 256 + 0, or 0xFF8000.
    d.steps = 0x1000000;
    XNumericParam colour(&d);
    ASSERT_TRUE(colour.Register("controls\\colour"));
    colour.SetValue(0x0000FF, false);  // red

    // Views can be created by class name only after the module has filled the control registry.
    InitGuiModule();
    auto* picker = dynamic_cast<XColorPicker*>(XView::CreateView("ColorPicker"));
    ASSERT_NE(picker, nullptr);
    XMessage m;
    m.AddString("param", "controls\\colour");
    m.AddRect("frame", XRect(0, 0, 20, 10));
    picker->Configure(m);
    root_.AddChild(picker);
    EXPECT_EQ(picker->ForeColor(), XColor(255, 0, 0));
    EXPECT_EQ(picker->StepCount(), 0x1000000u);

    // Static, so that the chooser below can use both without capturing anything.
    static XColor offered;
    static bool confirm = false;
    // The chooser gets the current colour, may change it in place, and returns false for a cancel.
    // Noting what came in shows that the picker offers its own colour first.
    SetColorChooser([](XColor& c) {
        offered = c;
        if (confirm) c = XColor(0, 128, 255);
        return confirm;
    });
    picker->MouseDown(XPoint(1, 1), 1);  // cancelled: nothing changes
    EXPECT_EQ(offered, XColor(255, 0, 0));
    EXPECT_EQ(colour.Value(), 0x0000FF);
    confirm = true;
    picker->MouseDown(XPoint(1, 1), 1);
    EXPECT_EQ(picker->ForeColor(), XColor(0, 128, 255));
    EXPECT_EQ(colour.Value(), double(0xFF8000));
    EXPECT_EQ(picker->Value(), 0xFF8000);

    const juce::Image img = picker->createComponentSnapshot(picker->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(img.getPixelAt(10, 5), juce::Colour(0, 128, 255));
    // The corner pixel belongs to the picker's black edge; the chosen colour fills the inside.
    EXPECT_EQ(img.getPixelAt(0, 0), juce::Colours::black);
    // The chooser is shared by the whole process, so the JUCE one is put back before another test
    // opens it.
    InstallJuceColorChooser();
}

// Builds a text view from its template fields and hands it to the parent, whose tree TearDown
// deletes. The check inside is an EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value.
XTextView* MakeText(XView& parent, std::initializer_list<std::pair<const char*, const char*>> texts,
                    const XRect& frame) {
    auto* t = dynamic_cast<XTextView*>(XView::CreateView("Text"));
    EXPECT_NE(t, nullptr);
    XMessage m;
    for (const auto& kv : texts) m.AddString(kv.first, kv.second);
    m.AddRect("frame", frame);
    t->Configure(m);
    parent.AddChild(t);
    return t;
}

TEST_F(JuceControls, TextViewsReadTheirStyleAndAutoShowOnApprovedChanges) {
    XTextView* plain = MakeText(root_, {{"style", "autoshow,multiline"}, {"label", "Gain"}}, XRect(0, 0, 80, 20));
    EXPECT_TRUE(plain->IsTransparent());
    EXPECT_FALSE(plain->IsTouchable());
    EXPECT_FALSE(plain->IsAutoShow()) << "auto-show needs a parameter";
    EXPECT_TRUE(plain->IsMultiline());
    EXPECT_STREQ(plain->DisplayText().CStr(), "Gain");

    XMessage m;
    m.AddString("param", "controls\\level");
    m.AddString("style", "AutoShow, nonTransparent");
    m.AddBool("trackmouse", true);
    m.AddBool("drawShadow", true);
    m.AddRect("frame", XRect(0, 30, 80, 50));
    auto* shown = new XTextView();
    shown->Configure(m);
    root_.AddChild(shown);
    EXPECT_TRUE(shown->IsAutoShow());
    EXPECT_FALSE(shown->IsTransparent());
    EXPECT_TRUE(shown->TracksMouse());
    EXPECT_TRUE(shown->DrawsShadow());
    EXPECT_EQ(shown->CursorAt(XPoint(1, 1)), 8);
    EXPECT_FALSE(shown->isVisible()) << "hidden until its parameter changes";

    level_->SetValue(5, true);
    EXPECT_FALSE(shown->isVisible()) << "a plain change does not show it";
    // Auto-show answers only to an approved change. The pulse below then hides the view again, so
    // it is seen for a while after each such change.
    level_->SetValueApproved(6, true);
    EXPECT_TRUE(shown->isVisible());
    shown->HandlePulse(kXPulseTextAutoShow);
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(JuceControls, TextViewsRewrapTheirLabelToTheirWidth) {
    XTextView* t = MakeText(root_, {{"style", "multiline"}}, XRect(0, 0, 10, 40));
    const XFont* font = t->Font();
    ASSERT_NE(font, nullptr);
    // The words are measured in the view's own font and rounded up, so the frame fits two words
    // but not three on whatever font the machine provides.
    const int32 word = static_cast<int32>(std::ceil(font->TextWidth("wordy")));
    const int32 pair = static_cast<int32>(std::ceil(font->TextWidth("wordy wordy")));
    t->SetFrame(XRect(0, 0, pair + 1, 40));
    ASSERT_LT(word, pair);
    // Three words break after the second. A break already in the label is kept and the text after
    // it is wrapped afresh, and a word wider than the frame stays whole.
    struct Case {
        const char* label;
        const char* wrapped;
    } cases[] = {
        {"wordy wordy wordy", "wordy wordy\r\nwordy"},
        {"wordy\r\nwordy wordy wordy wordy", "wordy\r\nwordy wordy\r\nwordy wordy"},
        {"unbreakablewordthatisfartoowide", "unbreakablewordthatisfartoowide"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Setting the label only marks it for wrapping; the work is done when the view is shown,
        // which also clears the mark.
        t->SetLabelTranslated(c.label, 0);
        EXPECT_TRUE(t->NeedsRewrap());
        t->Show();
        EXPECT_FALSE(t->NeedsRewrap());
        EXPECT_STREQ(t->Label().CStr(), c.wrapped) << c.label;
    }
    // The width of several lines is that of the widest one, here the pair of words. An empty text
    // answers -1 and not 0.
    EXPECT_EQ(t->TextWidth("wordy\r\nwordy wordy"), pair);
    EXPECT_EQ(t->TextWidth(""), -1);
}

TEST_F(JuceControls, TextViewsDrawTheirTextDimmedWhenDisabledAndWithAShadow) {
    // With some red the channels are halved. With red 0 the same amount is added to all three
    // instead, up to 100 and no further than the brightest allows: 200 leaves room for 55, so (0,
    // 100, 200) becomes (55, 155, 255), while (0, 50, 60) gets the full 100.
    struct Shade {
        XColor in, out;
    } shades[] = {
        {XColor(200, 100, 50), XColor(100, 50, 25)},
        {XColor(0, 100, 200), XColor(55, 155, 255)},  // halving cannot darken red 0
        {XColor(0, 50, 60), XColor(100, 150, 160)},
    };
    for (const Shade& s : shades) EXPECT_EQ(XTextView::DisabledColor(s.in), s.out);

    // Draws the view over a fill that matches neither text nor shadow, then returns the highest
    // red value and the number of grey pixels near 100. That is where the shadow falls: 40 % of
    // the text's 250.
    auto draw = [](XTextView* t) {
        XPixmapPort port(80, 20);
        port.FillRectColor(XRect(0, 0, 80, 20), XColor(1, 2, 3));
        t->Draw(&port);
        port.Flush();
        int32 brightest = 0;
        int32 shadowy = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x) {
                const juce::Colour c = port.Image().getPixelAt(x, y);
                brightest = std::max<int32>(brightest, c.getRed());
                if (c.getRed() >= 90 && c.getRed() <= 110 && c.getRed() == c.getGreen()) ++shadowy;
            }
        return std::make_pair(brightest, shadowy);
    };
    XTextView* t = MakeText(root_, {{"label", "MMMM"}, {"style", "nonTransparent"}}, XRect(0, 0, 80, 20));
    t->SetBackColor(XColor(0, 0, 0));
    t->SetForeColor(XColor(250, 250, 250));
    XPixmapPort erased(80, 20);
    erased.FillRectColor(XRect(0, 0, 80, 20), XColor(1, 2, 3));
    t->Draw(&erased);
    erased.Flush();
    EXPECT_EQ(erased.Image().getPixelAt(79, 0), juce::Colour(0, 0, 0)) << "erased in the back colour";
    EXPECT_STREQ(t->DrawnText().CStr(), "MMMM");

    const auto bare = draw(t);
    EXPECT_GE(bare.first, 240);
    t->SetTransparent(false);
    XMessage shadow;
    shadow.AddBool("drawShadow", true);
    t->Configure(shadow);
    const auto shaded = draw(t);
    // Smoothed glyph edges can fall into the same grey range without a shadow, so the two counts
    // are compared instead of expecting none in the first.
    EXPECT_GT(shaded.second, bare.second) << "the shadow at 40 % of the text colour";

    t->SetDisableParam(level_.get());
    t->AddDisableValue(3);
    level_->SetValue(3, true);
    ASSERT_TRUE(t->IsDisabledByParam());
    const auto dimmed = draw(t);
    // Half of 250 is 125, so 130 leaves a little room and still lies far below the 240 of the
    // enabled text.
    EXPECT_LE(dimmed.first, 130) << "half brightness";
}

TEST_F(JuceControls, TrackingTextViewsStepTheirParameterByDragging) {
    level_->SetValue(50, false);
    XMessage m;
    m.AddString("param", "controls\\level");
    m.AddBool("trackmouse", true);
    m.AddRect("frame", XRect(0, 0, 100, 20));
    auto* t = new XTextView();
    t->Configure(m);
    root_.AddChild(t);
    EXPECT_TRUE(t->MouseDown(XPoint(10, 10), 1));
    EXPECT_TRUE(t->IsPressed());
    // Each pixel upward is one step: from y 10 to 4 takes 50 to 56. The next move goes 20 across
    // and 10 down, and only the 10 counts, which gives 46.
    t->MouseMoved(XPoint(10, 4), 1);  // six pixels up
    EXPECT_EQ(level_->Value(), 56);
    t->MouseMoved(XPoint(30, 14), 1);  // wider than tall: sideways moves nothing more
    EXPECT_EQ(level_->Value(), 46);
    t->MouseUp(XPoint(30, 14), 1);
    EXPECT_FALSE(t->IsPressed());
    t->MouseMoved(XPoint(30, 0), 1);
    EXPECT_EQ(level_->Value(), 46) << "released";
}

#ifdef NDEBUG
// A constant instead of an #ifdef around the test, so the test is compiled in every build and
// release builds report it as skipped.
constexpr bool kDebugChecks = false;
#else
constexpr bool kDebugChecks = true;
#endif

// The registries and the resource manager of the GUI thread, entered from another thread.
TEST(JuceGuiThread, RegistriesAndResourcesEnteredOffTheGuiThreadStopInDebugBuilds) {
    if (!kDebugChecks) GTEST_SKIP() << "a debug-build check";
    // This style runs the test program anew for each death check instead of going on in a bare
    // fork, which is the sounder choice when the checked code starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Names the test's own thread as the GUI thread, so that any thread started by onWorker counts
    // as a foreign one.
    RegisterMainThread();
    // Takes a plain function pointer, so the lambdas passed in may not capture anything. The join
    // keeps the process waiting for the worker, whose failed check is what ends it.
    const auto onWorker = [](void (*action)()) {
        std::thread worker(action);
        worker.join();
    };
    EXPECT_DEATH(onWorker([] { (void)XResourceManager::Global(); }),
                 "the resource manager is used on the GUI thread only");
    EXPECT_DEATH(onWorker([] { InitGuiModule(); }), "the control registry is used on the GUI thread only");
    EXPECT_DEATH(onWorker([] { (void)XControlRegistry::Find("text"); }),
                 "the control registry is used on the GUI thread only");
    // On the GUI thread both answer.
    InitGuiModule();
    EXPECT_NE(XControlRegistry::Find("text"), nullptr);
    (void)XResourceManager::Global();
}

}  // namespace

// The knob on JUCE: its size and frames from templates, the frame shown per step, turning
// by dragging (hidden pointer, put back after) and by keys, Shift swipes, taps, the
// simulated push button, and what it draws with and without pictures.
#include "juce/widgets/XPot.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"

namespace {

using th::test::AddPicture;
using th::test::Dispatch;
using th::test::Pixel;
constexpr int32 kTestMessage = th::test::kWidgetMessage;

// A parameter that keeps every change request handed to it.
class RecordingParam : public XNumericParam {
public:
    explicit RecordingParam(const XParamDesc* row) : XNumericParam(row) {}
    bool PerformAction(const XParamAction& action) override {
        actions.push_back(action);
        return XNumericParam::PerformAction(action);
    }
    std::vector<XParamAction> actions;
};

class JuceKnob : public th::test::JuceWidgetTest {
protected:
    XPot* MakeKnob(XMessage attrs = XMessage(0), XRect frame = XRect(20, 20, 60, 60), bool noMessage = true) {
        return Make<XPot>(attrs, frame, noMessage);
    }
};

TEST_F(JuceKnob, TemplatesSizeTheKnobAndPickItsFrames) {
    std::unique_ptr<XView> made(XView::CreateView("pot"));
    EXPECT_NE(dynamic_cast<XPot*>(made.get()), nullptr);

    // Without pictures a knob becomes a square of its smaller side; the centre and radius
    // follow its bounds unless given.
    XMessage plain(0);
    plain.AddString("type", "FAN");
    XPot* square = MakeKnob(plain, XRect(10, 10, 50, 40));
    EXPECT_EQ(square->Frame(), XRect(10, 10, 40, 40));
    EXPECT_EQ(square->Centre(), XPoint(15, 15));
    EXPECT_EQ(square->Radius(), 10);
    EXPECT_EQ(square->Type(), kXKnobFan);
    EXPECT_EQ(square->StepCount(), 60u);
    EXPECT_EQ(square->FrameIndex(), -1);
    XMessage given(0);
    given.AddPoint("center", XPoint(7, 9));
    given.AddInt32("radius", -4);  // negative: the default length
    given.AddString("style", "noline, simButton");
    given.AddBool("valuetext", true);
    given.AddString("type", "pan");
    XPot* g = MakeKnob(given);
    EXPECT_EQ(g->Centre(), XPoint(7, 9));
    EXPECT_EQ(g->Radius(), 4);
    EXPECT_TRUE(g->IsSimButton() && g->ValueText() && !g->DrawsLine());
    EXPECT_EQ(g->Type(), kXKnobPan);

    // A strip of 65 frames takes the first frame's size; a parameter of 128 steps shows
    // frame 0 at step 0, frame 64 at step 127 and the nearest frame between.
    for (int n = 1; n <= 65; ++n) AddPicture("knob" + std::to_string(n) + ".png", 24, 20, juce::Colour(n, 0, 0));
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 127);
    XNumericParam level(&row);
    XMessage strip = Bound(&level);
    strip.AddString("imageArrayBase", "knob");
    strip.AddInt32("imageCount", 65);
    XPot* k = MakeKnob(strip, XRect(100, 20, 180, 100));
    EXPECT_EQ(k->CountFrames(), 65);
    EXPECT_EQ(k->Frame(), XRect(100, 20, 124, 40));
    struct Case {
        double value;
        int32 frame;
    } cases[] = {{0, 0}, {127, 64}, {63, 32}, {1, 1}, {2, 1}};
    for (const Case& c : cases) {
        level.SetValue(c.value, true);
        EXPECT_EQ(k->FrameIndex(), c.frame) << c.value;
    }
    // The frame drawn is the one chosen.
    level.SetValue(127, true);
    EXPECT_EQ(Pixel(Snapshot(k), 5, 5), XColor(65, 0, 0, 255));

    // "imagename" alone is the only frame; a huge count looks for no more than the cap; a
    // missing picture leaves the knob without frames.
    AddPicture("single.png", 16, 16, juce::Colours::blue);
    XMessage one(0);
    one.AddString("imagename", "single.png");
    one.AddString("imageArrayBase", "knob");
    one.AddInt32("imageCount", 65);
    EXPECT_EQ(MakeKnob(one)->CountFrames(), 1);
    XMessage huge(0);
    huge.AddString("imageArrayBase", "knob");
    huge.AddInt32("imageCount", 2000000000);
    EXPECT_EQ(MakeKnob(huge)->CountFrames(), 65);
    XMessage missing(0);
    missing.AddString("imagename", "nothing.png");
    XPot* none = MakeKnob(missing, XRect(0, 0, 30, 30));
    EXPECT_EQ(none->CountFrames(), 0);
    EXPECT_EQ(none->Frame(), XRect(0, 0, 30, 30));
}

TEST_F(JuceKnob, DraggingTurnsByTheLargerMoveWithThePointerHidden) {
    XParamDesc row = th::test::ParamRow("Gain", kXUnitInteger, 0, 1000, 500);
    RecordingParam gain(&row);
    XPot* k = MakeKnob(Bound(&gain));
    struct Case {
        int dx, dy;  // the pointer's move
        bool alt;
        float amount;
    } cases[] = {
        {0, -10, false, 20.0f},  // up raises, two steps a pixel
        {0, -10, true, 5.0f},    // half a step with Alt
        {8, 3, false, 16.0f},    // the larger (rightwards) move counts, raising
        {-2, 2, false, -4.0f},   // a tie takes the vertical move
        {0, 4, false, -8.0f},
    };
    for (const Case& c : cases) {
        gain.actions.clear();
        input_.alt = c.alt;
        Press(k, 20, 20);
        EXPECT_TRUE(k->IsPressed());
        EXPECT_TRUE(k->HidesCursor());
        EXPECT_FALSE(XView::IsCursorShown());
        Drag(k, 20 + c.dx, 20 + c.dy);
        ASSERT_EQ(gain.actions.size(), 1u) << c.dx << "," << c.dy;
        EXPECT_EQ(gain.actions[0].kind, XParamAction::kMoveSteps);
        EXPECT_FLOAT_EQ(gain.actions[0].amount, c.amount) << c.dx << "," << c.dy;
        Release(k, 20 + c.dx, 20 + c.dy);
        EXPECT_FALSE(k->IsPressed());
        EXPECT_FALSE(k->HidesCursor());
        EXPECT_TRUE(XView::IsCursorShown());
    }
    input_.alt = false;
    // After the drag the pointer is back where the press was.
    const auto start = k->localPointToGlobal(juce::Point<int>(20, 20));
    EXPECT_EQ(juce::Desktop::getMousePosition(), start);

    // No move, no change; without a parameter the knob steps its own value.
    gain.actions.clear();
    Press(k, 20, 20);
    Drag(k, 20, 20);
    Release(k, 20, 20);
    EXPECT_TRUE(gain.actions.empty());
    XPot* free = MakeKnob(XMessage(0), XRect(100, 20, 140, 60));
    free->SetValue(40);
    Press(free, 10, 10);
    Drag(free, 10, 5);
    Release(free, 10, 5);
    EXPECT_EQ(free->Value(), 45);

    // Ctrl resets to the default and does not drag; a disabled knob does not drag.
    gain.SetValue(700, true);
    input_.control = true;
    Press(k, 20, 20);
    EXPECT_FALSE(k->IsPressed());
    EXPECT_EQ(gain.Value(), 500.0);
    Release(k, 20, 20);
    input_.control = false;
    k->SetEnabled(false);
    Press(k, 20, 20);
    EXPECT_FALSE(k->IsPressed());
}

TEST_F(JuceKnob, ShiftMakesTheKnobTheSwipeSourceInsteadOfTurningIt) {
    XParamDesc row = th::test::ParamRow("Pan", kXUnitInteger, 0, 100, 50);
    RecordingParam pan(&row);
    XMessage attrs = Bound(&pan);
    attrs.AddString("style", "swipeable");
    XPot* k = MakeKnob(attrs);
    input_.shift = true;
    Press(k, 20, 20);
    EXPECT_EQ(root_.Container().SwipeSource(), k);
    Drag(k, 20, 5);
    EXPECT_TRUE(pan.actions.empty());
    EXPECT_EQ(pan.Value(), 50.0);
    // Shift let go during the drag: the knob gives the swipe up and turns again.
    input_.shift = false;
    Drag(k, 20, 0);
    EXPECT_EQ(root_.Container().SwipeSource(), nullptr);
    EXPECT_EQ(pan.actions.size(), 1u);
    Release(k, 20, 0);

    input_.shift = true;
    Press(k, 20, 20);
    Release(k, 20, 20);
    EXPECT_EQ(root_.Container().SwipeSource(), nullptr) << "the release ends the swipe";
    input_.shift = false;
}

TEST_F(JuceKnob, KeysStepAndTapsAskForEntry) {
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 100, 50);
    XNumericParam level(&row);
    XPot* k = MakeKnob(Bound(&level), XRect(20, 20, 70, 70));  // 100 steps: one a key
    struct Case {
        int32 key;
        bool taken;
        double value;
    } cases[] = {{30, true, 51}, {31, true, 50}, {11, true, 60}, {12, true, 50}, {'a', false, 50}};
    for (const Case& c : cases) {
        EXPECT_EQ(k->KeyDown(c.key, 0), c.taken) << c.key;
        EXPECT_EQ(level.Value(), c.value) << c.key;
    }
    // JUCE's code above the low byte does not matter.
    EXPECT_TRUE(k->KeyDown(0x10000 | 30, 0));
    EXPECT_EQ(level.Value(), 51.0);

    // A tap posts 1004005 with the parameter and the root to the application.
    const th::test::Recorder& posted = th::test::WidgetApp().posted;
    const int before = posted.Count(kXMsgPotTapped);
    EXPECT_TRUE(k->Click(XPoint(5, 5)));
    ASSERT_EQ(posted.Count(kXMsgPotTapped), before + 1);
    EXPECT_EQ(posted.Last(kXMsgPotTapped)->GetPointer("param"), static_cast<XParam*>(&level));
    EXPECT_EQ(posted.Last(kXMsgPotTapped)->GetPointer("pView"), static_cast<XView*>(&root_));
    EXPECT_FALSE(k->IsPressed()) << "a tap is no press";

    k->SetEnabled(false);
    EXPECT_FALSE(k->KeyDown(30, 0));
    EXPECT_EQ(level.Value(), 51.0);
}

TEST_F(JuceKnob, SimButtonsSendAtThePressAndAtAReleaseInside) {
    AddPicture("simdown.png", 10, 10, juce::Colours::yellow);
    AddPicture("face.png", 30, 30, juce::Colours::blue);
    XMessage attrs(0);
    attrs.AddString("style", "simButton");
    attrs.AddString("simButtonImage", "simdown.png");
    attrs.AddString("imagename", "face.png");
    XPot* k = Make<XPot>(attrs, XRect(20, 20, 60, 60));
    ASSERT_TRUE(k->IsSimButton());
    EXPECT_EQ(Pixel(Snapshot(k), 5, 5), XColor(0, 0, 255, 255));

    Press(k, 5, 5);
    ASSERT_EQ(Sent(), 1);
    EXPECT_EQ(recorder_.Last(kTestMessage)->GetInt32("isDown"), 1);
    EXPECT_EQ(recorder_.Last(kTestMessage)->GetPointer("pView"), static_cast<XView*>(&root_));
    EXPECT_FALSE(k->HidesCursor());
    // Pressed, the picture shows over the face.
    const juce::Image pressed = Snapshot(k);
    EXPECT_EQ(Pixel(pressed, 5, 5), XColor(255, 255, 0, 255));
    EXPECT_EQ(Pixel(pressed, 20, 20), XColor(0, 0, 255, 255));
    Press(k, 6, 6);  // while pressed nothing happens
    EXPECT_EQ(Sent(), 1);
    Release(k, 29, 29);
    EXPECT_EQ(Sent(), 2);
    EXPECT_FALSE(recorder_.Last(kTestMessage)->FindField("isDown", 0));

    // A release outside sends nothing more; a tap is a press.
    Press(k, 5, 5);
    Release(k, 200, 150);
    EXPECT_EQ(Sent(), 3);
    EXPECT_TRUE(k->Click(XPoint(5, 5)));
    EXPECT_EQ(Sent(), 4);
    EXPECT_TRUE(k->IsPressed());
    Release(k, 5, 5);
    EXPECT_EQ(Sent(), 5);
}

TEST_F(JuceKnob, WithoutPicturesTheLookAndFeelPaintsTheDisc) {
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 10);
    XNumericParam level(&row);
    XMessage attrs = Bound(&level);
    attrs.AddColor("forecolor", XColor(0, 200, 0, 255));
    attrs.AddColor("textcolor", XColor(255, 0, 0, 255));
    attrs.AddColor("backcolor", XColor(0, 0, 90, 255));
    XPot* k = MakeKnob(attrs, XRect(20, 20, 61, 61));
    // The disc's face is the fore colour; the corners outside it are erased in the back
    // colour (the knob is opaque); the pointer (in the text colour) runs from the centre
    // towards the angle of the value.
    const auto redBelow = [&](const juce::Image& image) {
        int below = 0, above = 0;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x)
                if (const XColor c = Pixel(image, x, y); c.red > 150 && c.green < 100) ++(y > 22 ? below : above);
        return below > above;
    };
    const juce::Image low = Snapshot(k);
    EXPECT_EQ(Pixel(low, 1, 1), XColor(0, 0, 90, 255));
    EXPECT_EQ(Pixel(low, 30, 12), XColor(0, 200, 0, 255));
    EXPECT_TRUE(redBelow(low)) << "the lowest value points down";
    level.SetValue(5, true);
    EXPECT_FALSE(redBelow(Snapshot(k))) << "the middle points up";
}

}  // namespace

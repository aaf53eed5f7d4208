// The button family on JUCE: the layout keywords and template keys, presses and releases
// with their broadcasters and messages, the auto-repeat, parameter-bound latching,
// momentary and match buttons, blinking through the shared SynchTimer, toggle switches,
// close boxes, check boxes, template picture names, and what the painters draw.
#include "juce/widgets/XButton.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeClock.h"
#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XApplication.h"
#include "models/XColorTable.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XFont.h"
#include "juce/views/XImage.h"
#include "juce/views/XKeys.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XResourceManager.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using th::test::AddPicture;
using th::test::Dispatch;
using th::test::kRight;
using th::test::Pixel;
constexpr int32 kTestMessage = th::test::kWidgetMessage;

XApplication& App() {
    return th::test::WidgetApp();
}

// Counts what a button's broadcasters report.
struct Counter : XListener {
    void Press() { ++pressed; }
    void Release() { ++released; }
    void Click() { ++clicked; }
    void Watch(XButton* b) {
        b->Pressed.Connect(this, &Counter::Press);
        b->Released.Connect(this, &Counter::Release);
        b->Clicked.Connect(this, &Counter::Click);
    }
    int pressed = 0, released = 0, clicked = 0;
};

class JuceButtons : public th::test::JuceWidgetTest {
protected:
    template <class T = XButton>
    T* Make(XMessage attrs = XMessage(0), XRect frame = XRect(10, 10, 70, 40), bool noMessage = false) {
        return JuceWidgetTest::Make<T>(attrs, frame, noMessage);
    }
};

TEST_F(JuceButtons, KeywordsMakeTheirClassesAndTemplatesSetTheirKeys) {
    struct Kind {
        const char* keyword;
        bool (*is)(XView*);
    } kinds[] = {
        {"button", [](XView* v) { return dynamic_cast<XButton*>(v) && !dynamic_cast<XCheckBox*>(v); }},
        {"Switch", [](XView* v) { return dynamic_cast<XButton*>(v) && !dynamic_cast<XToggleSwitch*>(v); }},
        {"checkbox", [](XView* v) { return dynamic_cast<XCheckBox*>(v) != nullptr; }},
        {"closeBox", [](XView* v) { return dynamic_cast<XCloseBox*>(v) != nullptr; }},
        {"toggleswitch", [](XView* v) { return dynamic_cast<XToggleSwitch*>(v) != nullptr; }},
    };
    for (const Kind& k : kinds) {
        std::unique_ptr<XView> v(XView::CreateView(k.keyword));
        ASSERT_TRUE(v) << k.keyword;
        EXPECT_TRUE(k.is(v.get())) << k.keyword;
    }

    // The defaults, then each key (the first colour key of a pair wins over the second).
    XButton plain;
    EXPECT_EQ(plain.Colors().lit, XColor(255, 255, 100, 255));
    EXPECT_EQ(plain.Colors().body, XColor(223, 224, 225, 255));
    EXPECT_TRUE(plain.DrawsLabel());
    EXPECT_EQ(plain.StepCount(), 1u);
    XMessage attrs(0);
    attrs.AddColor("color1", XColor(1, 2, 3, 255));
    attrs.AddColor("hiliteforecolor", XColor(4, 5, 6, 255));
    attrs.AddColor("color2", XColor(9, 9, 9, 255));
    attrs.AddColor("color3", XColor(7, 8, 9, 255));
    attrs.AddColor("textlitcolor", XColor(10, 11, 12, 255));
    attrs.AddString("style", "Momentary, nofocus");
    attrs.AddString("style", "repeatClick,disabled");
    attrs.AddBool("doesntLightUp", true);
    attrs.AddBool("drawLabel", false);
    attrs.AddString("label", "Install");
    attrs.AddString("litLabel", "Installing");
    attrs.AddRect("labelFrame", XRect(2, 3, 40, 20));
    attrs.AddInt32("matchvalue", 3);
    XButton* b = Make(attrs);
    EXPECT_EQ(b->Colors().body, XColor(1, 2, 3, 255));
    EXPECT_EQ(b->Colors().lit, XColor(4, 5, 6, 255));
    EXPECT_EQ(b->Colors().text, XColor(7, 8, 9, 255));
    EXPECT_EQ(b->Colors().litText, XColor(10, 11, 12, 255));
    EXPECT_TRUE(b->IsMomentary() && b->HasNoFocus() && b->IsRepeatClick() && b->DoesntLightUp());
    EXPECT_FALSE(b->IsEnabled());  // the control base reads its own style words
    EXPECT_TRUE(b->IsMatchMode());
    EXPECT_EQ(b->MatchValue(), 3.0f);
    EXPECT_EQ(b->LabelFrame(), XRect(2, 3, 40, 20));
    EXPECT_EQ(b->LabelText(true), XString(""));  // drawLabel off
    b->SetLabelFrame(XRect(0, 0, 0, 5));
    EXPECT_EQ(b->LabelFrame(), b->ContentBounds());

    XButton* labelled = Make();
    labelled->SetLabelTranslated("Install", 0);
    labelled->SetLitLabel("Installing");
    EXPECT_EQ(labelled->LabelText(false), XString("Install"));
    EXPECT_EQ(labelled->LabelText(true), XString("Installing"));
    labelled->SetLitLabelText(XString(""));
    EXPECT_EQ(labelled->LabelText(true), XString("Install"));

    // The preferred size follows the button font; without a font it is 0, 0.
    ASSERT_NE(labelled->FontPointer(), nullptr);
    const XFont* font = labelled->FontPointer();
    EXPECT_EQ(labelled->PreferredSize(), XPoint(int32(font->TextWidth("Install")) + 16, int32(font->Height()) + 8));
    labelled->SetFont(nullptr);
    EXPECT_EQ(labelled->PreferredSize(), XPoint(0, 0));
}

TEST_F(JuceButtons, OnlyAReleaseInsideClicksAndSends) {
    XButton* b = Make();
    Counter count;
    count.Watch(b);

    Press(b, 30, 15);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(b->Value(), 1);
    EXPECT_EQ(root_.Container().FocusView(), b);
    Release(b, 30, 15);
    EXPECT_EQ(b->Value(), 0);
    EXPECT_EQ(Sent(), 1);
    const XMessage* m = recorder_.Last(kTestMessage);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetPointer("source"), static_cast<XView*>(b));
    EXPECT_EQ(m->GetPointer("pView"), static_cast<XView*>(&root_));

    // Dragged out: the look stays pressed; the release outside is no click.
    Press(b, 30, 15);
    Drag(b, 200, 150);
    EXPECT_EQ(b->Value(), 1);
    Release(b, 200, 150);
    EXPECT_EQ(b->Value(), 0);
    EXPECT_EQ(Sent(), 1);
    EXPECT_EQ(count.pressed, 2);
    EXPECT_EQ(count.released, 2);
    EXPECT_EQ(count.clicked, 1);

    // The right button, another button's release during a press, and a disabled button.
    Press(b, 30, 15, kRight);
    EXPECT_FALSE(b->IsPressInProgress());
    Press(b, 30, 15);
    b->MouseUp(XPoint(30, 15), 2);
    EXPECT_TRUE(b->IsPressInProgress()) << "a release of another button is ignored";
    Release(b, 30, 15);
    EXPECT_EQ(Sent(), 2);
    b->SetEnabled(false);
    Press(b, 30, 15);
    Release(b, 30, 15);
    EXPECT_EQ(Sent(), 2);
    EXPECT_EQ(count.pressed, 3);

    // Enter lights the button, sends and unlights it; with Ctrl it does nothing.
    b->SetEnabled(true);
    EXPECT_FALSE(b->KeyDown(10, kXModControl));
    EXPECT_TRUE(b->KeyDown(10, 0));
    EXPECT_EQ(b->Value(), 0);
    EXPECT_EQ(Sent(), 3);

    // "doesntLightUp": the value never changes, the click still sends.
    XMessage dark(0);
    dark.AddBool("doesntLightUp", true);
    XButton* d = Make(dark, XRect(100, 10, 160, 40));
    Press(d, 5, 5);
    EXPECT_EQ(d->Value(), 0);
    Release(d, 5, 5);
    EXPECT_EQ(Sent(), 4);
}

TEST_F(JuceButtons, RepeatClickSendsEvery200MsWhileHeldInside) {
    th::test::FakeClock clock;
    XMessage attrs(0);
    attrs.AddString("style", "repeatClick");
    XButton* b = Make(attrs);
    Press(b, 30, 15);
    Dispatch();
    EXPECT_EQ(Sent(), 0);
    clock.Advance(200);
    EXPECT_EQ(Sent(), 1);
    clock.Advance(200);
    EXPECT_EQ(Sent(), 2);
    // Outside the repeats pause, back inside they go on.
    Drag(b, 250, 150);
    clock.Advance(200);
    EXPECT_EQ(Sent(), 2);
    Drag(b, 31, 16);
    clock.Advance(200);
    EXPECT_EQ(Sent(), 3);
    // A release outside sends nothing and ends the repeats.
    Drag(b, 250, 150);
    Release(b, 250, 150);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(200);
        Dispatch();
    }
    EXPECT_EQ(Sent(), 3);

    // A release inside sends once more; a press that began outside never repeats.
    Press(b, 30, 15);
    Release(b, 30, 15);
    EXPECT_EQ(Sent(), 4);
    b->MouseDown(XPoint(500, 500), 1);
    clock.Advance(400);
    EXPECT_EQ(Sent(), 4);
    b->MouseUp(XPoint(500, 500), 1);
}

TEST_F(JuceButtons, BoundButtonsLatchHoldOrMatchTheirParameter) {
    XParamDesc muteRow = th::test::ParamRow("Mute", kXUnitOnOff, 0, 1, 0, 2);
    XNumericParam mute(&muteRow);
    XParamDesc holdRow = th::test::ParamRow("Hold", kXUnitOnOff, 0, 1, 0, 2);
    XNumericParam hold(&holdRow);
    XParamDesc modeRow = th::test::ParamRow("Mode", kXUnitInteger, 0, 5, 0, 6);
    XNumericParam mode(&modeRow);

    // Latching: toggles at the press, not at the release, and sends nothing.
    XMessage latchAttrs(0);
    latchAttrs.AddPointer("param", &mute);
    XButton* latch = Make(latchAttrs);
    EXPECT_EQ(latch->StepCount(), 1u);  // on and off
    Press(latch, 5, 5);
    EXPECT_EQ(mute.Value(), 1.0);
    Release(latch, 5, 5);
    EXPECT_EQ(mute.Value(), 1.0);
    EXPECT_TRUE(latch->IsLitForValue(latch->Value()));
    Press(latch, 5, 5);
    Release(latch, 5, 5);
    EXPECT_EQ(mute.Value(), 0.0);
    EXPECT_EQ(Sent(), 0);

    // Momentary: 1.0 while held, 0.0 at the release, wherever it is.
    XMessage holdAttrs(0);
    holdAttrs.AddPointer("param", &hold);
    holdAttrs.AddString("style", "momentary");
    XButton* momentary = Make(holdAttrs, XRect(80, 10, 140, 40));
    Press(momentary, 5, 5);
    EXPECT_EQ(hold.Value(), 1.0);
    Release(momentary, 250, 150);
    EXPECT_EQ(hold.Value(), 0.0);

    // Match mode: lit only while the parameter holds 3; a press sets 3.
    XMessage matchAttrs(0);
    matchAttrs.AddPointer("param", &mode);
    matchAttrs.AddInt32("matchvalue", 3);
    XButton* match = Make(matchAttrs, XRect(150, 10, 210, 40));
    struct Case {
        double value;
        bool lit;
    } cases[] = {{0, false}, {3, true}, {2, false}, {4, false}, {3, true}};
    for (const Case& c : cases) {
        mode.SetValue(c.value, true);
        EXPECT_EQ(match->IsLitForValue(match->Value()), c.lit) << c.value;
    }
    mode.SetValue(1, true);
    Press(match, 5, 5);
    EXPECT_EQ(mode.Value(), 3.0);
    Release(match, 5, 5);
    EXPECT_EQ(mode.Value(), 3.0);
    EXPECT_FALSE(match->IsBlinking()) << "match buttons never blink";
    EXPECT_EQ(match->StepCount(), 6u);

    // Enter is left to a bound button's parent.
    EXPECT_FALSE(latch->KeyDown(10, 0));
    EXPECT_EQ(mute.Value(), 0.0);
}

TEST_F(JuceButtons, ValuesOfTwoAndMoreBlinkInStepThroughTheSynchTimer) {
    th::test::FakeClock clock;
    SynchTimer* timer = SynchTimer::Existing();
    ASSERT_NE(timer, nullptr);
    EXPECT_STREQ(timer->Name(), "SynchTimer");
    EXPECT_EQ(timer->Looper(), &App());
    XParamDesc row = th::test::ParamRow("State", kXUnitInteger, 0, 3, 0, 4);
    XNumericParam state(&row);
    XMessage attrs(0);
    attrs.AddPointer("param", &state);
    XButton* a = Make(attrs);
    XButton* b = Make(attrs, XRect(80, 10, 140, 40));
    const int32 clients = timer->CountClients();

    state.SetValue(2, true);
    EXPECT_TRUE(a->IsBlinking() && b->IsBlinking());
    EXPECT_EQ(timer->CountClients(), clients + 2);
    const bool phase = timer->Phase();
    EXPECT_EQ(a->IsLitForValue(a->Value()), !phase);
    clock.Advance(300);
    Dispatch();
    EXPECT_NE(timer->Phase(), phase);
    EXPECT_EQ(a->IsLitForValue(a->Value()), phase);
    EXPECT_EQ(a->IsLitForValue(a->Value()), b->IsLitForValue(b->Value()));
    state.SetValue(3, true);
    EXPECT_EQ(timer->CountClients(), clients + 2) << "a client joins once";

    // Below 2 the blinking stops at the next change.
    state.SetValue(1, true);
    EXPECT_FALSE(a->IsBlinking());
    EXPECT_EQ(timer->CountClients(), clients);
    EXPECT_TRUE(a->IsLitForValue(a->Value()));

    // A blinking button that goes away leaves the timer first, and later pulses touch
    // only the buttons still there.
    state.SetValue(2, true);
    EXPECT_EQ(timer->CountClients(), clients + 2);
    delete a;
    EXPECT_EQ(timer->CountClients(), clients + 1);
    EXPECT_FALSE(timer->HasClient(a));
    clock.Advance(300);
    Dispatch();

    // 'blnk' pauses the phase for good; clients still come and go.
    const bool paused = timer->Phase();
    XMessage halt(kXMsgHaltBlinking);
    timer->MessageReceived(&halt);
    EXPECT_TRUE(timer->IsPaused());
    for (int i = 0; i < 3; ++i) {
        clock.Advance(300);
        Dispatch();
    }
    EXPECT_EQ(timer->Phase(), paused);
    state.SetValue(0, true);
    EXPECT_FALSE(b->IsBlinking());
    EXPECT_EQ(timer->CountClients(), clients);
}

TEST_F(JuceButtons, ToggleSwitchesAnnounceThePressAndCloseBoxesCloseTheirRoot) {
    XToggleSwitch* t = Make<XToggleSwitch>();
    Press(t, 5, 5);
    ASSERT_EQ(Sent(), 1);
    const XMessage* down = recorder_.Last(kTestMessage);
    EXPECT_TRUE(down->GetBool("isDown"));
    EXPECT_EQ(down->GetInt32("value"), 1);
    EXPECT_EQ(down->GetPointer("pView"), static_cast<XView*>(&root_));
    Release(t, 5, 5);
    EXPECT_EQ(Sent(), 2);
    EXPECT_FALSE(recorder_.Last(kTestMessage)->GetBool("isDown"));
    // Neither the right button nor a disabled switch announces a press.
    Press(t, 5, 5, kRight);
    t->SetEnabled(false);
    Press(t, 5, 5);
    EXPECT_EQ(Sent(), 2);

    // A close box without a message closes (hides) its root view; one with a parameter
    // drops it.
    XParamDesc row = th::test::ParamRow("Any", kXUnitOnOff, 0, 1, 0, 2);
    XNumericParam any(&row);
    XMessage attrs(0);
    attrs.AddPointer("param", &any);
    auto* box = Make<XCloseBox>(attrs, XRect(270, 2, 290, 22));
    EXPECT_EQ(box->Param(), nullptr);
    EXPECT_STREQ(box->Name(), "closeBox");
    ASSERT_NE(box->Message(), nullptr);
    EXPECT_EQ(box->Message()->What(), kXMsgCloseRequested);
    EXPECT_TRUE(root_.isVisible());
    Press(box, 10, 10);
    Release(box, 10, 10);
    Dispatch();
    EXPECT_FALSE(root_.isVisible());
    // One with a message of its own keeps it.
    auto* own = Make<XCloseBox>(XMessage(0), XRect(240, 2, 260, 22));
    EXPECT_EQ(own->Message()->What(), kTestMessage);
}

TEST_F(JuceButtons, TemplatePictureNamesTakeTheArrayIndexAsText) {
    AddPicture("btn4.png", 30, 12, juce::Colours::red);
    AddPicture("btn4lit.png", 30, 12, juce::Colours::green);
    AddPicture("btn%d.png", 8, 8, juce::Colours::blue);
    struct Case {
        const char* name;
        int32 index;  // -1: no "currentArrayIndex"
        bool found;
        XRect frame;
    } cases[] = {
        {"btn%d.png", 4, true, XRect(10, 10, 40, 22)},       // resized to the picture
        {"BTN%d.PNG", 4, true, XRect(10, 10, 40, 22)},       // names are looked up in any case
        {"btn%d.png", -1, true, XRect(10, 10, 18, 18)},      // "%d" kept: the file of that name
        {"btn%s%n%d.png", 4, false, XRect(10, 10, 70, 40)},  // never a format
        {"%n%n%n%s", -1, false, XRect(10, 10, 70, 40)},
        {"missing.png", 4, false, XRect(10, 10, 70, 40)},  // keeps its template size
    };
    for (const Case& c : cases) {
        XMessage attrs(0);
        attrs.AddString("imagename", c.name);
        if (c.index >= 0) attrs.AddInt32("currentArrayIndex", c.index);
        XButton* b = Make(attrs);
        EXPECT_EQ(b->NormalImage() != nullptr, c.found) << c.name;
        EXPECT_EQ(b->Frame(), c.frame) << c.name;
    }

    XMessage three(0);
    three.AddString("imagename", "btn%d.png");
    three.AddString("imagename", "btn%dlit.png");
    three.AddString("imagename", "");
    three.AddInt32("currentArrayIndex", 4);
    XButton* b = Make(three);
    XResourceManager& resources = XResourceManager::Global();
    EXPECT_EQ(b->NormalImage(), resources.ImageByName("btn4.png"));
    EXPECT_EQ(b->LitImage(), resources.ImageByName("btn4lit.png"));
    EXPECT_EQ(b->PressedImage(), nullptr);

    // SetImages sizes to the picture less one pixel.
    b->SetImages("btn4.png", "", "btn4lit.png");
    EXPECT_EQ(b->Frame(), XRect(10, 10, 39, 21));
    EXPECT_EQ(b->PressedImage(), resources.ImageByName("btn4lit.png"));
}

TEST_F(JuceButtons, ThePaintersDrawTheButtonsState) {
    // A generic button: its body colour, the lit colour while pressed.
    XMessage attrs(0);
    attrs.AddColor("color1", XColor(0, 0, 200, 255));
    attrs.AddColor("color2", XColor(0, 200, 0, 255));
    XButton* b = Make(attrs, XRect(10, 10, 70, 40));
    EXPECT_EQ(Pixel(Snapshot(b), 30, 15), XColor(0, 0, 200, 255));
    Press(b, 30, 15);
    EXPECT_EQ(Pixel(Snapshot(b), 30, 15), XColor(0, 200, 0, 255));
    Release(b, 30, 15);
    EXPECT_EQ(Pixel(Snapshot(b), 30, 15), XColor(0, 0, 200, 255));

    // A picture button: the lit picture while its parameter lights it.
    AddPicture("off.png", 20, 20, juce::Colours::red);
    AddPicture("on.png", 20, 20, juce::Colours::yellow);
    XParamDesc row = th::test::ParamRow("Lamp", kXUnitOnOff, 0, 1, 0, 2);
    XNumericParam lamp(&row);
    XMessage pictures(0);
    pictures.AddString("imagename", "off.png");
    pictures.AddString("imagename", "on.png");
    pictures.AddPointer("param", &lamp);
    XButton* p = Make(pictures, XRect(100, 10, 160, 40));
    EXPECT_EQ(p->Frame(), XRect(100, 10, 120, 30));
    EXPECT_FALSE(p->isOpaque()) << "a picture with alpha shows what lies beneath";
    EXPECT_TRUE(b->isOpaque());
    EXPECT_EQ(Pixel(Snapshot(p), 10, 10), XColor(255, 0, 0, 255));
    lamp.SetValue(1, true);
    EXPECT_EQ(Pixel(Snapshot(p), 10, 10), XColor(255, 255, 0, 255));
}

TEST_F(JuceButtons, CheckBoxesTakeTheWidgetPicturesAndShowTheirState) {
    AddPicture("widgets\\checkboxdim.png", 14, 14, juce::Colours::grey);
    AddPicture("widgets\\checkboxlit.png", 14, 14, juce::Colours::lime);
    AddPicture("widgets\\radiodim.png", 12, 12, juce::Colours::white);
    AddPicture("widgets\\radiolit.png", 12, 12, juce::Colours::orange);
    AddPicture("widgets\\radiopressed.png", 12, 12, juce::Colours::purple);
    XResourceManager& resources = XResourceManager::Global();

    XParamDesc row = th::test::ParamRow("Option", kXUnitOnOff, 0, 1, 0, 2);
    XNumericParam option(&row);
    XMessage attrs(0);
    attrs.AddPointer("param", &option);
    attrs.AddString("label", "Option");
    auto* box = Make<XCheckBox>(attrs, XRect(10, 10, 110, 40));
    EXPECT_FALSE(box->IsRadio());
    EXPECT_EQ(box->NormalImage(), resources.ImageByName("widgets\\checkBoxDim.png"));
    EXPECT_EQ(box->DownImage(), box->LitImage()) << "no pressed picture: the lit one serves";
    EXPECT_EQ(box->Frame(), XRect(10, 10, 110, 23));
    EXPECT_TRUE(box->IsTransparent());
    EXPECT_EQ(Pixel(Snapshot(box), 5, 5), XColor(128, 128, 128, 255));
    Press(box, 5, 5);
    Release(box, 5, 5);
    EXPECT_EQ(option.Value(), 1.0);
    EXPECT_EQ(Pixel(Snapshot(box), 5, 5), XColor(0, 255, 0, 255));

    XMessage radioAttrs(0);
    radioAttrs.AddBool("isRadio", true);
    auto* radio = Make<XCheckBox>(radioAttrs, XRect(10, 50, 110, 80));
    EXPECT_TRUE(radio->IsRadio());
    EXPECT_EQ(radio->NormalImage(), resources.ImageByName("widgets\\radioDim.png"));
    EXPECT_EQ(radio->DownImage(), resources.ImageByName("widgets\\radioPressed.png"));
    EXPECT_EQ(radio->Frame().Height(), 11);
    // Pressed it shows the pressed picture; a new label keeps the picture's height.
    Press(radio, 5, 5);
    EXPECT_EQ(Pixel(Snapshot(radio), 5, 5), XColor(128, 0, 128, 255));
    Release(radio, 5, 5);
    radio->SetLabelTranslated("Radio", 0);
    EXPECT_EQ(radio->Frame().Height(), 11);
}

}  // namespace

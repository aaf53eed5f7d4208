// The spinner on JUCE: its keyword, the plain layout for button and separator widths, the
// buttons stepping the bound parameter, the field it builds for each kind of parameter,
// the fancy look with its pictures (and the plain look standing in without them), and
// retargeting.
#include "juce/widgets/XSpinner.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XTimeParam.h"
#include "juce/widgets/XButton.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/widgets/XTimeEdit.h"

namespace {

using th::test::AddPicture;
using th::test::Dispatch;
using th::test::Pixel;

void AddSpinnerPictures(bool all) {
    AddPicture("Widgets\\plusMinusBox\\plusMinusBoxLeft.png", 16, 30, juce::Colours::blue);
    AddPicture("Widgets\\plusMinusBox\\plusMinusBoxLeftLit.png", 16, 30, juce::Colours::cyan);
    AddPicture("Widgets\\plusMinusBox\\plusMinusBoxRight.png", 18, 30, juce::Colours::red);
    if (all) AddPicture("Widgets\\plusMinusBox\\plusMinusBoxRightLit.png", 18, 30, juce::Colours::magenta);
}

class JuceSpinner : public th::test::JuceWidgetTest {
protected:
    void SetUp() override {
        JuceWidgetTest::SetUp();
        row_ = th::test::ParamRow("Gain", kXUnitInteger, 0, 10, 5, 11);
        gain_ = std::make_unique<XNumericParam>(&row_);
    }
    void TearDown() override {
        JuceWidgetTest::TearDown();
        gain_.reset();
    }
    XSpinner* MakeSpinner(XMessage attrs, XRect frame = XRect(10, 10, 110, 34)) {
        attrs.AddColor("backcolor", XColor(0, 0, 0, 255));
        attrs.AddColor("forecolor", XColor(255, 255, 255, 255));
        return Make<XSpinner>(attrs, frame, true);
    }
    void Click(XView* v) {
        const XRect b = v->Bounds(true);
        const int x = (b.left + b.right) / 2;
        const int y = (b.top + b.bottom) / 2;
        Press(v, x, y);
        Release(v, x, y);
        Dispatch();
    }

    XParamDesc row_;
    std::unique_ptr<XNumericParam> gain_;
};

TEST_F(JuceSpinner, PlainLayoutFollowsButtonAndSeparatorWidths) {
    std::unique_ptr<XView> made(XView::CreateView("spinner"));
    EXPECT_NE(dynamic_cast<XSpinner*>(made.get()), nullptr);

    struct Case {
        int32 buttonWidth;  // -1: not in the template
        int32 separatorWidth;
        int32 wantButton;
        int32 wantEditorRight;
    };
    // A 100 x 24 spinner: buttons half its height wide by default, a width beyond the
    // spinner held to it, the field reaching the buttons without a separator.
    const Case cases[] = {
        {-1, -1, 12, 86}, {-1, 0, 12, 88}, {20, 5, 20, 75}, {500, 0, 100, 0}, {-7, 3, 12, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttonWidth << " " << c.separatorWidth);
        XMessage attrs = Bound(gain_.get());
        if (c.buttonWidth != -1) attrs.AddInt32("buttonwidth", c.buttonWidth);
        if (c.separatorWidth != -1) attrs.AddInt32("separatorwidth", c.separatorWidth);
        XSpinner* s = MakeSpinner(attrs);
        EXPECT_FALSE(s->IsFancy());
        ASSERT_NE(s->UpButton(), nullptr);
        ASSERT_NE(s->DownButton(), nullptr);
        ASSERT_NE(s->Editor(), nullptr);
        EXPECT_EQ(s->Model().ButtonWidth(), c.wantButton);
        EXPECT_EQ(s->UpButton()->Frame(), XRect(100 - c.wantButton, 0, 100, 12));
        EXPECT_EQ(s->DownButton()->Frame(), XRect(100 - c.wantButton, 12, 100, 24));
        EXPECT_EQ(s->Editor()->Frame(), XRect(0, 0, c.wantEditorRight, 24));
        EXPECT_EQ(s->UpButton()->Label(), XString("+"));
        EXPECT_EQ(s->DownButton()->Label(), XString("-"));
        EXPECT_EQ(s->FindView("spinner_upbtn", false), s->UpButton());
        EXPECT_EQ(s->FindView("spinner_downbtn", false), s->DownButton());
        EXPECT_EQ(s->FindView("spinner_textedit", false), s->Editor());
    }
}

TEST_F(JuceSpinner, ColourFourIsColourThreeReadAgainAndTheButtonsKeepTheirLitText) {
    const XColor cyan(0, 200, 200, 255);
    struct Case {
        bool withColor3;
        bool withColor4;
        XColor wantColor4;
    };
    // "color4" is never read; colour 4 is "color3" again, or its default without one.
    const Case cases[] = {
        {false, false, XColor(200, 200, 0, 255)},
        {true, false, cyan},
        {true, true, cyan},
        {false, true, XColor(200, 200, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withColor3 << c.withColor4);
        XMessage attrs = Bound(gain_.get());
        if (c.withColor3) attrs.AddColor("color3", cyan);
        if (c.withColor4) attrs.AddColor("color4", XColor(1, 2, 3, 255));
        XSpinner* s = MakeSpinner(attrs);
        EXPECT_EQ(s->Model().Color(3), c.wantColor4);
        // The buttons get "color3" twice and no "color4".
        XMessage t(0);
        s->Model().ButtonTemplate(t, true, XRect(0, 0, 10, 10), XColor());
        XColor first, second;
        EXPECT_EQ(t.FindColor("color3", &first, 0), kXOk);
        EXPECT_EQ(t.FindColor("color3", &second, 1), kXOk);
        EXPECT_EQ(second, c.wantColor4);
        EXPECT_EQ(t.FindField("color4", 0), nullptr);
        // Their lit text is the buttons' own default, not the yellow of colour 4.
        ASSERT_NE(s->UpButton(), nullptr);
        EXPECT_EQ(s->UpButton()->TextColor(), c.withColor3 ? cyan : XColor(0, 0, 0, 255));
        EXPECT_EQ(s->UpButton()->TextLitColor(), s->DownButton()->TextLitColor());
        EXPECT_NE(s->UpButton()->TextLitColor(), XColor(200, 200, 0, 255));
    }
}

TEST_F(JuceSpinner, ButtonsStepTheParameterAndTheFieldFollows) {
    XSpinner* s = MakeSpinner(Bound(gain_.get()));
    Click(s->UpButton());
    EXPECT_DOUBLE_EQ(gain_->Value(), 6.0);
    Click(s->UpButton());
    Click(s->DownButton());
    Click(s->DownButton());
    Click(s->DownButton());
    EXPECT_DOUBLE_EQ(gain_->Value(), 4.0);
    XControl::FlushPendingUpdates();
    EXPECT_EQ(s->Editor()->Text(), XString("4"));
    // The field is not a time edit for a plain parameter.
    EXPECT_EQ(dynamic_cast<XTimeEdit*>(s->Editor()), nullptr);

    // Without a parameter the buttons change nothing, and the spinner still has a field.
    XSpinner* loose = MakeSpinner(XMessage(0), XRect(10, 50, 110, 74));
    ASSERT_NE(loose->Editor(), nullptr);
    Click(loose->UpButton());
    EXPECT_DOUBLE_EQ(gain_->Value(), 4.0);
}

TEST_F(JuceSpinner, ATimeParameterGetsAnSmpteTimeField) {
    XParamDesc row = th::test::ParamRow("Locate", kXUnitTime, 0, 1e9);
    XTimeParam locate(&row);
    XSpinner* s = MakeSpinner(Bound(&locate));
    auto* field = dynamic_cast<XTimeEdit*>(s->Editor());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->TimeFormat(), kXTimeSMPTE);
}

TEST_F(JuceSpinner, FancyLookNeedsAllFourPictures) {
    XMessage attrs = Bound(gain_.get());
    attrs.AddString("style", "fancyRender, numeric");

    // One picture missing: the plain look, labels and all.
    AddSpinnerPictures(false);
    XSpinner* plain = MakeSpinner(attrs, XRect(0, 0, 100, 24));
    EXPECT_FALSE(plain->IsFancy());
    EXPECT_TRUE(plain->Model().IsNumeric());
    EXPECT_EQ(plain->UpButton()->Frame(), XRect(88, 0, 100, 12));
    EXPECT_EQ(plain->UpButton()->Label(), XString("+"));

    AddSpinnerPictures(true);
    XResourceManager::Global().FlushCaches();
    XSpinner* s = MakeSpinner(attrs, XRect(0, 40, 120, 64));
    ASSERT_TRUE(s->IsFancy());
    // The spinner takes the right picture's height; the buttons sit at both ends.
    EXPECT_EQ(s->Frame(), XRect(0, 40, 120, 70));
    EXPECT_EQ(s->DownButton()->Frame(), XRect(0, 0, 16, 30));
    EXPECT_EQ(s->UpButton()->Frame(), XRect(102, 0, 120, 30));
    EXPECT_EQ(s->Editor()->Frame(), XRect(16, 4, 102, 26));
    EXPECT_EQ(s->FieldRect(), XRect(16, 0, 102, 29));
    EXPECT_EQ(s->UpButton()->Label(), XString(""));

    // The pictures on the buttons, the field's bands around the editor.
    const juce::Image shot = Snapshot(s);
    EXPECT_EQ(Pixel(shot, 5, 15), XColor(0, 0, 255, 255));
    EXPECT_EQ(Pixel(shot, 110, 15), XColor(255, 0, 0, 255));
    const XColor dark(10, 10, 10, 255);
    const XColor band(52, 57, 58, 255);
    EXPECT_EQ(Pixel(shot, 50, 0), dark);
    EXPECT_EQ(Pixel(shot, 50, 2), band);
    EXPECT_EQ(Pixel(shot, 50, 3), dark);
    EXPECT_EQ(Pixel(shot, 50, 26), dark);
    EXPECT_EQ(Pixel(shot, 50, 27), band);
    EXPECT_EQ(Pixel(shot, 50, 29), dark);
}

TEST_F(JuceSpinner, RetargetingMovesBothButtons) {
    XSpinner unattached;
    EXPECT_EQ(unattached.SetTarget(&recorder_, nullptr), kXErrMissing);

    XSpinner* s = MakeSpinner(XMessage(0));
    EXPECT_EQ(s->SetTarget(nullptr, nullptr), kXErrMissing);
    ASSERT_EQ(s->SetTarget(&recorder_, nullptr), kXOk);
    Click(s->UpButton());
    Click(s->DownButton());
    EXPECT_EQ(recorder_.Count(kXMsgStepUp), 1);
    EXPECT_EQ(recorder_.Count(kXMsgStepDown), 1);
}

}  // namespace

// The spinner: the plain and the fancy layout, stepping with the plus and minus buttons, the
// editor it builds for each kind of parameter (and for none), retargeting, drawing, and
// template attributes out of range.
#include "qt/widgets/XSpinner.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XTimeParam.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XTimeEdit.h"

using th::test::AddPicture;
using th::test::Centre;
using th::test::CountColor;
using th::test::DispatchRounds;
using th::test::DispatchUntil;
using th::test::HostImage;
using th::test::Recorder;

namespace {

XQtApplication& App() {
    return th::test::FrameworkApp("spinner");
}

// Without all, the lit picture of the right button is left out, which gives an incomplete skin for
// the fallback test.
void AddSpinnerPictures(bool all) {
    AddPicture("Widgets\\plusMinusBox\\plusMinusBoxLeft.png", 16, 30, Qt::blue);
    AddPicture("Widgets\\plusMinusBox\\plusMinusBoxLeftLit.png", 16, 30, Qt::cyan);
    AddPicture("Widgets\\plusMinusBox\\plusMinusBoxRight.png", 18, 30, Qt::red);
    if (all) AddPicture("Widgets\\plusMinusBox\\plusMinusBoxRightLit.png", 18, 30, Qt::magenta);
}

class Spinners : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        XResourceManager::Global().FlushCaches();
        host = th::test::ShowHost(400, 200);
        // The range is 0 to 10 with a start value of 5 and 11 steps, so one step changes the value
        // by 1. The row is a member because the parameter is built on its address.
        row = th::test::ParamRow("Gain", kXUnitInteger, 0, 10, 5, 11);
        gain = new XNumericParam(&row);
    }
    void TearDown() override {
        // The host goes first, so that its views are not left holding a deleted parameter.
        th::test::DeleteHost(host);
        delete gain;
    }
    // The frame argument counts when the message has no frame of its own. The black background and
    // white foreground are added to whatever the test gives, so the colour checks have known
    // values.
    XSpinner* Make(XMessage attrs, XRect frame = XRect(10, 10, 110, 34)) {
        auto* s = new XSpinner();
        XRect given;
        if (attrs.FindRect("frame", &given) != kXOk) attrs.AddRect("frame", frame);
        attrs.AddColor("backcolor", XColor(0, 0, 0, 255));
        attrs.AddColor("forecolor", XColor(255, 255, 255, 255));
        s->Configure(attrs);
        host->AddView(s);
        return s;
    }
    // The message carries the bare address of the parameter, so the spinner works on the test's
    // own object and its changes can be read there.
    XMessage Bound(XParam* p) {
        XMessage m(0);
        m.AddPointer("param", p);
        return m;
    }

    XParamDesc row;
    XNumericParam* gain = nullptr;
    XQView* host = nullptr;
};

TEST_F(Spinners, PlainLayoutStacksTheButtonsAtTheRight) {
    XSpinner* s = Make(Bound(gain));
    EXPECT_FALSE(s->IsFancy());
    EXPECT_EQ(s->ButtonWidth(), 12);
    ASSERT_NE(s->UpButton(), nullptr);
    ASSERT_NE(s->DownButton(), nullptr);
    ASSERT_NE(s->Editor(), nullptr);
    // The buttons split the height of 24 into two halves of 12 and stand against the right edge:
    // 100 - 12 = 88.
    EXPECT_EQ(s->UpButton()->Frame(), XRect(88, 0, 100, 12));
    EXPECT_EQ(s->DownButton()->Frame(), XRect(88, 12, 100, 24));
    EXPECT_EQ(s->UpButton()->Label(), "+");
    EXPECT_EQ(s->DownButton()->Label(), "-");
    EXPECT_STREQ(s->UpButton()->Name(), "spinner_upbtn");
    EXPECT_STREQ(s->DownButton()->Name(), "spinner_downbtn");
    EXPECT_TRUE(s->UpButton()->HasNoFocus());
    // The editor gets what the buttons leave, less the separator of 2: 100 - 12 - 2 = 86.
    EXPECT_EQ(s->Editor()->Frame(), XRect(0, 0, 86, 24));
    EXPECT_STREQ(s->Editor()->Name(), "spinner_textedit");
    EXPECT_TRUE(s->Editor()->EditBox()->IsInSpinner());
    EXPECT_EQ(dynamic_cast<XTimeEdit*>(s->Editor()), nullptr);
    EXPECT_EQ(s->Editor()->Param(), gain);
    EXPECT_EQ(s->Editor()->Text(), "5");
    // The editor's background is the spinner's foreground colour.
    EXPECT_EQ(s->Editor()->BackColor(), XColor(255, 255, 255, 255));
}

TEST_F(Spinners, PlusAndMinusStepTheParameterAndTheEditorFollows) {
    XSpinner* s = Make(Bound(gain));
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(s->UpButton()));
    // A click does not change the value directly. The step travels as a message, so the
    // application has to dispatch until it arrives.
    ASSERT_TRUE(DispatchUntil(App(), [&] { return gain->Value() == 6.0; }));
    EXPECT_EQ(s->Editor()->Text(), "6");
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(s->DownButton()));
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(s->DownButton()));
    // Both clicks are queued before dispatching, and the value must fall by two, from 6 to 4, so
    // neither message may be lost or merged with the other.
    ASSERT_TRUE(DispatchUntil(App(), [&] { return gain->Value() == 4.0; }));
    EXPECT_EQ(s->Editor()->Text(), "4");

    // The editor commits typed text to the parameter, and steps with the arrow keys.
    XPoint p(2, 2);
    s->Editor()->EditBox()->LocalToWindowPoint(p);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(p.x, p.y));
    // Selecting the text makes the typed 9 replace the 4 instead of joining it.
    s->Editor()->SelectAll();
    QTest::keyClick(host, '9');
    QTest::keyClick(host, Qt::Key_Return);
    // Return commits within the key event itself, so no dispatching is needed before the value is
    // read.
    EXPECT_EQ(gain->Value(), 9.0);
}

TEST_F(Spinners, RetargetingSendsTheStepsElsewhere) {
    // This spinner has not been configured, so it has no buttons yet whose target could be set,
    // and even a valid handler is refused.
    XSpinner* unbuilt = new XSpinner();
    Recorder other;
    App().AddHandler(&other);
    EXPECT_EQ(unbuilt->SetTarget(&other, nullptr), kXErrMissing);
    delete unbuilt;

    XSpinner* s = Make(Bound(gain));
    EXPECT_EQ(s->SetTarget(nullptr, nullptr), kXErrMissing);
    EXPECT_EQ(s->SetTarget(&other, nullptr), kXOk);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(s->UpButton()));
    ASSERT_TRUE(DispatchUntil(App(), [&] { return other.Count(kXMsgStepUp) == 1; }));
    // The message still names the bound parameter, so the new target knows what to step. The
    // spinner itself no longer does it, and the value stays at 5.
    EXPECT_EQ(other.Last(kXMsgStepUp)->GetPointer("param"), gain);
    EXPECT_EQ(gain->Value(), 5.0);
    // The recorder is a local object, so it leaves the application's handlers before it goes out
    // of scope.
    App().RemoveHandler(&other);
}

TEST_F(Spinners, TimeParametersGetAnSmpteTimeEdit) {
    // The time unit of the row makes the spinner choose a time editor, where the integer rows
    // above give a plain one.
    XParamDesc timeRow = th::test::ParamRow("Pos", kXUnitTime, 0, 1e9);
    XTimeParam pos(&timeRow);
    XSpinner* s = Make(Bound(&pos), XRect(10, 10, 160, 34));
    auto* edit = dynamic_cast<XTimeEdit*>(s->Editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->TimeFormat(), kXTimeSMPTE);
    EXPECT_EQ(edit->Text(), "00:00:00:00");
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(s->UpButton()));
    // One step is one frame, the last field of the SMPTE text. The wait is on the editor's text,
    // so it covers the parameter and the display following it.
    ASSERT_TRUE(DispatchUntil(App(), [&] { return edit->Text() == "00:00:00:01"; }));
}

TEST_F(Spinners, WithoutAParameterItBuildsATextEditorAndIgnoresSteps) {
    XMessage attrs(0);
    // The spinner passes these style words on to the edit box of the editor it builds.
    attrs.AddString("style", "numeric, readonly");
    XSpinner* s = Make(attrs);
    ASSERT_NE(s->Editor(), nullptr);
    EXPECT_EQ(dynamic_cast<XTimeEdit*>(s->Editor()), nullptr);
    EXPECT_EQ(s->Editor()->Param(), nullptr);
    EXPECT_TRUE(s->Editor()->EditBox()->IsNumeric());
    EXPECT_TRUE(s->Editor()->EditBox()->IsReadOnly());
    XMessage up(kXMsgStepUp);
    // The messages are handed over directly, without the queue. With no parameter there is nothing
    // to step, and a null message must be tolerated as well.
    s->MessageReceived(&up);
    XMessage down(kXMsgStepDown);
    s->MessageReceived(&down);
    s->MessageReceived(nullptr);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(s->UpButton()));
    // Nothing is expected to change, so there is no condition to wait for, and a few rounds are
    // run to let the click's message arrive.
    DispatchRounds(App());
    HostImage(host);
}

TEST_F(Spinners, FancyLookUsesTheSkinPictures) {
    // The pictures have to be there before the spinner is configured, because that is when it
    // decides between the two looks.
    AddSpinnerPictures(true);
    XMessage attrs = Bound(gain);
    attrs.AddString("style", "fancyRender");
    XSpinner* s = Make(attrs, XRect(10, 10, 110, 60));
    ASSERT_TRUE(s->IsFancy());
    // The height of the pictures, 30, replaces the 50 of the template's frame.
    EXPECT_EQ(s->Height(), 30);
    EXPECT_EQ(s->DownButton()->Frame(), XRect(0, 0, 16, 30));
    // In this look the minus button stands at the left and the plus button at the right, each as
    // wide as its picture: 100 - 18 = 82.
    EXPECT_EQ(s->UpButton()->Frame(), XRect(82, 0, 100, 30));
    // The editor fills the space between the buttons, from 16 to 82, and keeps 4 pixels free above
    // and below: 30 - 4 = 26.
    EXPECT_EQ(s->Editor()->Frame(), XRect(16, 4, 82, 26));
    EXPECT_EQ(s->FieldRect(), XRect(16, 0, 82, 29));
    EXPECT_FALSE(s->Editor()->HasFrame());
    EXPECT_EQ(s->Editor()->BackColor(), XColor(48, 47, 37, 255));
    EXPECT_TRUE(s->UpButton()->Label().isEmpty());

    // The pictures and the field's grey bands show.
    const QImage image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(10, 10, 26, 40), Qt::blue), 16 * 30);
    EXPECT_EQ(CountColor(image, XRect(92, 10, 110, 40), Qt::red), 18 * 30);
    // Image points are host points, 10 more than the spinner's own. The strip is thus row 2 of the
    // field, and its 66 pixels are the full width between the buttons, 82 - 16.
    EXPECT_EQ(CountColor(image, XRect(26, 12, 92, 13), QColor(52, 57, 58)), 66);
    EXPECT_EQ(CountColor(image, XRect(26, 10, 92, 11), QColor(10, 10, 10)), 66);
}

TEST_F(Spinners, FancyLookFallsBackWhenAPictureIsMissing) {
    AddSpinnerPictures(false);
    XMessage attrs = Bound(gain);
    attrs.AddString("style", "FANCYRENDER");
    XSpinner* s = Make(attrs);
    // One missing picture out of four is enough to give up the whole fancy look. The capitals in
    // the style are not the cause, since style words match in either case.
    EXPECT_FALSE(s->IsFancy());
    EXPECT_EQ(s->Height(), 24);
    EXPECT_EQ(s->UpButton()->Frame(), XRect(88, 0, 100, 12));
    EXPECT_EQ(s->UpButton()->Label(), "+");
}

// Template attributes that are missing, negative or out of range give defaults or held
// values, never a crash.
TEST_F(Spinners, TemplateAttributesTable) {
    // A negative width gives the default, while a separator of 0 is a valid choice and is kept.
    // Widths that are too large are cut to the spinner's own width of 100.
    struct Case {
        const char* name;
        std::function<void(XMessage&)> fill;
        int32 buttonWidth;
        int32 separatorWidth;
    };
    const Case cases[] = {
        {"defaults", [](XMessage&) {}, 12, 2},
        {"given",
         [](XMessage& m) {
             m.AddInt32("buttonwidth", 20);
             m.AddInt32("separatorwidth", 0);
         },
         20, 0},
        {"negative",
         [](XMessage& m) {
             m.AddInt32("buttonwidth", -30);
             m.AddInt32("separatorwidth", -1);
         },
         12, 2},
        {"too wide",
         [](XMessage& m) {
             m.AddInt32("buttonwidth", 5000);
             m.AddInt32("separatorwidth", 2000000000);
         },
         100, 100},
        {"style noise", [](XMessage& m) { m.AddString("style", ",,%s%n, bogus ,"); }, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMessage attrs = Bound(gain);
        c.fill(attrs);
        XSpinner* s = Make(attrs);
        EXPECT_EQ(s->ButtonWidth(), c.buttonWidth);
        EXPECT_EQ(s->SeparatorWidth(), c.separatorWidth);
        // None of the rows sets these colours, so the defaults must show whatever else the
        // template holds.
        EXPECT_EQ(s->SpinnerColor(0), XColor(100, 100, 100, 255));
        EXPECT_EQ(s->SpinnerColor(6), XColor(100, 100, 0, 255));
        // The editor never gets an inverted frame.
        EXPECT_LE(s->Editor()->Frame().left, s->Editor()->Frame().right);
        HostImage(host);
        // Removing a view from the host leaves it to the caller, so it is deleted here before the
        // next row builds its own.
        host->RemoveView(s);
        delete s;
    }
    // A zero-height spinner still builds its children.
    XSpinner* flat = Make(Bound(gain), XRect(10, 10, 110, 10));
    // The default button width follows the height, half of 24 being 12 above, so a height of 0
    // gives 0.
    EXPECT_EQ(flat->ButtonWidth(), 0);
    EXPECT_NE(flat->Editor(), nullptr);
}

}  // namespace

// Text views: value texts, the disabled look, multi-line heights, drawing with shadows,
// dragging, auto-show and taps.
#include "qt/views/XTextView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>

#include "ParamTestSupport.h"
#include "QtViewTestSupport.h"
#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XQtAppGlue.h"

namespace {

// Checks XTextView at two levels. Some tests use a bare view on the stack and read its state
// directly, while others put a view into a shown XQView and look at the painted pixmap, routed
// mouse events or visibility. Bound views share an XNumericParam with the test, which changes it
// to drive the view or reads it back after a drag. Views added to a host stay the test's to free:
// each is removed from the host, then deleted.
XQtApplication& App() {
    return th::test::FrameworkApp("textview");
}

XParamDesc Desc(const char* name, int32 unit, double min, double max) {
    return th::test::ParamRow(name, unit, min, max);
}

class TextViews : public ::testing::Test {
protected:
    // The application object has to exist before a test creates an XQView, since Qt allows no
    // widget without one. Template defaults outlive the views that set them, so they are reset to
    // keep one test's colours and styles out of the next.
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
    }
};

TEST_F(TextViews, BoundViewsShowTheValueText) {
    const XParamDesc d = Desc("power", kXUnitOnOff, 0, 1);
    XNumericParam power(&d);
    power.SetValue(1, false);
    XTextView t;
    t.SetLabel("Label");
    EXPECT_EQ(t.DisplayText(), QString("Label"));
    t.SetParam(&power);
    XString expected;
    // The expected text comes from the application's own translation of the value 1, so the test
    // doesn't depend on its wording. The later check against "Label" shows that the binding
    // replaced the label.
    App().Translate(expected, &power, 1.0f);
    EXPECT_EQ(t.DisplayText(), QString(expected.CStr()));
    EXPECT_NE(t.DisplayText(), QString("Label"));
    EXPECT_TRUE(t.IsTransparent());
    EXPECT_FALSE(t.TapRequest());
    EXPECT_FALSE(t.IsEnabled());
    t.SetParam(nullptr);
}

TEST_F(TextViews, DisabledLookAndTextHeights) {
    // The same shift applies to all three colour channels and alpha is kept. Here each gains 100;
    // in the second case each loses 100, stopping at 0; in the third the gain is only 55, because
    // green reaches 255 from 200.
    EXPECT_EQ(XTextView::DisabledColor(XColor(0, 128, 0, 255)), XColor(100, 228, 100, 255));
    EXPECT_EQ(XTextView::DisabledColor(XColor(200, 0, 0, 77)), XColor(100, 0, 0, 77));
    EXPECT_EQ(XTextView::DisabledColor(XColor(0, 200, 0, 255)), XColor(55, 255, 55, 255));

    XTextView t;
    const int line = t.FontHeight() + 5;
    struct Case {
        const char* text;
        int lines;
    };
    // Only "\r\n" separates lines, and only lines with text add height: a break at the start or
    // end leaves one line, and so does a lone "\n".
    for (const Case& c : {Case{"one", 1}, Case{"a\r\nb", 2}, Case{"a\r\nb\r\nc", 3}, Case{"a\r\n", 1},
                          Case{"\r\nabc", 1}, Case{"a\nb", 1}})
        EXPECT_EQ(t.TextHeight(c.text), c.lines * line) << c.text;
    // Empty text yields -1 rather than a height of zero, so a caller must test for it before using
    // the result as a size.
    EXPECT_EQ(t.TextHeight(""), -1);
}

TEST_F(TextViews, DrawsAlignedShadowedLabels) {
    XQView host;
    host.resize(200, 60);
    host.show();
    auto* t = new XTextView();
    XMessage attrs(0);
    attrs.AddString("style", "nonTransparent");
    attrs.AddBool("drawShadow", true);
    attrs.AddString("font", "arial,20,1,0,0");
    t->Configure(attrs);
    t->SetFrame(XRect(10, 10, 190, 50));
    t->SetForeColor(XColor(255, 255, 255, 255));
    t->SetBackColor(XColor(0, 0, 255, 255));
    t->SetJustification(2);
    t->SetLabel("WWW");
    host.AddView(t);
    host.FlushUpdate();
    EXPECT_EQ(t->LastDrawnText(), QString("WWW"));
    const QImage image = host.WidgetPort()->Pixmap()->toImage();
    int white = 0, shadow = 0, leftInk = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 190; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The blue background has no red or green, so high values in both can only come from
            // the white text. Fainter edge pixels are left out.
            if (c.red() > 200 && c.green() > 200) {
                ++white;
                if (x < 100) ++leftInk;
            }
            // The equality decides: only the exact grey 102,102,102 counts as shadow. Edges
            // blending white into the blue background keep blue at 255, so they can't be mistaken
            // for it.
            if (c.red() > 60 && c.red() < 140 && c.blue() < 160 && c == QColor(102, 102, 102)) ++shadow;
        }
    EXPECT_GT(white, 20);
    EXPECT_GT(shadow, 0);
    EXPECT_EQ(leftInk, 0);  // right-aligned
    EXPECT_EQ(image.pixelColor(12, 12), QColor(0, 0, 255));
    host.RemoveView(t);
    delete t;
}

TEST_F(TextViews, PressesWithoutTrackMouseGoToTheParent) {
    XQView host;
    host.resize(200, 100);
    host.show();
    struct Parent : XView {
        Parent() : XView(XRect(0, 0, 200, 100)) {}
        bool IsEnabled() override { return true; }
        bool MouseDown(const XPoint& p, int) override {
            pressed = p;
            return true;
        }
        // Starts at a point outside the view, so a press that never arrives can't pass for a real
        // one.
        XPoint pressed{-9, -9};
    };
    auto* parent = new Parent();
    auto* label = new XTextView();
    label->SetFrame(XRect(20, 20, 80, 40));
    parent->AddChild(label);
    host.AddView(parent);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 25), QPointF(host.mapToGlobal(QPoint(30, 25))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &press);
    // The point is inside the label, yet the parent gets 30,25 and not 10,5, the offset from the
    // label's corner.
    EXPECT_EQ(parent->pressed, XPoint(30, 25));
    EXPECT_EQ(host.CapturedView(), parent);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 25), QPointF(host.mapToGlobal(QPoint(30, 25))),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &release);
    host.RemoveView(parent);
    delete parent;
}

TEST_F(TextViews, TallTrackingViewsStepTheirParameterBothWays) {
    const XParamDesc d = Desc("fine", kXUnitInteger, 0, 100);
    XNumericParam fine(&d);
    fine.SetValue(50, false);
    XTextView t;
    XMessage attrs(0);
    attrs.AddPointer("param", &fine);
    // Tracking is what enables the view: a bound text view without it reports itself disabled, as
    // the value text test shows.
    attrs.AddBool("trackmouse", true);
    t.Configure(attrs);
    // With this height and a range of 0 to 100 the step scale is 1, so a pixel of movement changes
    // the value by one.
    t.SetFrame(XRect(0, 0, 20, 101));
    EXPECT_TRUE(t.IsEnabled());
    EXPECT_EQ(t.CursorAt(XPoint(1, 1)), 8);
    EXPECT_FLOAT_EQ(t.StepScale(), 1.0f);
    EXPECT_TRUE(t.MouseDown(XPoint(5, 50), 1));
    EXPECT_TRUE(t.IsDragging());
    t.MouseMoved(XPoint(9, 40), 1);
    EXPECT_EQ(fine.Value(), 56);  // +10 for 10 pixels up, then -4 for 4 to the right
    t.MouseUp(XPoint(9, 40), 1);
    EXPECT_FALSE(t.IsDragging());
    t.SetParam(nullptr);
}

TEST_F(TextViews, AutoShowViewsAppearOnApprovedChanges) {
    XQView host;
    host.resize(100, 50);
    host.show();
    const XParamDesc d = Desc("vol", kXUnitInteger, 0, 10);
    XNumericParam vol(&d);
    auto* t = new XTextView();
    XMessage attrs(0);
    attrs.AddPointer("param", &vol);
    attrs.AddString("style", "AutoShow, multiline");
    t->Configure(attrs);
    EXPECT_TRUE(t->IsAutoShow());
    EXPECT_TRUE(t->IsMultiline());
    t->SetFrame(XRect(0, 0, 80, 10));
    host.AddView(t);
    EXPECT_TRUE(t->IsHidden());
    vol.SetValue(3, true);  // not approved: stays hidden
    EXPECT_TRUE(t->IsHidden());
    vol.SetValueApproved(4, true);
    EXPECT_FALSE(t->IsHidden());
    // Delivers the auto-show pulse by hand, so the test needn't wait for a timer to hide the view
    // again.
    t->HandlePulse(kXPulseTextAutoShow);
    EXPECT_TRUE(t->IsHidden());

    // A multiline label grows to its lines when shown.
    t->SetLabel("a\r\nb");
    // The view is hidden at this point, so the new label only marks the layout as stale; the frame
    // keeps its height of 10 until SetVisible works it out.
    EXPECT_TRUE(t->NeedsLayout());
    t->SetVisible(true);
    EXPECT_FALSE(t->NeedsLayout());
    EXPECT_EQ(t->Frame().Height(), 2 * (t->FontHeight() + 5));

    // A tap with the tap request set answers the view.
    t->SetTapRequest(true);
    EXPECT_EQ(t->Click(XPoint(1, 1)), t);
    t->SetTapRequest(false);
    EXPECT_EQ(t->Click(XPoint(1, 1)), nullptr);
    // The view is still bound here, so it must be deleted before vol goes out of scope.
    host.RemoveView(t);
    delete t;
}

}  // namespace

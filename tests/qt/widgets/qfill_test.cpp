// The fill widget: built by a template's "widget:XQFill" block, it shows itself only while
// its parameter's value (truncated toward zero) equals its show value, and paints its area
// in its foreground colour.
#include "qt/widgets/XQFill.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "ParamTestSupport.h"
#include "QtViewTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

// Builds an XQFill from template text and checks that it is visible only while its parameter, cut
// to a whole number, equals its show value. SetUp registers two parameters by path and shows a
// host; Build applies a template to that host, and the fill finds its parameter through the path
// in "showParam". After that, each write to the bound parameter is expected to show or hide the
// fill at once.
class FillWidget : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        th::test::FrameworkApp("qfill");
        InstallWidgetControls();
        InitGuiModule();
    }
    void SetUp() override {
        row = th::test::ParamRow("mode", 0, -5.0, 5.0, 0.0, 11);
        mode = new XNumericParam(&row);
        // Registered before a template is applied, because the fill looks its parameter up by this
        // path.
        ASSERT_TRUE(mode->Register("%s", "fill\\mode"));
        other = new XNumericParam(&row);
        ASSERT_TRUE(other->Register("%s", "fill\\other"));
        host = th::test::ShowHost(200, 100);
    }
    void TearDown() override {
        // The host goes first and takes the fill, its child widget, with it, so no fill is left
        // watching a parameter that is deleted next.
        th::test::DeleteHost(host);
        delete mode;
        delete other;
    }
    // The properties must end in a newline, as the closing brace is appended directly. The result
    // is null if the template produced no fill.
    XQFill* Build(const std::string& properties) {
        const std::string name = "Fill" + std::to_string(++serial) + ".txt";
        th::test::AddTemplate(name.c_str(), "view:basic\n\nwidget:XQFill\n{\n" + properties + "}\n");
        host->ApplyTemplate(name.c_str());
        return host->findChild<XQFill*>();
    }

    XParamDesc row;
    XNumericParam* mode = nullptr;
    XNumericParam* other = nullptr;
    XQView* host = nullptr;
    // Static, because every test gets a new fixture: the count runs on, and no two templates share
    // a name.
    static int serial;
};
int FillWidget::serial = 0;

TEST_F(FillWidget, ShowsAtItsValueAndPaintsItsColour) {
    // Set before the fill exists, so it has to read the current value when it is bound; 2.9 is cut
    // to 2 and matches.
    mode->SetValue(2.9, true);
    XQFill* fill = Build("frame = 10,10,60,40\nforecolor = 255,0,0\nshowValue = 2\nshowParam = \"fill\\mode\"\n");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->parentWidget(), host);
    // The template gives edges, not a size: 60 - 10 = 50 wide and 40 - 10 = 30 high.
    EXPECT_EQ(fill->geometry(), QRect(10, 10, 50, 30));
    EXPECT_EQ(fill->ShowValue(), 2);
    // The getter answers only the part before the backslash, although the whole path was used for
    // binding.
    EXPECT_EQ(fill->ShowParam(), QString("fill"));
    EXPECT_TRUE(fill->isVisible());
    fill->show();
    fill->FlushUpdate();
    EXPECT_EQ(fill->grab().toImage().pixel(25, 15), qRgb(255, 0, 0));

    struct Step {
        double value;
        bool shown;
    };
    // The steps alternate between hidden and shown, so each one needs a real change; -0.5 becomes
    // 0 and 2.5 becomes 2.
    const Step steps[] = {{3.0, false}, {2.0, true}, {-0.5, false}, {2.5, true}};
    for (const Step& s : steps) {
        mode->SetValue(s.value, true);
        EXPECT_EQ(fill->isVisible(), s.shown) << s.value;
    }
    // Another parameter changes nothing.
    other->SetValue(4.0, true);
    EXPECT_TRUE(fill->isVisible());
}

TEST_F(FillWidget, ParameterBeforeValueHidesUntilTheValueIsWritten) {
    mode->SetValue(0.0, true);
    XQFill* fill = Build("showParam = \"fill\\mode\"\n");
    ASSERT_NE(fill, nullptr);
    // Without "showValue" the show value is -1, which the parameter's 0 does not match.
    EXPECT_EQ(fill->ShowValue(), -1);
    EXPECT_FALSE(fill->isVisible());
    fill->SetShowValue(0);
    EXPECT_TRUE(fill->isVisible());

    // Rebinding stops the old parameter's notifications.
    fill->SetShowParam("fill\\other");
    EXPECT_EQ(fill->BoundParam(), other);
    other->SetValue(0.0, true);
    EXPECT_TRUE(fill->isVisible());
    // Were the old parameter still watched, its 1 would differ from the show value 0 and hide the
    // fill.
    mode->SetValue(1.0, true);
    EXPECT_TRUE(fill->isVisible());
    other->SetValue(1.0, true);
    EXPECT_FALSE(fill->isVisible());

    // An unknown path leaves it without a parameter.
    fill->SetShowParam("fill\\none");
    EXPECT_EQ(fill->BoundParam(), nullptr);
    EXPECT_EQ(fill->ShowParam(), QString());
}

}  // namespace

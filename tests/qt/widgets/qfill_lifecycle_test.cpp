// The fill widget beyond its template: a hidden fill paints nothing even when its parent
// repaints, codes other than the value changes leave it alone, a parameter that goes away is
// never used again, and instances come from the widget's own pool.
#include "qt/widgets/XQFill.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ParamTestSupport.h"
#include "QtViewTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XGraphicsPort.h"

namespace {

class FillLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::FrameworkApp("qfill-lifecycle");
        row = th::test::ParamRow("state", 0, 0.0, 3.0, 0.0, 4);
    }
    XParamDesc row;
};

TEST_F(FillLifecycle, HiddenFillPaintsNothing) {
    XNumericParam state(&row);
    ASSERT_TRUE(state.Register("%s", "filllife\\state"));
    auto* fill = new XQFill();
    fill->resize(20, 20);
    QPalette pal = fill->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    fill->setPalette(pal);
    fill->SetShowValue(1);
    fill->SetShowParam("filllife\\state");
    EXPECT_FALSE(fill->isVisible());

    // Painted directly into a port while hidden: nothing.
    XPixmapPort port(20, 20);
    port.Pixmap()->fill(Qt::black);
    fill->DrawBackground(&port);
    EXPECT_EQ(port.Pixmap()->toImage().pixel(10, 10), qRgb(0, 0, 0));

    // Other codes leave the visibility alone; the value change shows it.
    fill->ParamChanged(1000002, &state, 0);
    EXPECT_FALSE(fill->isVisible());
    state.SetValue(1.0, true);
    EXPECT_TRUE(fill->isVisible());
    delete fill;
}

TEST_F(FillLifecycle, ParameterGoingAwayIsForgotten) {
    auto* state = new XNumericParam(&row);
    ASSERT_TRUE(state->Register("%s", "filllife\\gone"));
    auto* fill = new XQFill();
    fill->SetShowValue(0);
    fill->SetShowParam("filllife\\gone");
    EXPECT_EQ(fill->BoundParam(), state);
    delete state;
    EXPECT_EQ(fill->BoundParam(), nullptr);
    fill->SetShowValue(2);  // no parameter: nothing to read
    delete fill;            // and nothing to stop observing
}

TEST_F(FillLifecycle, CreatorBuildsNamedFills) {
    QWidget parent;
    QWidget* w = CreateXQFill(&parent, "lamp");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), "XQFill");
    EXPECT_EQ(w->objectName(), QString("lamp"));
    EXPECT_EQ(w->parentWidget(), &parent);
    EXPECT_TRUE(w->setProperty("showValue", 3));
    EXPECT_EQ(w->property("showValue").toInt(), 3);
}

}  // namespace

// Proves the Qt 6 toolchain: a real widget painted on the offscreen platform.
#include "QtTestApp.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Paints a 40 by 20 widget half red and half blue, then reads one pixel from each half of the
// grabbed image. grab() renders without showing the widget; QtApp() runs first because Qt needs an
// application object before a widget.
class TwoColourWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), QColor(255, 0, 0));
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), QColor(0, 0, 255));
    }
};

TEST(QtToolkit, PaintsWidgetOffscreen) {
    th::test::QtApp();
    TwoColourWidget w;
    w.resize(40, 20);
    const QImage img = w.grab().toImage();
    ASSERT_EQ(img.width(), 40);
    EXPECT_EQ(img.pixelColor(5, 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(35, 10), QColor(0, 0, 255));
}

}  // namespace

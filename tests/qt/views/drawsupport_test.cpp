// Drawing support: colour shades, text placement, translucent fills (also larger than an
// offscreen port), bevels and 3-D frames, checked on the pixels of a pixmap port.
#include "qt/views/XDrawSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "QtTestApp.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XView.h"

namespace {

QRgb Rgb(const XColor& c) {
    return qRgb(c.red, c.green, c.blue);
}

class FontCounter : public XView {
public:
    void FontChanged() override { ++changes; }
    int changes = 0;
};

// A pixmap port that counts the copies from other ports drawn onto it.
class CopyCountingPort : public XPixmapPort {
public:
    using XPixmapPort::XPixmapPort;
    void DrawPort(XGraphicsPort* sourcePort, const XRect* source, const XRect* destination, int rasterOp) override {
        ++copies;
        XPixmapPort::DrawPort(sourcePort, source, destination, rasterOp);
    }
    int copies = 0;
};

// A view drawing into a white pixmap port of its own.
class DrawSupport : public ::testing::Test {
protected:
    void SetUp() override { th::test::QtApp(); }

    CopyCountingPort* MakePort(int w, int h) {
        auto* made = new CopyCountingPort(w, h);
        port.reset(made);
        view.SetPort(port.get());
        port->Begin();
        port->SetForeColor(XColor(255, 255, 255));
        const XRect all(0, 0, w, h);
        port->FillRect(&all);
        port->End();
        return made;
    }
    QImage Image() { return port->Pixmap()->toImage(); }

    std::unique_ptr<XPixmapPort> port;
    XView view;
};

TEST(ColourShades, Table) {
    XColor c(230, 100, 10, 7);
    c.AdjustBrightness(50);
    EXPECT_EQ(c, XColor(255, 125, 35, 7));
    c = XColor(30, 100, 200);
    c.AdjustBrightness(-50);
    EXPECT_EQ(c, XColor(0, 70, 170));
    c = XColor(200, 100, 0);
    c.ScalePercent(150);
    EXPECT_EQ(c, XColor(255, 150, 0));
    c = XColor(200, 100, 0);
    c.ScalePercent(-50);
    EXPECT_EQ(c, XColor(100, 50, 0));
    EXPECT_EQ(XColor::TowardGrey(XColor(245, 245, 245), 0.6f), XColor(197, 197, 197));
    EXPECT_EQ(XColor::TowardGrey(XColor(1, 2, 3, 9), 0.0f), XColor(127, 127, 127, 9));
    XColor out;
    const XColor a(0, 0, 0, 0), b(200, 100, 50, 255);
    EXPECT_EQ(BlendColor(out, a, b, 1.5f), b);
    EXPECT_EQ(BlendColor(out, a, b, -1.0f), a);
    EXPECT_EQ(BlendColor(out, a, b, 0.5f), XColor(100, 50, 25, 127));
}

TEST_F(DrawSupport, TextBoundsPlaceOneLineByJustification) {
    XView bare;
    EXPECT_EQ(bare.TextWidth("abc"), 20);  // no port
    XRect r(0, 0, 100, 20);
    bare.TextBounds("abc", r);  // no font: 1 pixel wide, 10 high
    EXPECT_EQ(r, XRect(0, 0, 2, 10));

    MakePort(120, 40);
    view.ApplyColorsToPort();
    XFont* font = view.Font();
    ASSERT_NE(font, nullptr);
    const QString text("Level");
    const int c = font->TextWidth(text);
    const int h = font->Height();
    EXPECT_EQ(view.TextWidth("Level"), c);
    EXPECT_EQ(view.TextWidthN("LevelXYZ", 5), c);

    struct Case {
        uint8 justify;
        XRect expected;
    } cases[] = {
        {0, XRect(0, 0, c + 1, h)},
        {1, XRect((100 + 1) / 2 - (c + 1) / 2, 0, (100 + 1) / 2 - (c + 1) / 2 + c + 1, h)},
        {2, XRect(100 - c - 1, 0, 100, h)},
    };
    for (const Case& k : cases) {
        view.SetJustification(k.justify);
        view.ApplyColorsToPort();
        XRect box(0, 0, 100, 20);
        view.TextBounds(text, box);
        EXPECT_EQ(box, k.expected) << int(k.justify);
        // Text wider than the rectangle stays left-aligned.
        XRect narrow(5, 0, 5 + c - 1, 20);
        view.TextBounds(text, narrow);
        EXPECT_EQ(narrow.left, 5) << int(k.justify);
    }
    // Empty text: a one-pixel box at the justified place.
    struct Empty {
        uint8 justify;
        XRect expected;
    } empties[] = {{0, XRect(10, 0, 11, h)}, {1, XRect(60, 0, 61, h)}, {2, XRect(109, 0, 110, h)}};
    for (const Empty& e : empties) {
        view.SetJustification(e.justify);
        view.ApplyColorsToPort();
        XRect box(10, 0, 110, 20);
        view.TextBounds(QString(), box);
        EXPECT_EQ(box, e.expected) << int(e.justify);
    }
}

TEST_F(DrawSupport, TextIsDrawnInsideItsBox) {
    MakePort(120, 40);
    view.SetJustification(2);
    view.ApplyColorsToPort();
    port->Begin();
    port->SetForeColor(XColor(0, 0, 0));
    view.DrawTextInRect("WWW", XRect(0, 0, 120, 40));
    port->End();
    const QImage img = Image();
    XRect box(0, 0, 120, 40);
    view.TextBounds("WWW", box);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (qGray(img.pixel(x, y)) < 128) (box.Contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

TEST_F(DrawSupport, SetFontTellsTheViewOnlyOnChange) {
    FontCounter v;
    XFont* f = XFontRegistry::GetFont("verdana", 11, false, false, false);
    v.SetFont(v.Font());
    EXPECT_EQ(v.changes, 0);
    v.SetFont(f);
    v.SetFont(f);
    EXPECT_EQ(v.changes, 1);
    EXPECT_EQ(v.Font(), f);
}

TEST_F(DrawSupport, OpaqueFillNeedsNoOffscreenPort) {
    MakePort(50, 50);
    XPixmapPort* taken[3] = {AcquireOffscreenPort(), AcquireOffscreenPort(), AcquireOffscreenPort()};
    port->Begin();
    view.SetPortForeColorRGBA(255, 0, 0);
    view.FillRectAlpha(XRect(0, 0, 10, 10), 255);
    // Translucent fills need one: without a free port nothing is drawn.
    view.FillRectAlpha(XRect(20, 20, 30, 30), 128);
    port->End();
    for (XPixmapPort* p : taken) ReleaseOffscreenPort(p);
    const QImage img = Image();
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(25, 25), qRgb(255, 255, 255));
}

TEST_F(DrawSupport, TranslucentFillBlendsOnce) {
    MakePort(60, 40);
    port->Begin();
    view.SetPortForeColor(0xFF000000u);  // black, packed
    view.FillRectAlpha(XRect(10, 10, 50, 30), 128);
    port->End();
    const QImage img = Image();
    const int g = qGray(img.pixel(20, 20));
    EXPECT_NEAR(g, 127, 2);
    EXPECT_EQ(img.pixel(9, 20), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(50, 20), qRgb(255, 255, 255));
    // The offscreen pool is complete again.
    XPixmapPort* p[3] = {AcquireOffscreenPort(), AcquireOffscreenPort(), AcquireOffscreenPort()};
    for (XPixmapPort* q : p) EXPECT_NE(q, nullptr);
    for (XPixmapPort* q : p) ReleaseOffscreenPort(q);
}

TEST_F(DrawSupport, TranslucentFillLargerThanTheOffscreenPortCoversEachPixelOnce) {
    XPixmapPort* probe = AcquireOffscreenPort();
    ASSERT_NE(probe, nullptr);
    const int ow = probe->Bounds().Width();
    const int oh = probe->Bounds().Height();
    ReleaseOffscreenPort(probe);
    // Two pieces across and down, within what a port's pixmap holds (the desktop's size).
    const int w = std::min(ow * 2 + 7, XBackingSizeLimit().width());
    const int h = std::min(oh + 5, XBackingSizeLimit().height());
    ASSERT_GT(w, ow);
    ASSERT_GT(h, oh);
    MakePort(w, h);
    port->Begin();
    view.SetPortForeColorRGBA(0, 0, 0);
    view.FillRectAlpha(XRect(0, 0, w, h), 100);
    port->End();
    const QImage img = Image();
    const QRgb expected = img.pixel(0, 0);
    EXPECT_NEAR(qGray(expected), 255 - 100, 3);
    const int xs[] = {0, ow - 1, ow, std::min(2 * ow - 1, w - 1), std::min(2 * ow, w - 1), w - 1};
    const int ys[] = {0, oh - 1, oh, h - 1};
    for (int x : xs)
        for (int y : ys) EXPECT_EQ(img.pixel(x, y), expected) << x << "," << y;
}

TEST_F(DrawSupport, TranslucentFillOfAHugeFrameCoversOnlyThePortAndIsQuick) {
    CopyCountingPort* counting = MakePort(60, 40);
    port->Begin();
    port->SetOrigin(-5, 3);
    view.SetPortForeColorRGBA(0, 0, 0);
    counting->copies = 0;
    view.FillRectAlpha(XRect(-2147483647, -2147483647, 2147483647, 2147483647), 100);
    // The fill is copied piece by piece over the part on the port only: the 60 x 40 pixels
    // take one offscreen piece.
    EXPECT_EQ(counting->copies, 1);
    port->End();
    const QImage img = Image();
    const QRgb expected = img.pixel(0, 0);
    EXPECT_NEAR(qGray(expected), 255 - 100, 3);
    for (const QPoint& at : {QPoint(59, 0), QPoint(0, 39), QPoint(59, 39), QPoint(30, 20)})
        EXPECT_EQ(img.pixel(at), expected) << at.x() << "," << at.y();
}

TEST_F(DrawSupport, BevelEdgesRunFromOuterToInner) {
    MakePort(60, 60);
    const XColor inner(200, 200, 200), outer(20, 20, 20), fill(0, 0, 255);
    port->Begin();
    port->SetForeColor(fill);
    view.DrawBevel(XRect(10, 10, 30, 30), inner, outer, 1);
    port->SetForeColor(fill);
    view.DrawBevel(XRect(10, 40, 40, 58), inner, outer, 3);
    port->End();
    const QImage img = Image();
    // Width 1: the top and left edges only.
    EXPECT_EQ(img.pixel(20, 10), Rgb(outer));
    EXPECT_EQ(img.pixel(10, 20), Rgb(outer));
    EXPECT_EQ(img.pixel(20, 29), Rgb(fill));
    EXPECT_EQ(img.pixel(29, 20), Rgb(fill));
    EXPECT_EQ(img.pixel(20, 20), Rgb(fill));
    // Width 3: three top rows stepping from outer towards inner, two bottom rows.
    EXPECT_EQ(img.pixel(25, 40), Rgb(outer));
    EXPECT_EQ(img.pixel(25, 41), Rgb(XColor(80, 80, 80)));
    EXPECT_EQ(img.pixel(25, 42), Rgb(XColor(140, 140, 140)));
    EXPECT_EQ(img.pixel(25, 43), Rgb(fill));
    EXPECT_EQ(img.pixel(25, 56), Rgb(inner));
    EXPECT_EQ(img.pixel(25, 57), Rgb(XColor(110, 110, 110)));
    EXPECT_EQ(img.pixel(11, 41), Rgb(XColor(80, 80, 80)));  // mitred corner
}

TEST_F(DrawSupport, Frame3DRaisedPressedThinAndFlat) {
    const XColor light = kFrameLight, dark = kFrameDark;
    const XColor lg = XColor::TowardGrey(light, 0.6f), dg = XColor::TowardGrey(dark, 0.5f);
    EXPECT_EQ(lg, XColor(197, 197, 197));
    EXPECT_EQ(dg, XColor(71, 71, 71));
    struct Case {
        uint32 flags;
        XColor outerTopLeft, outerBottomRight, innerTopLeft;
    } cases[] = {
        {0, lg, dg, lg},
        {kFramePressed | kFrameNotPressed, lg, dg, lg},  // still raised
        {kFramePressed, dark, light, dark},
        {kFramePlainInner, lg, dg, light},
        {kFrameThin, light, dark, XColor(0, 0, 200)},
    };
    for (const Case& c : cases) {
        MakePort(40, 40);
        port->Begin();
        port->SetBackColor(XColor(0, 0, 200));
        port->SetForeColor(XColor(1, 2, 3));
        view.DrawFrame3D(XRect(5, 5, 35, 35), c.flags);
        EXPECT_EQ(port->ForeColor(), XColor(1, 2, 3));
        port->End();
        const QImage img = Image();
        EXPECT_EQ(img.pixel(5, 20), Rgb(c.outerTopLeft)) << c.flags;
        EXPECT_EQ(img.pixel(20, 5), Rgb(c.outerTopLeft)) << c.flags;
        EXPECT_EQ(img.pixel(34, 20), Rgb(c.outerBottomRight)) << c.flags;
        EXPECT_EQ(img.pixel(20, 34), Rgb(c.outerBottomRight)) << c.flags;
        EXPECT_EQ(img.pixel(6, 20), Rgb(c.innerTopLeft)) << c.flags;
        EXPECT_EQ(img.pixel(20, 20), qRgb(0, 0, 200)) << c.flags;  // erased inside
    }
    MakePort(40, 40);
    port->Begin();
    port->SetBackColor(XColor(0, 0, 200));
    view.DrawFrame3D(XRect(5, 5, 35, 35), kFrameFlat | kFrameNoFill);
    port->End();
    const QImage img = Image();
    EXPECT_EQ(img.pixel(5, 20), Rgb(dark));
    EXPECT_EQ(img.pixel(34, 20), Rgb(dark));
    EXPECT_EQ(img.pixel(20, 20), qRgb(255, 255, 255));
}

TEST_F(DrawSupport, LinesPicturesAndArrows) {
    MakePort(40, 40);
    QPixmap picture(10, 10);
    picture.fill(Qt::green);
    port->Begin();
    view.SetPortForeColorRGBA(255, 0, 0);
    view.DrawLineXY(0, 0, 9, 0);
    view.DrawImage(&picture, XRect(20, 20, 25, 25));
    view.DrawArrow(10, 30, 7, 0);
    port->End();
    const QImage img = Image();
    EXPECT_EQ(img.pixel(9, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(10, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(22, 22), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(25, 25), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(10, 31), qRgb(255, 0, 0));
}

}  // namespace

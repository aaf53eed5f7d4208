// Graphics ports: pixel checks of every drawing operation on pixmap ports, painting and
// clip rules, the offscreen pool, widget ports (drawn only through the paint event) and
// draw sessions with and without a free offscreen port.
#include "qt/views/XGraphicsPort.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "QtTestApp.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XRegion.h"

namespace {

const XColor kRed(255, 0, 0);
const XColor kGreen(0, 255, 0);
const XColor kBlue(0, 0, 255);
const XColor kWhite(255, 255, 255);
const QColor qBlack(0, 0, 0);
const QColor qRed(255, 0, 0);
const QColor qGreen(0, 255, 0);
const QColor qBlue(0, 0, 255);
const QColor qWhite(255, 255, 255);

class Ports : public ::testing::Test {
protected:
    void SetUp() override { th::test::QtApp(); }

    // A painting port of 40 x 40 cleared to white.
    static std::unique_ptr<XPixmapPort> WhitePort(int w = 40, int h = 40) {
        std::unique_ptr<XPixmapPort> port(XPixmapPort::Create(w, h));
        port->Begin();
        const XRect all(0, 0, w, h);
        port->FillRectColor(&all, kWhite);
        return port;
    }
    static QImage Image(XGraphicsPort& port) { return port.Pixmap()->toImage(); }

    // The set pixels (not white) as a string of rows, '#' for colour c, '+' for others.
    static std::string Picture(const QImage& img, const QRect& area, const QColor& c) {
        std::string out;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor p = img.pixelColor(x, y);
                out += p == c ? '#' : p == qWhite ? '.' : '+';
            }
            out += '\n';
        }
        return out;
    }
    static int CountColour(const QImage& img, const QColor& c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
        return n;
    }
    static bool Near(const QColor& a, const QColor& b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

TEST_F(Ports, FillAndFrameRectanglesPixelExact) {
    auto port = WhitePort();
    port->SetForeColor(XColor(255, 0, 0, 0));  // the alpha byte is not drawn
    const XRect frame(10, 10, 20, 15);
    port->FrameRect(&frame);
    const QImage img = Image(*port);
    // Pixels x 10..19 of rows 10 and 14, columns 10 and 19 of rows 10..14.
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 25; ++x) {
            const bool inFrame = x >= 10 && x <= 19 && y >= 10 && y <= 14 && (y == 10 || y == 14 || x == 10 || x == 19);
            EXPECT_EQ(img.pixelColor(x, y), inFrame ? qRed : qWhite) << x << "," << y;
        }

    // Inverted rectangles are normalised; empty ones draw nothing; origin moves everything.
    auto fill = WhitePort();
    fill->SetForeColor(kBlue);
    const XRect inverted(8, 6, 2, 1);
    fill->FillRect(&inverted);
    const XRect empty(20, 20, 20, 30);
    fill->FillRect(&empty);
    fill->SetOrigin(30, 30);
    const XRect moved(0, 0, 3, 2);
    fill->FillRectColor(&moved, kGreen);
    fill->SetBackColor(kRed);
    const XRect erase(-30, -30, -29, -29);
    fill->EraseRect(&erase);
    const QImage f = Image(*fill);
    EXPECT_EQ(CountColour(f, qBlue), 6 * 5);
    EXPECT_EQ(f.pixelColor(2, 1), qBlue);
    EXPECT_EQ(f.pixelColor(7, 5), qBlue);
    EXPECT_EQ(f.pixelColor(8, 5), qWhite);
    EXPECT_EQ(CountColour(f, qGreen), 3 * 2);
    EXPECT_EQ(f.pixelColor(30, 30), qGreen);
    EXPECT_EQ(f.pixelColor(32, 31), qGreen);
    EXPECT_EQ(f.pixelColor(0, 0), qRed);
    EXPECT_EQ(CountColour(f, qRed), 1);
}

TEST_F(Ports, PaintingNestsAndDrawsOnlyWhilePainting) {
    std::unique_ptr<XPixmapPort> port(XPixmapPort::Create(10, 10));
    port->SetForeColor(kRed);
    const XRect all(0, 0, 10, 10);
    port->FillRect(&all);  // not painting: nothing
    EXPECT_EQ(CountColour(Image(*port), qRed), 0);

    port->Begin();
    port->Begin();
    EXPECT_EQ(port->NestingCount(), 2);
    port->End();
    EXPECT_TRUE(port->IsPainting());
    port->FillRect(&all);
    port->End();
    port->End();  // one End too many: the count stays at 0
    port->End();
    EXPECT_EQ(port->NestingCount(), 0);
    EXPECT_FALSE(port->IsPainting());
    EXPECT_EQ(CountColour(Image(*port), qRed), 100);

    // The self-wrapping operations work outside a paint.
    port->SetForeColor(kBlue);
    port->FillPie(0, 0, 10, 10, 0, 360 * 16);
    EXPECT_EQ(port->NestingCount(), 0);
    EXPECT_EQ(Image(*port).pixelColor(5, 5), qBlue);
}

TEST_F(Ports, PackedColoursAndStringWidth) {
    std::unique_ptr<XPixmapPort> port(XPixmapPort::Create(4, 4));
    port->SetForeColor(0x80FF8040u);
    EXPECT_EQ(port->ForeColor(), XColor(0x40, 0x80, 0xFF, 0x80));
    EXPECT_EQ(port->StringWidth("abc"), 1);
    XFont* font = XFontRegistry::GetFont("geneva", 12, false, false, false);
    port->SetFont(font);
    EXPECT_EQ(port->StringWidth("abc"), font->TextWidth("abc"));
}

TEST_F(Ports, ClipRegionsApplyOnlyWhilePainting) {
    XRegion clip(XRect(0, 0, 20, 20));
    clip.ExcludeRect(XRect(5, 5, 15, 15));

    std::unique_ptr<XPixmapPort> idle(XPixmapPort::Create(40, 40));
    idle->SetClip(&clip, 1, 1);  // ignored outside a paint
    EXPECT_EQ(idle->ClipRegion(), nullptr);

    auto port = WhitePort();
    port->SetClip(&clip, 10, 10);
    EXPECT_EQ(port->ClipRegion(), &clip);
    port->SetForeColor(kRed);
    const XRect all(0, 0, 40, 40);
    port->FillRect(&all);
    const QImage img = Image(*port);
    EXPECT_EQ(img.pixelColor(10, 10), qRed);
    EXPECT_EQ(img.pixelColor(29, 29), qRed);
    EXPECT_EQ(img.pixelColor(20, 20), qWhite);  // the hole, moved by the clip offset
    EXPECT_EQ(img.pixelColor(9, 9), qWhite);
    EXPECT_EQ(img.pixelColor(30, 30), qWhite);
    EXPECT_EQ(CountColour(img, qRed), 400 - 100);

    // SaveState / RestoreState; a restore outside a paint does not keep the clip.
    XPortState state;
    port->SaveState(state);
    port->SetClip(nullptr, 0, 0);
    port->SetOrigin(3, 4);
    port->RestoreState(state);
    EXPECT_EQ(port->ClipRegion(), &clip);
    EXPECT_EQ(port->ClipOffsetX(), 10);
    EXPECT_EQ(port->OriginX(), 0);
    // The clip put back after none clips again: a fill of the whole port changes only the
    // clip's pixels (a region of several rectangles set after an unclipped spell was
    // ignored by the painter, and the fill covered everything).
    port->SetForeColor(kBlue);
    port->FillRect(&all);
    const QImage again = Image(*port);
    EXPECT_EQ(CountColour(again, qBlue), 400 - 100);
    EXPECT_EQ(again.pixelColor(20, 20), qWhite);
    EXPECT_EQ(again.pixelColor(9, 9), qWhite);
    EXPECT_EQ(again.pixelColor(30, 30), qWhite);
    // And with no clip the same fill reaches every pixel.
    port->SetClip(nullptr, 0, 0);
    port->SetForeColor(kGreen);
    port->FillRect(&all);
    EXPECT_EQ(CountColour(Image(*port), qGreen), 40 * 40);
    port->RestoreState(state);
    port->End();
    port->Reset();
    EXPECT_EQ(port->ClipRegion(), nullptr);
    port->RestoreState(state);
    EXPECT_EQ(port->ClipRegion(), nullptr);
    EXPECT_EQ(port->NestingCount(), 0);
}

TEST_F(Ports, LinesIncludeBothEndsAndLineToMovesThePen) {
    auto port = WhitePort(20, 10);
    port->SetForeColor(kRed);
    port->DrawLine(2, 1, 6, 1);
    port->MoveTo(8, 3);
    port->LineTo(8, 6);
    port->LineTo(11, 6);
    EXPECT_EQ(port->PenX(), 11);
    EXPECT_EQ(port->PenY(), 6);
    const QImage img = Image(*port);
    EXPECT_EQ(Picture(img, QRect(0, 0, 14, 8), qRed),
              "..............\n"
              "..#####.......\n"
              "..............\n"
              "........#.....\n"
              "........#.....\n"
              "........#.....\n"
              "........####..\n"
              "..............\n");
}

TEST_F(Ports, CirclesPiesAndArcsStayInTheirBox) {
    auto port = WhitePort();
    port->SetForeColor(kRed);
    port->FillCircle(20, 20, -5);  // the radius's sign does not matter
    QImage img = Image(*port);
    EXPECT_EQ(img.pixelColor(20, 20), qRed);
    EXPECT_EQ(img.pixelColor(15, 19), qRed);
    EXPECT_EQ(img.pixelColor(24, 20), qRed);
    EXPECT_EQ(img.pixelColor(14, 20), qWhite);
    EXPECT_EQ(img.pixelColor(25, 20), qWhite);
    EXPECT_EQ(img.pixelColor(15, 15), qWhite);  // a corner of the box is outside the circle
    const int filled = CountColour(img, qRed);
    EXPECT_NEAR(filled, 3.14159 * 25, 15);

    auto ring = WhitePort();
    ring->SetForeColor(kBlue);
    ring->FrameCircle(20, 20, 5);
    ring->FrameCircle(5, 5, 0);  // radius 0: nothing
    img = Image(*ring);
    EXPECT_EQ(img.pixelColor(20, 20), qWhite);
    EXPECT_EQ(img.pixelColor(15, 20), qBlue);
    EXPECT_EQ(img.pixelColor(24, 20), qBlue);
    EXPECT_EQ(img.pixelColor(5, 5), qWhite);
    EXPECT_LT(CountColour(img, qBlue), filled);

    auto pie = WhitePort();
    pie->SetForeColor(kGreen);
    const XRect box(10, 10, 30, 30);
    pie->FillPieRect(&box, 0, 90 * 16);  // the upper right quarter
    pie->SetForeColor(kBlue);
    pie->DrawArc(0, 0, 10, 10, 180.0, 90.0);  // the lower left quarter's outline
    img = Image(*pie);
    EXPECT_EQ(img.pixelColor(25, 15), qGreen);
    EXPECT_EQ(img.pixelColor(15, 25), qWhite);
    EXPECT_EQ(img.pixelColor(15, 15), qWhite);
    EXPECT_EQ(img.pixelColor(25, 25), qWhite);
    EXPECT_EQ(img.pixelColor(0, 5), qBlue);
    EXPECT_EQ(img.pixelColor(9, 5), qWhite);
    EXPECT_EQ(img.pixelColor(5, 5), qWhite);
}

TEST_F(Ports, ArrowsPointWhereAsked) {
    struct Arrow {
        int direction;
        QPoint tip;
        QPoint base;     // a corner on the base side
        QPoint notBase;  // the mirror of that corner on the tip side
    };
    // Size 7: half-size 3 around (10, 10).
    const Arrow arrows[] = {
        {0, {10, 7}, {7, 13}, {7, 7}},
        {1, {10, 13}, {7, 7}, {7, 13}},
        {2, {13, 10}, {7, 7}, {13, 7}},
        {3, {7, 10}, {13, 7}, {7, 7}},
    };
    for (const Arrow& a : arrows) {
        SCOPED_TRACE(a.direction);
        auto port = WhitePort(20, 20);
        port->SetForeColor(kRed);
        port->DrawArrow(10, 10, 7, a.direction);
        const QImage img = Image(*port);
        EXPECT_EQ(img.pixelColor(a.tip), qRed);
        EXPECT_EQ(img.pixelColor(a.base), qRed);
        EXPECT_EQ(img.pixelColor(a.notBase), qWhite);
        EXPECT_EQ(img.pixelColor(10, 10), qRed);
        // Nothing beyond the half-size.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                if (std::abs(x - 10) > 3 || std::abs(y - 10) > 3) {
                    ASSERT_EQ(img.pixelColor(x, y), qWhite) << x << "," << y;
                }
            }
    }
    // Any other direction points up; size 0 draws nothing; the arrow draws outside a paint.
    std::unique_ptr<XPixmapPort> up(XPixmapPort::Create(20, 20));
    std::unique_ptr<XPixmapPort> other(XPixmapPort::Create(20, 20));
    up->SetForeColor(kRed);
    other->SetForeColor(kRed);
    up->DrawArrow(10, 10, 7, 0);
    other->DrawArrow(10, 10, -7, 9);
    other->DrawArrow(2, 2, 0, 0);
    EXPECT_EQ(Image(*up), Image(*other));
    EXPECT_EQ(Image(*up).pixelColor(10, 7), qRed);
}

TEST_F(Ports, TextDrawsFromTheTopOfItsLine) {
    XFont* font = XFontRegistry::GetFont("geneva", 16, true, false, false);
    auto port = WhitePort(120, 60);
    port->SetForeColor(kBlue);
    port->DrawText(nullptr, 2, 2, "Hello");  // no font: nothing
    port->DrawText(font, 2, 2, QString());   // no text: nothing
    EXPECT_EQ(CountColour(Image(*port), qBlue), 0);
    port->DrawText(font, 4, 20, "HHHH", 2);
    QImage img = Image(*port);
    int top = 1000, bottom = -1, right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != qWhite) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0);
    EXPECT_GE(top, 20);
    EXPECT_LT(bottom, 20 + font->Height());
    EXPECT_LE(right, 4 + font->TextWidth("HH"));  // two characters of four

    // In a rectangle: without a port font nothing; with it vertically centred and, with
    // the default flags, not clipped to the rectangle.
    auto boxed = WhitePort(120, 60);
    boxed->SetForeColor(kRed);
    const XRect r(10, 10, 20, 50);
    boxed->DrawTextInRect(&r, "HHHHHH");
    EXPECT_EQ(CountColour(Image(*boxed), qRed), 0);
    boxed->SetFont(font);
    boxed->DrawTextInRect(&r, "HHHHHH", -1, -1);
    img = Image(*boxed);
    top = 1000, bottom = -1, right = -1;
    int left = 1000;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != qWhite) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
                left = std::min(left, x);
            }
    ASSERT_GE(bottom, 0);
    EXPECT_GE(left, 10);
    EXPECT_GT(right, 30);  // runs past the rectangle's right edge
    EXPECT_NEAR((top + bottom) / 2.0, 30, 4);
}

TEST_F(Ports, ImagesCopyAndScale) {
    QPixmap picture(4, 4);
    picture.fill(qRed);
    {
        QPainter p(&picture);
        p.fillRect(2, 0, 2, 4, qBlue);
    }
    auto port = WhitePort();
    port->SetOrigin(1, 1);
    const XRect src(1, 0, 3, 2);
    const XRect dst(10, 10, 12, 12);
    port->DrawImage(&picture, &src, &dst);
    const XRect bigger(20, 20, 28, 28);
    const XRect whole(0, 0, 4, 4);
    port->DrawImage(&picture, &whole, &bigger);
    QPixmap none;
    port->DrawImage(&none, &whole, &dst);
    port->DrawImage(nullptr, &whole, &dst);
    const XRect inverted(30, 30, 25, 35);
    port->DrawImage(&picture, &whole, &inverted);
    const QImage img = Image(*port);
    EXPECT_EQ(Picture(img, QRect(10, 10, 4, 4), qRed), "....\n.#+.\n.#+.\n....\n");
    EXPECT_EQ(img.pixelColor(12, 11), qBlue);
    // Scaled twice: the red left half covers x 21..24, the blue right half 25..28.
    EXPECT_EQ(img.pixelColor(21, 21), qRed);
    EXPECT_EQ(img.pixelColor(24, 28), qRed);
    EXPECT_EQ(img.pixelColor(25, 21), qBlue);
    EXPECT_EQ(img.pixelColor(28, 28), qBlue);
    EXPECT_EQ(img.pixelColor(29, 28), qWhite);
    EXPECT_EQ(img.pixelColor(21, 29), qWhite);
    EXPECT_EQ(CountColour(img, qRed) + CountColour(img, qBlue), 4 + 64);
}

TEST_F(Ports, PortCopiesUseTheSourceOffsetAndAlpha) {
    auto source = WhitePort(20, 20);
    source->SetForeColor(kRed);
    const XRect spot(5, 5, 10, 10);
    source->FillRect(&spot);
    source->SetClip(nullptr, 5, 5);  // the source's pixels are read shifted by its offset
    source->End();

    auto target = WhitePort();
    target->SetForeColor(kBlue);
    const XRect all(0, 0, 40, 40);
    target->FillRect(&all);
    const XRect from(0, 0, 5, 5);
    const XRect to(30, 30, 35, 35);
    target->DrawPort(source.get(), &from, &to);
    QImage img = Image(*target);
    EXPECT_EQ(img.pixelColor(30, 30), qRed);
    EXPECT_EQ(img.pixelColor(34, 34), qRed);
    EXPECT_EQ(img.pixelColor(35, 35), qBlue);
    EXPECT_EQ(CountColour(img, qRed), 25);

    // A port without a pixmap gives nothing, opaque or translucent.
    std::unique_ptr<XPixmapPort> empty(XPixmapPort::Create(0, 10));
    target->DrawPort(empty.get(), &from, &all);
    empty->SetAlpha(128);
    target->DrawPort(empty.get(), &from, &all);
    EXPECT_EQ(CountColour(Image(*target), qRed), 25);

    // Alpha 128 blends at half opacity over the destination.
    source->SetAlpha(128);
    const XRect to2(0, 0, 5, 5);
    target->DrawPort(source.get(), &from, &to2);
    img = Image(*target);
    EXPECT_TRUE(Near(img.pixelColor(2, 2), QColor(128, 0, 127), 2)) << img.pixelColor(2, 2).name().toStdString();
    EXPECT_EQ(img.pixelColor(5, 5), qBlue);

    // A port copying from itself.
    target->SetAlpha(255);
    const XRect self(30, 30, 32, 32);
    const XRect shifted(31, 31, 33, 33);
    target->DrawPort(target.get(), &self, &shifted);
    img = Image(*target);
    EXPECT_EQ(img.pixelColor(32, 32), qRed);
}

TEST_F(Ports, GradientsStepFromOneColourToTheOther) {
    auto port = WhitePort(20, 20);
    port->SetForeColor(kGreen);
    const XRect r(0, 0, 10, 5);
    const XColor from(0, 0, 0), to(200, 100, 0);
    port->FillGradient(&r, &from, &to, false);
    EXPECT_EQ(port->ForeColor(), kGreen);
    const XRect rv(10, 10, 15, 14);
    port->FillGradient(&rv, &to, &from, true);
    const XRect none(0, 15, 0, 20);
    port->FillGradient(&none, &from, &to, false);
    const QImage img = Image(*port);
    EXPECT_EQ(img.pixelColor(0, 2), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(5, 2), QColor(100, 50, 0));
    EXPECT_EQ(img.pixelColor(9, 4), QColor(180, 90, 0));
    EXPECT_EQ(img.pixelColor(10, 2), qWhite);
    EXPECT_EQ(img.pixelColor(12, 10), QColor(200, 100, 0));
    EXPECT_EQ(img.pixelColor(12, 13), QColor(50, 25, 0));
    EXPECT_EQ(img.pixelColor(0, 17), qWhite);
}

TEST_F(Ports, ResizeKeepsPixmaplessPortsWithoutPixmap) {
    std::unique_ptr<XPixmapPort> port(XPixmapPort::Create(10, 10));
    port->SetBackColor(kGreen);
    port->Resize(30, 20);
    EXPECT_EQ(port->Bounds(), XRect(0, 0, 30, 20));
    ASSERT_NE(port->Pixmap(), nullptr);
    EXPECT_EQ(port->Pixmap()->size(), QSize(30, 20));
    const QImage img = Image(*port);
    EXPECT_EQ(CountColour(img, qGreen), 600);

    std::unique_ptr<XPixmapPort> none(XPixmapPort::Create(10, 0));
    EXPECT_EQ(none->Pixmap(), nullptr);
    none->Resize(50, 50);
    EXPECT_EQ(none->Bounds(), XRect(0, 0, 50, 50));
    EXPECT_EQ(none->Pixmap(), nullptr);
}

// ---- the offscreen pool --------------------------------------------------------------------

TEST_F(Ports, OffscreenPoolHandsOutThreeScreenSizedPorts) {
    XPixmapPort* a = AcquireOffscreenPort();
    XPixmapPort* b = AcquireOffscreenPort();
    XPixmapPort* c = AcquireOffscreenPort();
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a != b && b != c && a != c);
    EXPECT_EQ(AcquireOffscreenPort(), nullptr);

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(a->Pixmap()->size(), screen);
    EXPECT_TRUE(b->IsPainting());

    // Taken ports are reset; releasing resets them again and frees them.
    b->SetOrigin(7, 7);
    b->SetAlpha(10);
    ReleaseOffscreenPort(b);
    EXPECT_FALSE(b->IsPainting());
    EXPECT_EQ(b->OriginX(), 0);
    EXPECT_EQ(b->Alpha(), 255);
    std::unique_ptr<XPixmapPort> foreign(XPixmapPort::Create(5, 5));
    ReleaseOffscreenPort(foreign.get());
    ReleaseOffscreenPort(nullptr);
    EXPECT_EQ(AcquireOffscreenPort(), b);  // the first free entry in table order
    EXPECT_EQ(AcquireOffscreenPort(), nullptr);

    GrowOffscreenPorts(screen.width() + 10, 5);
    EXPECT_EQ(a->Pixmap()->size(), QSize(screen.width() + 10, screen.height()));
    EXPECT_TRUE(a->IsPainting());  // a taken port keeps painting through the resize
    a->SetForeColor(kRed);
    const XRect far(screen.width() + 5, 0, screen.width() + 6, 1);
    a->FillRect(&far);
    EXPECT_EQ(Image(*a).pixelColor(screen.width() + 5, 0), qRed);

    ReleaseOffscreenPort(a);
    ReleaseOffscreenPort(b);
    ReleaseOffscreenPort(c);
    ReleaseOffscreenPort(c);  // released twice: nothing
    EXPECT_FALSE(c->IsPainting());
    EXPECT_EQ(AcquireOffscreenPort(), a);
    ReleaseOffscreenPort(a);
}

// ---- widget ports and draw sessions ---------------------------------------------------------

// A host widget as the views' window keeps it: its paint event copies the port's backing
// pixmap; painting anywhere else would be an error.
class HostWidget : public QWidget {
public:
    HostWidget() {
        port.reset(XWidgetPort::Create(this));
        resize(60, 40);
        port->Resize(60, 40);
    }
    std::unique_ptr<XWidgetPort> port;
    std::vector<QRegion> paints;
    std::function<void()> duringPaint;

protected:
    void paintEvent(QPaintEvent* event) override {
        paints.push_back(event->region());
        QPainter painter(this);
        if (duringPaint) duringPaint();
        port->PaintTo(painter, event->region());
    }
};

TEST_F(Ports, WidgetPortDrawsIntoTheBackingAndAsksForARepaint) {
    HostWidget host;
    host.show();
    QApplication::processEvents();
    host.paints.clear();

    XRegion clip(XRect(0, 0, 10, 10));
    host.port->Begin();
    host.port->SetClip(&clip, 5, 5);
    host.port->SetForeColor(kRed);
    const XRect all(0, 0, 60, 40);
    host.port->FillRect(&all);
    host.port->Reset();  // no further drawing: no further area
    host.port->End();
    EXPECT_TRUE(host.paints.empty());  // nothing painted outside the paint event
    EXPECT_EQ(host.port->Pixmap()->toImage().pixelColor(5, 5), qRed);
    EXPECT_EQ(host.port->Pixmap()->toImage().pixelColor(15, 15), qBlack);

    QApplication::processEvents();
    ASSERT_FALSE(host.paints.empty());
    EXPECT_TRUE(host.paints.back().contains(QRect(5, 5, 10, 10)));
    EXPECT_FALSE(host.paints.back().contains(QPoint(30, 30)));
    const QImage shown = host.grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), qRed);
    EXPECT_EQ(shown.pixelColor(14, 14), qRed);
    EXPECT_EQ(shown.pixelColor(15, 15), qBlack);

    // Drawing from inside the paint event is copied out by that same paint.
    host.paints.clear();
    host.duringPaint = [&]() {
        host.port->Begin();
        host.port->SetForeColor(kBlue);
        const XRect spot(40, 20, 50, 30);
        host.port->FillRect(&spot);
        host.port->End();
    };
    const QImage repainted = host.grab().toImage();
    EXPECT_EQ(repainted.pixelColor(45, 25), qBlue);

    // Resizing keeps the backing's pixels.
    host.duringPaint = nullptr;
    host.port->Resize(80, 50);
    EXPECT_EQ(host.port->Pixmap()->size(), QSize(80, 50));
    EXPECT_EQ(host.port->Pixmap()->toImage().pixelColor(5, 5), qRed);
    EXPECT_TRUE(host.port->IsWidgetPort());
}

// A view as a draw session sees it.
class FakeView : public XDrawTarget {
public:
    XPortStack ports;
    XRegion clip;
    XFont* font = nullptr;
    XPoint origin{0, 0};
    XPoint scroll{0, 0};
    bool blended = false;
    uint8 alpha = 255;
    int width = 20;
    int height = 10;
    bool hidden = false;

    XGraphicsPort* CurrentPort() const override { return ports.Current(); }
    void PushPort(XGraphicsPort* port) override { ports.Push(port); }
    XGraphicsPort* PopPort() override { return ports.Pop(); }
    XFont* DrawFont() const override { return font; }
    XRegion* DrawClipRegion() override { return hidden ? nullptr : &clip; }
    XPoint HostOrigin() const override { return origin; }
    XPoint ScrollOffset() const override { return scroll; }
    bool IsAlphaBlended() const override { return blended; }
    uint8 AlphaFactor() const override { return alpha; }
    XRect Bounds(bool scrolled) const override {
        XRect b(0, 0, width, height);
        if (scrolled) b.OffsetBy(-scroll.x, -scroll.y);
        return b;
    }
    // What a view's Draw does: paints its whole scrolled bounds in one colour.
    void Draw(const XColor& colour, bool offscreen, XGraphicsPort** drewOn = nullptr) {
        XDrawSession session(this, offscreen);
        XGraphicsPort* port = CurrentPort();
        if (drewOn) *drewOn = port;
        port->SetForeColor(colour);
        const XRect b = Bounds(true);
        port->FillRect(&b);
    }
};

TEST_F(Ports, PortStackPushesAndPops) {
    std::unique_ptr<XPixmapPort> a(XPixmapPort::Create(1, 1)), b(XPixmapPort::Create(1, 1));
    XPortStack stack;
    stack.Push(a.get());  // from no port
    stack.Push(nullptr);  // nothing
    stack.Push(b.get());
    EXPECT_EQ(stack.Current(), b.get());
    EXPECT_EQ(stack.Pop(), b.get());
    EXPECT_EQ(stack.Current(), a.get());
    EXPECT_EQ(stack.Pop(), a.get());
    EXPECT_EQ(stack.Current(), nullptr);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Pop(), nullptr);  // empty: stays
}

TEST_F(Ports, DrawSessionPaintsOffscreenAndCopiesBack) {
    HostWidget host;
    FakeView view;
    view.ports.SetCurrent(host.port.get());
    view.origin = XPoint(10, 5);
    view.scroll = XPoint(-4, 0);
    view.clip = XRegion(XRect(0, 0, 20, 10));
    view.clip.ExcludeRect(XRect(0, 0, 5, 5));  // the view's clip, in its own coordinates
    view.font = XFontRegistry::GetFont("geneva", 10, false, false, false);

    XRegion hostClip(XRect(0, 0, 60, 40));
    host.port->Begin();
    host.port->SetClip(&hostClip, 0, 0);
    host.port->SetOrigin(1, 2);

    XGraphicsPort* drewOn = nullptr;
    {
        XDrawSession session(&view, true);
        EXPECT_FALSE(session.IsNested());
        EXPECT_EQ(CurrentDrawView(), &view);
        EXPECT_EQ(session.TakenCount(), 1);
        drewOn = view.CurrentPort();
        EXPECT_NE(drewOn, host.port.get());
        EXPECT_EQ(drewOn->OriginX(), 0);
        EXPECT_EQ(drewOn->ClipRegion(), nullptr);
        // The host port is prepared for the copy back.
        EXPECT_EQ(host.port->Font(), view.font);
        EXPECT_EQ(host.port->ClipRegion(), &view.clip);
        EXPECT_EQ(host.port->ClipOffsetX(), 10);
        EXPECT_EQ(host.port->OriginX(), 6);

        // A nested session for the same view changes nothing and ends nothing.
        {
            XDrawSession nested(&view, true);
            EXPECT_TRUE(nested.IsNested());
            EXPECT_EQ(view.CurrentPort(), drewOn);
        }
        EXPECT_TRUE(drewOn->IsPainting());
        drewOn->SetForeColor(kGreen);
        const XRect b = view.Bounds(true);
        drewOn->FillRect(&b);
    }
    EXPECT_EQ(CurrentDrawView(), nullptr);
    EXPECT_EQ(view.CurrentPort(), host.port.get());
    EXPECT_FALSE(drewOn->IsPainting());  // back in the pool
    // The host port's state is back.
    EXPECT_EQ(host.port->ClipRegion(), &hostClip);
    EXPECT_EQ(host.port->OriginX(), 1);
    EXPECT_EQ(host.port->OriginY(), 2);
    EXPECT_EQ(host.port->Font(), nullptr);
    EXPECT_EQ(host.port->NestingCount(), 1);
    host.port->End();

    const QImage img = host.port->Pixmap()->toImage();
    EXPECT_EQ(img.pixelColor(29, 14), qGreen);
    EXPECT_EQ(img.pixelColor(10, 10), qGreen);
    EXPECT_EQ(img.pixelColor(15, 5), qGreen);
    EXPECT_EQ(img.pixelColor(12, 7), qBlack);   // the cut-out corner of the view's clip
    EXPECT_EQ(img.pixelColor(30, 10), qBlack);  // right of the view
    EXPECT_EQ(img.pixelColor(10, 15), qBlack);  // below the view
    EXPECT_EQ(CountColour(img, qGreen), 200 - 25);
}

TEST_F(Ports, DrawSessionWithoutAFreeOffscreenPortDrawsIntoTheBacking) {
    HostWidget host;
    host.show();
    QApplication::processEvents();
    host.paints.clear();

    FakeView view;
    view.ports.SetCurrent(host.port.get());
    view.origin = XPoint(30, 20);
    view.clip = XRegion(XRect(0, 0, 20, 10));
    XPixmapPort* taken[3] = {AcquireOffscreenPort(), AcquireOffscreenPort(), AcquireOffscreenPort()};
    ASSERT_TRUE(taken[0] && taken[1] && taken[2]);

    XGraphicsPort* drewOn = nullptr;
    view.Draw(kRed, true, &drewOn);
    EXPECT_EQ(drewOn, host.port.get());
    EXPECT_TRUE(host.paints.empty());  // no widget painting outside its paint event
    const QImage backing = host.port->Pixmap()->toImage();
    EXPECT_EQ(backing.pixelColor(30, 20), qRed);
    EXPECT_EQ(backing.pixelColor(49, 29), qRed);
    EXPECT_EQ(CountColour(backing, qRed), 200);

    // The drawing reaches the screen at the next paint.
    QApplication::processEvents();
    ASSERT_FALSE(host.paints.empty());
    EXPECT_EQ(host.grab().toImage().pixelColor(40, 25), qRed);

    for (XPixmapPort* p : taken) ReleaseOffscreenPort(p);
}

TEST_F(Ports, DrawSessionBlendsAlphaBlendedViews) {
    HostWidget host;
    host.port->Begin();
    host.port->SetForeColor(kBlue);
    const XRect all(0, 0, 60, 40);
    host.port->FillRect(&all);
    host.port->End();

    FakeView view;
    view.ports.SetCurrent(host.port.get());
    view.clip = XRegion(XRect(0, 0, 20, 10));
    view.blended = true;
    view.alpha = 128;
    view.Draw(kRed, true);
    const QImage img = host.port->Pixmap()->toImage();
    EXPECT_TRUE(Near(img.pixelColor(5, 5), QColor(128, 0, 127), 2)) << img.pixelColor(5, 5).name().toStdString();
    EXPECT_EQ(img.pixelColor(25, 5), qBlue);

    // A pool port comes back opaque.
    XPixmapPort* p = AcquireOffscreenPort();
    EXPECT_EQ(p->Alpha(), 255);
    ReleaseOffscreenPort(p);
}

TEST_F(Ports, DrawSessionOnAPixmapPortOrHiddenViewDrawsDirectly) {
    auto port = WhitePort(30, 30);
    port->End();
    FakeView view;
    view.ports.SetCurrent(port.get());
    view.origin = XPoint(2, 3);
    view.clip = XRegion(XRect(0, 0, 20, 10));
    XGraphicsPort* drewOn = nullptr;
    view.Draw(kRed, true, &drewOn);
    EXPECT_EQ(drewOn, port.get());
    QImage img = Image(*port);
    EXPECT_EQ(img.pixelColor(2, 3), qRed);
    EXPECT_EQ(CountColour(img, qRed), 200);

    // A hidden view's session has no clip region: the port draws unclipped.
    view.hidden = true;
    view.width = 25;
    view.Draw(kBlue, false);
    img = Image(*port);
    EXPECT_EQ(CountColour(img, qBlue), 250);
    EXPECT_EQ(port->NestingCount(), 0);
}

}  // namespace

namespace {

TEST(PortSizes, AHugePortKeepsItsSizeButDrawsIntoABoundedPixmap) {
    th::test::QtApp();
    // No pixmap is larger than the desktop, nor than the least bound.
    const QSize limit = XBackingSizeLimit();
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
    EXPECT_EQ(limit,
              QSize(std::max(desktop.width(), kXMinBackingWidth), std::max(desktop.height(), kXMinBackingHeight)));

    // Frames from templates can be any size: the pixmap stays bounded, drawing still works.
    std::unique_ptr<XPixmapPort> port(XPixmapPort::Create(2000000000, 20));
    ASSERT_NE(port->Pixmap(), nullptr);
    EXPECT_EQ(port->Pixmap()->size(), QSize(limit.width(), 20));
    EXPECT_EQ(port->Bounds().Width(), 2000000000);
    port->Begin();
    port->SetForeColor(XColor(255, 0, 0));
    const XRect r(10, 5, 30, 15);
    port->FillRect(&r);
    port->End();
    EXPECT_EQ(port->Pixmap()->toImage().pixelColor(20, 10), QColor(255, 0, 0));

    port->Resize(30, 2000000000);
    EXPECT_EQ(port->Pixmap()->size(), QSize(30, limit.height()));
    port->Resize(30, 2000000001);  // beyond the bound on the same side: the same pixmap size
    EXPECT_EQ(port->Pixmap()->size(), QSize(30, limit.height()));
}

// A port that tells whether it holds a pixmap, without making the one that is due.
template <class Port>
class PixmapPeek : public Port {
public:
    using Port::Port;
    bool HoldsPixmap() const { return this->pixmap_ != nullptr; }
};

TEST(PortSizes, PortsOfAbsurdSizesCostNothingUntilDrawnAndStayBounded) {
    th::test::QtApp();
    const QSize limit = XBackingSizeLimit();
    // Ports that are never drawn into (the window of a template that is never shown) make
    // no pixmap, however large they are and however often they are resized.
    std::vector<std::unique_ptr<PixmapPeek<XPixmapPort>>> ports;
    for (int i = 0; i < 200; ++i) {
        ports.push_back(std::make_unique<PixmapPeek<XPixmapPort>>(2147483647, 100000));
        ports.back()->Resize(100000, 2147483647);
    }
    auto widgetPort = std::make_unique<PixmapPeek<XWidgetPort>>(nullptr);
    for (int i = 0; i < 200; ++i) widgetPort->Resize(100000 + i, 100000);
    for (const auto& port : ports) EXPECT_FALSE(port->HoldsPixmap());
    EXPECT_FALSE(widgetPort->HoldsPixmap());

    // Drawn into, each has the bounded pixmap, filled with the back colour it was made in.
    const struct { int width, height; } sizes[] = {{2147483647, 100000}, {100000, 100000}, {5, 2147483647}};
    for (const auto& s : sizes) {
        std::unique_ptr<XPixmapPort> port(XPixmapPort::Create(s.width, s.height));
        port->SetBackColor(XColor(0, 0, 255));
        port->Resize(s.width, s.height - 1);
        port->SetBackColor(XColor(255, 0, 0));
        port->Begin();
        port->End();
        ASSERT_NE(port->Pixmap(), nullptr);
        EXPECT_EQ(port->Pixmap()->size(),
                  QSize(std::min(s.width, limit.width()), std::min(s.height - 1, limit.height())));
        EXPECT_EQ(port->Pixmap()->toImage().pixelColor(2, 2), QColor(0, 0, 255)) << s.width;
        EXPECT_EQ(port->Bounds(), XRect(0, 0, s.width, s.height - 1));
    }
    EXPECT_EQ(widgetPort->Pixmap()->size(), QSize(std::min(100199, limit.width()), std::min(100000, limit.height())));
    // Ports of no size still never get a pixmap.
    std::unique_ptr<XPixmapPort> empty(XPixmapPort::Create(0, 2147483647));
    empty->Resize(50, 50);
    EXPECT_EQ(empty->Pixmap(), nullptr);
}

TEST(PortSizes, APictureStretchedOverAHugeFrameDrawsOnlyWhatLandsOnThePixmap) {
    th::test::QtApp();
    QPixmap picture(2, 2);
    picture.fill(QColor(255, 0, 0));
    {
        QPainter p(&picture);
        p.fillRect(1, 0, 1, 2, QColor(0, 0, 255));
    }
    std::unique_ptr<XPixmapPort> port(XPixmapPort::Create(40, 40));
    // Drawn over the whole frame, the picture lands out of place, or its scaled copy cannot
    // be made and nothing is drawn: the pixels below tell. The bound is met only by a hang.
    const auto start = std::chrono::steady_clock::now();
    port->Begin();
    const XRect whole(0, 0, 2, 2);
    // The left half (red) covers the whole port; the blue half starts a billion pixels on.
    const XRect huge(0, 0, 2000000000, 2000000000);
    port->DrawImage(&picture, &whole, &huge);
    // Moved left by half its width: the blue half covers the port.
    const XRect shifted(-1000000000, 20, 1000000000, 2000000000);
    port->DrawImage(&picture, &whole, &shifted);
    port->End();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    const QImage img = port->Pixmap()->toImage();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(39, 19), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(0, 20), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(39, 39), QColor(0, 0, 255));
}

}  // namespace

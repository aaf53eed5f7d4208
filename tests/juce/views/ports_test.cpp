// The installer's drawing ports, painted headless into JUCE images and checked by pixel
// probes: rectangles and lines, blits, tiling, alpha fills and the offscreen pool,
// gradients, bevels, 3-D frames, arrows, pies and text placement.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "LogSupport.h"
#include "juce/views/XJuce.h"

namespace {

// Opaque on purpose: probes compare the alpha channel as well, so a pixel left clear does not pass
// for one of these colours.
const XColor kRed(255, 0, 0, 255);
const XColor kBlue(0, 0, 255, 255);
const XColor kWhite(255, 255, 255, 255);
const XColor kBlack(0, 0, 0, 255);

// Converts to XColor so that a probe can be compared directly with the port's own colour type.
// JUCE returns transparent black for a position outside the image, so a probe there fails against
// an opaque colour instead of crashing.
XColor At(const XPixmapPort& port, int x, int y) {
    const juce::Colour c = port.Image().getPixelAt(x, y);
    return XColor(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
}

// Each channel within tolerance.
::testing::AssertionResult Near(const XColor& got, const XColor& want, int tolerance = 1) {
    // The differences are kept as signed ints, since a channel may lie on either side of the
    // wanted value; std::abs then treats both sides alike.
    const int d[4] = {got.red - want.red, got.green - want.green, got.blue - want.blue, got.alpha - want.alpha};
    for (int v : d) {
        if (std::abs(v) > tolerance) {
            // The int casts make the stream print numbers; a channel of a one-byte type would come
            // out as a character.
            return ::testing::AssertionFailure()
                   << "got " << int(got.red) << "," << int(got.green) << "," << int(got.blue) << "," << int(got.alpha)
                   << " want " << int(want.red) << "," << int(want.green) << "," << int(want.blue) << ","
                   << int(want.alpha);
        }
    }
    return ::testing::AssertionSuccess();
}

// The bounding box of the pixels that differ from the colour at (0, 0); empty when none.
juce::Rectangle<int> Ink(const XPixmapPort& port) {
    const juce::Image& image = port.Image();
    const juce::Colour ground = image.getPixelAt(0, 0);
    // The start values lie outside the image on the opposite sides, so the first differing pixel
    // sets all four edges. If there is none, right stays -1 and marks the empty result.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            if (image.getPixelAt(x, y) == ground) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // right and bottom are the last inked column and row, hence the + 1. Ink in columns 10 to 13
    // gives a width of 4, and getRight() and getBottom() are one past the last inked pixel.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// A software renderer into an image that counts the drawing calls reaching it (fills,
// images, paths, lines and glyphs).
class CountingContext : public juce::LowLevelGraphicsContext {
public:
    explicit CountingContext(const juce::Image& image) : inner_(image) {}
    int Draws() const { return draws_; }

    // Calls that only change state, such as origin, clip, fill and font, or that open and close a
    // transparency layer, are forwarded without being counted.
    bool isVectorDevice() const override { return inner_.isVectorDevice(); }
    void setOrigin(juce::Point<int> o) override { inner_.setOrigin(o); }
    void addTransform(const juce::AffineTransform& t) override { inner_.addTransform(t); }
    float getPhysicalPixelScaleFactor() override { return inner_.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle(const juce::Rectangle<int>& r) override { return inner_.clipToRectangle(r); }
    bool clipToRectangleList(const juce::RectangleList<int>& r) override { return inner_.clipToRectangleList(r); }
    void excludeClipRectangle(const juce::Rectangle<int>& r) override { inner_.excludeClipRectangle(r); }
    void clipToPath(const juce::Path& p, const juce::AffineTransform& t) override { inner_.clipToPath(p, t); }
    void clipToImageAlpha(const juce::Image& i, const juce::AffineTransform& t) override {
        inner_.clipToImageAlpha(i, t);
    }
    bool clipRegionIntersects(const juce::Rectangle<int>& r) override { return inner_.clipRegionIntersects(r); }
    juce::Rectangle<int> getClipBounds() const override { return inner_.getClipBounds(); }
    bool isClipEmpty() const override { return inner_.isClipEmpty(); }
    void saveState() override { inner_.saveState(); }
    void restoreState() override { inner_.restoreState(); }
    void beginTransparencyLayer(float opacity) override { inner_.beginTransparencyLayer(opacity); }
    void endTransparencyLayer() override { inner_.endTransparencyLayer(); }
    void setFill(const juce::FillType& f) override { inner_.setFill(f); }
    void setOpacity(float o) override { inner_.setOpacity(o); }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality q) override { inner_.setInterpolationQuality(q); }
    // The counter goes up by one per call, however large the area or however many rectangles a
    // list holds. It measures how often the port calls the renderer, not how many pixels change.
    void fillAll() override { ++draws_, inner_.fillAll(); }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override { ++draws_, inner_.fillRect(r, replace); }
    void fillRect(const juce::Rectangle<float>& r) override { ++draws_, inner_.fillRect(r); }
    void fillRectList(const juce::RectangleList<float>& r) override { ++draws_, inner_.fillRectList(r); }
    void fillPath(const juce::Path& p, const juce::AffineTransform& t) override { ++draws_, inner_.fillPath(p, t); }
    void drawImage(const juce::Image& i, const juce::AffineTransform& t) override { ++draws_, inner_.drawImage(i, t); }
    void drawLine(const juce::Line<float>& l) override { ++draws_, inner_.drawLine(l); }
    void setFont(const juce::Font& f) override { inner_.setFont(f); }
    const juce::Font& getFont() override { return inner_.getFont(); }
    void drawGlyph(int glyph, const juce::AffineTransform& t) override { ++draws_, inner_.drawGlyph(glyph, t); }
    bool drawTextLayout(const juce::AttributedString& s, const juce::Rectangle<float>& r) override {
        // Counted before forwarding, so the attempt counts whatever the inner renderer returns.
        ++draws_;
        return inner_.drawTextLayout(s, r);
    }

private:
    // A juce::Image is a handle to shared pixels, so what this renderer draws can be read back
    // through the image given to the constructor.
    juce::LowLevelGraphicsSoftwareRenderer inner_;
    int draws_ = 0;
};

// A port of that size painted white.
std::unique_ptr<XPixmapPort> WhitePort(int w, int h) {
    auto port = std::make_unique<XPixmapPort>(w, h, true);
    // Painted explicitly because a port's new image is clear; the white gives later probes an
    // opaque ground and blends a known start value.
    port->FillRectColor(XRect(0, 0, w, h), kWhite);
    return port;
}

// A w x h image in one colour with a blue first column.
XImage Striped(int w, int h, juce::Colour fill) {
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), fill);
    // The blue column marks where each copy of the image begins, so probes can tell the phase of a
    // tiling, or whether column 0 was left out of a copy. clear() replaces the red here rather
    // than blending over it.
    image.clear(juce::Rectangle<int>(0, 0, 1, h), juce::Colours::blue);
    return XImage(image);
}

class Ports : public ::testing::Test {
protected:
    // Keeps JUCE's GUI side running for the length of one test. GoogleTest builds a new fixture
    // for each test; ports local to a test body, and the members of a derived fixture, are
    // destroyed before this member is.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(Ports, RectanglesLinesAndTheOrigin) {
    auto port = WhitePort(40, 40);
    port->SetOrigin(10, 5);
    port->SetForeColor(kRed);
    port->FillRect(XRect(0, 0, 4, 3));  // (10, 5) .. (13, 7)
    EXPECT_EQ(At(*port, 10, 5), kRed);
    EXPECT_EQ(At(*port, 13, 7), kRed);
    EXPECT_EQ(At(*port, 14, 7), kWhite);
    EXPECT_EQ(At(*port, 13, 8), kWhite);
    port->FillRect(XRect(5, 5, 2, 2));  // inverted: nothing
    // (15, 10) is the rectangle's corner (5, 5) moved by the origin (10, 5), where a fill that
    // swapped the edges or ignored their order would be likely to show.
    EXPECT_EQ(At(*port, 15, 10), kWhite);

    // Back to no offset, so that from here on the rectangles and the probes use the same
    // coordinates.
    port->SetOrigin(0, 0);
    port->SetForeColor(kBlue);
    // Right and bottom are exclusive for a frame as for a fill: the outline runs through columns
    // and rows 20 and 29, and 30 stays untouched.
    port->FrameRect(XRect(20, 20, 30, 30));
    EXPECT_EQ(At(*port, 20, 20), kBlue);
    EXPECT_EQ(At(*port, 29, 29), kBlue);
    EXPECT_EQ(At(*port, 25, 25), kWhite);
    EXPECT_EQ(At(*port, 30, 30), kWhite);

    port->SetBackColor(kBlack);
    // Erasing takes the back colour; the fore colour is still blue here, so a mix-up of the two
    // would show.
    port->EraseRect(XRect(0, 30, 5, 35));
    EXPECT_EQ(At(*port, 2, 32), kBlack);

    port->SetForeColor(kRed);
    port->MoveTo(0, 38);
    port->LineTo(9, 38);  // both ends included
    EXPECT_EQ(At(*port, 0, 38), kRed);
    EXPECT_EQ(At(*port, 9, 38), kRed);
    EXPECT_EQ(At(*port, 10, 38), kWhite);
    // LineTo leaves the pen at its end point. The next call relies on that: it draws upwards from
    // (9, 38) to (9, 32), and the probe at (9, 33) lies on that second line.
    EXPECT_EQ(port->PenX(), 9);
    port->LineTo(9, 32);
    EXPECT_EQ(At(*port, 9, 33), kRed);

    port->FillCircleInRect(XRect(30, 0, 40, 14), true);  // radius 5 at (35, 5)
    EXPECT_EQ(At(*port, 35, 5), kRed);
    // The circle's diameter is the shorter side, 10, and it sits at the top of the rectangle, so
    // row 12 is below it although still inside the rectangle.
    EXPECT_EQ(At(*port, 39, 12), kWhite);
}

TEST_F(Ports, PortsOverAPaintContextAndResizing) {
    juce::Image target(juce::Image::ARGB, 30, 20, true);
    {
        // The inner block ends the port and then the Graphics before the image is read. The port
        // draws through g, so g is declared first and outlives it.
        juce::Graphics g(target);
        XPixmapPort port(g);
        // No size is passed in: the port takes its bounds from the context, here the whole 30 x 20
        // image.
        EXPECT_EQ(port.Bounds().right, 30);
        EXPECT_EQ(port.Bounds().bottom, 20);
        port.SetForeColor(kBlue);
        port.FillRect(XRect(0, 0, 5, 5));
    }
    EXPECT_EQ(target.getPixelAt(2, 2), juce::Colours::blue);

    auto port = WhitePort(20, 20);
    port->Resize(20, 20);
    EXPECT_EQ(At(*port, 5, 5), kWhite) << "the same size keeps the contents";
    port->Resize(30, 10);
    EXPECT_EQ(port->Image().getWidth(), 30);
    EXPECT_EQ(At(*port, 5, 5).alpha, 0) << "a new, clear image";

    // Set up before the ports below are made, because their constructors write the messages that
    // are checked at the end.
    th::test::LogCapture log;
    // Within the range, the image is cut to what the displays can show.
    const int cut = std::min(9000, XBackingSizeLimit().x);
    // For -5 x 10 the width becomes 0, and a port without width has no image, so the expected
    // image height is 0 and not 10. The 9000 wide port keeps an image, only a narrower one.
    const struct { int w, h, imageW, imageH; } sizes[] = {{-5, 10, 0, 0}, {9000, 4, cut, 4}, {0, 0, 0, 0}};
    for (const auto& s : sizes) {
        XPixmapPort sized(s.w, s.h, false);
        // An invalid image counts as 0 x 0, which lets one table cover ports with and without an
        // image.
        EXPECT_EQ(sized.Image().isValid() ? sized.Image().getWidth() : 0, s.imageW) << s.w;
        EXPECT_EQ(sized.Image().isValid() ? sized.Image().getHeight() : 0, s.imageH) << s.w;
        sized.FillRect(XRect(0, 0, 10, 10));  // without an image: nothing, no crash
    }
    EXPECT_TRUE(log.Has("ERROR: drawing port size -5 x 10 is out of range (0 to 8192 a side); 0 x 10 is used"));
    EXPECT_TRUE(log.Has("ERROR: drawing port size 9000 x 4 is out of range"));
}

TEST_F(Ports, ImagesAreCopiedUnscaledAndCut) {
    const XImage image = Striped(4, 4, juce::Colours::red);
    auto port = WhitePort(20, 20);
    // The copy covers columns and rows 2 to 5. The probes at (6, 6) and (6, 2) are still inside
    // the destination, so they would catch both stretching and repeating.
    port->DrawImage(&image, XRect(2, 2, 12, 12));  // larger than the image: its 4 x 4 only
    EXPECT_EQ(At(*port, 2, 2), kBlue);
    EXPECT_EQ(At(*port, 5, 5), kRed);
    EXPECT_EQ(At(*port, 6, 6), kWhite);
    EXPECT_EQ(At(*port, 6, 2), kWhite);

    port->DrawImage(&image, XRect(1, 0, 4, 4), XRect(10, 10, 20, 20));  // from column 1: no blue
    EXPECT_EQ(At(*port, 10, 10), kRed);
    EXPECT_EQ(At(*port, 12, 12), kRed);
    EXPECT_EQ(At(*port, 13, 10), kWhite) << "three columns are left right of column 1";

    port->DrawImage(&image, XRect(0, 0, 4, 4), XRect(15, 0, 10, 4));  // inverted destination
    EXPECT_EQ(At(*port, 15, 0), kWhite);
    // Neither a null image nor an empty one may be followed or drawn; it is enough here that both
    // calls return.
    port->DrawImage(nullptr, XRect(0, 0, 4, 4));
    const XImage empty;
    port->DrawImage(&empty, XRect(0, 0, 4, 4));

    port->SetOpacity(128);
    port->DrawImage(&image, XRect(0, 0, 4, 4), XRect(0, 15, 4, 19));
    // 128 of 255 red over white leaves green and blue at 255 * 127 / 255 = 127, while red stays
    // 255. Column 2 is clear of the blue stripe, and the tolerance of 2 allows for rounding in the
    // blend.
    EXPECT_TRUE(Near(At(*port, 2, 16), XColor(255, 127, 127, 255), 2));
}

TEST_F(Ports, CopyPortUnscaledStaysInsideAndScalesOtherwise) {
    auto source = WhitePort(4, 4);
    source->SetForeColor(kRed);
    // Only the lower right quarter, pixels 2 and 3 each way, is red; the rest stays white. The two
    // colours show which part of the source arrived where.
    source->FillRect(XRect(2, 2, 4, 4));
    auto port = WhitePort(30, 30);
    // Black differs from both source colours, so copied white pixels are told apart from untouched
    // ones.
    port->FillRectColor(XRect(0, 0, 30, 30), kBlack);

    // Equal sizes reaching past the source image: only what is inside is copied.
    port->CopyPort(source.get(), XRect(2, 2, 8, 8), XRect(0, 0, 6, 6));
    // The source rectangle asks for 6 x 6 pixels from (2, 2), but the image ends at 4. Two columns
    // and two rows remain, which land on (0, 0) to (1, 1), and (2, 2) stays black.
    EXPECT_EQ(At(*port, 0, 0), kRed);
    EXPECT_EQ(At(*port, 1, 1), kRed);
    EXPECT_EQ(At(*port, 2, 2), kBlack);

    // Different sizes: stretched 4 x 4 to 8 x 8.
    port->CopyPort(source.get(), XRect(0, 0, 4, 4), XRect(10, 10, 18, 18));
    // At twice the size, (11, 11) comes from source pixel (0, 0) and (16, 16) from (3, 3). Both
    // keep away from the colour edge at 14, where resampling may mix red and white.
    EXPECT_EQ(At(*port, 11, 11), kWhite);
    EXPECT_EQ(At(*port, 16, 16), kRed);
    EXPECT_EQ(At(*port, 18, 18), kBlack);

    // The source port's opacity blends; an inverted destination draws nothing.
    source->SetOpacity(0);
    port->CopyPort(source.get(), XRect(0, 0, 4, 4), XRect(20, 20, 24, 24));
    EXPECT_EQ(At(*port, 21, 21), kBlack);
    // Full opacity is restored first; otherwise the inverted copy below would leave the port black
    // for the wrong reason.
    source->SetOpacity(255);
    port->CopyPort(source.get(), XRect(0, 0, 4, 4), XRect(24, 24, 20, 20));
    EXPECT_EQ(At(*port, 22, 22), kBlack);
    juce::Image target(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(target);
    XPixmapPort overContext(g);
    port->CopyPort(&overContext, XRect(0, 0, 4, 4), XRect(0, 0, 4, 4));  // a source without image
    // This red is left over from the first copy. It shows that a source port drawing into a
    // context, which has no image to read from, changes nothing in the destination.
    EXPECT_EQ(At(*port, 0, 0), kRed);
}

TEST_F(Ports, TilingStretchesBelowNineWidthsAndTilesFromNine) {
    const XImage image = Striped(10, 4, juce::Colours::red);
    // The image is 10 wide, so the limit is 90. At 89 the image is drawn once, each source column
    // 8.9 pixels wide: blue covers about 0 to 8, and 15 is red. At 95, nine whole tiles end at 89
    // and the tenth shows its columns 0 to 4 at 90 to 94.
    struct Case {
        int width;
        std::vector<int> blue, red;  // columns
    } cases[] = {
        {90, {0, 10, 40, 80}, {1, 9, 81, 89}},  // nine tiles
        {95, {0, 50, 90}, {91, 94}},            // the last tile cut to five columns
        {89, {0, 3}, {15, 50, 88}},             // stretched once: column 0 is nine wide
    };
    for (const Case& c : cases) {
        auto port = WhitePort(100, 10);
        port->DrawImageTiled(&image, XRect(0, 0, 10, 4), XRect(0, 0, c.width, 8));
        // Row 6 lies below the image's own four rows, so these probes also show that the
        // destination's height of 8 is covered.
        for (int x : c.blue) EXPECT_EQ(At(*port, x, 6), kBlue) << c.width << " column " << x;
        for (int x : c.red) EXPECT_EQ(At(*port, x, 6), kRed) << c.width << " column " << x;
        EXPECT_EQ(At(*port, c.width, 6), kWhite) << c.width;
        EXPECT_EQ(At(*port, 5, 8), kWhite) << "dst height " << c.width;
    }
    {
        // A destination billions of pixels wide, starting far left of the port: only the
        // tiles on the port are drawn, in the phase of the tiling (column 0 of every tenth
        // pixel counted from the destination's left edge, here 3).
        // The port draws through a context that counts what reaches the renderer: no more
        // than the eleven tiles the port shows, and a few for the fill.
        juce::Image pixels(juce::Image::ARGB, 100, 10, true);
        // The port below draws into a context and so has no image of its own; the results are read
        // from these pixels, which the counting renderer shares.
        pixels.clear(pixels.getBounds(), juce::Colours::white);
        CountingContext counting(pixels);
        juce::Graphics g(counting);
        XPixmapPort port(g);
        port.SetOrigin(-5, 0);
        // The width is 2147483647 + 1999999997 = 4147483644, more than a signed 32-bit int holds.
        // With the origin at -5 the left edge falls on -2000000002; going right in steps of 10,
        // the first blue column on the port is 8, then 18 and so on to 98.
        port.DrawImageTiled(&image, XRect(0, 0, 10, 4), XRect(-1999999997, 0, 2147483647, 8));
        // The left edge moved by the origin would be -2147483652, below the range of a 32-bit int,
        // so the sum must not wrap. The fill takes rows 8 and 9, under the tiles.
        port.FillRectAlpha(XRect(-2147483647, 8, 2147483647, 10), 128);
        // Eleven pieces show: the rest of one tile in columns 0 to 7 and ten tiles starting at 8,
        // 18 to 98, the last cut to two columns. Walking the tiles from the far left edge would
        // need hundreds of millions of calls.
        EXPECT_LE(counting.Draws(), 11 + 4);
        const auto at = [&](int x, int y) {
            const juce::Colour c = pixels.getPixelAt(x, y);
            return XColor(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
        };
        for (int x : {8, 18, 98}) EXPECT_EQ(at(x, 6), kBlue) << "column " << x;
        // Pieces are copied pixel for pixel up to the port's edges, the cut last one too.
        for (int x : {0, 7, 9, 97, 99})
            for (int y : {0, 7}) EXPECT_EQ(at(x, y), kRed) << "column " << x << " row " << y;
        // The port's fore colour was not set, so the probes only ask that both ends of the row
        // have changed.
        EXPECT_NE(at(0, 9), kWhite);
        EXPECT_NE(at(99, 9), kWhite);
    }
    {
        // Billions of pixels high, with a translucent port: the pieces blend once, up to the
        // port's edges.
        auto port = WhitePort(100, 10);
        port->SetOpacity(128);
        port->DrawImageTiled(&image, XRect(0, 0, 10, 4), XRect(2, -2147483647, 2147483647, 2147483647));
        // One red pixel is the reference for the others. Its green must be 127: a second blend
        // over the same place would bring it down to about 63, so overlapping pieces would show.
        const XColor pink = At(*port, 4, 9);
        EXPECT_EQ(pink.red, 255);
        EXPECT_NEAR(pink.green, 127, 1);
        // Column 3 is the first red one after the stripe at 2, 11 is the last of the first tile,
        // and 99 is the port's edge.
        for (int x : {3, 11, 99})
            for (int y : {0, 9}) EXPECT_EQ(At(*port, x, y), pink) << "column " << x << " row " << y;
        EXPECT_EQ(At(*port, 1, 5), kWhite);
        EXPECT_NE(At(*port, 2, 5), pink);
    }
    auto port = WhitePort(20, 10);
    port->DrawImageTiled(&image, XRect(3, 0, 3, 4), XRect(0, 0, 20, 8));   // a source without width
    port->DrawImageTiled(&image, XRect(0, 2, 10, 2), XRect(0, 0, 20, 8));  // nor height
    // The destination ends at row 8 of 10, so even a plain fill of it, which would also cover the
    // corner Ink takes as background, would leave a difference to find.
    EXPECT_TRUE(Ink(*port).isEmpty());
}

TEST_F(Ports, ThePoolHoldsThreePorts) {
    XPixmapPort* a = AcquireOffscreenPort();
    XPixmapPort* b = AcquireOffscreenPort();
    XPixmapPort* c = AcquireOffscreenPort();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->Image().getWidth(), 1600);
    EXPECT_EQ(a->Image().getHeight(), 1200);
    // With three ports out, the fourth request gets nullptr. Callers must be ready for that, as
    // the alpha fill is when it draws directly.
    EXPECT_EQ(AcquireOffscreenPort(), nullptr);
    XPixmapPort stranger(4, 4);
    ReleaseOffscreenPort(&stranger);
    ReleaseOffscreenPort(nullptr);
    EXPECT_EQ(AcquireOffscreenPort(), nullptr) << "a port from elsewhere frees nothing";
    // Changes the state before the release to show that a port comes back from the pool with
    // origin 0 and full opacity. b is the only free port, so the next request must return it.
    b->SetOrigin(7, 7);
    b->SetOpacity(3);
    ReleaseOffscreenPort(b);
    XPixmapPort* again = AcquireOffscreenPort();
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->OriginX(), 0);
    EXPECT_EQ(again->Opacity(), 255);
    // Each port goes back, since the pool is not part of the fixture and the alpha fill test needs
    // to take three itself.
    for (XPixmapPort* p : {a, again, c}) ReleaseOffscreenPort(p);
}

TEST_F(Ports, AlphaFillsCoverLargeRectanglesAndNeverDropDrawing) {
    auto port = WhitePort(2100, 1400);
    port->SetForeColor(kBlue);
    // The area is 2000 x 1300, larger than the 1600 x 1200 of a pool port, so one such port cannot
    // cover it.
    port->FillRectAlpha(XRect(10, 20, 2010, 1320), 128);
    const XColor blend(127, 127, 255, 255);
    // The probes sit on both sides of the place where a 1600 x 1200 piece ends: 10 + 1599 = 1609
    // and 20 + 1199 = 1219 are its last column and row, and (1610, 1220) starts the next. A gap
    // there would stay white, and an overlap would blend twice, giving about 63 instead of 127.
    for (auto [x, y] : {std::pair{10, 20}, {2009, 1319}, {1609, 20}, {10, 1219}, {1610, 1220}, {1000, 700}}) {
        EXPECT_TRUE(Near(At(*port, x, y), blend, 2)) << x << "," << y;
    }
    EXPECT_EQ(At(*port, 9, 20), kWhite);
    EXPECT_EQ(At(*port, 2010, 1319), kWhite);
    EXPECT_EQ(At(*port, 10, 1320), kWhite);

    // Every pool port busy: the fill is made directly.
    XPixmapPort* held[3] = {AcquireOffscreenPort(), AcquireOffscreenPort(), AcquireOffscreenPort()};
    auto small = WhitePort(10, 10);
    small->SetForeColor(kRed);
    small->FillRectAlpha(XRect(0, 0, 5, 5), 128);
    EXPECT_TRUE(Near(At(*small, 2, 2), XColor(255, 127, 127, 255), 2));
    // Returned before the last fill, which therefore runs with the pool free again.
    for (XPixmapPort* p : held) ReleaseOffscreenPort(p);

    small->FillRectAlpha(XRect(5, 5, 10, 10), 255);
    // At alpha 255 the result is compared exactly: nothing of the white may remain.
    EXPECT_EQ(At(*small, 7, 7), kRed);
    EXPECT_EQ(small->ForeColor(), kRed);
}

TEST_F(Ports, GradientsAndBevels) {
    auto port = WhitePort(100, 100);
    port->SetForeColor(kRed);
    port->FillGradient(XRect(0, 0, 100, 100), XColor(0, 0, 0), XColor(200, 100, 50), true);
    EXPECT_EQ(At(*port, 50, 0), kBlack);
    EXPECT_EQ(At(*port, 0, 50), XColor(100, 50, 25, 255));
    // Row y takes y hundredths of the way to the end colour, rounded down: row 99 gives 198, 99
    // and 49 from 49.5. The end colour itself is not reached within the rectangle.
    EXPECT_EQ(At(*port, 99, 99), XColor(198, 99, 49, 255));
    EXPECT_EQ(port->ForeColor(), kRed);
    port->FillGradient(XRect(0, 0, 10, 5), XColor(0, 0, 0), XColor(100, 100, 100), false);
    // Across ten columns, column 5 is halfway, so 100 becomes 50. With false the colour changes
    // from left to right.
    EXPECT_EQ(At(*port, 5, 2), XColor(50, 50, 50, 255));
    EXPECT_EQ(At(*port, 5, 5), XColor(10, 5, 2, 255)) << "below the rectangle: the first gradient's row 5";

    auto bevel = WhitePort(40, 40);
    bevel->SetForeColor(kBlue);
    // Ring i, counted from the edge, is colour2 plus i quarters of the way to colour1: 0, 50, 100
    // and 150 here. The full 200 does not appear, because the inside starts at pixel 4 and takes
    // the fore colour.
    bevel->DrawBevel(XRect(0, 0, 40, 40), XColor(200, 200, 200), XColor(0, 0, 0), 4);
    const struct {
        int x, y;
        XColor want;
    } probes[] = {
        {0, 20, kBlack},  // outer ring: colour2
        {39, 20, kBlack},
        {20, 39, kBlack},
        {3, 20, XColor(150, 150, 150, 255)},  // inner ring: step 3 of 4 towards colour1
        {20, 3, XColor(150, 150, 150, 255)},
        {36, 20, XColor(150, 150, 150, 255)},
        {1, 1, XColor(50, 50, 50, 255)},  // mitred: the second ring starts one pixel in
        {20, 20, kBlue},                  // the inside in the fore colour
        {35, 35, kBlue},
    };
    for (const auto& p : probes) EXPECT_EQ(At(*bevel, p.x, p.y), p.want) << p.x << "," << p.y;
}

TEST_F(Ports, ThreeDFramesByFlags) {
    const XColor back(0, 128, 0, 255);
    // Ground, back colour and the red fore colour are all different. Ground in the table means the
    // frame left that pixel alone, and back means it filled it.
    const XColor ground(10, 20, 30, 255);
    const XColor light(245, 245, 245, 255), dark(16, 16, 16, 255);
    const XColor halfLight(197, 197, 197, 255), halfDark(71, 71, 71, 255);
    // The outer ring is the border pixel and the inner ring the one next to it. With kXFrameSingle
    // the fill already starts in the inner ring, kXFrameHollow leaves the inside unpainted, and
    // kXFrameSunken together with kXFrameRaised looks the same as no flags.
    struct Case {
        int32 flags;
        XColor outerTop, outerBottom, innerTop, innerBottom, inside;
    } cases[] = {
        {0, halfLight, halfDark, halfLight, halfDark, back},
        {kXFrameStrong, halfLight, halfDark, light, dark, back},
        {kXFrameSunken, ground, light, ground, light, back},
        {kXFrameSunken | kXFrameRaised, halfLight, halfDark, halfLight, halfDark, back},
        {kXFrameSingle, light, ground, back, back, back},
        {kXFrameSingle | kXFrameSunken, ground, light, back, back, back},
        {kXFrameFlat | kXFrameSingle, dark, dark, back, back, back},
        {kXFrameHollow, halfLight, halfDark, halfLight, halfDark, ground},
        {kXFrameToned, XColor(169, 169, 169, 255), XColor(104, 104, 104, 255), XColor(169, 169, 169, 255),
         XColor(104, 104, 104, 255), back},
    };
    for (const Case& c : cases) {
        auto port = WhitePort(20, 20);
        port->FillRectColor(XRect(0, 0, 20, 20), ground);
        port->SetForeColor(kRed);
        port->SetBackColor(back);
        port->Draw3DFrame(XRect(0, 0, 20, 20), c.flags);
        // Top and left share one colour, bottom and right the other. The probes sit at the middle
        // of each side, away from the corners where the two meet.
        EXPECT_TRUE(Near(At(*port, 10, 0), c.outerTop)) << "flags " << c.flags << " outer top";
        EXPECT_TRUE(Near(At(*port, 0, 10), c.outerTop)) << "flags " << c.flags << " outer left";
        EXPECT_TRUE(Near(At(*port, 10, 19), c.outerBottom)) << "flags " << c.flags << " outer bottom";
        EXPECT_TRUE(Near(At(*port, 19, 10), c.outerBottom)) << "flags " << c.flags << " outer right";
        EXPECT_TRUE(Near(At(*port, 10, 1), c.innerTop)) << "flags " << c.flags << " inner top";
        EXPECT_TRUE(Near(At(*port, 10, 18), c.innerBottom)) << "flags " << c.flags << " inner bottom";
        EXPECT_TRUE(Near(At(*port, 10, 10), c.inside)) << "flags " << c.flags << " inside";
        // The frame draws with colours of its own, so it must put the caller's fore and back
        // colours back afterwards.
        EXPECT_EQ(port->ForeColor(), kRed);
        EXPECT_EQ(port->BackColor(), back);
    }
}

TEST_F(Ports, ArrowTrianglesAndPies) {
    // Directions 0 to 3 point up, down, right and left. A size of 10 around (20, 20) puts the apex
    // 5 pixels from the centre, at 15 or 25.
    const struct {
        int32 direction;
        int inX, inY;    // inside, near the base
        int tipX, tipY;  // the apex
        int outX, outY;  // beyond the apex
    } arrows[] = {
        {0, 20, 24, 20, 15, 20, 13},
        {1, 20, 16, 20, 25, 20, 27},
        {2, 16, 20, 25, 20, 27, 20},
        {3, 24, 20, 15, 20, 13, 20},
    };
    for (const auto& a : arrows) {
        auto port = WhitePort(40, 40);
        port->SetForeColor(kBlue);
        XGraphicsPort::DrawArrowTriangle(port.get(), 20, 20, 10, a.direction);
        EXPECT_EQ(At(*port, a.inX, a.inY), kBlue) << a.direction;
        // The apex may cover only part of its pixel, so the test asks for some ink there and not
        // for full blue.
        EXPECT_NE(At(*port, a.tipX, a.tipY), kWhite) << a.direction;
        EXPECT_EQ(At(*port, a.outX, a.outY), kWhite) << a.direction;
        const juce::Rectangle<int> ink = Ink(*port);
        // One pixel more than the size of 10, since the edges may touch a further column or row.
        EXPECT_LE(ink.getWidth(), 11) << a.direction;
        EXPECT_LE(ink.getHeight(), 11) << a.direction;
    }
    auto none = WhitePort(10, 10);
    XGraphicsPort::DrawArrowTriangle(none.get(), 5, 5, 1, 0);
    EXPECT_TRUE(Ink(*none).isEmpty());

    auto pie = WhitePort(100, 100);
    pie->SetForeColor(kRed);
    // Angles are radians, clockwise from twelve o'clock, so 0 to pi / 2 is the upper right
    // quarter.
    pie->FillPie(XRect(0, 0, 100, 100), 0.0f, float(M_PI / 2), 0);  // twelve to three o'clock
    EXPECT_EQ(At(*pie, 75, 25), kRed);
    EXPECT_EQ(At(*pie, 25, 25), kWhite);
    EXPECT_EQ(At(*pie, 75, 75), kWhite);
    // (97, 3) is 47 pixels from the centre each way, about 66 in a straight line, against a radius
    // of 50.
    EXPECT_EQ(At(*pie, 97, 3), kWhite) << "outside the ellipse";
    pie->SetForeColor(kBlue);
    // The lower left quarter is untouched by the red pie, so any ink there comes from the frame.
    // (25, 50) lies on the line from the centre to (0, 50).
    pie->FramePie(XRect(0, 0, 100, 100), float(M_PI), float(3 * M_PI / 2), 0);  // six to nine
    EXPECT_EQ(At(*pie, 25, 75), kWhite) << "a frame leaves the inside";
    EXPECT_NE(At(*pie, 25, 50), kWhite) << "the radius to nine o'clock";
}

class PortText : public Ports {
protected:
    // Runs once the base fixture has started JUCE, so the font is looked up with JUCE running.
    void SetUp() override {
        port = WhitePort(200, 100);
        port->SetForeColor(kBlack);
        font = XFontRegistry::GetFont("arial", 20, false, false, false);  // height 24
        port->SetFont(font);
    }
    std::unique_ptr<XPixmapPort> port;
    // Not deleted by the fixture; the registry hands it out. Its line height of 24 gives the
    // baselines in the multi-line test.
    XFont* font = nullptr;
};

TEST_F(PortText, DrawTextSitsOnItsBaselineAndCutsToLength) {
    // A length of -1 draws the whole string.
    port->DrawText(font, 10, 50, "HHHH", -1);
    const juce::Rectangle<int> all = Ink(*port);
    ASSERT_FALSE(all.isEmpty());
    // getBottom() is one past the last inked row, so the letters end in row 49, directly above the
    // baseline at 50.
    EXPECT_EQ(all.getBottom(), 50) << "H ends on the baseline";
    EXPECT_GE(all.getY(), 30);
    EXPECT_GE(all.getX(), 10);

    auto cut = WhitePort(200, 100);
    cut->SetForeColor(kBlack);
    cut->DrawText(font, 10, 50, "HHHH", 2);
    // Two letters fewer must move the right edge by more than 10 pixels, which leaves room for
    // differences in glyph width.
    EXPECT_LT(Ink(*cut).getRight(), all.getRight() - 10);
    cut->DrawText(nullptr, 10, 90, "HHHH", -1);
    cut->DrawText(font, 10, 90, "", -1);
    // The two calls above use a baseline of 90, so ink from either would reach below row 60, while
    // the first text ends at 50.
    EXPECT_LT(Ink(*cut).getBottom(), 60);
}

TEST_F(PortText, TextInRectanglesFollowsItsFlags) {
    const XRect box(0, 0, 200, 100);
    // The horizontal place comes from 1 (left), 2 (right) or 4 (centre), the vertical one from 8
    // (top), 16 (bottom) or 32 (centre). Flags of -1 use those set on the port. From 0x102 | 8 =
    // 0x10A the low byte 0x0A = 2 | 8 is left: right and top, without the multi-line bit 0x100.
    struct Case {
        int32 flags;
        int32 portFlags;
        bool left, right, top, middle, bottom;  // where the ink lies
    } cases[] = {
        {1, 1, true, false, false, true, false},  // 32 added: centred vertically
        {1 | 8, 1, true, false, true, false, false},      {2 | 16, 1, false, true, false, false, true},
        {-1, 2, false, true, false, true, false},          // the port's flags
        {-1, 0x102 | 8, false, true, true, false, false},  // their low byte only: one line
        {4 | 32, 1, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        auto p = WhitePort(200, 100);
        p->SetForeColor(kBlack);
        p->SetFont(font);
        p->SetTextFlags(c.portFlags);
        p->DrawTextInRect(box, "Hi", c.flags);
        const juce::Rectangle<int> ink = Ink(*p);
        ASSERT_FALSE(ink.isEmpty()) << c.flags;
        // Text centred across the 200 pixels fails both this test and the next, which is how the
        // table describes it: neither left nor right.
        EXPECT_EQ(ink.getX() < 40, c.left) << c.flags;
        EXPECT_EQ(ink.getRight() > 160, c.right) << c.flags;
        EXPECT_EQ(ink.getY() < 30, c.top) << c.flags;
        EXPECT_EQ(ink.getY() > 30 && ink.getBottom() < 70, c.middle) << c.flags;
        EXPECT_EQ(ink.getBottom() > 70, c.bottom) << c.flags;
    }
    auto noFont = WhitePort(50, 50);
    noFont->SetForeColor(kBlack);
    // No SetFont call was made on this port, so there is nothing to draw the text with and it is
    // skipped.
    noFont->DrawTextInRect(XRect(0, 0, 50, 50), "Hi", 1);
    EXPECT_TRUE(Ink(*noFont).isEmpty());
}

TEST_F(PortText, MultiLineTextStartsOneLineDownAndLongTextEndsInAnEllipsis) {
    port->DrawTextInRect(XRect(10, 0, 190, 100), "HH\r\n HH", 0x100 | 1);
    const juce::Rectangle<int> ink = Ink(*port);
    ASSERT_FALSE(ink.isEmpty());
    // Baselines at one and two line heights (24, 48): the break in front keeps the first
    // line inside the rectangle, and CR LF is one break.
    EXPECT_GE(ink.getY(), 4) << "the first line is one line below the top";
    // Taking CR and LF as two breaks would put the second line on a baseline of 72 instead of 48.
    EXPECT_EQ(ink.getBottom(), 48) << "two lines of text";
    EXPECT_LT(ink.getX(), 14) << "the space after the break is dropped";

    // The port is 200 wide and the text rectangle only 60, so text running over would show up as
    // ink and not be cut off by the image's edge.
    auto narrow = WhitePort(200, 40);
    narrow->SetForeColor(kBlack);
    narrow->SetFont(font);
    narrow->DrawTextInRect(XRect(0, 0, 60, 40), "An installer text far too long", 1);
    const juce::Rectangle<int> cut = Ink(*narrow);
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_LE(cut.getRight(), 60) << "cut with an ellipsis inside the rectangle";
}

}  // namespace

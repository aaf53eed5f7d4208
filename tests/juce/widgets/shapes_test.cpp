// Shapes and pictures on JUCE: fills, circles, frames and lines from their template keys,
// and pictures chosen, tiled, stretched or missing; pixel checks where drawing is the
// behaviour.
#include "juce/widgets/XPictView.h"
#include "juce/widgets/XShapeViews.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"

namespace {

using th::test::AddPicture;
using th::test::Pixel;

const XColor kRed(255, 0, 0, 255);
const XColor kBlue(0, 0, 255, 255);
const XColor kWhite(255, 255, 255, 255);

// Mostly red: edges of circles and scaled pictures are blended.
bool Reddish(const XColor& c) {
    // Half red over blue is about (128, 0, 128) and fails on blue; over white it takes about three
    // quarters red to bring green and blue below 64.
    return c.red >= 128 && c.green < 64 && c.blue < 64;
}

// The tests build an attribute message, let View configure a widget from it, then check its
// geometry or the pixels of a snapshot. Pixel positions count from the view's own top left corner,
// not from root_.
class JuceShapes : public th::test::JuceWidgetTest {
protected:
    // A view of the class at frame, configured with attrs, in the root view.
    template <class T>
    T* View(XMessage attrs, XRect frame) {
        // The frame is only a proposal: Configure may replace it, as circles, lines and
        // unstretched pictures do below.
        auto* v = new T();
        // attrs is taken by value, so the frame goes into this function's message and not into the
        // caller's.
        attrs.AddRect("frame", frame);
        v->Configure(attrs);
        root_.AddChild(v);
        return v;
    }
    // Tests pass two clearly different colours, so that a pixel tells which of them painted it.
    static XMessage Colours(XColor fore, XColor back) {
        XMessage attrs(0);
        attrs.AddColor("forecolor", fore);
        attrs.AddColor("backcolor", back);
        return attrs;
    }
};

TEST_F(JuceShapes, FillsComeFromTheirPoolAndPaintPlainOrSunken) {
    // The count is static and may include views made elsewhere, so only the difference is checked.
    const int32 before = XFillView::PooledCount();
    auto* plain = View<XFillView>(Colours(kRed, kBlue), XRect(0, 0, 40, 40));
    EXPECT_EQ(XFillView::PooledCount(), before + 1);
    const juce::Image a = Snapshot(plain);
    EXPECT_EQ(Pixel(a, 0, 0), kRed);
    EXPECT_EQ(Pixel(a, 39, 39), kRed);

    XMessage attrs = Colours(kRed, kBlue);
    attrs.AddString("effect", "sunken");
    attrs.AddInt32("effectsize", 3);
    // The view starts at x = 50 in the root, yet x = 20 in its snapshot is its middle column,
    // since it is 90 - 50 = 40 wide.
    auto* sunken = View<XFillView>(attrs, XRect(50, 0, 90, 40));
    EXPECT_EQ(sunken->Effect(), kFillSunken);
    EXPECT_EQ(sunken->EffectSize(), 3);
    const juce::Image b = Snapshot(sunken);
    // The edge shades from the back colour outside towards the fore colour inside.
    EXPECT_GT(Pixel(b, 20, 0).blue, Pixel(b, 20, 0).red);
    // With an effect size of 3 the top edge takes rows 0 to 2: row 0 is the outermost and bluest,
    // row 2 the innermost and redder. Row 20 lies well past the edge and must be pure fore colour.
    EXPECT_GT(Pixel(b, 20, 2).red, Pixel(b, 20, 0).red);
    EXPECT_EQ(Pixel(b, 20, 20), kRed);
}

TEST_F(JuceShapes, CirclesAreSquareAndDrawRingsOfTheirLineWidth) {
    const int32 before = XCircleView::PooledCount();
    XMessage attrs = Colours(kRed, kBlue);
    attrs.AddInt32("linewidth", 3);
    auto* ring = View<XCircleView>(attrs, XRect(0, 0, 40, 20));
    EXPECT_EQ(XCircleView::PooledCount(), before + 1);
    // The 40 by 20 frame shrinks to its shorter side and keeps its top left corner.
    EXPECT_EQ(ring->Frame(), XRect(0, 0, 20, 20));
    const juce::Image image = Snapshot(ring);
    // Row 1 is the middle of the three rows the ring covers at the top, away from its blended
    // edges.
    EXPECT_TRUE(Reddish(Pixel(image, 10, 1))) << "the ring's top";
    EXPECT_FALSE(Reddish(Pixel(image, 10, 10))) << "the centre stays clear";

    // A line width past the radius stops once the rectangle is empty.
    XMessage wide = Colours(kRed, kBlue);
    // The circle is 20 across, so a width beyond its radius of 10 reaches the centre and leaves a
    // disc. Doubling this value would already overflow int32.
    wide.AddInt32("linewidth", 1 << 30);
    auto* disc = View<XCircleView>(wide, XRect(50, 0, 70, 20));
    EXPECT_TRUE(Reddish(Pixel(Snapshot(disc), 10, 10)));
}

TEST_F(JuceShapes, LinesSpanTheirTwoLocations) {
    // The frame is the box around both points, and start and end are relative to its corner: (10,
    // 30) in a frame at (10, 10) becomes (0, 20). A level line would have no height, so its frame
    // is made one pixel high, 20 to 21.
    const struct {
        XPoint a, b;
        XRect frame;
        XPoint start, end;
    } cases[] = {
        {XPoint(10, 30), XPoint(50, 10), XRect(10, 10, 50, 30), XPoint(0, 20), XPoint(40, 0)},
        {XPoint(10, 20), XPoint(60, 20), XRect(10, 20, 60, 21), XPoint(0, 0), XPoint(50, 0)},
    };
    for (const auto& c : cases) {
        XMessage attrs = Colours(kRed, kBlue);
        // Both points go under the same key, so their order decides which is the start and which
        // the end.
        attrs.AddPoint("location", c.a);
        attrs.AddPoint("location", c.b);
        auto* line = View<XLineView>(attrs, XRect(0, 0, 5, 5));
        EXPECT_EQ(line->Frame(), c.frame);
        EXPECT_EQ(line->Start(), c.start);
        EXPECT_EQ(line->End(), c.end);
    }
}

TEST_F(JuceShapes, FramesDrawTheirWidthInside) {
    XMessage attrs = Colours(kRed, kBlue);
    attrs.AddInt32("framewidth", 2);
    auto* frame = View<XFrameView>(attrs, XRect(0, 0, 30, 30));
    const juce::Image image = Snapshot(frame);
    EXPECT_EQ(Pixel(image, 0, 15), kRed);
    EXPECT_EQ(Pixel(image, 1, 15), kRed);
    EXPECT_EQ(Pixel(image, 2, 15), kBlue) << "the inside is erased in the back colour";
    EXPECT_EQ(Pixel(image, 15, 15), kBlue);
    // In a frame 30 wide, a line width of 2 covers columns 28 and 29 on the right.
    EXPECT_EQ(Pixel(image, 28, 15), kRed);
    EXPECT_EQ(Pixel(image, 15, 29), kRed);
}

TEST_F(JuceShapes, ALabelledFrameShowsItsCaptionInTheTopLine) {
    const XColor white(255, 255, 255, 255);
    XMessage attrs = Colours(kRed, kBlue);
    attrs.AddString("label", "Levels");
    attrs.AddColor("textcolor", white);
    attrs.AddString("font", "arial,14");
    auto* frame = View<XFrameView>(attrs, XRect(0, 0, 160, 60));
    const juce::Image image = Snapshot(frame);
    // The top line runs at the caption's middle, broken 10 pixels either side of it.
    int lineY = -1;
    // The row is searched for, not fixed, because it depends on the caption's height. Column 5 is
    // right of the left line and left of the gap. If no red is found lineY stays -1, and the
    // assertion ends the test before it serves as a coordinate.
    for (int y = 0; y < 20 && lineY < 0; ++y)
        if (Pixel(image, 5, y) == kRed) lineY = y;
    ASSERT_GT(lineY, 2) << "the top line sits below the top edge";
    EXPECT_EQ(Pixel(image, 5, 1), kBlue) << "erased above the line";
    // The caption starts at x = 20, so the gap starts at 10 and x = 12 lies inside it.
    EXPECT_EQ(Pixel(image, 12, lineY), kBlue) << "the line stops 10 pixels before the caption";
    EXPECT_EQ(Pixel(image, 0, 40), kRed);
    EXPECT_EQ(Pixel(image, 159, 40), kRed);
    EXPECT_EQ(Pixel(image, 80, 59), kRed);
    // The caption's text, from left + 20, in the text colour.
    int ink = 0, redInCaption = 0;
    // The line runs through the caption's middle, so twice its row spans the caption's height.
    for (int y = 0; y < 2 * lineY; ++y)
        for (int x = 20; x < 60; ++x) {
            const XColor c = Pixel(image, x, y);
            // Neither pure red nor pure blue has any green, so only pixels that are mostly text
            // colour count as ink.
            ink += c.green > 150 && c.red > 150 && c.blue > 150;
            redInCaption += c == kRed;
        }
    EXPECT_GT(ink, 5);
    EXPECT_EQ(redInCaption, 0);
    EXPECT_EQ(Pixel(image, 80, 30), kBlue);

    // A transparent frame leaves what lies beneath.
    XMessage clear = Colours(kRed, kBlue);
    clear.AddString("style", "transparent");
    auto* see = View<XFrameView>(clear, XRect(0, 70, 40, 110));
    ASSERT_TRUE(see->IsTransparent());
    // The back colour is still set to blue, so blue here would mean the inside had been erased.
    EXPECT_NE(Pixel(Snapshot(see), 20, 20), kBlue);
}

TEST_F(JuceShapes, PicturesFollowTheirParameterAndPaintWhiteWithoutOne) {
    AddPicture("pictA.png", 10, 10, juce::Colours::red);
    AddPicture("pictB.png", 10, 10, juce::Colours::blue);
    // The percent sign and the s are literally part of this name; the numbered view at the end
    // must arrive at exactly this text.
    AddPicture("pict%s1.png", 10, 10, juce::Colours::blue);
    // The range goes up to 3 so that the parameter can hold 2, one past the last of the two
    // pictures.
    const XParamDesc desc = th::test::ParamRow("pictsel", kXUnitInteger, 0, 3);
    XNumericParam sel(&desc);
    XMessage attrs = Bound(&sel);
    attrs.AddString("imagename", "pictA.png");
    // Repeating the key builds the list: value 0 picks the first picture and value 1 the second.
    attrs.AddString("imagename", "pictB.png");
    auto* pict = View<XPictView>(attrs, XRect(0, 0, 50, 50));
    EXPECT_EQ(pict->Frame(), XRect(0, 0, 10, 10)) << "the first picture's size";
    EXPECT_EQ(Pixel(Snapshot(pict), 5, 5), kRed);
    sel.SetValue(1, true);
    EXPECT_EQ(Pixel(Snapshot(pict), 5, 5), kBlue);
    sel.SetValue(2, true);
    EXPECT_EQ(pict->CurrentIndex(), 1) << "a value past the pictures keeps the picture";

    XMessage none(0);
    none.AddString("imagename", "no such picture.png");
    auto* white = View<XPictView>(none, XRect(60, 0, 80, 20));
    EXPECT_EQ(Pixel(Snapshot(white), 5, 5), kWhite);

    // "%d" is replaced as text; any other '%' stays as written.
    XMessage numbered(0);
    numbered.AddString("imagename", "pict%s%d.png");
    numbered.AddInt32("currentArrayIndex", 1);
    auto* named = View<XPictView>(numbered, XRect(90, 0, 95, 5));
    EXPECT_EQ(named->CountImages(), 1);
}

TEST_F(JuceShapes, OnePictureTilesOrStretches) {
    AddPicture("tileR.png", 8, 6, juce::Colours::red);
    // Tiles are 8 by 6, so three across give 24 by 6 and two down give 8 by 12. The huge count is
    // held to 4096 tiles, as 8 times 1 << 30 would not fit in int32.
    const struct {
        const char* direction;
        int32 count;
        XRect frame;
    } cases[] = {
        {"", 3, XRect(0, 0, 24, 6)}, {"vertical", 2, XRect(0, 0, 8, 12)}, {"", 1 << 30, XRect(0, 0, 8 * 4096, 6)}};
    for (const auto& c : cases) {
        XMessage attrs(0);
        attrs.AddString("imagename", "tileR.png");
        attrs.AddInt32("tilecount", c.count);
        attrs.AddString("tileDirection", c.direction);
        auto* pict = View<XPictView>(attrs, XRect(0, 0, 1, 1));
        EXPECT_EQ(pict->Frame(), c.frame) << c.count;
        // The view leaves root_ before it is deleted, so that the root keeps no pointer to a dead
        // child.
        root_.RemoveChild(pict);
        delete pict;
    }
    XMessage tiled(0);
    tiled.AddString("imagename", "tileR.png");
    tiled.AddInt32("tilecount", 3);
    auto* row = View<XPictView>(tiled, XRect(0, 0, 1, 1));
    const juce::Image image = Snapshot(row);
    EXPECT_EQ(Pixel(image, 1, 1), kRed);
    // This is the last pixel of the third tile: 3 * 8 - 1 and 6 - 1.
    EXPECT_EQ(Pixel(image, 23, 5), kRed);
    // A frame narrower than the tiles draws only the tiles that start inside it.
    row->SetFrame(XRect(0, 0, 10, 6));
    // Tiles start at x = 0, 8 and 16; only the first two lie inside a width of 10, the second
    // being cut off.
    EXPECT_EQ(PictTilesToDraw(row->Bounds(true), 8, 6, row->Tiling()), 2);

    XMessage stretched(0);
    stretched.AddString("imagename", "tileR.png");
    stretched.AddBool("stretch", true);
    auto* big = View<XPictView>(stretched, XRect(0, 20, 40, 50));
    EXPECT_EQ(big->Frame(), XRect(0, 20, 40, 50));
    // The far corner of the 40 by 30 view is out of reach for an 8 by 6 picture at its own size.
    EXPECT_TRUE(Reddish(Pixel(Snapshot(big), 39, 29))) << "stretched to the corner";
}

}  // namespace

// Shapes and pictures: fills (plain and sunken), circles, frames, lines and skin pictures
// drawn into a host and read back pixel by pixel; template keys, the parameter that picks
// a picture, the pools, and bad template values.
#include <gtest/gtest.h>

#include <QImage>

#include <climits>

#include "ParamTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/widgets/XCircleView.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XFrameView.h"
#include "qt/widgets/XLineView.h"
#include "qt/widgets/XPictView.h"
#include "qt/widgets/XScrollPane.h"

namespace {

using th::test::SameColor;

// Grey is what the host shows where no view has painted, so a test that expects kGrey checks that
// a view left that pixel alone.
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
const QColor kWhite(255, 255, 255);

// The back colour defaults to blue, unlike the grey host and the red or green fore colours used
// here, so a pixel painted in it can be told apart. Tests add further keys to the message
// returned. Adding a key again adds another value rather than replacing the first, which the line
// points and picture lists rely on.
XMessage Attrs(const XRect& frame, const XColor& fore, const XColor& back = XColor(0, 0, 255, 255)) {
    XMessage m(0);
    m.AddRect("frame", frame);
    m.AddColor("forecolor", fore);
    m.AddColor("backcolor", back);
    return m;
}

class Shapes : public th::test::WidgetHost {};

// The effect word is matched with its case, so "Sunken" and "SUNKEN" fall back to a plain fill
// just as an empty or unknown word does. The effect size is read whatever the effect is: it stays
// 6 for the plain fills too.
TEST_F(Shapes, FillsArePlainOrSunkenByTheExactWord) {
    struct Case {
        const char* effect;
        bool sunken;
    } cases[] = {{"sunken", true}, {"Sunken", false}, {"SUNKEN", false}, {"", false}, {"raised", false}};
    for (const Case& c : cases) {
        auto* fill = new XFillView();
        XMessage m = Attrs(XRect(20, 20, 120, 80), XColor(255, 0, 0, 255));
        m.AddString("effect", c.effect);
        m.AddInt32("effectsize", 6);
        fill->Configure(m);
        EXPECT_EQ(fill->Effect(), c.sunken ? kFillSunken : kFillPlain) << c.effect;
        EXPECT_EQ(fill->EffectSize(), 6);
        background->AddChild(fill);
        const QImage image = Shown();
        // The frame covers x 20 to 119, as its right edge is exclusive. (70, 50) is its centre,
        // well inside a 6-pixel bevel; x 19 is the first pixel outside, and x 20 is the column
        // where plain and sunken differ.
        EXPECT_TRUE(SameColor(At(image, 70, 50), kRed)) << c.effect;  // the inside
        EXPECT_TRUE(SameColor(At(image, 19, 50), kGrey));             // outside the frame
        // The bevel's outer edge is drawn in the back colour (blue), a plain fill is red.
        EXPECT_EQ(SameColor(At(image, 20, 50), kBlue), c.sunken) << c.effect;
        EXPECT_EQ(SameColor(At(image, 20, 50), kRed), !c.sunken) << c.effect;
        delete fill;
    }
}

// A circle takes the shorter side of its frame for both sides and keeps the top left corner. The
// line width counts outlines, each one pixel smaller in radius than the last, so width 3 on a
// 20-pixel circle colours rows 50, 51 and 52 of the middle column.
TEST_F(Shapes, CirclesAreSquareAndDrawOneOutlinePerPixelOfWidth) {
    auto* circle = new XCircleView();
    XMessage m = Attrs(XRect(100, 50, 140, 70), XColor(255, 0, 0, 255));
    m.AddInt32("linewidth", 3);
    m.AddString("style", "transparent");  // the background shows between the outlines
    circle->Configure(m);
    EXPECT_EQ(circle->Frame(), XRect(100, 50, 120, 70));  // 40 x 20 became 20 x 20
    EXPECT_EQ(circle->LineWidth(), 3);
    background->AddChild(circle);
    QImage image = Shown();
    // Radii 10, 9 and 8 around (110, 60): the three top rows of the middle column are red,
    // the fourth and the centre are not.
    for (int y = 50; y <= 52; ++y) EXPECT_TRUE(SameColor(At(image, 110, y), kRed)) << y;
    EXPECT_TRUE(SameColor(At(image, 110, 53), kGrey));
    EXPECT_TRUE(SameColor(At(image, 110, 60), kGrey));
    // The corner lies about 14 pixels from the centre (110, 60), beyond the radius of 10. It stays
    // grey because the style is transparent; otherwise the square around the circle would show the
    // back colour.
    EXPECT_TRUE(SameColor(At(image, 100, 50), kGrey));  // the square's corner

    // Line width 0 fills the circle; a tall frame shrinks its height.
    circle->SetLineWidth(0);
    image = Shown();
    EXPECT_TRUE(SameColor(At(image, 110, 60), kRed));
    EXPECT_TRUE(SameColor(At(image, 100, 50), kGrey));
    auto* tall = new XCircleView();
    tall->Configure(Attrs(XRect(0, 0, 10, 30), XColor(0, 0, 0, 255)));
    EXPECT_EQ(tall->Frame(), XRect(0, 0, 10, 10));
    m.AddString("effect", "antialias");
    tall->Configure(m);
    EXPECT_TRUE(tall->Antialias());
    delete tall;
}

// The frame's lines lie inside its bounds. With width 3 on 10 to 60 the left line covers x 10 to
// 12 and the right one x 57 to 59, so x 13 is the first pixel of the inside. Without a
// "framewidth" key the width is 1.
TEST_F(Shapes, FramesOutlineAndFillTheirInside) {
    auto* wide = new XFrameView();
    XMessage m = Attrs(XRect(10, 10, 60, 60), XColor(255, 0, 0, 255), XColor(0, 0, 255, 255));
    m.AddInt32("framewidth", 3);
    wide->Configure(m);
    auto* thin = new XFrameView();
    thin->Configure(Attrs(XRect(100, 10, 150, 60), XColor(0, 255, 0, 255), XColor(0, 0, 255, 255)));
    auto* hollow = new XFrameView();
    XMessage h = Attrs(XRect(200, 10, 250, 60), XColor(0, 255, 0, 255), XColor(0, 0, 255, 255));
    h.AddString("style", "transparent");
    hollow->Configure(h);
    // The casts give the braced list a single element type; three different pointer types could
    // not be deduced for the loop.
    for (XView* v : {static_cast<XView*>(wide), static_cast<XView*>(thin), static_cast<XView*>(hollow)})
        background->AddChild(v);
    EXPECT_EQ(wide->FrameWidth(), 3);
    EXPECT_EQ(thin->FrameWidth(), 1);
    const QImage image = Shown();
    for (int x : {10, 12, 57, 59}) EXPECT_TRUE(SameColor(At(image, x, 35), kRed)) << x;
    EXPECT_TRUE(SameColor(At(image, 13, 35), kBlue));
    EXPECT_TRUE(SameColor(At(image, 35, 12), kRed));
    EXPECT_TRUE(SameColor(At(image, 35, 13), kBlue));
    EXPECT_TRUE(SameColor(At(image, 100, 35), kGreen));
    EXPECT_TRUE(SameColor(At(image, 149, 35), kGreen));
    EXPECT_TRUE(SameColor(At(image, 101, 35), kBlue));
    EXPECT_TRUE(SameColor(At(image, 200, 35), kGreen));
    EXPECT_TRUE(SameColor(At(image, 225, 35), kGrey));  // transparent: the inside is not erased
}

// Two "location" points replace the template's frame with the box around them. A box with no
// height or width is widened to one pixel, so (10, 50) to (110, 50) gives a bottom of 51;
// otherwise a flat line would have nothing to draw on. A sloped line is made transparent so that
// the rest of its box leaves the background showing.
TEST_F(Shapes, LinesTakeTheBoxOfTheirPoints) {
    struct Case {
        XPoint a, b;
        XRect frame;
        bool transparent;
        XPoint onLine;  // a host pixel the line passes
    } cases[] = {
        {XPoint(10, 50), XPoint(110, 50), XRect(10, 50, 110, 51), false, XPoint(60, 50)},
        {XPoint(10, 10), XPoint(50, 40), XRect(10, 10, 50, 40), true, XPoint(10, 10)},
        {XPoint(200, 20), XPoint(200, 90), XRect(200, 20, 201, 90), false, XPoint(200, 55)},
        // Drawn from right to left: the same box, and the line still shows.
        {XPoint(300, 120), XPoint(200, 120), XRect(200, 120, 300, 121), false, XPoint(250, 120)},
    };
    for (const Case& c : cases) {
        auto* line = new XLineView();
        XMessage m = Attrs(XRect(0, 0, 5, 5), XColor(255, 0, 0, 255), XColor(0, 255, 0, 255));
        // The first value is the line's start and the second its end. The last case gives them
        // from right to left, so the box has to be put in order while the line keeps its
        // direction.
        m.AddPoint("location", c.a);
        m.AddPoint("location", c.b);
        line->Configure(m);
        EXPECT_EQ(line->Frame(), c.frame);
        EXPECT_EQ(line->IsTransparent(), c.transparent);
        // The colour key is the template's back colour, and it is set for the flat lines as well,
        // though they are not transparent.
        EXPECT_TRUE(SameColor(QColor(line->ColorKey().red, line->ColorKey().green, line->ColorKey().blue), kGreen));
        background->AddChild(line);
        const QImage image = Shown();
        EXPECT_TRUE(SameColor(At(image, c.onLine.x, c.onLine.y), kRed)) << c.onLine.x << "," << c.onLine.y;
        delete line;
    }
    // Without points the line runs corner to corner of the frame.
    auto* corner = new XLineView();
    corner->Configure(Attrs(XRect(20, 20, 60, 30), XColor(255, 0, 0, 255)));
    EXPECT_EQ(corner->Start(), XPoint(0, 0));
    // Start and End are in the view's own coordinates: the frame from (20, 20) to (60, 30) is 40
    // by 10, so the end is (40, 10) and not (60, 30).
    EXPECT_EQ(corner->End(), XPoint(40, 10));
    EXPECT_TRUE(corner->IsTransparent());
    delete corner;
}

class Pictures : public th::test::WidgetHost {
protected:
    // The sizes and colours identify which picture a lookup found. One picture has a literal "%d"
    // in its name, to be found when no number is put in. The three "seq" pictures each use another
    // spelling: a plain number, a zero-padded number and a .bmp ending.
    void SetUp() override {
        WidgetHost::SetUp();
        th::test::AddPicture("test\\red.png", 10, 8, kRed);
        th::test::AddPicture("test\\green.png", 10, 8, kGreen);
        th::test::AddPicture("test\\frame3.png", 12, 6, kBlue);
        th::test::AddPicture("test\\frame%d.png", 5, 5, kWhite);
        th::test::AddPicture("test\\seq1.png", 4, 4, kRed);
        th::test::AddPicture("test\\seq02.png", 4, 4, kGreen);
        th::test::AddPicture("test\\seq3.bmp", 4, 4, kBlue);
    }
};

// A picture name may carry a place for a number, filled from "currentArrayIndex". A lookup that
// fails adds no image and leaves the template's frame as it was, whereas a found picture resizes
// the frame to its own width.
TEST_F(Pictures, NamesWithANumberAndNumberedSets) {
    struct Case {
        const char* name;
        int32 index;  // -2: no "currentArrayIndex"
        int width;    // of the picture found, 0 for none
    } cases[] = {
        {"test\\frame%d.png", 3, 12},  // the number in place of %d
        {"test\\frame%d.png", -2, 5},  // looked up unchanged
        {"test\\frame%d.png", -1, 5},  // a negative number counts as absent
        {"test\\frame%d.png", 7, 0},   // no such picture
        {"test\\%s%s%n%d.png", 3, 0},  // template text is never a format
        {"test\\red.png", 3, 10},
    };
    for (const Case& c : cases) {
        XPictView pict;
        XMessage m = Attrs(XRect(5, 5, 50, 50), XColor(0, 0, 0, 255));
        m.AddString("imagename", c.name);
        // The -2 in the table leaves the key out altogether, while -1 is really sent. Both must
        // lead to the unchanged name and so to the 5-pixel picture.
        if (c.index != -2) m.AddInt32("currentArrayIndex", c.index);
        pict.Configure(m);
        ASSERT_EQ(pict.CountImages(), c.width ? 1 : 0) << c.name << " " << c.index;
        if (c.width) {
            EXPECT_EQ(pict.ImageAt(0)->width(), c.width);
            EXPECT_EQ(pict.Frame().Width(), c.width);  // the frame takes the picture's size
        } else {
            EXPECT_EQ(pict.Frame(), XRect(5, 5, 50, 50));
        }
    }

    // A numbered set counts from 1, so image 0 is "seq1" and image 2 is "seq3". Each number is
    // tried in more than one spelling, and the three colours prove that the order is kept.
    XPictView set;
    XMessage m(0);
    m.AddString("imageArrayBase", "test\\seq");
    m.AddInt32("imageCount", 3);
    set.Configure(m);
    ASSERT_EQ(set.CountImages(), 3);
    EXPECT_EQ(set.ImageAt(0)->toImage().pixelColor(0, 0), kRed);
    EXPECT_EQ(set.ImageAt(1)->toImage().pixelColor(0, 0), kGreen);
    EXPECT_EQ(set.ImageAt(2)->toImage().pixelColor(0, 0), kBlue);
}

// The parameter's value, cut to a whole number, is the index of the picture. The missing name
// takes up no index, so green is picture 1 and not 2. The 1 x 1 frame grows to 10 x 8 from (30,
// 30), which puts the pixel read at (35, 35) inside it.
TEST_F(Pictures, AParameterPicksThePicture) {
    const XParamDesc desc = th::test::ParamRow("pick", kXUnitPercent, -10, 10, 0, 100);
    XNumericParam pick(&desc);
    auto* pict = new XPictView();
    XMessage m = Attrs(XRect(30, 30, 31, 31), XColor(0, 0, 0, 255));
    m.AddString("imagename", "test\\red.png");
    m.AddString("imagename", "test\\missing.png");  // skipped
    m.AddString("imagename", "test\\green.png");
    m.AddPointer("param", &pick);
    pict->Configure(m);
    ASSERT_EQ(pict->CountImages(), 2);
    EXPECT_EQ(pict->BoundParam(), &pick);
    background->AddChild(pict);
    EXPECT_TRUE(SameColor(At(Shown(), 35, 35), kRed));

    pick.SetValue(1.7, true);
    EXPECT_EQ(pict->CurrentIndex(), 1);
    EXPECT_TRUE(SameColor(At(Shown(), 35, 35), kGreen));
    // With two pictures the valid values run from 0 to just below 2, and a value outside keeps the
    // last picture. The case -0.5 needs the sign tested before the fraction is cut off: cutting it
    // first would give 0 and switch to red.
    for (double outside : {2.0, -0.5, 5.0}) {
        pick.SetValue(outside, true);
        EXPECT_EQ(pict->CurrentIndex(), 1) << outside;
    }
    pick.SetValue(0.2, true);
    EXPECT_EQ(pict->CurrentIndex(), 0);
    // The parameter outlives the view here, so the view has to stop observing it when deleted;
    // otherwise the next SetValue would reach freed memory.
    delete pict;
    pick.SetValue(1.0, true);  // no observer left behind
}

// This is the opposite order of destruction: the parameter goes first. The view must drop its
// pointer at that moment, because its own destructor runs later, at the end of the test, and must
// not reach for the deleted parameter.
TEST_F(Pictures, AParameterThatGoesAwayIsForgotten) {
    const XParamDesc desc = th::test::ParamRow("gone", kXUnitInteger, 0, 3, 0, 3);
    auto* gone = new XNumericParam(&desc);
    XPictView pict;
    XMessage m(0);
    m.AddString("imagename", "test\\red.png");
    m.AddString("imagename", "test\\green.png");
    m.AddPointer("param", gone);
    pict.Configure(m);
    EXPECT_EQ(pict.BoundParam(), gone);
    delete gone;
    EXPECT_EQ(pict.BoundParam(), nullptr);
}

// Tiling multiplies the picture's size along one direction only: four tiles of 10 x 8 downwards
// give 10 x 32, and three across give 30 x 8. The direction word is matched with its case, and
// anything but "vertical" tiles across.
TEST_F(Pictures, OnePictureTilesAcrossOrDown) {
    auto* down = new XPictView();
    XMessage m = Attrs(XRect(10, 10, 11, 11), XColor(0, 0, 0, 255));
    m.AddString("imagename", "test\\red.png");
    m.AddInt32("tilecount", 4);
    m.AddString("tileDirection", "vertical");
    down->Configure(m);
    EXPECT_EQ(down->Frame(), XRect(10, 10, 20, 42));  // four 8-pixel heights
    EXPECT_FALSE(down->TilesAcross());
    auto* across = new XPictView();
    XMessage a = Attrs(XRect(100, 10, 101, 11), XColor(0, 0, 0, 255));
    a.AddString("imagename", "test\\green.png");
    a.AddInt32("tilecount", 3);
    a.AddString("tileDirection", "Vertical");  // not the exact word: across
    across->Configure(a);
    EXPECT_EQ(across->Frame(), XRect(100, 10, 130, 18));
    auto* empty = new XPictView();
    empty->Configure(Attrs(XRect(200, 10, 220, 30), XColor(0, 0, 0, 255)));
    background->AddChild(down);
    background->AddChild(across);
    background->AddChild(empty);
    const QImage image = Shown();
    // These are the first and last rows of each tile (10 and 17, 18 and 25, and so on), so a gap
    // or an overlap between tiles would show up. Row 42 is the first below the frame.
    for (int y : {10, 17, 18, 25, 26, 33, 34, 41}) EXPECT_TRUE(SameColor(At(image, 15, y), kRed)) << y;
    EXPECT_TRUE(SameColor(At(image, 15, 42), kGrey));
    for (int x : {100, 109, 110, 129}) EXPECT_TRUE(SameColor(At(image, x, 14), kGreen)) << x;
    EXPECT_TRUE(SameColor(At(image, 210, 20), kWhite));  // no picture: white
}

// The counts are read first and only differences are compared, so pooled views that already exist
// do not matter.
TEST_F(Shapes, FillsAndCirclesComeFromTheirPools) {
    const int32 fills = XFillView::PooledCount();
    const int32 circles = XCircleView::PooledCount();
    auto* f = new XFillView();
    auto* c = new XCircleView();
    EXPECT_EQ(XFillView::PooledCount(), fills + 1);
    EXPECT_EQ(XCircleView::PooledCount(), circles + 1);
    // A larger subclass takes heap memory through the same allocator.
    auto* content = new XScrollContent();
    EXPECT_EQ(XFillView::PooledCount(), fills + 1);
    // Deleting the larger object must not give back a pool place it never took. If it did, the
    // fill count at the end would be one below the starting count.
    delete content;
    delete f;
    delete c;
    EXPECT_EQ(XFillView::PooledCount(), fills);
    EXPECT_EQ(XCircleView::PooledCount(), circles);
}

// Bad template values give the defaults or a held value, and every view still draws.
TEST_F(Shapes, BadTemplateValuesKeepDefaults) {
    // Zero is a legal effect size and is kept, while a negative one gives the default 4 and a huge
    // one is held to 32767, the most an int16 can store. Line and frame widths must be at least 1,
    // so zero and negative values both give 1, and INT_MAX is kept as it is.
    struct Case {
        const char* key;
        int32 value;
        int16 effectSize;
        int32 lineWidth;
        int32 frameWidth;
    } cases[] = {
        {"neg", -5, 4, 1, 1},
        {"zero", 0, 0, 1, 1},
        {"huge", INT_MAX, 32767, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        XMessage m = Attrs(XRect(10, 10, 60, 40), XColor(255, 0, 0, 255));
        m.AddInt32("effectsize", c.value);
        m.AddString("effect", "sunken");
        m.AddInt32("linewidth", c.value);
        m.AddInt32("framewidth", c.value);
        // Tile counts need an upper limit: INT_MAX tiles of a picture just 2 pixels wide would
        // already overflow a 32-bit width.
        m.AddInt32("tilecount", c.value);
        m.AddInt32("imageCount", c.value);
        m.AddString("imageArrayBase", "test\\none");
        m.AddString("imagename", "test\\red.png");
        auto* fill = new XFillView();
        fill->Configure(m);
        auto* circle = new XCircleView();
        circle->Configure(m);
        auto* frame = new XFrameView();
        frame->Configure(m);
        auto* pict = new XPictView();
        pict->Configure(m);
        EXPECT_EQ(fill->EffectSize(), c.effectSize) << c.key;
        EXPECT_EQ(circle->LineWidth(), c.lineWidth) << c.key;
        EXPECT_EQ(frame->FrameWidth(), c.frameWidth) << c.key;
        EXPECT_LE(pict->TileCount(), kPictMaxTiles) << c.key;
        for (XView* v : {static_cast<XView*>(fill), static_cast<XView*>(circle), static_cast<XView*>(frame),
                         static_cast<XView*>(pict)})
            background->AddChild(v);
        // No pixels are compared here. The point is that painting ends normally even with line and
        // frame widths far larger than the views.
        Shown();
        delete fill;
        delete circle;
        delete frame;
        delete pict;
    }
    // Keys of the wrong type and empty texts count as missing.
    XMessage wrong(0);
    // A number written as text is not converted, so "7" leaves the line width at its default of 1.
    // The same goes for an "effect" that is a number and a "location" that is not a point.
    wrong.AddString("linewidth", "7");
    wrong.AddInt32("effect", 1);
    wrong.AddString("imagename", "");
    wrong.AddString("location", "10,10");
    XCircleView circle;
    circle.Configure(wrong);
    EXPECT_EQ(circle.LineWidth(), 1);
    EXPECT_FALSE(circle.Antialias());
    XPictView pict;
    pict.Configure(wrong);
    EXPECT_EQ(pict.CountImages(), 0);
    XLineView line;
    line.Configure(wrong);
    // With neither points nor a frame in the message, the box still comes out one pixel wide and
    // high, as with the widened flat lines above.
    EXPECT_EQ(line.Frame(), XRect(0, 0, 1, 1));
}

}  // namespace

// Ferrule's own look-and-feel drawn headless into JUCE images: window frames, giga and small
// buttons and close boxes from a skin of one-colour pictures, checked by pixel probes.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

#include "JucePixelSupport.h"
#include "JuceSkinSupport.h"
#include "TestRoot.h"
#include "app/InstallerLookAndFeel.h"
#include "models/XColorTable.h"
#include "juce/views/XJuce.h"

namespace {

using th::test::InkBounds;
using th::test::NearColor;
using th::test::PixelAt;

// The default ground for Port and the reference for ink tests: a pixel still exactly this colour
// was not painted on.
const XColor kWhite(255, 255, 255, 255);

juce::Colour Juce(const XColor& c) {
    return juce::Colour(c.red, c.green, c.blue, c.alpha);
}

// c at alpha a (0..255) over the ground.
XColor Over(const XColor& c, int a, const XColor& ground) {
    // Works per channel in whole numbers, and the division cuts the fraction off. The window tint
    // 150 at alpha 180 over a channel of 255 gives (150*180 + 255*75)/255 = 46125/255, so 180;
    // over a channel of 0 it gives 27000/255, so 105. The painter may round differently, which is
    // why callers compare with a tolerance of 2.
    auto mix = [a](int top, int under) { return uint8((top * a + under * (255 - a)) / 255); };
    return XColor(mix(c.red, ground.red), mix(c.green, ground.green), mix(c.blue, ground.blue), 255);
}

// The caller owns the port. The ground is both painted over the whole area and set as the back
// colour, so the two agree whatever ground a test picks.
std::unique_ptr<XPixmapPort> Port(int w, int h, const XColor& ground = kWhite) {
    auto port = std::make_unique<XPixmapPort>(w, h, true);
    port->FillRectColor(XRect(0, 0, w, h), ground);
    port->SetBackColor(ground);
    return port;
}

// The pixels of the area whose colour is within tolerance of the colour.
juce::Rectangle<int> BoundsOf(const XPixmapPort& port, const XColor& colour, int tolerance, juce::Rectangle<int> area) {
    // The bounds start inside out, so the first match sets all four. If nothing matches, right
    // stays at -1 and an empty rectangle comes back, which the tests check before measuring. Both
    // ends are inclusive, hence the + 1: one match at x 5 gives left 5, right 5 and width 1.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y) {
        for (int x = area.getX(); x < area.getRight(); ++x) {
            if (!NearColor(PixelAt(port, x, y), colour, tolerance)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// Compares exactly, without tolerance, over the size of a. The ports must therefore be equally
// large: a bigger b would have its extra pixels ignored.
bool SameImage(const XPixmapPort& a, const XPixmapPort& b) {
    for (int y = 0; y < a.Image().getHeight(); ++y) {
        for (int x = 0; x < a.Image().getWidth(); ++x) {
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
        }
    }
    return true;
}

// Supplies what the painters ask a button for. Its text colours differ from the skin's kButtonText
// and kButtonTextLit, so the colour of a drawn label tells which painter ran: the giga one takes
// the skin's colour, the small one the button's own.
struct Button : XPaintedButton {
    bool disabled = false;
    XString label = "Install";
    XColor body{0, 0, 200, 255}, lit{0, 150, 0, 255}, text{255, 255, 0, 255}, textLit{0, 255, 255, 255};
    bool IsDisabled() const override { return disabled; }
    XString Label() const override { return label; }
    XColor TextColor() const override { return text; }
    XColor NormalColor() const override { return body; }
    XColor LitColor() const override { return lit; }
    XColor TextLitColor() const override { return textLit; }
};

// A view with nothing but a label, for reaching DrawWindowFrame, which takes its title from the
// view, where PaintInstallerWindowFrame is handed the text.
struct Frame : XPaintedView {
    XString label;
    XString Label() const override { return label; }
};

// Pressed-looking and raised giga pictures, 32 high, ends 12 wide, middle 4 wide.
const XColor kDownLeft(10, 20, 30), kDownMid(40, 50, 60), kDownRight(70, 80, 90);
// All six picture colours differ, so a single probed pixel identifies both the part (left, middle,
// right) and the state.
const XColor kUpLeft(110, 120, 130), kUpMid(140, 150, 160), kUpRight(170, 180, 190);
const XColor kButtonText(230, 120, 20), kButtonTextLit(255, 0, 255);
const XColor kTitle(255, 255, 0);

// Members are built before SetUp runs and destroyed after TearDown, so JUCE is up and the test's
// own machine root is in place whenever the resource manager is touched. Each test then writes the
// pictures it needs and draws into a Port; a picture that is not written is simply absent from the
// skin.
class InstallerLook : public ::testing::Test {
protected:
    void SetUp() override {
        XResourceManager& manager = XResourceManager::Global();
        // The manager is shared by the whole process, so pictures cached by an earlier test are
        // dropped first. The skin is added only if there is none yet, otherwise each test would
        // add it once more.
        manager.SetApplication("LookTest", "C:\\Sys");
        manager.FlushCaches();
        if (manager.CountSkins() == 0) manager.AddSkin("Quellbay");
        // The colour table is global as well, so the values the probes rely on are set again for
        // every test instead of being trusted from the one before.
        GlobalColorTable().SetColor("windowTitleText", kTitle);
        GlobalColorTable().SetColor("buttonDim", XColor(60, 60, 90));
        GlobalColorTable().SetColor("buttonLit", XColor(90, 90, 140));
        GlobalColorTable().SetColor("buttonText", kButtonText);
        GlobalColorTable().SetColor("buttonTextLit", kButtonTextLit);
    }
    // Flushed while the fixture's JUCE and machine root still exist, so that pictures from this
    // root do not reach the next test.
    void TearDown() override { XResourceManager::Global().FlushCaches(); }

    // Writes a one-colour PNG into the skin's widget folder; path is relative to it, as in
    // "genericButton\\closeBoxDim.png". Call it before the first draw that uses the picture.
    static void Picture(const std::string& path, int w, int h, const XColor& c) {
        th::test::WriteWindowsFile("C:\\Sys\\Skins\\Quellbay\\Images\\Widgets\\" + path,
                                   th::test::PngBytes(w, h, Juce(c)));
    }
    // With ends 12 wide, a 120-wide button has its left end at x 0 to 11, its middle at 12 to 107
    // and its right end at 108 to 119. The probes at x 2, 20 and 115 therefore hit one part each.
    static void GigaPictures() {
        Picture("genericButton\\gigaButtonLeftDown.png", 12, 32, kDownLeft);
        Picture("genericButton\\gigaButtonMidDown.png", 4, 32, kDownMid);
        Picture("genericButton\\gigaButtonRightDown.png", 12, 32, kDownRight);
        Picture("genericButton\\gigaButtonLeftUp.png", 12, 32, kUpLeft);
        Picture("genericButton\\gigaButtonMidUp.png", 4, 32, kUpMid);
        Picture("genericButton\\gigaButtonRightUp.png", 12, 32, kUpRight);
    }
    // Without the strip the body has no texture, while the title bar pictures are still written.
    // The bar is 24 high with 30-wide ends, so on a 200-wide frame its right end begins at x 170.
    static void FramePictures(bool strip) {
        if (strip) Picture("windowBg\\StripTexture.png", 10, 10, XColor(255, 0, 0));
        Picture("windowBg\\titleBarLeft.png", 30, 24, XColor(0, 255, 0));
        Picture("windowBg\\titleBarMid.png", 4, 24, XColor(0, 0, 255));
        Picture("windowBg\\titleBarRight.png", 30, 24, XColor(0, 255, 255));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    th::test::ScopedMachineRoot root;
};

// --- Window frames ---

TEST_F(InstallerLook, WindowFramesTileTheStripTintTheBodyAndTitleBarAndOutlineTheFrame) {
    FramePictures(true);
    InstallerLookAndFeel look;
    auto port = Port(200, 100);
    look.PaintInstallerWindowFrame(XRect(0, 0, 200, 100), port.get(), "T");

    const XColor bodyTint(150, 150, 150), barTint(120, 120, 146), outline(40, 40, 40);
    // Below the 24-high bar the body tint lies at alpha 180 over the red strip, giving (180, 105,
    // 105). The next probe sits near the lower right corner, which the 10-pixel strip reaches only
    // if it is tiled.
    EXPECT_TRUE(NearColor(PixelAt(*port, 100, 60), Over(bodyTint, 180, XColor(255, 0, 0)), 2));
    EXPECT_TRUE(NearColor(PixelAt(*port, 193, 90), Over(bodyTint, 180, XColor(255, 0, 0)), 2));
    // These three probes fall in the left, middle and right bar pictures. Over the green left end,
    // the bar tint at alpha 100 gives (47, 202, 57).
    EXPECT_TRUE(NearColor(PixelAt(*port, 10, 10), Over(barTint, 100, XColor(0, 255, 0)), 2));
    EXPECT_TRUE(NearColor(PixelAt(*port, 60, 20), Over(barTint, 100, XColor(0, 0, 255)), 2));
    EXPECT_TRUE(NearColor(PixelAt(*port, 185, 10), Over(barTint, 100, XColor(0, 255, 255)), 2));
    // One point on each side. The frame is 200 by 100, so its last column is 199 and its last row
    // 99.
    for (auto [x, y] : {std::pair{0, 50}, {199, 50}, {100, 0}, {100, 99}}) {
        EXPECT_TRUE(NearColor(PixelAt(*port, x, y), outline)) << x << "," << y;
    }
}

TEST_F(InstallerLook, WithoutTheStripTheFrameKeepsWhatWasUnderItAndStillGetsItsTints) {
    FramePictures(false);
    InstallerLookAndFeel look;
    // A black ground leaves just the tint's own share, 150*180/255 = 105 per channel, so white or
    // a strip colour showing through would fail the probe.
    const XColor ground(0, 0, 0);
    auto port = Port(200, 100, ground);
    look.PaintInstallerWindowFrame(XRect(0, 0, 200, 100), port.get(), "T");
    EXPECT_TRUE(NearColor(PixelAt(*port, 100, 60), Over(XColor(150, 150, 150), 180, ground), 2));
    EXPECT_TRUE(NearColor(PixelAt(*port, 10, 10), Over(XColor(120, 120, 146), 100, XColor(0, 255, 0)), 2));
    EXPECT_TRUE(NearColor(PixelAt(*port, 0, 50), XColor(40, 40, 40)));
}

// Four drawings are compared. The one made through the view equals the one given upper-case text
// and differs from the one given lower-case text, so the conversion happens in DrawWindowFrame and
// the painter below it draws its text as given. The untitled one is the baseline for finding the
// title's ink.
TEST_F(InstallerLook, TheTitleIsUpperCaseCentredWithAShadowBelowAndRight) {
    FramePictures(true);
    InstallerLookAndFeel look;
    Frame frame;
    frame.label = "package installer";
    auto drawn = Port(300, 100);
    look.DrawWindowFrame(&frame, XRect(0, 0, 300, 100), drawn.get());
    auto upper = Port(300, 100);
    look.PaintInstallerWindowFrame(XRect(0, 0, 300, 100), upper.get(), "PACKAGE INSTALLER");
    auto lower = Port(300, 100);
    look.PaintInstallerWindowFrame(XRect(0, 0, 300, 100), lower.get(), "package installer");
    auto untitled = Port(300, 100);
    look.PaintInstallerWindowFrame(XRect(0, 0, 300, 100), untitled.get(), "");
    EXPECT_TRUE(SameImage(*drawn, *upper));
    EXPECT_FALSE(SameImage(*drawn, *lower));

    // The bright title and its shadow at 40 percent, one pixel further down and right.
    const juce::Rectangle<int> bar(0, 0, 300, 26);
    const juce::Rectangle<int> bright = BoundsOf(*drawn, kTitle, 40, bar);
    ASSERT_FALSE(bright.isEmpty());
    EXPECT_FALSE(BoundsOf(*drawn, AtPercent(kTitle, 40), 30, bar).isEmpty());
    juce::Rectangle<int> ink;
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 300; ++x) {
            // Every pixel that differs from the untitled frame counts, so the shadow and soft
            // glyph edges are included, which the search for the bright colour leaves out. The
            // union with a still empty rectangle is just the new pixel.
            if (PixelAt(*drawn, x, y) != PixelAt(*untitled, x, y)) ink = ink.getUnion({x, y, 1, 1});
        }
    }
    EXPECT_NEAR(bright.getCentreX(), 150, 3);
    // The ink reaches past the bright letters on the right and at the bottom, which is what a
    // shadow shifted in both directions leaves.
    EXPECT_GT(ink.getRight(), bright.getRight());
    EXPECT_GT(ink.getBottom(), bright.getBottom());
    EXPECT_LE(ink.getBottom(), 26);  // inside the box below the 24-pixel title bar
}

// --- Giga and small buttons ---

TEST_F(InstallerLook, GigaButtonsTakeTheRaisedPicturesWhenLitAndThePressedOnesOtherwise) {
    GigaPictures();
    InstallerLookAndFeel look;
    Button button;
    // Unlit comes out with the pressed-looking pictures and lit with the raised ones. The
    // comparisons are exact because opaque one-colour pictures are expected to arrive unblended.
    for (const bool lit : {false, true}) {
        auto port = Port(120, 32);
        look.DrawButton(&button, XRect(0, 0, 120, 32), port.get(), lit, false);
        EXPECT_EQ(PixelAt(*port, 2, 2), lit ? kUpLeft : kDownLeft);
        EXPECT_EQ(PixelAt(*port, 20, 2), lit ? kUpMid : kDownMid);
        EXPECT_EQ(PixelAt(*port, 115, 2), lit ? kUpRight : kDownRight);
        // The label is centred in the skin's text colour of the state.
        const juce::Rectangle<int> label = BoundsOf(*port, lit ? kButtonTextLit : kButtonText, 30, {0, 0, 120, 32});
        ASSERT_FALSE(label.isEmpty()) << lit;
        EXPECT_NEAR(label.getCentreX(), 60, 3);
        EXPECT_NEAR(label.getCentreY(), 16, 4);
    }
    // The down flag does not choose the pictures.
    auto down = Port(120, 32);
    look.DrawButton(&button, XRect(0, 0, 120, 32), down.get(), false, true);
    EXPECT_EQ(PixelAt(*down, 2, 2), kDownLeft);
}

TEST_F(InstallerLook, ADisabledGigaButtonIsVeiled) {
    GigaPictures();
    InstallerLookAndFeel look;
    Button button;
    button.disabled = true;
    auto port = Port(120, 32);
    look.DrawButton(&button, XRect(0, 0, 120, 32), port.get(), false, false);
    // The veil is (50, 50, 50) at alpha 80. Over the left picture's (10, 20, 30) that comes to
    // (22, 29, 36), darker or lighter channels alike moving towards 50.
    EXPECT_TRUE(NearColor(PixelAt(*port, 2, 2), Over(XColor(50, 50, 50), 80, kDownLeft), 2));
    EXPECT_EQ(PixelAt(*port, 0, 31), kDownLeft);  // the veil leaves the edges
}

// Which painter draws a rectangle, and the label's font.
struct SizeCase {
    int w, h;
    bool giga;
    // Read for the small rows only; the loop moves on from a giga row before it measures the
    // label.
    int maxLabelHeight;  // the 8-point font stays under 11 pixels
};

TEST_F(InstallerLook, SmallRectanglesAreDrawnAsSmallButtons) {
    GigaPictures();
    InstallerLookAndFeel look;
    Button button;
    // A capital and a letter with a descender, so that the measured height spans most of the
    // font's height.
    button.label = "Hg";
    // The rows sit on both sides of the limits: 25 by 20 is still a giga button, while 24 wide or
    // 19 high is drawn small. All giga pictures are present, so the size alone decides.
    const SizeCase cases[] = {
        {100, 19, false, 10},  // under 20 high: 8-point label
        {24, 30, false, 20},   // under 25 wide: 13-point label
        {25, 20, true, 20},
        {100, 40, true, 20},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto port = Port(c.w, c.h);
        look.DrawButton(&button, XRect(0, 0, c.w, c.h), port.get(), false, false);
        if (c.giga) {
            EXPECT_EQ(PixelAt(*port, 1, 1), kDownLeft);
            continue;
        }
        EXPECT_EQ(PixelAt(*port, 0, 0), XColor(63, 63, 63));  // the outline
        const juce::Rectangle<int> label = BoundsOf(*port, button.text, 60, {0, 0, c.w, c.h});
        ASSERT_FALSE(label.isEmpty());
        EXPECT_LE(label.getHeight(), c.maxLabelHeight);
        // The 13-point label has to be taller than the 8-point limit, so its height must lie from
        // 11 to 20. Without this lower bound, a painter using the 8-point font for both would
        // pass.
        if (c.maxLabelHeight > 10) {
            EXPECT_GT(label.getHeight(), 10);
        }
    }
}

TEST_F(InstallerLook, SmallButtonsShadeTheirBodyColourAndBevelTheirEdges) {
    InstallerLookAndFeel look;
    ButtonPaintState state;
    state.bodyColor = XColor(0, 0, 200);
    state.litColor = XColor(0, 200, 0);
    for (const bool lit : {false, true}) {
        state.lit = lit;
        auto port = Port(60, 40);
        look.PaintSmallButton(XRect(0, 0, 60, 40), port.get(), state);
        const XColor base = lit ? state.litColor : state.bodyColor;
        // Column 1 samples the shading from top to bottom: half the base colour at the top, the
        // full colour in the middle, 80 percent at the bottom. For the unlit blue of 200 that is
        // about 100, 200 and 160.
        EXPECT_TRUE(NearColor(PixelAt(*port, 1, 1), AtPercent(base, 50), 12));
        EXPECT_TRUE(NearColor(PixelAt(*port, 1, 20), base, 8));
        EXPECT_TRUE(NearColor(PixelAt(*port, 1, 38), AtPercent(base, 80), 8));
        // The top bevel is lighter than the body beneath it.
        EXPECT_TRUE(NearColor(PixelAt(*port, 10, 2), AtPercent(AtPercent(base, 50), 140), 1));
        EXPECT_EQ(PixelAt(*port, 59, 39), XColor(63, 63, 63));
    }
}

TEST_F(InstallerLook, AMissingPressedPictureLeavesRaisedButtonsGigaAndDrawsTheOthersSmall) {
    GigaPictures();
    // Removed before anything is drawn, so no cached copy of the picture can stand in for it.
    std::filesystem::remove(
        platform::ToHostPath("C:\\Sys\\Skins\\Quellbay\\Images\\Widgets\\genericButton\\gigaButtonMidDown.png"));
    InstallerLookAndFeel look;
    Button button;
    auto unlit = Port(120, 32);
    look.DrawButton(&button, XRect(0, 0, 120, 32), unlit.get(), false, false);
    EXPECT_EQ(PixelAt(*unlit, 0, 0), XColor(63, 63, 63));  // drawn, as a small button
    EXPECT_FALSE(BoundsOf(*unlit, button.text, 60, {0, 0, 120, 32}).isEmpty());

    auto lit = Port(120, 32);
    look.DrawButton(&button, XRect(0, 0, 120, 32), lit.get(), true, false);
    EXPECT_EQ(PixelAt(*lit, 2, 2), kUpLeft);
    // Drawn unlit once more after the lit button succeeded: having the raised set loaded must not
    // turn the unlit button into a giga one.
    auto again = Port(120, 32);
    look.DrawButton(&button, XRect(0, 0, 120, 32), again.get(), false, false);
    EXPECT_EQ(PixelAt(*again, 0, 0), XColor(63, 63, 63));
}

TEST_F(InstallerLook, LabelsAreNeverCutShort) {
    GigaPictures();
    InstallerLookAndFeel look;
    Button button;
    // An ellipsis would make both labels about equally wide. Dropping the last letter must
    // therefore cost more than 3 pixels of width.
    button.label = "Run Installer";
    auto port = Port(180, 32);
    look.DrawButton(&button, XRect(0, 0, 180, 32), port.get(), false, false);
    auto port2 = Port(180, 32);
    button.label = "Run Installe";
    look.DrawButton(&button, XRect(0, 0, 180, 32), port2.get(), false, false);
    const juce::Rectangle<int> whole = BoundsOf(*port, kButtonText, 60, {0, 0, 180, 32});
    const juce::Rectangle<int> shorter = BoundsOf(*port2, kButtonText, 60, {0, 0, 180, 32});
    // The full label reaches further than one letter less (no ellipsis in its place).
    EXPECT_GT(whole.getWidth(), shorter.getWidth() + 3);
}

// --- Close boxes, StringWidth, StyleView ---

TEST_F(InstallerLook, CloseBoxesShowTheLitPictureWhenLitOrDownAtItsOwnSize) {
    Picture("genericButton\\closeBoxDim.png", 16, 16, XColor(90, 90, 90));
    Picture("genericButton\\closeBoxLit.png", 16, 16, XColor(200, 0, 0));
    InstallerLookAndFeel look;
    Button button;
    const struct {
        bool lit, down;
        XColor want;
    } cases[] = {
        {false, false, XColor(90, 90, 90)}, {true, false, XColor(200, 0, 0)}, {false, true, XColor(200, 0, 0)}};
    // The rectangle is larger than the 16-pixel picture. Drawn from (4, 4) at its own size the
    // picture ends at (19, 19), so (21, 21) must still be ground; a stretched picture would cover
    // it.
    for (const auto& c : cases) {
        auto port = Port(40, 40);
        look.DrawCloseBox(&button, XRect(4, 4, 34, 34), port.get(), c.lit, c.down);
        EXPECT_EQ(PixelAt(*port, 5, 5), c.want);
        EXPECT_EQ(PixelAt(*port, 19, 19), c.want);
        EXPECT_EQ(PixelAt(*port, 21, 21), kWhite);
    }
}

TEST_F(InstallerLook, WithoutPicturesACloseBoxDrawsNothing) {
    InstallerLookAndFeel look;
    Button button;
    auto port = Port(40, 40);
    // Neither close box picture is written here, and unlike the giga buttons there is no painted
    // fallback.
    look.DrawCloseBox(&button, XRect(0, 0, 40, 40), port.get(), true, false);
    EXPECT_TRUE(InkBounds(*port, kWhite).isEmpty());
}

TEST_F(InstallerLook, StringWidthCoversTheTextInWholePixels) {
    auto port = Port(10, 10);
    EXPECT_EQ(port->StringWidth("Install"), 1);  // no font
    XFont* font = XFontRegistry::GetFont("arial", 13, true, false, false);
    port->SetFont(font);
    // The exact width can be fractional. Not less than it and less than one more means rounded up:
    // 41.3 would give 42. Rounding down would let the text's last pixels be cut.
    const float exact = font->TextWidth("Install");
    EXPECT_GE(port->StringWidth("Install"), exact);
    EXPECT_LT(port->StringWidth("Install"), exact + 1);
    EXPECT_EQ(port->StringWidth(""), 0);
}

TEST_F(InstallerLook, StyleViewGivesTheViewTheDefaultLook) {
    InstallerLookAndFeel look;
    // The default style is a global pointer to a local object, so it has to be cleared again
    // before look goes out of scope. The view starts with another style, which shows that
    // StyleView replaces it; the call with null merely has to return.
    SetDefaultGuiStyle(&look);
    XLookAndFeel other;
    XView view;
    view.SetGuiStyle(&other);
    look.StyleView(&view);
    EXPECT_EQ(view.GuiStyle(), &look);
    look.StyleView(nullptr);
    SetDefaultGuiStyle(nullptr);
}

}  // namespace

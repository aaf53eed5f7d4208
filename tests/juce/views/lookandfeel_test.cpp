// The installer's look-and-feel: the GUI style registry, JUCE's default look-and-feel and
// its end, the popup menu colours, and every painter drawn headless into JUCE images through
// XPixmapPort, checked by pixel probes. Small stand-in widgets carry the state the painters
// read.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "JucePixelSupport.h"
#include "JuceSkinSupport.h"
#include "TestRoot.h"
#include "juce/views/XJuce.h"
#include "models/XColorTable.h"

namespace {

const XColor kWhite(255, 255, 255, 255);
const XColor kBlack(0, 0, 0, 255);
const XColor kRed(255, 0, 0, 255);
const XColor kGreen(0, 255, 0, 255);
const XColor kBlue(0, 0, 255, 255);

using th::test::DarkestPixel;
using th::test::InkBounds;
using th::test::NearColor;
using th::test::PixelAt;
using th::test::SolidImage;

// A port of that size in one colour, drawing in black on that colour with a bold font.
std::unique_ptr<XPixmapPort> Port(int w, int h, const XColor& ground = kWhite) {
    auto port = std::make_unique<XPixmapPort>(w, h, true);
    // The pixels are filled as well as the back colour set, since SetBackColor alone draws
    // nothing. With both equal, a painter's erase leaves no ink for InkBounds to find; tests that
    // want to see the erase set another back colour afterwards.
    port->FillRectColor(XRect(0, 0, w, h), ground);
    port->SetBackColor(ground);
    port->SetForeColor(kBlack);
    port->SetFont(XFontRegistry::GetFont("arial", 20, true, false, false));
    return port;
}

// Stand-ins for the widgets, carrying what the painters read.
struct ViewState : XPaintedView {
    // The defaults describe an opaque, enabled view without a caption, so a test sets just the
    // state it is about. Frames, window frames and knobs are drawn from it.
    bool transparent = false;
    bool disabled = false;
    XString label;
    XColor text = kBlack;
    bool IsTransparent() const override { return transparent; }
    bool IsDisabled() const override { return disabled; }
    XString Label() const override { return label; }
    XColor TextColor() const override { return text; }
};

// Without changes this is an enabled button with a white face, black text and no pictures. The
// image pointers are borrowed: the tests keep the images as locals that outlive the drawing.
struct ButtonState : XPaintedButton {
    bool disabled = false;
    XString label, litLabel;
    XColor text = kBlack, textLit = kBlack, normal = kWhite, lit = kWhite;
    XImage *normalImage = nullptr, *downImage = nullptr, *litImage = nullptr, *checkedImage = nullptr;
    // Right and bottom lie before left and top, so the rectangle is invalid and LabelRect hands
    // back the drawn rectangle until a test sets one.
    XRect labelRect{0, 0, -1, -1};
    bool IsDisabled() const override { return disabled; }
    XString Label() const override { return label; }
    XColor TextColor() const override { return text; }
    XImage* NormalImage() const override { return normalImage; }
    XImage* DownImage() const override { return downImage; }
    XImage* LitImage() const override { return litImage; }
    XImage* CheckedImage() const override { return checkedImage; }
    XColor NormalColor() const override { return normal; }
    XColor LitColor() const override { return lit; }
    XColor TextLitColor() const override { return textLit; }
    // An empty litLabel means the same text in both states, which lets a test compare the position
    // of highlighted and plain labels.
    XString LabelFor(bool highlighted) const override { return highlighted && !litLabel.IsEmpty() ? litLabel : label; }
    XRect LabelRect(const XRect& drawn, bool) const override { return labelRect.IsValid() ? labelRect : drawn; }
};

// The order of the members matters: gui is built first and destroyed last, so the constructor and
// destructor of look both run while JUCE is alive.
class LookAndFeelTest : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    XLookAndFeel look;
};

// --- The GUI style registry and JUCE's default ---

// The font table is read once per process: the check runs in a fresh run of this program
// (the thread-safe death test style starts one), whatever the other tests loaded.
// 0 when the second default read no table, else the step that failed.
int DefaultsReadTheTable() {
    // This runs outside the fixture, so it brings up JUCE itself, before any look-and-feel is
    // built.
    juce::ScopedJuceInitialiser_GUI gui;
    th::test::ScopedMachineRoot root;
    XResourceManager& manager = XResourceManager::Global();
    manager.SetApplication("LookTest", "C:\\Sys");
    // The table has to be on disk before the first SetDefaultGuiStyle, which is the call expected
    // to read it.
    th::test::WriteWindowsFile("C:\\Sys\\GlobalFonts.dat", "font : first { face = tahoma size = 14 }\n");
    XLookAndFeel look, other;
    SetDefaultGuiStyle(&look);
    // Shows that the first call did read the table. Without this step, a font table that is not
    // read at all would also pass the check for "second".
    if (!FontByAlias("first", false)) return 1;

    // The new content has a different alias, so a second read would show itself by making "second"
    // known.
    th::test::WriteWindowsFile("C:\\Sys\\GlobalFonts.dat", "font : second { face = tahoma size = 14 }\n");
    SetDefaultGuiStyle(&other);
    RegisterGuiStyle(&other, "default");
    if (FontByAlias("second", false)) return 2;  // read again
    // The second style still has to become the default although no table is read for it, and the
    // lookup uses other letter case than the registration.
    if (DefaultGuiStyle() != &other || FindGuiStyle("DEFAULT") != &other) return 3;
    return 0;
}

// The fresh run ends here: it removes the test folder its main made.
[[noreturn]] void MakeADefaultTwice() {
    // The checks run in a function of their own so that its locals, the machine root and JUCE
    // among them, are destroyed before the folder is removed.
    const int code = DefaultsReadTheTable();
    std::error_code ignored;
    // The working directory is moved away first, so that the process does not stand in the folder
    // it is about to delete.
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(th::test::TestTempDir(), ignored);
    // _Exit runs neither atexit handlers nor static destructors, which is why the folder is
    // removed by hand above. The code becomes the exit status the parent test compares with 0.
    std::_Exit(code);
}

TEST(LookAndFeelFonts, MakingADefaultTwiceReadsTheFontTableOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any error output, so the exit status alone decides. A failure
    // reports status 1, 2 or 3, the step that went wrong.
    EXPECT_EXIT(MakeADefaultTwice(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LookAndFeelTest, StylesAreFoundByNameWithoutRegardToCase) {
    XLookAndFeel other;
    RegisterGuiStyle(&look, "Dark");
    EXPECT_EQ(FindGuiStyle("DARK"), &look);
    EXPECT_EQ(FindGuiStyle("dark"), &look);
    // The name differs from "Dark" in case only, so it is the same entry and the later pointer
    // takes its place.
    RegisterGuiStyle(&other, "dArK");
    EXPECT_EQ(FindGuiStyle("Dark"), &other) << "registered again, replaced";
    // Registering under an empty name must leave no entry behind, so the lookup for it finds
    // nothing.
    RegisterGuiStyle(&look, "");
    EXPECT_EQ(FindGuiStyle(""), nullptr);
    EXPECT_EQ(FindGuiStyle(nullptr), nullptr);
    EXPECT_EQ(FindGuiStyle("light"), nullptr);
}

TEST_F(LookAndFeelTest, TheDefaultIsJucesUntilItGoesAway) {
    auto style = std::make_unique<XLookAndFeel>();
    SetDefaultGuiStyle(style.get());
    RegisterGuiStyle(style.get(), "default");
    EXPECT_EQ(DefaultGuiStyle(), style.get());
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), style.get());

    // The label gets no look-and-feel of its own, so JUCE resolves it to the current default at
    // each call. That makes it follow the default when style goes away.
    juce::Label label("label", "Install");
    label.setSize(80, 20);
    EXPECT_EQ(&label.getLookAndFeel(), style.get());

    // Kept for comparing addresses; the object is gone after the reset and must not be read
    // through this pointer.
    const XLookAndFeel* gone = style.get();
    style.reset();
    // Destroying the style has to clear three places: the default, its entry in the name registry
    // and JUCE's own default.
    EXPECT_EQ(DefaultGuiStyle(), nullptr);
    EXPECT_EQ(FindGuiStyle("default"), nullptr);
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<const juce::LookAndFeel*>(gone));
    EXPECT_NE(&label.getLookAndFeel(), static_cast<const juce::LookAndFeel*>(gone));
    // The snapshot really paints the label, which calls into its look-and-feel, so this would run
    // into the destroyed style if JUCE still held it.
    EXPECT_TRUE(label.createComponentSnapshot(label.getLocalBounds()).isValid()) << "paints with JUCE's own";
}

TEST_F(LookAndFeelTest, ADefaultReplacedInJuceSinceIsLeftAlone) {
    auto style = std::make_unique<XLookAndFeel>();
    SetDefaultGuiStyle(style.get());
    XLookAndFeel replacement;
    // JUCE's default is changed behind the registry's back. The destructor of style must compare
    // before it resets: clearing JUCE's default without looking would throw out the replacement.
    juce::LookAndFeel::setDefaultLookAndFeel(&replacement);
    style.reset();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &replacement);
    // The replacement is a local, so JUCE is put back on its own default before that object ends.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST(LookAndFeelEnd, DestroyedAfterJuceHasShutDownItTouchesNothingOfJuce) {
    // Built before the inner block and without the fixture, whose initialiser would keep JUCE
    // alive through the whole test.
    auto style = std::make_unique<XLookAndFeel>();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        SetDefaultGuiStyle(style.get());
    }
    // The precondition of the test: the end of the block has shut JUCE down and removed the
    // message manager.
    ASSERT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    style.reset();
    // Still null after the reset. A destructor that asked for the manager with getInstance would
    // have created a new one here.
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(DefaultGuiStyle(), nullptr);
}

TEST_F(LookAndFeelTest, PopupMenusTakeTheFrameworksColours) {
    // The fixture has only constructed look, so the constructor itself must set these colours. The
    // background is the one that is not opaque, with an alpha of 238.
    const struct {
        int id;
        juce::Colour colour;
    } cases[] = {{juce::PopupMenu::textColourId, juce::Colour::fromRGBA(220, 220, 220, 255)},
                 {juce::PopupMenu::backgroundColourId, juce::Colour::fromRGBA(72, 72, 72, 238)},
                 {juce::PopupMenu::highlightedTextColourId, juce::Colour::fromRGBA(255, 255, 255, 255)},
                 {juce::PopupMenu::highlightedBackgroundColourId, juce::Colour::fromRGBA(130, 130, 180, 255)}};
    for (const auto& c : cases) EXPECT_EQ(look.findColour(c.id), c.colour) << c.id;
}

// --- Buttons ---

TEST_F(LookAndFeelTest, GenericButtonsHaveABlendedRingOnlyAboveTwentyByTwenty) {
    ButtonState button;
    button.normal = XColor(200, 100, 50, 255);
    button.lit = XColor(100, 200, 250, 255);
    XColor ringNormal, ringLit;
    BlendColor(ringNormal, kBlack, button.normal, 0.6f);
    BlendColor(ringLit, kBlack, button.lit, 0.6f);
    // atOne is the pixel at (1, 1) and atTwo the one at (2, 2). At 21 x 21 the ring lies at 1 and
    // the face starts at 2; at 20 x 30 the face starts at 1 already. The third case shows that a
    // pressed button takes the lit colours even when it is not lit.
    const struct {
        int w, h;
        bool lit, down;
        XColor atOne, atTwo;
    } cases[] = {
        {30, 30, false, false, ringNormal, button.normal},
        {30, 30, true, false, ringLit, button.lit},
        {30, 30, false, true, ringLit, button.lit},
        {20, 30, false, false, button.normal, button.normal},  // both sides must exceed 20
        {30, 20, true, false, button.lit, button.lit},
        {21, 21, false, false, ringNormal, button.normal},
    };
    for (const auto& c : cases) {
        // The port is larger than each button, so the pixel at (w, h) is the first one outside it
        // and must keep the white ground.
        auto port = Port(40, 40);
        look.DrawButton(&button, XRect(0, 0, c.w, c.h), port.get(), c.lit, c.down);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(PixelAt(*port, 0, 0), kBlack) << what;
        EXPECT_EQ(PixelAt(*port, c.w - 1, c.h - 1), kBlack) << what;
        EXPECT_EQ(PixelAt(*port, 1, 1), c.atOne) << what;
        EXPECT_EQ(PixelAt(*port, 2, 2), c.atTwo) << what;
        EXPECT_EQ(PixelAt(*port, c.w, c.h), kWhite) << what << ": nothing outside";
        EXPECT_EQ(port->ForeColor(), kBlack) << what;
    }
}

TEST_F(LookAndFeelTest, PictureButtonsPickTheirPictureByState) {
    XImage normal = SolidImage(20, 20, kRed), down = SolidImage(20, 20, kGreen), lit = SolidImage(20, 20, kBlue);
    ButtonState button;
    button.normalImage = &normal;
    // Down wins over lit, and lit over normal. A missing picture falls back along the same order:
    // pressed and lit without a down picture shows the lit one, and with neither it shows the
    // normal one.
    const struct {
        XImage *down, *lit;
        bool isLit, isDown;
        XColor shown;
    } cases[] = {
        {&down, &lit, false, false, kRed},   {&down, &lit, true, false, kBlue},  {&down, &lit, false, true, kGreen},
        {&down, &lit, true, true, kGreen},   {nullptr, &lit, true, true, kBlue}, {nullptr, nullptr, true, true, kRed},
        {&down, nullptr, true, false, kRed},
    };
    for (const auto& c : cases) {
        button.downImage = c.down;
        button.litImage = c.lit;
        auto port = Port(30, 30);
        look.DrawButton(&button, XRect(0, 0, 20, 20), port.get(), c.isLit, c.isDown);
        EXPECT_EQ(PixelAt(*port, 10, 10), c.shown) << c.isLit << c.isDown;
    }
}

TEST_F(LookAndFeelTest, ADisabledPictureButtonIsVeiledAndItsLabelGrey) {
    XImage normal = SolidImage(60, 40, kWhite);
    ButtonState button;
    button.normalImage = &normal;
    button.disabled = true;
    // The blue ground is covered by the opaque white picture before the veil goes on, so the probe
    // below expects a plain grey with no blue in it.
    auto port = Port(60, 40, kBlue);
    look.DrawButton(&button, XRect(0, 0, 60, 40), port.get(), false, false);
    // 50,50,50 at 180 over white.
    const int veiled = (255 * 75 + 50 * 180) / 255;
    // (255 * 75 + 50 * 180) / 255 is 28125 / 255, which gives 110. The tolerance of 2 covers
    // rounding in the blend.
    EXPECT_TRUE(NearColor(PixelAt(*port, 5, 5), XColor(veiled, veiled, veiled, 255), 2));
    EXPECT_EQ(port->ForeColor(), kBlack);

    // The label: black text is drawn 80,80,80, any other colour at half.
    const struct {
        XColor text, shown;
    } labels[] = {{kBlack, XColor(80, 80, 80, 255)}, {XColor(200, 0, 100, 255), XColor(100, 0, 50, 255)}};
    for (const auto& c : labels) {
        button.label = "IH";
        button.text = c.text;
        auto labelled = Port(60, 40);
        // The picture is taken off, though DrawButtonLabel is called directly here and its label
        // is measured alone on white. At half, black would stay black, which is why it has a grey
        // of its own.
        button.normalImage = nullptr;
        look.DrawButtonLabel(&button, XRect(0, 0, 60, 40), labelled.get(), false);
        EXPECT_TRUE(NearColor(DarkestPixel(*labelled, {0, 0, 60, 40}), c.shown, 3));
    }
}

TEST_F(LookAndFeelTest, AHighlightedLabelUsesItsLitTextAndColourOnePixelLower) {
    ButtonState button;
    button.label = "Go";
    button.litLabel = "GO";
    button.text = XColor(200, 0, 0, 255);
    button.textLit = XColor(0, 0, 200, 255);
    // Two separate ports, since the second drawing would otherwise lie over the first and
    // DarkestPixel would mix both.
    auto plain = Port(60, 40), lit = Port(60, 40);
    look.DrawButtonLabel(&button, XRect(0, 0, 60, 40), plain.get(), false);
    look.DrawButtonLabel(&button, XRect(0, 0, 60, 40), lit.get(), true);
    EXPECT_TRUE(NearColor(DarkestPixel(*plain, {0, 0, 60, 40}), button.text, 3));
    EXPECT_TRUE(NearColor(DarkestPixel(*lit, {0, 0, 60, 40}), button.textLit, 3));

    // The same text in both states: the highlighted one moves one pixel right and down.
    button.litLabel = "";
    auto highlighted = Port(60, 40);
    look.DrawButtonLabel(&button, XRect(0, 0, 60, 40), highlighted.get(), true);
    const auto a = InkBounds(*plain, kWhite), b = InkBounds(*highlighted, kWhite);
    // The comparison below needs real ink; a label that was not drawn would say nothing about the
    // shift.
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(b, a.translated(1, 1));

    // A pressed button: its label rectangle comes from the button, and moves again.
    button.labelRect = XRect(10, 10, 50, 30);
    auto pressed = Port(60, 40);
    look.DrawGenericButton(&button, XRect(0, 0, 60, 40), pressed.get(), true, false);
    auto shifted = Port(60, 40);
    look.DrawButtonLabel(&button, XRect(11, 11, 51, 31), shifted.get(), false);
    // The area from (3, 3) to (57, 37) leaves out the button's outline and ring. The face is white
    // like the ground, so the label is the only ink in it.
    EXPECT_EQ(InkBounds(*pressed, kWhite, {3, 3, 54, 34}), InkBounds(*shifted, kWhite));

    button.label = "";
    auto empty = Port(60, 40);
    look.DrawButtonLabel(&button, XRect(0, 0, 60, 40), empty.get(), false);
    EXPECT_TRUE(InkBounds(*empty, kWhite).isEmpty());
}

TEST_F(LookAndFeelTest, CloseBoxesCrossTheButton) {
    ButtonState button;
    auto port = Port(30, 30);
    look.DrawCloseBox(&button, XRect(0, 0, 30, 30), port.get(), false, false);
    // This painter leaves its own pen colour on the port, unlike DrawButton, which puts the
    // caller's back.
    EXPECT_EQ(port->ForeColor(), XColor(80, 83, 85, 255));
    // Both diagonals cross the face near the middle.
    for (const auto& p :
         {juce::Point<int>(8, 8), juce::Point<int>(22, 22), juce::Point<int>(8, 22), juce::Point<int>(22, 8)}) {
        // Each probe takes the darkest of 3 x 3 pixels, because a smoothed diagonal may not cover
        // one exact pixel fully. A limit of 120 lies between the cross at 80 and the white face.
        EXPECT_LT(DarkestPixel(*port, {p.x - 1, p.y - 1, 3, 3}).red, 120) << p.x << "," << p.y;
    }
    EXPECT_EQ(PixelAt(*port, 15, 4), kWhite) << "the face between the arms";
}

TEST_F(LookAndFeelTest, CheckBoxesWithoutPicturesShowACircleAndADot) {
    ButtonState box;
    // The third case is lit but not checked and still has a black centre: highlighting alone shows
    // the dot. The last one draws circle and dot in the disabled grey.
    const struct {
        bool lit, checked, disabled;
        XColor centre, ring;
    } cases[] = {
        {false, false, false, kWhite, kBlack},
        {false, true, false, kBlack, kBlack},
        {true, false, false, kBlack, kBlack},
        {false, true, true, XColor(80, 80, 80, 255), XColor(80, 80, 80, 255)},
    };
    for (const auto& c : cases) {
        box.disabled = c.disabled;
        auto port = Port(80, 22);
        look.DrawCheckBox(&box, XRect(0, 0, 80, 22), port.get(), c.lit, c.checked);
        // The box is (1, 1) to (21, 21): the circle's centre (11, 11), radius 10.
        EXPECT_EQ(PixelAt(*port, 11, 11), c.centre) << c.lit << c.checked << c.disabled;
        // The outline is smoothed over two pixels: its darkest is well below the ground.
        const XColor ring = DarkestPixel(*port, {0, 9, 4, 4});
        // The 4 x 4 area surrounds the circle's leftmost point at (1, 11). The limit is 100 for
        // the black ring and 180 for the grey one, both clearly below the white ground.
        EXPECT_LT(ring.red, c.ring.red + 100) << c.lit << c.checked << c.disabled;
        // Equal red and blue mean that the ring is a neutral grey, without a tint.
        EXPECT_EQ(ring.red, ring.blue);
        EXPECT_EQ(port->ForeColor(), kBlack);
    }

    // The box is still disabled from the last case. That doesn't matter here, as only the position
    // of the text is measured.
    box.label = "Agree";
    auto labelled = Port(80, 22);
    look.DrawCheckBox(&box, XRect(0, 0, 80, 22), labelled.get(), false, false);
    // The area begins at x 22, just past the box, which ends at 21; 21 plus the gap of 4 gives the
    // limit of 25 below.
    const auto text = InkBounds(*labelled, kWhite, {22, 0, 58, 22});
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.getX(), 25) << "four pixels right of the box";
}

TEST_F(LookAndFeelTest, CheckBoxPicturesFollowTheState) {
    XImage normal = SolidImage(12, 12, kRed), lit = SolidImage(12, 12, kGreen), checked = SolidImage(12, 12, kBlue);
    ButtonState box;
    box.normalImage = &normal;
    // Checked wins over lit. A checked box without a checked picture takes the lit one, and
    // without that the normal one. A box that is lit but not checked falls back to normal and does
    // not borrow the checked picture.
    const struct {
        XImage *lit, *checked;
        bool isLit, isChecked;
        XColor shown;
    } cases[] = {
        {&lit, &checked, false, false, kRed},  {&lit, &checked, true, false, kGreen},
        {&lit, &checked, true, true, kBlue},   {&lit, nullptr, false, true, kGreen},
        {nullptr, nullptr, false, true, kRed}, {nullptr, &checked, true, false, kRed},
    };
    for (const auto& c : cases) {
        box.litImage = c.lit;
        box.checkedImage = c.checked;
        auto port = Port(40, 20);
        look.DrawCheckBox(&box, XRect(0, 0, 40, 20), port.get(), c.isLit, c.isChecked);
        EXPECT_EQ(PixelAt(*port, 6, 6), c.shown) << c.isLit << c.isChecked;
        // The pictures are 12 x 12 and the rectangle 40 x 20, so x 12 is the first column beside
        // an unstretched picture.
        EXPECT_EQ(PixelAt(*port, 12, 6), kWhite) << "the picture's own size";
    }
}

// With shows false the text must be left out even though SelectedText still returns one.
struct PopupState : XPaintedPopupButton {
    bool shows = true;
    XString text = "Drive C";
    bool ShowsText() const override { return shows; }
    XString SelectedText() const override { return text; }
};

TEST_F(LookAndFeelTest, PopupButtonsShowTheirTextAnArrowAndAnOutline) {
    PopupState button;
    const XColor ground(230, 230, 230, 255);
    auto port = Port(140, 30, kWhite);
    // The ground is filled white and the back colour differs, so a probe can tell an erased pixel
    // from an untouched one.
    port->SetBackColor(ground);
    look.DrawPopupButton(&button, XRect(0, 0, 140, 30), port.get(), false, false);
    EXPECT_EQ(PixelAt(*port, 0, 0), kBlack);
    EXPECT_EQ(PixelAt(*port, 139, 29), kBlack);
    EXPECT_EQ(PixelAt(*port, 5, 5), ground) << "erased in the back colour";
    // The arrow square is (113, 3) to (137, 27); the triangle is centred at (125, 15).
    EXPECT_LT(PixelAt(*port, 125, 15).red, 60);
    const auto text = InkBounds(*port, ground, {1, 1, 110, 28});
    ASSERT_FALSE(text.isEmpty());
    // The area searched ends at x 111, and ink reaching its last column would give exactly 111. A
    // smaller value proves that column 110 is clear.
    EXPECT_LT(text.getRight(), 111) << "ends two pixels left of the arrow";
    EXPECT_TRUE(NearColor(DarkestPixel(*port, {1, 1, 110, 28}), kBlack, 3));

    auto pressed = Port(140, 30);
    pressed->SetBackColor(ground);
    // The first flag moves the text by one pixel right and down, the second draws it at half
    // colour, as the later call with only the second flag set shows.
    look.DrawPopupButton(&button, XRect(0, 0, 140, 30), pressed.get(), true, true);
    EXPECT_EQ(InkBounds(*pressed, ground, {1, 1, 110, 28}), text.translated(1, 1));
    EXPECT_TRUE(NearColor(DarkestPixel(*pressed, {1, 1, 110, 28}), XColor(0, 0, 0, 255), 3))
        << "black at half is black";
    // Black at half cannot be told from black, so a red of 200 is used, which must come out as
    // 100. The same port can be drawn on again because the painter erases the button first.
    pressed->SetForeColor(XColor(200, 0, 0, 255));
    look.DrawPopupButton(&button, XRect(0, 0, 140, 30), pressed.get(), false, true);
    EXPECT_TRUE(NearColor(DarkestPixel(*pressed, {1, 1, 110, 28}), XColor(100, 0, 0, 255), 3));
    EXPECT_EQ(pressed->ForeColor(), XColor(200, 0, 0, 255));

    button.shows = false;
    auto bare = Port(140, 30);
    bare->SetBackColor(ground);
    look.DrawPopupButton(&button, XRect(0, 0, 140, 30), bare.get(), false, false);
    EXPECT_TRUE(InkBounds(*bare, ground, {1, 1, 110, 28}).isEmpty());
}

TEST_F(LookAndFeelTest, PaintersDrawNothingForANullWidget) {
    auto port = Port(40, 40);
    // Each painter that takes a widget is called with null and with its state flags on.
    // DrawListHeader takes no widget and so is not among them.
    look.DrawButton(nullptr, XRect(0, 0, 40, 40), port.get(), true, true);
    look.DrawCloseBox(nullptr, XRect(0, 0, 40, 40), port.get(), true, true);
    look.DrawCheckBox(nullptr, XRect(0, 0, 40, 40), port.get(), true, true);
    look.DrawPopupButton(nullptr, XRect(0, 0, 40, 40), port.get(), true, true);
    look.DrawKnob(nullptr, 0.5f, XRect(0, 0, 40, 40), port.get());
    look.DrawWindowFrame(nullptr, XRect(0, 0, 40, 40), port.get());
    look.DrawScrollBar(nullptr, XRect(0, 0, 40, 40), port.get(), false);
    look.DrawListRow(nullptr, XRect(0, 0, 40, 40), port.get(), 0, true, true, true, true);
    look.DrawFrameView(nullptr, XRect(0, 0, 40, 40), port.get(), 3);
    look.DrawSlider(nullptr, XRect(0, 0, 40, 40), XRect(0, 0, 10, 10), port.get(), true, true, true);
    EXPECT_TRUE(InkBounds(*port, kWhite).isEmpty());
    // The early exit must also come before the pen colour is changed, or the caller would get back
    // a different one.
    EXPECT_EQ(port->ForeColor(), kBlack);
}

// --- Lists ---

struct RowState : XPaintedListRow {
    // The column argument is ignored, as the tests draw a single cell per row.
    bool separator = false;
    XString text;
    bool IsSeparator() const override { return separator; }
    XString CellText(int32) const override { return text; }
};

class ListRows : public LookAndFeelTest {
protected:
    void SetUp() override {
        // The colour table is global to the process, so it is emptied first: a colour set
        // elsewhere must not take part.
        GlobalColorTable().Clear();
        GlobalColorTable().SetColor("listBackColor", back);
        GlobalColorTable().SetColor("listForeColor", fore);
        GlobalColorTable().SetColor("listSelectedRowBack", selectedBack);
        GlobalColorTable().SetColor("listSelectedRowFore", selectedFore);
        GlobalColorTable().SetColor("ListArrowColor", arrow);
    }
    // Emptied again afterwards, so that the list colours do not reach tests that run later.
    void TearDown() override { GlobalColorTable().Clear(); }

    // One 120 x 24 cell drawn by a look-and-feel of its own (the colours are read once).
    std::unique_ptr<XPixmapPort> Cell(const char* text, bool selected, bool gridline = false, bool separator = false) {
        // A new look-and-feel for each cell lets a test change the colour table between two calls
        // and see the new colours.
        XLookAndFeel fresh;
        RowState row;
        row.text = text;
        row.separator = separator;
        // The red ground is none of the list colours, so a part the painter misses stands out. It
        // is also the back colour a test later expects to find restored.
        auto port = Port(120, 24, kRed);
        port->SetTextFlags(1);
        fresh.DrawListRow(&row, XRect(0, 0, 120, 24), port.get(), 0, selected, false, false, gridline);
        return port;
    }

    // The pixel with the most red: the inside of a light text stroke on a dark ground.
    static XColor Reddest(const XPixmapPort& port) {
        // Starting from red 0 and comparing with >= makes the first pixel replace this start
        // value, even in a completely black picture. Among equal reds the last one scanned is
        // returned.
        XColor best(0, 0, 0, 0);
        for (int y = 0; y < port.Image().getHeight(); ++y) {
            for (int x = 0; x < port.Image().getWidth(); ++x) {
                if (PixelAt(port, x, y).red >= best.red) best = PixelAt(port, x, y);
            }
        }
        return best;
    }

    // selectedBack has no red and selectedFore has full red, which Reddest relies on to find the
    // text. The arrow colour differs from the fore colour, so markers and text can be told apart.
    const XColor back{240, 240, 240, 255}, fore{10, 20, 30, 255}, selectedBack{0, 0, 200, 255},
        selectedFore{255, 255, 0, 255}, arrow{200, 0, 0, 255};
};

TEST_F(ListRows, PlainAndSelectedCellsTakeTheListColours) {
    auto plain = Cell("Package", false);
    // Text starts at x 5 or later, so a pixel at x 2 shows the bare background.
    EXPECT_EQ(PixelAt(*plain, 2, 2), back);
    EXPECT_TRUE(NearColor(DarkestPixel(*plain, {0, 0, 120, 24}), fore, 3));
    const auto text = InkBounds(*plain, back);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.getX(), 5);
    EXPECT_EQ(plain->ForeColor(), kBlack) << "colours restored";
    EXPECT_EQ(plain->BackColor(), kRed);
    EXPECT_EQ(plain->Font(), FontByAlias("listText", false)) << "the list font stays";

    // The selection: a shade 95 % of the selected back at the edges, the colour at the middle.
    auto selected = Cell("", true);
    // 95 % of 200 is 190. The text is empty so that nothing covers the probes at x 60.
    EXPECT_EQ(PixelAt(*selected, 60, 0), XColor(0, 0, 190, 255));
    EXPECT_EQ(PixelAt(*selected, 60, 12), selectedBack);
    // The second gradient ends at the bottom edge, just beyond the last pixel row, so the colour
    // there is close to the shade but need not equal it.
    EXPECT_TRUE(NearColor(PixelAt(*selected, 60, 23), XColor(0, 0, 190, 255), 2));
    EXPECT_GT(PixelAt(*selected, 60, 6).blue, 190);
    auto selectedText = Cell("IIIIII", true);
    EXPECT_TRUE(NearColor(Reddest(*selectedText), selectedFore, 8)) << "selected text in the selected fore colour";
}

TEST_F(ListRows, WithoutASelectedBackTheRowsSwapTheListColours) {
    // SetUp has already filled the table, so it is cleared and just the two plain list colours are
    // put back.
    GlobalColorTable().Clear();
    GlobalColorTable().SetColor("listBackColor", back);
    GlobalColorTable().SetColor("listForeColor", fore);
    auto selected = Cell("IIII", true);
    // With no selected colours the fore colour becomes the ground and the back colour the text.
    // The probe at x 100 lies to the right of the short text.
    EXPECT_EQ(PixelAt(*selected, 100, 12), fore);
    EXPECT_EQ(PixelAt(*selected, 100, 0), AtPercent(fore, 95));
    EXPECT_TRUE(NearColor(Reddest(*selected), back, 8)) << "text in the list back colour";

    GlobalColorTable().Clear();
    auto bare = Cell("", false);
    EXPECT_EQ(PixelAt(*bare, 60, 12), kBlack) << "missing colours are black";
}

TEST_F(ListRows, MarkupDrawsPicturesDotsArrowsAndSeparators) {
    th::test::ScopedMachineRoot root;
    XResourceManager& manager = XResourceManager::Global();
    // The application and the skin have to be set up before a cell names a picture, as dot.png is
    // written into the Images folder of that skin.
    manager.SetApplication("LookTest", "C:\\Sys");
    manager.AddSkin("Look");
    th::test::WriteWindowsFile("C:\\Sys\\Skins\\Look\\Images\\dot.png",
                               th::test::PngBytes(10, 10, juce::Colours::lime));

    auto picture = Cell(".image=dot.png", false, true);
    // A 10 x 10 picture centred in 120 x 24 starts at (55, 7). The area stops at y 23 to keep the
    // gridline, which is in the fore colour, out of the bounds.
    EXPECT_EQ(InkBounds(*picture, back, {0, 0, 120, 23}), juce::Rectangle<int>(55, 7, 10, 10));
    EXPECT_EQ(PixelAt(*picture, 60, 23), fore) << "gridline along the bottom";
    // A picture that cannot be found must not fall back to showing the markup as text either.
    auto missing = Cell(".image=nothing.png", false);
    EXPECT_TRUE(InkBounds(*missing, back).isEmpty()) << "nothing but the background";

    auto arrowCell = Cell(".renderArrow", false);
    const auto drawn = InkBounds(*arrowCell, back);
    ASSERT_FALSE(drawn.isEmpty());
    // A width of at most 9 pixels rules out that the markup itself was written into the cell,
    // which would be far wider.
    EXPECT_LE(drawn.getWidth(), 9) << "an arrow and no text";
    EXPECT_TRUE(NearColor(PixelAt(*arrowCell, 60, 12), arrow, 50));

    auto dot = Cell(".renderCircle", false);
    // 24 / 4 is 6, and the dot sits in the cell's top left corner instead of its centre.
    EXPECT_EQ(InkBounds(*dot, back), juce::Rectangle<int>(0, 0, 6, 6)) << "a quarter of the cell's height";
    EXPECT_TRUE(NearColor(DarkestPixel(*dot, {0, 0, 6, 6}), arrow, 2));

    // The gridline keeps the fore colour the cell left: the marker's under a dot or an arrow.
    const struct {
        const char* text;
        XColor line;
    } grids[] = {{"Package", fore}, {".renderArrow", arrow}, {".renderCircle", arrow}};
    for (const auto& g : grids) {
        auto cell = Cell(g.text, false, true);
        EXPECT_EQ(PixelAt(*cell, 100, 23), g.line) << g.text;
        EXPECT_EQ(PixelAt(*cell, 100, 22), back) << g.text << ": one line only";
        EXPECT_EQ(cell->ForeColor(), kBlack) << g.text << ": colours restored";
    }

    auto separator = Cell("Hidden", false, true, true);
    // The bounds cover the whole cell, so one line at y 12, half of 24, also proves that neither
    // the text "Hidden" nor the requested gridline was drawn.
    EXPECT_EQ(InkBounds(*separator, back), juce::Rectangle<int>(0, 12, 120, 1));
    EXPECT_EQ(PixelAt(*separator, 30, 12), XColor(60, 60, 60, 255));
}

TEST_F(LookAndFeelTest, ListHeadersShadeTheirEdgesByState) {
    // The expected colours are steps from this base: light adds 60 to each channel, dark takes off
    // 30 and the pressed fill takes off 20.
    const XColor base(100, 120, 140, 255);
    const XColor light(160, 180, 200, 255), dark(70, 90, 110, 255), pressedFill(80, 100, 120, 255);
    // States 0 and 1 look the same, with the light edge at top and left. State 2 swaps the two
    // edges, and state 3 is one flat fill without visible edges.
    const struct {
        int32 state;
        XColor fill, topLeft, bottomRight;
    } cases[] = {{0, base, light, dark},
                 {1, base, light, dark},
                 {2, base, dark, light},
                 {3, pressedFill, pressedFill, pressedFill}};
    for (const auto& c : cases) {
        auto port = Port(80, 20);
        port->SetBackColor(base);
        look.DrawListHeader(port.get(), "", XRect(0, 0, 80, 20), false, c.state, false);
        EXPECT_EQ(PixelAt(*port, 40, 10), c.fill) << c.state;
        EXPECT_EQ(PixelAt(*port, 40, 0), c.topLeft) << c.state;
        EXPECT_EQ(PixelAt(*port, 0, 10), c.topLeft) << c.state;
        EXPECT_EQ(PixelAt(*port, 40, 19), c.bottomRight) << c.state;
        EXPECT_EQ(PixelAt(*port, 79, 10), c.bottomRight) << c.state;
        // The port keeps the fill as its back colour after the call, which differs from the base
        // in state 3; the fore colour is put back.
        EXPECT_EQ(port->BackColor(), c.fill) << c.state;
        EXPECT_EQ(port->ForeColor(), kBlack);
    }
    // A light base lightens only as far as white.
    auto pale = Port(80, 20);
    pale->SetBackColor(XColor(200, 210, 220, 255));
    look.DrawListHeader(pale.get(), "", XRect(0, 0, 80, 20), false, 0, false);
    // The brightest channel, 220, has room for 35 up to 255, so all three channels rise by 35
    // instead of 60 and the tint is kept.
    EXPECT_EQ(PixelAt(*pale, 40, 0), XColor(235, 245, 255, 255));
}

TEST_F(LookAndFeelTest, TheSortMarkIsLeftOutNearTheText) {
    const XColor base(200, 200, 200, 255);
    // Each call gets a port of its own, so the pictures differ just by the text and the sort state
    // passed in.
    auto draw = [&](const char* text, bool sorted, bool descending) {
        auto port = Port(120, 24);
        port->SetFont(XFontRegistry::GetFont("arial", 10, false, false, false));
        port->SetBackColor(base);
        port->SetTextFlags(1);
        look.DrawListHeader(port.get(), text, XRect(0, 0, 120, 24), sorted, 0, descending);
        return port;
    };
    // Font height 12: the mark of size 5 centred at (105, 5).
    const juce::Rectangle<int> mark(100, 1, 10, 9);
    // An unsorted header has nothing in the mark's area, which makes sure that the ink found next
    // is the mark and not the title.
    EXPECT_TRUE(InkBounds(*draw("Name", false, false), base, mark).isEmpty());
    auto up = draw("Name", true, false), down = draw("Name", true, true);
    EXPECT_FALSE(InkBounds(*up, base, mark).isEmpty());
    EXPECT_LT(PixelAt(*up, 105, 4).red, 60);
    EXPECT_NE(up->Image().getPixelAt(105, 3), down->Image().getPixelAt(105, 3)) << "up and down differ";

    // The title starts at the cell's left edge, as the port's flags place it.
    const auto title = InkBounds(*draw("Name", false, false), base, {1, 1, 80, 22});
    ASSERT_FALSE(title.isEmpty());
    EXPECT_LE(title.getX(), 2);

    const char* wide = "Name of the package";
    auto wideSorted = draw(wide, true, false), wideUnsorted = draw(wide, false, false);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 120; ++x) {
            // The long title reaches the place of the mark, so asking for one must change no
            // pixel. ASSERT stops at the first difference instead of reporting up to 2880 of them.
            ASSERT_EQ(wideSorted->Image().getPixelAt(x, y), wideUnsorted->Image().getPixelAt(x, y)) << x << "," << y;
        }
    }
}

// --- Scroll bars ---

struct ScrollBarState : XPaintedScrollBar {
    // The rectangles below describe a vertical bar of 16 x 100: an arrow square at each end, the
    // trough from 16 to 84 and the thumb from 30 to 50. Arrow 0 is the upper one and arrow 1 the
    // lower.
    bool arrows = true, horizontal = false, disabled = false;
    bool pressed[2] = {false, false};
    // Counts the painter's calls to DrawBackground, which itself draws nothing here, so the ground
    // stays as the port had it.
    int backgrounds = 0;
    bool IsHorizontal() const override { return horizontal; }
    bool HasArrows() const override { return arrows; }
    bool IsDisabled() const override { return disabled; }
    XRect ArrowRect(int32 arrow) const override { return arrow == 0 ? XRect(0, 0, 16, 16) : XRect(0, 84, 16, 100); }
    bool IsArrowPressed(int32 arrow) const override { return pressed[arrow]; }
    XRect TroughRect() const override { return XRect(0, 16, 16, 84); }
    XRect ThumbRect() const override { return XRect(0, 30, 16, 50); }
    void DrawBackground(XGraphicsPort*) override { ++backgrounds; }
};

TEST_F(LookAndFeelTest, ScrollBarsDrawArrowsTroughAndThumbFromTheirOwnRectangles) {
    // Against this back of 120 the probes expect 70 for the trough and dark edges, 170 for the
    // thumb's inner edges and 220 for the raised arrow's highlight.
    const XColor back(120, 120, 120, 255);
    ScrollBarState bar;
    bar.pressed[1] = true;
    auto port = Port(30, 100);
    port->SetBackColor(back);
    // The rectangle passed in is far smaller than the bar, yet the probes below reach down to y
    // 92: the geometry comes from the bar's own methods.
    look.DrawScrollBar(&bar, XRect(0, 0, 5, 5), port.get(), true);
    EXPECT_EQ(bar.backgrounds, 1);
    EXPECT_EQ(PixelAt(*port, 8, 20), XColor(70, 70, 70, 255)) << "trough";
    EXPECT_EQ(PixelAt(*port, 8, 40), back) << "thumb";
    EXPECT_EQ(PixelAt(*port, 0, 40), kBlack) << "thumb outline";
    EXPECT_EQ(PixelAt(*port, 5, 31), XColor(170, 170, 170, 255)) << "thumb's inner top edge";
    EXPECT_EQ(PixelAt(*port, 1, 40), XColor(170, 170, 170, 255)) << "thumb's inner left edge";
    // The raised up arrow and the pressed down arrow.
    EXPECT_EQ(PixelAt(*port, 8, 0), XColor(70, 70, 70, 255));
    EXPECT_EQ(PixelAt(*port, 14, 8), XColor(70, 70, 70, 255));
    EXPECT_EQ(PixelAt(*port, 6, 1), XColor(220, 220, 220, 255));
    // A pressed arrow square is flat, so its top and left edges have the plain back colour where
    // the raised one is shaded.
    EXPECT_EQ(PixelAt(*port, 8, 84), back);
    EXPECT_EQ(PixelAt(*port, 1, 90), back);
    EXPECT_LT(PixelAt(*port, 8, 8).red, 60) << "the up arrow";
    EXPECT_LT(PixelAt(*port, 8, 92).red, 60) << "the down arrow";
    // The square is 16 high, so ink starting above y 8 means that the triangle reaches into the
    // upper half.
    EXPECT_LT(InkBounds(*port, back, {3, 3, 10, 10}).getY(), 8) << "the up arrow's tip is at the top";
    EXPECT_EQ(PixelAt(*port, 20, 50), kWhite) << "the rectangle passed in is not used";
    EXPECT_EQ(port->ForeColor(), kBlack);

    bar.disabled = true;
    auto disabled = Port(30, 100);
    disabled->SetBackColor(back);
    disabled->SetForeColor(XColor(200, 0, 0, 255));
    look.DrawScrollBar(&bar, XRect(), disabled.get(), false);
    // The fore colour's 200 is halved to 100. The wide tolerance allows for smoothing in such a
    // small triangle.
    EXPECT_TRUE(NearColor(PixelAt(*disabled, 8, 8), XColor(100, 0, 0, 255), 25)) << "a disabled arrow at half";

    bar.arrows = false;
    auto plain = Port(30, 100);
    plain->SetBackColor(back);
    look.DrawScrollBar(&bar, XRect(), plain.get(), false);
    EXPECT_EQ(PixelAt(*plain, 8, 8), kWhite);
    // The count rises by one over the last two calls together, so the background is not drawn on
    // every call.
    EXPECT_EQ(bar.backgrounds, 2);
}

// --- Frames ---

TEST_F(LookAndFeelTest, FrameViewsDrawTheirOutlinesAndStopWhereTheRectangleEnds) {
    ViewState view;
    const XColor back(230, 230, 230, 255);
    auto port = Port(40, 40);
    port->SetBackColor(back);
    look.DrawFrameView(&view, XRect(0, 0, 40, 40), port.get(), 3);
    // Three outlines, each inset by one, cover x 0 to 2 on the left and 37 to 39 on the right.
    // Inside them the view is erased in the back colour.
    EXPECT_EQ(PixelAt(*port, 0, 20), kBlack);
    EXPECT_EQ(PixelAt(*port, 2, 20), kBlack);
    EXPECT_EQ(PixelAt(*port, 3, 20), back);
    EXPECT_EQ(PixelAt(*port, 37, 20), kBlack);

    // A count from a template far beyond the rectangle fills it and ends.
    for (int32 count : {20, 1000000, INT_MAX}) {
        auto full = Port(40, 40);
        look.DrawFrameView(&view, XRect(0, 0, 40, 40), full.get(), count);
        EXPECT_EQ(PixelAt(*full, 19, 20), kBlack) << count;
        EXPECT_EQ(PixelAt(*full, 20, 20), kBlack) << count;
    }
    auto none = Port(40, 40);
    // A negative count draws no outline. The erase still leaves no ink, because this port's back
    // colour is white like its ground.
    look.DrawFrameView(&view, XRect(0, 0, 40, 40), none.get(), -5);
    EXPECT_TRUE(InkBounds(*none, kWhite).isEmpty());

    view.transparent = true;
    auto transparent = Port(40, 40);
    // The back colour differs from the white ground, so a white centre proves that a transparent
    // view is not erased.
    transparent->SetBackColor(back);
    look.DrawFrameView(&view, XRect(0, 0, 40, 40), transparent.get(), 1);
    EXPECT_EQ(PixelAt(*transparent, 20, 20), kWhite);
}

TEST_F(LookAndFeelTest, ALabelledFrameLeavesAGapForItsCaption) {
    ViewState view;
    view.label = "Options";
    view.text = XColor(0, 0, 200, 255);
    auto port = Port(160, 60);
    XFont* font = XFontRegistry::GetFont("arial", 10, false, false, false);
    port->SetFont(font);
    look.DrawFrameView(&view, XRect(0, 0, 160, 60), port.get(), 2);
    // Font height 12: the top line at y 6, the caption from x 20.
    const int captionRight = 20 + int(std::ceil(font->TextWidth("Options")));
    EXPECT_EQ(PixelAt(*port, 5, 6), kBlack);
    EXPECT_EQ(PixelAt(*port, 10, 6), kBlack);
    EXPECT_EQ(PixelAt(*port, 10, 7), kBlack) << "the second line, inset by 1";
    EXPECT_EQ(PixelAt(*port, 1, 30), kBlack);
    EXPECT_EQ(PixelAt(*port, 13, 6), kWhite) << "the gap before the caption";
    EXPECT_EQ(PixelAt(*port, captionRight + 5, 6), kWhite) << "the gap after it";
    EXPECT_EQ(PixelAt(*port, captionRight + 10, 6), kBlack);
    EXPECT_EQ(PixelAt(*port, 159, 30), kBlack);
    EXPECT_EQ(PixelAt(*port, 80, 59), kBlack);
    EXPECT_EQ(PixelAt(*port, 0, 30), kBlack);
    EXPECT_EQ(PixelAt(*port, 0, 5), kWhite) << "nothing above the top line";
    // The caption is set in a small, thin font whose strokes are partly smoothed into the ground,
    // hence the wide tolerance.
    EXPECT_TRUE(NearColor(DarkestPixel(*port, {20, 0, captionRight - 20, 12}), view.text, 40));
    EXPECT_EQ(port->ForeColor(), kBlack);
}

TEST_F(LookAndFeelTest, WindowFramesDrawStripUnderlineLabelAndOutline) {
    ViewState view;
    view.text = XColor(100, 0, 0, 255);
    const XColor back(200, 200, 200, 255);
    // Strip, underline and outline must look the same with and without a label, so the same probes
    // run for both.
    for (const char* label : {"", "Setup"}) {
        view.label = label;
        auto port = Port(100, 60);
        port->SetFont(XFontRegistry::GetFont("arial", 10, false, false, false));
        port->SetBackColor(back);
        // Blue is used nowhere in the frame, so finding black afterwards shows that the painter
        // leaves its outline colour on the port.
        port->SetForeColor(kBlue);
        look.DrawWindowFrame(&view, XRect(0, 0, 100, 60), port.get());
        // Font height 12: the strip from y 3 to 20, its underline at y 20.
        EXPECT_EQ(PixelAt(*port, 3, 10), XColor(170, 170, 170, 255)) << label;
        EXPECT_EQ(PixelAt(*port, 50, 2), back) << label;
        EXPECT_EQ(PixelAt(*port, 50, 20), XColor(80, 0, 0, 255)) << label;
        EXPECT_EQ(PixelAt(*port, 3, 20), back) << label << ": the underline starts at 5";
        EXPECT_EQ(PixelAt(*port, 50, 40), back) << label;
        EXPECT_EQ(PixelAt(*port, 0, 0), kBlack) << label;
        EXPECT_EQ(PixelAt(*port, 99, 59), kBlack) << label;
        EXPECT_EQ(port->ForeColor(), kBlack) << label;
        // The area lies inside the outline and ends above the underline. Its ground is the strip's
        // colour, so the strip has to span the whole width between the outlines for an empty label
        // to give no ink.
        const auto text = InkBounds(*port, XColor(170, 170, 170, 255), {1, 3, 98, 17});
        EXPECT_EQ(text.isEmpty(), *label == 0) << label;
        if (!text.isEmpty()) {
            // Half of 100 is 50; a few pixels are allowed because the ink of a text need not fill
            // its measured width evenly.
            EXPECT_NEAR(text.getCentreX(), 50, 3);
        }
    }
}

// --- Knobs and sliders ---

TEST_F(LookAndFeelTest, KnobPointersTurnClockwiseOver316Degrees) {
    ViewState knob;
    knob.text = kGreen;
    const XColor fore(200, 0, 0, 255);
    // Rectangle 40 x 40: centre (20, 20), pointer length 16, pointer ends (r - dx, r + dy).
    const struct {
        // Half of the 316 degrees lies on each side of straight up, so 0.25 points 79 degrees to
        // the left. There 16 * sin 79 is 15.7 and 16 * cos 79 is 3.05, cut to 15 and 3, which
        // gives (5, 17). Fractions outside 0 to 1 are held at the ends, so -1 draws like 0 and 3
        // like 1.
        float fraction;
        int endX, endY;
    } cases[] = {{0.5f, 20, 4}, {0.0f, 15, 34}, {-1.0f, 15, 34}, {1.0f, 25, 34}, {3.0f, 25, 34}, {0.25f, 5, 17}};
    for (const auto& c : cases) {
        auto port = Port(40, 40);
        // Back, fore and pointer are blue, red and green, so the rings and the pointer can be told
        // apart by channel.
        port->SetBackColor(XColor(0, 0, 255, 255));
        port->SetForeColor(fore);
        look.DrawKnob(&knob, c.fraction, XRect(0, 0, 40, 40), port.get());
        // The pointer is drawn last in the text colour, which then stays on the port.
        EXPECT_EQ(port->ForeColor(), kGreen);
        // The two pointer lines lie between the centre and the end, a pixel apart.
        juce::Rectangle<int> green;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const XColor p = PixelAt(*port, x, y);
                // Pixels that are mostly pointer pass; those smoothed into the red face don't. The
                // first hit starts the rectangle, since a union with an empty one must not pull in
                // the origin.
                if (p.green > 200 && p.red < 60)
                    green = green.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : green.getUnion({x, y, 1, 1});
            }
        }
        // Spans centre and end, plus one as right and bottom are exclusive, plus one column for
        // the second line. For 0.5 the end is (20, 4), so the rectangle runs from (20, 4) to (22,
        // 21).
        const juce::Rectangle<int> want = juce::Rectangle<int>::leftTopRightBottom(
            std::min(20, c.endX), std::min(20, c.endY), std::max(21, c.endX + 1) + 1, std::max(20, c.endY) + 1);
        EXPECT_LE(std::abs(green.getX() - want.getX()), 1) << c.fraction;
        EXPECT_LE(std::abs(green.getY() - want.getY()), 1) << c.fraction;
        EXPECT_LE(std::abs(green.getRight() - want.getRight()), 1) << c.fraction;
        EXPECT_LE(std::abs(green.getBottom() - want.getBottom()), 1) << c.fraction;
    }
    // The rings: the back colour outside, the fore colour in the middle.
    auto port = Port(40, 40);
    port->SetBackColor(XColor(0, 0, 255, 255));
    port->SetForeColor(fore);
    look.DrawKnob(&knob, 0.5f, XRect(0, 0, 40, 40), port.get());
    // At 0.5 the pointer goes straight up, so the point below the centre shows the bare face.
    EXPECT_EQ(PixelAt(*port, 20, 30), fore);
    EXPECT_TRUE(NearColor(PixelAt(*port, 20, 0), XColor(0, 0, 255, 255), 20));
    EXPECT_EQ(PixelAt(*port, 0, 0), kWhite);
}

// Null pictures make the painter draw groove and thumb itself. The pointers are borrowed from the
// test's local images.
struct SliderState : XPaintedSlider {
    XImage *track = nullptr, *thumb = nullptr, *litThumb = nullptr;
    bool transparent = false;
    bool IsTransparent() const override { return transparent; }
    XImage* TrackImage() const override { return track; }
    XImage* ThumbImage() const override { return thumb; }
    XImage* LitThumbImage() const override { return litThumb; }
};

TEST_F(LookAndFeelTest, SlidersDrawAShadedGrooveAndAGrippedThumb) {
    SliderState slider;
    const XColor back(200, 200, 200, 255), dark(60, 60, 60, 255);
    // The edge is the fore colour less 50 per channel, and the grip's light line is the edge at
    // 200 %, where 150 would give 300 and is held at 255.
    const XColor fore(200, 50, 50, 255), edge(150, 0, 0, 255), grip(255, 0, 0, 255);
    auto port = Port(100, 20);
    port->SetBackColor(back);
    port->SetForeColor(fore);
    look.DrawSlider(&slider, XRect(0, 0, 100, 20), XRect(40, 0, 60, 20), port.get(), true, false, false);
    // The groove runs from 4 to 96 around y 10: back to dark above, dark to back below.
    EXPECT_EQ(PixelAt(*port, 10, 8), back);
    EXPECT_EQ(PixelAt(*port, 10, 10), dark);
    // The two shaded halves mirror each other around y 10, so the rows directly above and below it
    // must match.
    EXPECT_EQ(PixelAt(*port, 10, 9), PixelAt(*port, 10, 11));
    EXPECT_NE(PixelAt(*port, 10, 9), back);
    EXPECT_EQ(PixelAt(*port, 3, 10), back);
    // The groove ends four pixels before the right edge of 100, and 96 is the first column past
    // it.
    EXPECT_EQ(PixelAt(*port, 96, 10), back);
    EXPECT_EQ(PixelAt(*port, 10, 12), back);
    // The thumb: filled, outlined in the edge colour, a grip line and a lighter one beside it.
    EXPECT_EQ(PixelAt(*port, 44, 5), fore);
    EXPECT_EQ(PixelAt(*port, 40, 5), edge);
    EXPECT_EQ(PixelAt(*port, 50, 10), edge);
    // The grip is a line at the thumb's centre, x 50, with its light companion one pixel to the
    // right.
    EXPECT_EQ(PixelAt(*port, 51, 10), grip);
    EXPECT_EQ(PixelAt(*port, 51, 2), fore) << "one pixel shorter";
    EXPECT_EQ(PixelAt(*port, 50, 2), edge);
    EXPECT_EQ(port->ForeColor(), fore);

    // Vertical: both halves shade along the groove's length; the grip runs across.
    const XColor blueFore(0, 100, 200, 255), lighter(55, 155, 255, 255);
    auto vertical = Port(20, 100);
    vertical->SetBackColor(back);
    vertical->SetForeColor(blueFore);
    look.DrawSlider(&slider, XRect(0, 0, 20, 100), XRect(0, 40, 20, 60), vertical.get(), false, false, false);
    // The left half runs from back at the top to dark at the bottom, and the right half the other
    // way round. The bottom probes are a pixel short of the gradient's end, hence their tolerance.
    EXPECT_EQ(PixelAt(*vertical, 8, 4), back);
    EXPECT_EQ(PixelAt(*vertical, 10, 4), dark);
    EXPECT_TRUE(NearColor(PixelAt(*vertical, 8, 95), dark, 3));
    EXPECT_TRUE(NearColor(PixelAt(*vertical, 10, 95), back, 3));
    EXPECT_EQ(PixelAt(*vertical, 10, 3), back);
    EXPECT_EQ(PixelAt(*vertical, 0, 45), lighter) << "a fore colour with a 0 channel is edged lighter";
    EXPECT_EQ(PixelAt(*vertical, 10, 50), lighter);
    EXPECT_EQ(PixelAt(*vertical, 10, 51), AtPercent(lighter, 200));

    // Pictures: the track's, and the lit thumb's while pressed.
    XImage track = SolidImage(100, 20, kBlue), thumb = SolidImage(20, 20, kGreen), lit = SolidImage(20, 20, kRed);
    slider.track = &track;
    slider.thumb = &thumb;
    slider.litThumb = &lit;
    const struct {
        bool lit, pressed;
        XColor shown;
    } states[] = {{false, false, kGreen}, {false, true, kRed}, {true, false, kRed}};
    // Either flag alone selects the lit thumb. The track picture is the same in each state.
    for (const auto& s : states) {
        auto pictured = Port(100, 20);
        look.DrawSlider(&slider, XRect(0, 0, 100, 20), XRect(40, 0, 60, 20), pictured.get(), true, s.lit, s.pressed);
        EXPECT_EQ(PixelAt(*pictured, 10, 10), kBlue);
        EXPECT_EQ(PixelAt(*pictured, 50, 10), s.shown) << s.lit << s.pressed;
    }

    // Resetting the whole state drops the picture pointers, so the groove and thumb are drawn by
    // the painter again.
    slider = SliderState();
    slider.transparent = true;
    auto transparent = Port(100, 20);
    transparent->SetBackColor(back);
    look.DrawSlider(&slider, XRect(0, 0, 100, 20), XRect(40, 0, 60, 20), transparent.get(), true, false, false);
    // Transparency leaves out the erase alone: the white ground stays beside the groove, while the
    // groove itself is still drawn.
    EXPECT_EQ(PixelAt(*transparent, 10, 2), kWhite);
    EXPECT_EQ(PixelAt(*transparent, 10, 10), dark);
}

}  // namespace

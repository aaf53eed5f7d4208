// Window frames and title bars on JUCE: colours from the colour table, the frame painted by
// the look-and-feel through its painter interface, the upper-cased title over its shadow
// and its text offset, picture slots, and the title bar's three pictures (each missing one
// leaves only the background), its height and its middle picture drawn unscaled.
#include "juce/widgets/XWindowFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "JuceSkinSupport.h"
#include "JuceViewSupport.h"
#include "models/XColorTable.h"
#include "core/XMessage.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XTemplateReader.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

constexpr const char* kSystem = "C:\\Tarnholt\\System";
// AddTitlePictures and the missing-picture test use the position in this array as a slot number
// and as a colour, so the order matters: left is 0, right is 1 and middle is 2.
const char* const kTitleFiles[3] = {"titleBarLeft", "titleBarRight", "titleBarMid"};
const XColor kWhite(255, 255, 255, 255);
const XColor kBack(100, 0, 0, 255);

class JuceWindowFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        XResourceManager::Global().SetApplication("FrameTest", kSystem);
        XResourceManager::Global().AddSkin("Plain");
    }
    // The colour table, the picture caches and the template defaults are global, so each test
    // starts by emptying them; otherwise colours or pictures from an earlier test would show up in
    // this one.
    void SetUp() override {
        XView::ResetTemplateDefaults();
        XResourceManager::Global().FlushCaches();
        GlobalColorTable().Clear();
    }
    void TearDown() override {
        // The tests create their views with plain new and hang them on host, so the tree is taken
        // down here. A test that deletes a view itself must first remove it from host.
        th::test::DeleteViewTree(host);
        XResourceManager::Global().FlushCaches();
        GlobalColorTable().Clear();
        XView::ResetTemplateDefaults();
    }
    // A picture of the skin, by its name below Images.
    static void AddPicture(const std::string& name, int w, int h, juce::Colour colour) {
        th::test::WriteWindowsFile(std::string(kSystem) + "\\Skins\\Plain\\Images\\" + name,
                                   th::test::PngBytes(w, h, colour));
    }
    // Writes the title bar's pictures except number skip; -1 writes all three. Each has its own
    // blue, 90 for left, 91 for right and 92 for middle, so a single pixel tells which picture
    // covers it. The ends are 8 wide and all are 22 high.
    static void AddTitlePictures(int skip, int midWidth) {
        for (int i = 0; i < 3; ++i)
            if (i != skip)
                AddPicture(std::string("Widgets\\windowBg\\") + kTitleFiles[i] + ".png", i == 2 ? midWidth : 8, 22,
                           juce::Colour(0, 0, uint8_t(90 + i)));
    }
    // Builds a view the way a template would, through Configure, and adds it to host only after
    // its attributes and label are set. Rects are left, top, right, bottom: (10, 10, 210, 110) is
    // 200 by 100.
    template <class T>
    T* Make(const XRect& frame, int32 offset = 1, const char* label = "Mixer") {
        auto* v = new T();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddInt32("textvoffset", offset);
        m.AddColor("forecolor", kWhite);
        m.AddColor("backcolor", kBack);
        m.AddString("font", "arial, 14, 1, 0, 0");
        v->Configure(m);
        v->SetLabelTranslated(label, 0);
        host.AddChild(v);
        return v;
    }
    static juce::Image Snapshot(XView* v) { return v->createComponentSnapshot(v->getLocalBounds()); }
    static juce::uint32 Argb(const XColor& c) { return juce::Colour(c.red, c.green, c.blue, c.alpha).getARGB(); }

    // Declared before host, so it is constructed first and destroyed last: JUCE is running for the
    // whole life of the views.
    juce::ScopedJuceInitialiser_GUI gui_;
    XView host{XRect(0, 0, 400, 300)};
};

// Where the pixels of one colour lie in an image (empty when none do).
juce::Rectangle<int> Where(const juce::Image& image, std::function<bool(juce::Colour)> match) {
    // The smallest box around all matches, which may also enclose pixels that do not match.
    // Matches at (3, 4) and (6, 5) give x 3, y 4, width 4, height 2, so getRight() is 7, one past
    // the last match.
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (match(image.getPixelAt(x, y))) {
                const juce::Rectangle<int> p(x, y, 1, 1);
                box = any ? box.getUnion(p) : p;
                any = true;
            }
    return box;
}

bool IsWhite(juce::Colour c) {
    // The bound of 200 accepts nearly white pixels of the letters but rejects the title's shadow,
    // which is about 102 over black, and the back colour, whose green and blue are 0.
    return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}

TEST_F(JuceWindowFrames, StartsInTheWindowColoursOfTheTable) {
    {
        XWindowFrame plain;
        XTitleBar bar;
        EXPECT_EQ(plain.BackColor(), XView().BackColor());
        EXPECT_EQ(bar.TextOffset(), 1);
    }
    // The table has been empty until here. The colours go in before the next two views are made,
    // and the title bar is expected to take the same back colour as the frame.
    GlobalColorTable().SetColor("windowBack", XColor(1, 2, 3, 255));
    GlobalColorTable().SetColor("WINDOWTITLETEXT", XColor(4, 5, 6, 255));
    XWindowFrame frame;
    XTitleBar bar;
    EXPECT_EQ(frame.BackColor(), XColor(1, 2, 3, 255));
    EXPECT_EQ(frame.TextColor(), XColor(4, 5, 6, 255));
    EXPECT_EQ(bar.BackColor(), XColor(1, 2, 3, 255));
}

// Records what the frame painter is handed.
class RecordingStyle : public XLookAndFeel {
public:
    // Notes its arguments first, before the base class can change the port, and then lets the base
    // class paint, because the test also checks the painted pixels.
    void DrawWindowFrame(XPaintedView* view, const XRect& rect, XGraphicsPort* port) override {
        ++calls;
        label = view->Label().CStr();
        text = view->TextColor();
        drawn = rect;
        back = port->BackColor();
        XLookAndFeel::DrawWindowFrame(view, rect, port);
    }
    int calls = 0;
    std::string label;
    XColor text, back;
    XRect drawn;
};

TEST_F(JuceWindowFrames, TheLookAndFeelPaintsTheFrame) {
    RecordingStyle style;
    // The global style now points to a local object, so it must be reset before the test returns.
    // The checks in between are EXPECTs, which carry on after a failure and so still reach the
    // reset.
    SetDefaultGuiStyle(&style);
    XWindowFrame* f = Make<XWindowFrame>(XRect(10, 10, 210, 110));
    f->SetTextColor(XColor(0, 200, 0, 255));
    const juce::Image image = Snapshot(f);
    EXPECT_EQ(style.calls, 1);
    EXPECT_EQ(style.label, "Mixer");
    EXPECT_EQ(style.text, XColor(0, 200, 0, 255));
    // The painter gets the view's own coordinates: the frame (10, 10, 210, 110) arrives as (0, 0,
    // 200, 100).
    EXPECT_EQ(style.drawn, XRect(0, 0, 200, 100));
    EXPECT_EQ(style.back, kBack);  // the port was set up from the view
    // The painter's black outline and its caption in the text colour.
    EXPECT_EQ(image.getPixelAt(0, 50).getARGB(), Argb(XColor(0, 0, 0, 255)));
    EXPECT_EQ(image.getPixelAt(199, 99).getARGB(), Argb(XColor(0, 0, 0, 255)));
    // Looks for the green caption loosely, since smoothed letter edges are not exactly (0, 200,
    // 0). The black outline and the red background both fail the green bound.
    EXPECT_FALSE(Where(image, [](juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 60; }).isEmpty());
    // Hidden: not painted.
    f->Hide();
    // Draw is called directly on a port of the test's own, so the unchanged call count shows that
    // the view itself declines to paint when hidden.
    XPixmapPort port(200, 100);
    f->Draw(&port);
    EXPECT_EQ(style.calls, 1);
    SetDefaultGuiStyle(nullptr);
}

TEST_F(JuceWindowFrames, TitleIsUpperCasedOverItsShadowAndMovedByTheOffset) {
    // The shift is the offset minus 1: 5 gives 4 and -3 gives -4. Offset 1 must stay first,
    // because its pass sets the reference that the others are measured against.
    struct Case {
        int32 offset;
        int32 textTopShift;  // the text's rows relative to offset 1
    } cases[] = {{1, 0}, {5, 4}, {-3, -4}};
    juce::Rectangle<int> reference;
    for (const Case& c : cases) {
        XWindowFrame* f = Make<XWindowFrame>(XRect(0, 0, 300, 60), c.offset, "mixer 2b");
        XPixmapPort port(300, 60);
        // The black ground makes the shadow measurable: white at 40 % over black is 0.4 * 255 =
        // 102, inside the range of 90 to 110 searched for below.
        port.FillRectColor(XRect(0, 0, 300, 60), XColor(0, 0, 0, 255));
        f->DrawTitle(&port, XRect(20, 20, 280, 40));
        const juce::Image& image = port.Image();
        const juce::Rectangle<int> text = Where(image, IsWhite);
        // The shadow: white at 40 %, one pixel right of the text and one down.
        const juce::Rectangle<int> shadow = Where(
            image, [](juce::Colour p) { return p.getRed() > 90 && p.getRed() < 110 && p.getRed() == p.getBlue(); });
        ASSERT_FALSE(text.isEmpty()) << c.offset;
        ASSERT_FALSE(shadow.isEmpty()) << c.offset;
        // Only the right and bottom edges are compared, where the shadow sticks out by one pixel.
        // Smoothed edges of the letters can have the same grey, so the box's other sides need not
        // belong to the shadow.
        EXPECT_EQ(shadow.getRight(), text.getRight() + 1) << c.offset;
        EXPECT_EQ(shadow.getBottom(), text.getBottom() + 1) << c.offset;
        if (c.offset == 1) reference = text;
        EXPECT_EQ(text.getY(), reference.getY() + c.textTopShift) << c.offset;
        EXPECT_LT(text.getX(), 25) << c.offset;  // left-aligned

        // The same text drawn upper-cased by hand covers the same pixels.
        XPixmapPort upper(300, 60);
        upper.FillRectColor(XRect(0, 0, 300, 60), XColor(0, 0, 0, 255));
        upper.SetFont(f->Font());
        upper.SetForeColor(kWhite);
        // Offset 1 gives rows 20 to 40, exactly the rect passed to DrawTitle, so 1 is the neutral
        // offset; 5 gives 24 to 44.
        upper.DrawTextInRect(XRect(20, 19 + c.offset, 280, 39 + c.offset), "MIXER 2B", kXJustifyLeft);
        EXPECT_EQ(Where(upper.Image(), IsWhite), text) << c.offset;
        // Taken off host before the delete, so that host keeps no pointer to a dead view for
        // TearDown to follow.
        host.RemoveChild(f);
        delete f;
    }
    // Template offsets are bounded.
    XWindowFrame* far = Make<XWindowFrame>(XRect(0, 0, 10, 10), 2000000000);
    // Two billion still fits an int32, so the 10000 comes from the widget's own limit and not from
    // an overflow.
    EXPECT_EQ(far->TextOffset(), 10000);
}

TEST_F(JuceWindowFrames, PictureSlotsTakeOnlyPicturesThatExist) {
    AddPicture("mine.png", 3, 3, juce::Colours::blue);
    XWindowFrame f;
    // Slot 7 is the last valid one. The calls below try a missing file, a null name and the
    // numbers on either side of the range, and none of them may fill a slot.
    f.SetPicture("mine.png", 7);
    EXPECT_NE(f.PictureAt(7), nullptr);
    f.SetPicture("missing.png", 0);
    f.SetPicture(nullptr, 1);
    f.SetPicture("mine.png", 8);
    f.SetPicture("mine.png", -1);
    for (int32 i = 0; i < 7; ++i) EXPECT_EQ(f.PictureAt(i), nullptr) << i;
    EXPECT_EQ(f.PictureAt(8), nullptr);
}

TEST_F(JuceWindowFrames, TitleBarDrawsItsThreePicturesAndTheTitle) {
    // On a bar 200 wide the left end covers columns 0 to 7, the middle picture 8 to 57, bare
    // background 58 to 191 and the right end 192 to 199. The pixels checked below lie on both
    // sides of these borders.
    AddTitlePictures(-1, 50);
    XTitleBar* t = Make<XTitleBar>(XRect(10, 10, 210, 60), 1, "Log");
    EXPECT_EQ(t->Frame(), XRect(10, 10, 210, 32));  // the left end's height
    const juce::Image image = Snapshot(t);
    auto at = [&](int x, int y) { return image.getPixelAt(x, y).getARGB(); };
    EXPECT_EQ(at(0, 0), Argb(XColor(0, 0, 90, 255)));
    EXPECT_EQ(at(7, 21), Argb(XColor(0, 0, 90, 255)));
    EXPECT_EQ(at(192, 0), Argb(XColor(0, 0, 91, 255)));
    EXPECT_EQ(at(199, 21), Argb(XColor(0, 0, 91, 255)));
    // The middle picture unscaled from the left end on; the rest of the gap in the back colour.
    EXPECT_EQ(at(57, 21), Argb(XColor(0, 0, 92, 255)));
    EXPECT_EQ(at(58, 21), Argb(kBack));
    EXPECT_EQ(at(191, 21), Argb(kBack));
    // The title starts in the middle.
    const juce::Rectangle<int> title = Where(image, IsWhite);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GE(title.getX(), 8);
    EXPECT_LT(title.getRight(), 192);
}

TEST_F(JuceWindowFrames, WiderMiddlePictureIsCutAtTheRightEnd) {
    // The gap between the ends is columns 8 to 91, 84 pixels, so a picture 400 wide must stop
    // before column 92. The empty label keeps title pixels out of the samples.
    AddTitlePictures(-1, 400);
    XTitleBar* t = Make<XTitleBar>(XRect(0, 0, 100, 40), 1, "");
    const juce::Image image = Snapshot(t);
    EXPECT_EQ(image.getPixelAt(91, 5).getARGB(), Argb(XColor(0, 0, 92, 255)));
    EXPECT_EQ(image.getPixelAt(92, 5).getARGB(), Argb(XColor(0, 0, 91, 255)));
}

TEST_F(JuceWindowFrames, TitleBarMissingAnyPictureDrawsOnlyItsBackground) {
    for (int skip = 0; skip < 3; ++skip) {
        // Each pass changes which files exist, so pictures cached by the pass before must not
        // answer for them.
        XResourceManager::Global().FlushCaches();
        for (const char* name : kTitleFiles) {
            std::error_code ec;
            // Files written by an earlier pass or test would fill the slot that should be empty.
            // The error code form is used because a file may not be there, and that must not
            // throw.
            std::filesystem::remove(platform::ToHostPath(std::string(kSystem) +
                                                         "\\Skins\\Plain\\Images\\Widgets\\windowBg\\" + name + ".png"),
                                    ec);
        }
        AddTitlePictures(skip, 20);
        XTitleBar* t = Make<XTitleBar>(XRect(0, 0, 120, 30), 1, "Title");
        EXPECT_EQ(t->PictureAt(skip), nullptr) << skip;
        const juce::Image image = Snapshot(t);
        // Any pixel other than the background fails, so this also shows that the title is not
        // drawn, although the bar has a label.
        EXPECT_TRUE(
            Where(image, [](juce::Colour c) { return c.getARGB() != juce::Colour(100, 0, 0).getARGB(); }).isEmpty())
            << skip;
        host.RemoveChild(t);
        delete t;
    }
}

TEST_F(JuceWindowFrames, PicturesSetBeforeAttachmentAreKept) {
    AddTitlePictures(-1, 20);
    AddPicture("tall.png", 6, 30, juce::Colour(0, 0, 200));
    auto* t = new XTitleBar();
    // The bar is built by hand because Make attaches at once, and here the picture has to be in
    // its slot first. The height grows from 10 to the 30 of tall.png; the skin's own left end
    // would give 22.
    t->SetFrame(XRect(0, 0, 100, 10));
    t->SetPicture("tall.png", 0);
    host.AddChild(t);
    EXPECT_EQ(t->Frame(), XRect(0, 0, 100, 30));
    EXPECT_EQ(Snapshot(t).getPixelAt(2, 28).getARGB(), Argb(XColor(0, 0, 200, 255)));
}

TEST_F(JuceWindowFrames, BuiltFromATemplateByTheirKeywords) {
    InitGuiModule();
    RegisterWidgetControls();
    XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
    // Blocks are separated by an empty line. The first describes the window the template is
    // applied to, and the later ones become views inside it, found by name below.
    th::test::TemplateTable()["window"] =
        "view:basic\nframe:0,0,300,200\n\n"
        "view:windowframe\nname:WindowFrame\nframe:0,0,300,200\ntextvoffset:3\n\n"
        "view:titlebar\nname:bar\nframe:0,0,300,20\n";
    XView window;
    window.ApplyTemplate("window");
    // The text source is global, so it is reset before the ASSERT, which would leave the test at
    // once on failure.
    XTemplateReader::SetTextSource(nullptr);
    auto* frame = dynamic_cast<XWindowFrame*>(window.FindView("WindowFrame", false));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->TextOffset(), 3);
    EXPECT_NE(dynamic_cast<XTitleBar*>(window.FindView("bar", false)), nullptr);
    th::test::DeleteViewTree(window);
}

}  // namespace

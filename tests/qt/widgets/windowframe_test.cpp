// Window frames and title bars: the eight skin pieces with a shadowed title, the background
// alone when a piece is missing, the plain frame without a skin, pieces set before
// attachment, the title bar's height from its left end, and the text offset.
#include "qt/widgets/XWindowFrame.h"

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XWidgetControls.h"

using th::test::CountColor;
using th::test::HostImage;

namespace {

// Text pixels: antialiased white text is rarely pure white.
int Bright(const QImage& image, const XRect& r) {
    // All three channels must pass 200, which leaves out the green skin pieces, the dark red
    // background and the 40 % shadow, so only title pixels count.
    return th::test::CountWhere(image, r,
                                [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; });
}

// The order matters: a name's place here is the index the tests pass to PieceAt, and it also sets
// the colour AddSkin gives the piece.
const char* const kPieces[8] = {"windowBgTopLeft",  "windowBgTopRight", "windowBgTopTile",  "windowBgBtmLeft",
                                "windowBgBtmRight", "windowBgBtmTile",  "windowBgLeftTile", "windowBgRightTile"};

class WindowFrames : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::WidgetApp();
        XView::ResetTemplateDefaults();
        // Pictures are cached in one global manager. Flushing before and after each test keeps one
        // test's skin from turning up in another, which the test without a skin relies on.
        XResourceManager::Global().FlushCaches();
        host = th::test::ShowHost(320, 240);
    }
    void TearDown() override {
        th::test::DeleteHost(host);
        XResourceManager::Global().FlushCaches();
    }
    // Adds the whole skin unless an index is skipped. Each piece gets its own green, 100 plus ten
    // times its index, so a single pixel tells which piece was drawn: index 7, the right tile, is
    // 170.
    static void AddSkin(int skip = -1) {
        for (int i = 0; i < 8; ++i) {
            if (i == skip) continue;
            const std::string name = std::string("Widgets\\windowBg\\") + kPieces[i] + ".png";
            th::test::AddPicture(name.c_str(), 10, 20, QColor(0, 10 * i + 100, 0));
        }
    }
    // The label and attributes are set before the view joins the host, so a skin has to be added
    // before this call for the frame to find it.
    template <class T = XWindowFrame>
    T* Make(const XRect& frame, int offset = 1) {
        auto* v = new T();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddInt32("textvoffset", offset);
        m.AddColor("forecolor", XColor(255, 255, 255, 255));
        m.AddColor("backcolor", XColor(100, 0, 0, 255));
        v->Configure(m);
        v->SetLabelTranslated("Mixer");
        host->AddView(v);
        return v;
    }
    XQView* host = nullptr;
};

TEST_F(WindowFrames, EightPiecesAndAShadowedTitle) {
    AddSkin();
    XWindowFrame* f = Make(XRect(0, 0, 200, 100));
    for (int i = 0; i < 8; ++i) EXPECT_NE(f->PieceAt(i), nullptr) << i;
    const QImage image = HostImage(host);
    // Pieces are 10 pixels wide and 20 high. In a 200 by 100 frame, x = 195 falls in the
    // right-hand column and y = 95 in the bottom band.
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), QColor(0, 100, 0).rgb());     // top left
    EXPECT_EQ(image.pixelColor(195, 5).rgb(), QColor(0, 110, 0).rgb());   // top right
    EXPECT_EQ(image.pixelColor(5, 95).rgb(), QColor(0, 130, 0).rgb());    // bottom left
    EXPECT_EQ(image.pixelColor(195, 50).rgb(), QColor(0, 170, 0).rgb());  // right tile
    EXPECT_EQ(image.pixelColor(100, 50).rgb(), QColor(100, 0, 0).rgb());  // the inside
    // The title in white and its shadow (white at 40 %) in the top band.
    EXPECT_GT(Bright(image, XRect(10, 0, 190, 20)), 5);
    // White at 40 % over a piece without red or blue gives about 0.4 * 255 = 102 in both channels,
    // inside the range tested. Bare skin pixels have neither and are not counted.
    EXPECT_GT(th::test::CountWhere(image, XRect(10, 0, 190, 20),
                                   [](const QColor& c) { return c.red() > 60 && c.red() < 140 && c.blue() > 60; }),
              0);
}

TEST_F(WindowFrames, MissingPieceLeavesOnlyTheBackground) {
    AddSkin(7);
    XWindowFrame* f = Make(XRect(0, 0, 200, 100));
    EXPECT_EQ(f->PieceAt(7), nullptr);
    const QImage image = HostImage(host);
    // Every pixel has to be background, so the seven pieces that were found, the border and the
    // title must all stay undrawn.
    EXPECT_EQ(CountColor(image, XRect(0, 0, 200, 100), QColor(100, 0, 0)), 200 * 100);
}

TEST_F(WindowFrames, PlainFrameWithoutASkin) {
    Make(XRect(0, 0, 200, 100));
    const QImage image = HostImage(host);
    // The border is lighter than the panel: 150 against the background's red of 100.
    EXPECT_EQ(image.pixelColor(1, 50).rgb(), QColor(150, 0, 0).rgb());    // the border
    EXPECT_EQ(image.pixelColor(100, 80).rgb(), QColor(100, 0, 0).rgb());  // the panel
    EXPECT_GT(Bright(image, XRect(0, 0, 200, 30)), 5);                    // the title
}

TEST_F(WindowFrames, PiecesSetBeforeAttachmentAreKept) {
    AddSkin();
    th::test::AddPicture("mine.png", 10, 20, QColor(0, 0, 200));
    // Built by hand, because Make adds the view to the host at once and the pieces have to be set
    // before that.
    auto* f = new XWindowFrame();
    f->SetFrame(XRect(0, 0, 200, 100));
    f->SetPiece("mine.png", XWindowFrame::kTopRight);
    // A picture that cannot be found must leave its place open, so that joining the host still
    // fills it from the skin.
    f->SetPiece("unknown.png", XWindowFrame::kBottomTile);
    // A null name and an index beyond the eight pieces must do no harm; the checks below run after
    // both calls.
    f->SetPiece(nullptr, 0);
    f->SetPiece("mine.png", 9);
    host->AddView(f);
    const QImage image = HostImage(host);
    EXPECT_EQ(image.pixelColor(195, 5).rgb(), QColor(0, 0, 200).rgb());
    EXPECT_NE(f->PieceAt(XWindowFrame::kBottomTile), nullptr);  // filled from the skin
}

TEST_F(WindowFrames, TitleBarTakesItsLeftEndsHeight) {
    // The three parts differ only in their blue value, 90, 91 and 92, which is enough to tell the
    // ends apart by one pixel.
    th::test::AddPicture("Widgets\\windowBg\\titleBarLeft.png", 8, 22, QColor(0, 0, 90));
    th::test::AddPicture("Widgets\\windowBg\\titleBarRight.png", 8, 22, QColor(0, 0, 91));
    th::test::AddPicture("Widgets\\windowBg\\titleBarMid.png", 4, 22, QColor(0, 0, 92));
    XTitleBar* t = Make<XTitleBar>(XRect(10, 10, 210, 60), 0);
    // The frame asked for is 50 high, but the left end's picture is 22, so the bottom moves to 10
    // + 22 = 32. The width stays.
    EXPECT_EQ(t->Frame(), XRect(10, 10, 210, 32));
    EXPECT_EQ(t->TextOffset(), 0);
    const QImage image = HostImage(host);
    // The ends are 8 pixels wide, so they cover x from 10 to 17 and from 202 to 209. The title is
    // looked for between them.
    EXPECT_EQ(image.pixelColor(12, 12).rgb(), QColor(0, 0, 90).rgb());
    EXPECT_EQ(image.pixelColor(207, 12).rgb(), QColor(0, 0, 91).rgb());
    EXPECT_GT(Bright(image, XRect(18, 10, 202, 32)), 5);
}

TEST_F(WindowFrames, RegisteredUnderTheirKeywords) {
    RegisterWidgetControls();
    // Asserted rather than expected, because the function found for the title bar is called
    // straight away.
    ASSERT_NE(XControlRegistry::Find("windowframe"), nullptr);
    ASSERT_NE(XControlRegistry::Find("titlebar"), nullptr);
    // Find returns the function that makes the view. This one never joins a host, so the test
    // deletes it itself.
    XView* v = XControlRegistry::Find("titlebar")();
    EXPECT_NE(dynamic_cast<XTitleBar*>(v), nullptr);
    delete v;
}

}  // namespace

// The shapes and scrollers built from a layout template through their keywords: the
// classes the keywords make, what each reads from the template's typed values, and the
// result drawn into the host.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "WidgetTestSupport.h"
#include "qt/views/XControlRegistry.h"
#include "qt/widgets/XCircleView.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XFrameView.h"
#include "qt/widgets/XImageScrollBar.h"
#include "qt/widgets/XLineView.h"
#include "qt/widgets/XPictView.h"
#include "qt/widgets/XScrollBar.h"
#include "qt/widgets/XScrollPane.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

using th::test::AddTemplate;
using th::test::SameColor;

class ShapeTemplates : public ::testing::Test {
protected:
    // Runs once for the suite, so the control setup is shared, while SetUp renews the template
    // defaults and the host for each test. The application comes first because Qt needs one before
    // it can make widgets.
    static void SetUpTestSuite() {
        th::test::WidgetApp();
        InstallWidgetControls();
        InitGuiModule();
    }
    void SetUp() override {
        XView::ResetTemplateDefaults();
        host = th::test::ShowHost(400, 300);
    }
    void TearDown() override { th::test::DeleteHost(host); }
    // Gives null when the named view is of another class as well as when FindView gives null, so
    // one check covers both the name and the type.
    template <class T>
    T* Find(const char* name) {
        return dynamic_cast<T*>(host->FindView(name, true));
    }
    XQView* host = nullptr;
};

TEST_F(ShapeTemplates, KeywordsBuildTheViewsTheTemplateDescribes) {
    th::test::AddPicture("tpl\\dot.png", 6, 6, QColor(255, 255, 0));
    // A blank line ends an entry. The pushparent after the pane puts Block inside the pane's
    // content, and popparent returns to the level before it. FILL and fill both make an XFillView,
    // so the case of a keyword does not matter.
    AddTemplate("Shapes.txt",
                "view:basic\n\n"
                "view:FILL\nname:Back\nframe:0,0,400,300\nforecolor:128,128,128\nbackcolor:0,0,0\n\n"
                "pushparent:\n\n"
                "view:frame\nname:Box\nframe:10,10,60,60\nforecolor:255,0,0\nbackcolor:0,0,255\nframewidth:4\n\n"
                "view:circle\nname:Ring\nframe:70,10,110,30\nforecolor:255,0,0\nlinewidth:2\n\n"
                "view:line\nname:Rule\nlocation:10,150\nlocation:110,150\nforecolor:0,255,0\n\n"
                "view:pict\nname:Dots\nframe:10,200,11,201\nimagename:tpl\\dot.png\ntilecount:3\n\n"
                "view:scrollpane\nname:Pane\nframe:150,10,350,110\nforecolor:255,0,0\nbackcolor:0,0,255\n"
                "drawFrame:true\nuseScrollImages:false\n\n"
                "pushparent:\n\n"
                "view:fill\nname:Block\nframe:0,0,150,300\nforecolor:0,255,0\n\n"
                "popparent:\n\n"
                "view:basic\nname:list\nframe:150,150,250,250\n\n"
                "view:scrollbar\nname:Bar\nframe:260,150,280,250\nscrolltarget:list\nsmallstep:5\n"
                "forecolor:0,0,0\nbackcolor:200,200,200\n");
    host->ApplyTemplate("Shapes.txt");

    auto* back = Find<XFillView>("Back");
    ASSERT_NE(back, nullptr);
    auto* box = Find<XFrameView>("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->FrameWidth(), 4);
    auto* ring = Find<XCircleView>("Ring");
    ASSERT_NE(ring, nullptr);
    // The 40 by 20 frame of the template shrinks to a square on its shorter side and keeps its top
    // left corner: 70 + 20 = 90.
    EXPECT_EQ(ring->Frame(), XRect(70, 10, 90, 30));
    EXPECT_EQ(ring->LineWidth(), 2);
    auto* rule = Find<XLineView>("Rule");
    ASSERT_NE(rule, nullptr);
    // Two points at the same height would bound an empty rectangle, so the frame is made one pixel
    // tall.
    EXPECT_EQ(rule->Frame(), XRect(10, 150, 110, 151));
    auto* dots = Find<XPictView>("Dots");
    ASSERT_NE(dots, nullptr);
    // The picture's size replaces the 1 by 1 frame: three tiles of 6 pixels are 18 wide, so the
    // right edge is 10 + 18 = 28.
    EXPECT_EQ(dots->Frame(), XRect(10, 200, 28, 206));
    auto* pane = Find<XScrollPane>("Pane");
    ASSERT_NE(pane, nullptr);
    auto* block = Find<XFillView>("Block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Parent(), pane->Content());
    // The block is 300 tall in a pane of 100, so the content has more to show than fits.
    EXPECT_TRUE(pane->ShowsVerticalBar());
    EXPECT_TRUE(pane->DrawsFrame());
    auto* bar = Find<XScrollBar>("Bar");
    ASSERT_NE(bar, nullptr);
    XView* list = host->FindView("list", true);
    ASSERT_EQ(bar->CountTargets(), 1);
    EXPECT_EQ(bar->TargetAt(0), list);
    // The list and the bar are both 100 tall here, so the number alone does not tell which height
    // it comes from.
    EXPECT_EQ(bar->Maximum(), 100);
    EXPECT_EQ(bar->SmallStep(), 5);

    // Pending drawing has to reach the pixmap before its pixels are read.
    host->FlushUpdate();
    const QImage image = host->WidgetPort()->Pixmap()->toImage();
    EXPECT_TRUE(SameColor(image.pixelColor(11, 35), QColor(255, 0, 0)));     // the frame's edge
    EXPECT_TRUE(SameColor(image.pixelColor(35, 35), QColor(0, 0, 255)));     // its inside
    EXPECT_TRUE(SameColor(image.pixelColor(60, 150), QColor(0, 255, 0)));    // the line
    EXPECT_TRUE(SameColor(image.pixelColor(25, 203), QColor(255, 255, 0)));  // the third dot
    EXPECT_TRUE(SameColor(image.pixelColor(150, 50), QColor(255, 0, 0)));    // the pane's frame
    EXPECT_TRUE(SameColor(image.pixelColor(200, 50), QColor(0, 255, 0)));    // the block in it
    EXPECT_TRUE(SameColor(image.pixelColor(380, 280), QColor(128, 128, 128)));

    // The bar scrolls its target.
    bar->MouseDown(XPoint(10, 95), 1);
    bar->MouseUp(XPoint(10, 95), 1);
    // The press at y 95 is near the lower end of the 100-pixel bar and moves the list by one small
    // step of 5. Scrolling down gives a negative offset.
    EXPECT_EQ(list->ScrollOffset(), XPoint(0, -5));
}

}  // namespace

// The scroll pane and the panel container on JUCE, built from one template: the pane's
// content, bars, frame, wheel, bar arrows and marquee; the row's layout, its bar hidden
// while the row fits, 15-pixel steps, the hit box, state changes and dragging panels to
// another place, by events and in pixels.
#include "juce/widgets/XPanel.h"
#include "juce/widgets/XScrollPane.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "JuceWidgetTestSupport.h"
#include "WaitSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XScrollBarGeometry.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XTemplateReader.h"
#include "juce/widgets/XImageScrollBar.h"
#include "juce/widgets/XShapeViews.h"

namespace {

using th::test::Pixel;

const XColor kRed(255, 0, 0, 255);
const XColor kGreen(0, 255, 0, 255);
const XColor kBlue(0, 0, 255, 255);
const XColor kYellow(255, 255, 0, 255);
const XColor kGray(50, 50, 50, 255);

const char* const kTemplate =
    "view:basic\nname:Root\nframe:0,0,500,300\nforecolor:0,0,0\nbackcolor:0,0,0\n\n"
    "view:scrollpane\nname:Pane\nframe:10,10,110,110\nforecolor:255,255,0\nbackcolor:0,0,255\n"
    "drawFrame:true\nuseScrollImages:false\nstepsize:7\n\n"
    "pushparent:\n\n"
    "view:fill\nname:Block\nframe:0,0,60,300\nforecolor:255,0,0\n\n"
    "view:fill\nname:Mark\nframe:0,200,60,210\nforecolor:0,255,0\n\n"
    "popparent:\n\n"
    "view:scrollpane\nname:Fits\nframe:10,150,110,250\nuseScrollImages:false\n\n"
    "pushparent:\n\n"
    "view:fill\nname:Small\nframe:0,0,40,40\n\n"
    "popparent:\n\n"
    "view:PanelContainer\nname:Row\nframe:150,10,350,130\nstyle:horizontal\nuseScalerImages:false\n"
    "hideMaxScrollbar:true\nforecolor:50,50,50\nbackcolor:50,50,50\n\n"
    "pushparent:\n\n"
    "view:panel\nname:A\nframe:0,0,100,100\nforecolor:255,0,0\n\n"
    "view:panel\nname:B\nframe:0,0,50,100\nforecolor:0,255,0\n\n"
    "view:panel\nname:C\nframe:0,0,80,100\nforecolor:0,0,255\n\n"
    "popparent:\n";

class JucePanes : public th::test::JuceWidgetTest {
protected:
    void SetUp() override {
        JuceWidgetTest::SetUp();
        InitGuiModule();
        RegisterWidgetControls();
        th::test::TemplateTable()["Panes"] = kTemplate;
        XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
        root_.ApplyTemplate("Panes");
    }
    void TearDown() override {
        XTemplateReader::SetTextSource(nullptr);
        JuceWidgetTest::TearDown();
    }
    template <class T>
    T* Find(const char* name) {
        return dynamic_cast<T*>(root_.FindView(name, true));
    }
    static void Wheel(XView* v, int x, int y, float delta) {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = delta;
        v->mouseWheelMove(th::test::Event(*v, x, y, juce::ModifierKeys()), wheel);
    }
    // Presses and releases the bar's forward (bottom or right) arrow.
    void PressForwardArrow(XImageScrollBar* bar) {
        const XRect arrow = bar->Geometry().EndArrowRect();
        const int x = (arrow.left + arrow.right) / 2;
        const int y = (arrow.top + arrow.bottom) / 2;
        Press(bar, x, y);
        Release(bar, x, y);
    }
};

TEST_F(JucePanes, KeywordsMakeThePaneAndThePanels) {
    for (const char* keyword : {"scrollpane", "panel", "PanelContainer", "panelcontainer"})
        EXPECT_NE(XControlRegistry::Find(keyword), nullptr) << keyword;
    auto* pane = Find<XScrollPane>("Pane");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->Keys().drawFrame);
    EXPECT_EQ(pane->Keys().scrollBack, XColor(180, 180, 180, 255));
    auto* row = Find<XPanelContainer>("Row");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->IsHorizontal());
    EXPECT_TRUE(row->Keys().hideMaxScrollbar);
    EXPECT_FALSE(row->Keys().useScalerImages);
}

TEST_F(JucePanes, ViewsAfterAPaneOrARowTakeTheTemplatesColoursNotTheirParts) {
    th::test::TemplateTable()["Sticky"] =
        "view:basic\nframe:0,0,300,200\n\n"
        "view:scrollpane\nname:P\nframe:0,0,100,50\nforecolor:10,20,30\nbackcolor:40,50,60\nuseScrollImages:false\n"
        "style:showVScroll\n\n"
        "pushparent:\n\n"
        "view:fill\nname:InPane\nframe:0,0,40,40\n\n"
        "popparent:\n\n"
        "view:PanelContainer\nname:R\nframe:0,60,100,160\nforecolor:70,80,90\nuseScalerImages:false\n\n"
        "pushparent:\n\n"
        "view:panel\nname:InRow\nframe:0,0,40,40\n";
    XView host;
    host.ApplyTemplate("Sticky");
    auto* inPane = dynamic_cast<XFillView*>(host.FindView("InPane", true));
    auto* inRow = dynamic_cast<XPanel*>(host.FindView("InRow", true));
    ASSERT_NE(inPane, nullptr);
    ASSERT_NE(inRow, nullptr);
    EXPECT_EQ(inPane->ForeColor(), XColor(10, 20, 30, 255)) << "not the content's (the pane's back colour)";
    EXPECT_EQ(inRow->ForeColor(), XColor(70, 80, 90, 255)) << "not the bar's";
    th::test::DeleteViewTree(host);
}

TEST_F(JucePanes, TheContentFitsItsChildrenAndBarsFollowIt) {
    auto* pane = Find<XScrollPane>("Pane");
    auto* block = Find<XFillView>("Block");
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(block, nullptr);
    XScrollContent* content = pane->Content();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(block->ParentView(), content) << "the template's child went into the content";
    EXPECT_EQ(content->CountListed(), 2);
    EXPECT_EQ(content->Frame(), XRect(1, 1, 61, 301));
    EXPECT_EQ(content->StepSize(), 7);
    ASSERT_TRUE(pane->ShowsVerticalBar());
    EXPECT_FALSE(pane->ShowsHorizontalBar()) << "60 wide fits";
    EXPECT_EQ(pane->VerticalBar()->Frame(), XRect(80, 0, 100, 100));

    // A pane whose content fits has no bar; a wide child adds the horizontal bar, which
    // then ends at the vertical one.
    auto* fits = Find<XScrollPane>("Fits");
    ASSERT_NE(fits, nullptr);
    EXPECT_FALSE(fits->ShowsVerticalBar());
    EXPECT_FALSE(fits->ShowsHorizontalBar());
    auto* wide = new XFillView();
    wide->SetFrame(XRect(0, 50, 300, 60));
    pane->AddChild(wide);
    ASSERT_TRUE(pane->ShowsHorizontalBar());
    EXPECT_EQ(pane->HorizontalBar()->Frame(), XRect(0, 80, 80, 100));

    // Scrolled to the end, then the wide child goes: the bar hides and the content scrolls
    // back to the start.
    content->SetPosition(1e9, true);
    EXPECT_EQ(content->Position(true), 300 + 20 - 100);
    content->RemoveChild(wide);
    delete wide;
    EXPECT_FALSE(pane->ShowsHorizontalBar());
    EXPECT_EQ(content->Position(true), 0);
    EXPECT_EQ(content->Frame(), XRect(1, 1, 61, 301));

    // A child deleted outright is no longer listed; the next fit leaves it out.
    delete Find<XFillView>("Block");
    EXPECT_EQ(content->CountListed(), 1);
    auto* small = new XFillView();
    small->SetFrame(XRect(0, 0, 30, 30));
    pane->AddChild(small);
    EXPECT_EQ(content->Frame(), XRect(1, 1, 61, 211)) << "the mark and the new child";
}

TEST_F(JucePanes, TheWheelAndTheBarsArrowsScrollTheContentInPixels) {
    auto* pane = Find<XScrollPane>("Pane");
    auto* block = Find<XFillView>("Block");
    auto* mark = Find<XFillView>("Mark");
    ASSERT_NE(mark, nullptr);
    XScrollContent* content = pane->Content();

    juce::Image before = Snapshot(pane);
    EXPECT_EQ(Pixel(before, 0, 50), kYellow) << "the frame, left";
    EXPECT_EQ(Pixel(before, 30, 0), kYellow) << "the frame, top";
    EXPECT_EQ(Pixel(before, 30, 50), kRed) << "the content's child";
    EXPECT_EQ(Pixel(before, 70, 50), kBlue) << "the pane beside the content";

    // A wheel turn down over a child steps the content one step (7) through the bar.
    Wheel(block, 5, 5, -1.0f);
    EXPECT_EQ(content->Position(false), 7);
    Wheel(block, 5, 5, 1.0f);
    Wheel(block, 5, 5, 1.0f);
    EXPECT_EQ(content->Position(false), 0) << "never before the start";

    // The bar's forward arrow steps until the end: 300 - 100 with no horizontal bar.
    for (int i = 0; i < 40; ++i) PressForwardArrow(pane->VerticalBar());
    EXPECT_EQ(content->Position(false), 200);
    EXPECT_EQ(block->Frame().top, -200);
    const juce::Image after = Snapshot(pane);
    // The mark (200..210 in the content) now lies at the top, under the frame's line.
    EXPECT_EQ(Pixel(after, 30, 1), kGreen);
    EXPECT_EQ(Pixel(after, 30, 20), kRed);
}

TEST_F(JucePanes, AMarqueeStepsDownEveryPeriodAndStartsAgain) {
    auto* ticker = new XScrollPane();
    XMessage attrs(0);
    attrs.AddRect("frame", XRect(0, 0, 100, 50));
    attrs.AddString("style", "marquee");
    attrs.AddInt32("marquee period", 5);
    attrs.AddBool("useScrollImages", false);
    ticker->Configure(attrs);
    root_.AddChild(ticker);
    auto* line = new XFillView();
    line->SetFrame(XRect(0, 0, 100, 60));
    ticker->AddChild(line);
    XScrollContent* content = ticker->Content();
    EXPECT_EQ(content->StepSize(), 1);
    EXPECT_EQ(content->MarqueePeriod(), kXScrollMarqueeMinPeriod);
    EXPECT_FALSE(ticker->ShowsVerticalBar()) << "a marquee has no bars";
    // The pulse runs on the application's looper.
    EXPECT_TRUE(th::test::WaitUntil(
        [&] {
            th::test::Dispatch(1);
            return content->Position(false) >= 2;
        },
        std::chrono::seconds(5)));
    // At its end (60 - 50) it starts again at the top.
    content->SetPosition(10, false);
    content->HandlePulse(kXScrollMarqueePulse);
    EXPECT_EQ(content->Position(false), 0);
    content->Hide();
    th::test::Dispatch();  // the pulse stops once the looper takes the request
    const double stopped = content->Position(false);
    juce::Thread::sleep(100);
    th::test::Dispatch();
    EXPECT_EQ(content->Position(false), stopped) << "hidden, it stands still";
}

TEST_F(JucePanes, PanelsLieEndToEndAndTheBarHidesWhileTheRowFits) {
    auto* row = Find<XPanelContainer>("Row");
    auto* a = Find<XPanel>("A");
    auto* b = Find<XPanel>("B");
    auto* c = Find<XPanel>("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(row->CountPanels(), 3);
    EXPECT_EQ(a->ParentView(), row->Content());
    EXPECT_EQ(row->TotalSize(), 230);
    EXPECT_EQ(a->Frame(), XRect(0, 0, 100, 100));
    EXPECT_EQ(b->Frame(), XRect(100, 0, 150, 100));
    EXPECT_EQ(c->Frame(), XRect(150, 0, 230, 100));
    EXPECT_EQ(row->ScrollBar()->Frame(), XRect(0, 100, 200, 120));
    EXPECT_EQ(row->ScrollBar()->XView::Label(), XString("panelHScroll"));
    EXPECT_EQ(row->Content()->Frame(), XRect(0, 0, 200, 100));
    EXPECT_TRUE(row->ScrollBar()->isVisible()) << "230 does not fit 200";

    const juce::Image image = Snapshot(row);
    EXPECT_EQ(Pixel(image, 50, 50), kRed);
    EXPECT_EQ(Pixel(image, 120, 50), kGreen);
    EXPECT_EQ(Pixel(image, 180, 50), kBlue);

    // Wider, everything fits and the bar hides; narrower, it shows again.
    row->SetFrame(XRect(150, 10, 450, 130));
    EXPECT_FALSE(row->ScrollBar()->isVisible());
    EXPECT_EQ(row->Content()->Frame(), XRect(0, 0, 300, 100)) << "the content follows the container";
    row->SetFrame(XRect(150, 10, 350, 130));
    EXPECT_TRUE(row->ScrollBar()->isVisible());

    // A panel that changes lays the row out again when its state parameter moves.
    b->SetFrame(XRect(100, 0, 120, 100));
    b->StateParam()->SetValue(1, true);
    th::test::Dispatch();
    EXPECT_EQ(row->TotalSize(), 200);
    EXPECT_EQ(c->Frame(), XRect(120, 0, 200, 100));
}

TEST_F(JucePanes, TheBarScrollsTheRowIn15PixelSteps) {
    auto* row = Find<XPanelContainer>("Row");
    auto* a = Find<XPanel>("A");
    XImageScrollBar* bar = row->ScrollBar();
    PressForwardArrow(bar);
    EXPECT_EQ(row->Position(true), 15);
    EXPECT_EQ(a->Frame().left, -15);
    PressForwardArrow(bar);
    PressForwardArrow(bar);
    EXPECT_EQ(row->Position(true), 30) << "230 - 200 at most";
    bar->MouseWheel(XPoint(50, 5), -1);  // a horizontal bar steps back for a negative delta
    EXPECT_EQ(row->Position(true), 15);
    const juce::Image image = Snapshot(row);
    EXPECT_EQ(Pixel(image, 84, 50), kRed);
    EXPECT_EQ(Pixel(image, 86, 50), kGreen);
    // A track click asks for a position past the end: held to it.
    row->SetPosition(1000, true);
    EXPECT_EQ(row->Position(true), 30);
    row->SetPosition(-5, true);
    EXPECT_EQ(row->Position(true), 0);
    // Scrolled, then widened until the row fits: the bar scrolls it back to the start.
    row->SetPosition(30, true);
    row->SetFrame(XRect(150, 10, 450, 130));
    EXPECT_EQ(row->Position(true), 0);
    EXPECT_EQ(a->Frame().left, 0);
}

TEST_F(JucePanes, SkinnedBarsLieOnTheEdgeWithTheirPicturesThickness) {
    for (int i = 0; i < 8; ++i) {
        th::test::AddPicture(kXImageBarPictures[0][i], 16, i < 4 ? 14 : 6, juce::Colours::white);
        th::test::AddPicture(kXImageBarPictures[1][i], i < 4 ? 14 : 6, 12, juce::Colours::white);
    }
    XResourceManager::Global().FlushCaches();
    auto* pane = new XScrollPane();
    XMessage attrs(0);
    attrs.AddRect("frame", XRect(0, 0, 100, 80));
    pane->Configure(attrs);
    root_.AddChild(pane);
    auto* tall = new XFillView();
    tall->SetFrame(XRect(0, 0, 50, 200));
    pane->AddChild(tall);
    ASSERT_TRUE(pane->ShowsVerticalBar());
    EXPECT_TRUE(pane->VerticalBar()->UsesImages());
    EXPECT_EQ(pane->VerticalBar()->Frame(), XRect(84, 0, 100, 80));

    auto* row = new XPanelContainer();
    XMessage rowAttrs(0);
    rowAttrs.AddRect("frame", XRect(0, 100, 200, 200));
    rowAttrs.AddString("style", "horizontal");
    row->Configure(rowAttrs);
    root_.AddChild(row);
    ASSERT_NE(row->ScrollBar(), nullptr);
    EXPECT_TRUE(row->ScrollBar()->UsesImages());
    EXPECT_EQ(row->ScrollBar()->Frame(), XRect(0, 88, 200, 100));
    EXPECT_EQ(row->Content()->Frame(), XRect(0, 0, 200, 88));
    XResourceManager::Global().FlushCaches();
}

TEST_F(JucePanes, TheHitBoxTogglesAPanelAndStartsNoDrag) {
    auto* row = Find<XPanelContainer>("Row");
    auto* b = Find<XPanel>("B");
    for (const XPoint& p : {XPoint(12, 5), XPoint(10, 3), XPoint(25, 18)}) {
        const bool open = b->IsOpen();
        Press(b, p.x, p.y);
        Release(b, p.x, p.y);
        EXPECT_NE(b->IsOpen(), open) << p.x << "," << p.y;
        EXPECT_EQ(row->DraggedPanel(), nullptr);
    }
    Press(b, 26, 18);
    EXPECT_EQ(row->DraggedPanel(), b) << "outside the box a press drags";
    Release(b, 26, 18);
    EXPECT_EQ(row->DraggedPanel(), nullptr);
    EXPECT_EQ(b->Frame(), XRect(100, 0, 150, 100)) << "a press without a move moves nothing";
}

TEST_F(JucePanes, ADraggedPanelFollowsThePointerAndLandsBehindTheDropTarget) {
    auto* row = Find<XPanelContainer>("Row");
    auto* a = Find<XPanel>("A");
    auto* b = Find<XPanel>("B");
    auto* c = Find<XPanel>("C");
    // A grabbed at 50 and dragged to 200 in the row (C's far half): it follows the
    // pointer, then lands behind C. Drag points are in the moving panel's coordinates.
    Press(a, 50, 50);
    Drag(a, 120, 50);
    EXPECT_EQ(a->Frame(), XRect(70, 0, 170, 100)) << "it follows the pointer";
    Drag(a, 200 - 70, 50);
    EXPECT_EQ(a->Frame(), XRect(150, 0, 250, 100));
    Release(a, 50, 50);
    EXPECT_EQ(row->PanelAt(0), b);
    EXPECT_EQ(row->PanelAt(1), c);
    EXPECT_EQ(row->PanelAt(2), a);
    EXPECT_EQ(b->Frame(), XRect(0, 0, 50, 100));
    EXPECT_EQ(c->Frame(), XRect(50, 0, 130, 100));
    EXPECT_EQ(a->Frame(), XRect(130, 0, 230, 100));
    const juce::Image image = Snapshot(row);
    EXPECT_EQ(Pixel(image, 20, 50), kGreen);
    EXPECT_EQ(Pixel(image, 100, 50), kBlue);
    EXPECT_EQ(Pixel(image, 150, 50), kRed);

    // A back to the front: dropped at 20, on B's near half.
    Press(a, 10, 50);
    Drag(a, 20 - 130, 50);
    Release(a, 20 - 130, 50);
    EXPECT_EQ(row->PanelAt(0), a);
    EXPECT_EQ(a->Frame(), XRect(0, 0, 100, 100));

    // Released before the row's start, C goes back where it was.
    const XRect cFrame = c->Frame();
    Press(c, 5, 50);
    Drag(c, -cFrame.left - 20, 50);
    Release(c, 5, 50);
    EXPECT_EQ(c->Frame(), cFrame);
    EXPECT_EQ(row->PanelAt(2), c);

    // In a row scrolled to its end the panels land where the row is shown.
    row->SetPosition(30, true);
    Press(b, 30, 50);
    Drag(b, 30 + 100, 50);
    Release(b, 30, 50);
    EXPECT_EQ(row->PanelAt(2), b);
    EXPECT_EQ(row->PanelAt(0)->Frame().left, -30);
    EXPECT_EQ(b->Frame(), XRect(150, 0, 200, 100));
}

TEST_F(JucePanes, AVerticalRowStacksItsPanelsAndDragsAlongY) {
    auto* column = new XPanelContainer();
    XMessage attrs(0);
    attrs.AddRect("frame", XRect(0, 0, 120, 150));
    attrs.AddBool("useScalerImages", false);
    column->Configure(attrs);
    root_.AddChild(column);
    ASSERT_NE(column->ScrollBar(), nullptr);
    EXPECT_EQ(column->ScrollBar()->Frame(), XRect(100, 0, 120, 150));
    EXPECT_EQ(column->ScrollBar()->XView::Label(), XString("panelVScroll"));
    XPanel* panels[2];
    for (XPanel*& p : panels) {
        p = new XPanel();
        p->SetFrame(XRect(0, 0, 100, 40));
        column->AddPanel(p, true);
    }
    EXPECT_EQ(panels[1]->Frame(), XRect(0, 41, 100, 81)) << "one pixel below the first";
    EXPECT_EQ(column->TotalSize(), 80);
    // The first panel dragged below the second: the column is stacked again from the top.
    Press(panels[0], 50, 30);
    Drag(panels[0], 50, 30 + 50);
    Release(panels[0], 50, 30);
    EXPECT_EQ(column->PanelAt(0), panels[1]);
    EXPECT_EQ(panels[1]->Frame(), XRect(0, 0, 100, 40));
    EXPECT_EQ(panels[0]->Frame(), XRect(0, 40, 100, 80));
}

TEST_F(JucePanes, PanelsAndTheirContainerForgetEachOther) {
    auto* row = Find<XPanelContainer>("Row");
    auto* b = Find<XPanel>("B");
    Press(b, 30, 50);
    delete b;  // mid-drag
    EXPECT_EQ(row->CountPanels(), 2);
    EXPECT_EQ(row->DraggedPanel(), nullptr);

    auto* loose = new XPanel();
    auto* column = new XPanelContainer();
    column->AddPanel(loose, true);  // before the container is attached: listed only
    EXPECT_EQ(loose->PanelContainer(), column);
    delete column;
    EXPECT_EQ(loose->PanelContainer(), nullptr);
    delete loose;
}

}  // namespace

// Layout templates on the Qt views: view trees built into a host and into a view, the
// parent stack, embedded toolkit widgets, "addtoview", array labels, template defaults and
// the limits that stop recursive templates; pictures checked on the offscreen platform.
#include "qt/views/XTemplateReader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LogSupport.h"
#include "QtViewTestSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XColorPicker.h"
#include "models/XColorTable.h"
#include "models/XTemplateParser.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XTextView.h"
#include "qt/views/XWindow.h"

using th::test::AddTemplate;

namespace {

// A view that keeps the attributes it was configured with.
class RecordingView : public XView {
public:
    void Configure(const XMessage& attrs) override {
        configured = attrs;
        ++configures;
        XView::Configure(attrs);
    }
    XMessage configured;
    int configures = 0;
};

// A window that remembers the last one built.
class TestWindow : public XWindow {
public:
    TestWindow() { last = this; }
    static TestWindow* last;
};
TestWindow* TestWindow::last = nullptr;

class Templates : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        th::test::FrameworkApp("templates");
        InitGuiModule();
        XControlRegistry::Register("recording", &XMakeView<RecordingView>);
        XControlRegistry::Register("testwindow", &XMakeView<TestWindow>);
    }
    void SetUp() override {
        XView::ResetTemplateDefaults();
        TemplateLastRect() = XRect(0, 0, 0, 0);
        host = th::test::ShowHost(400, 300);
    }
    void TearDown() override { th::test::DeleteHost(host); }

    XView* Find(const char* name) { return host->FindView(name, true); }
    XQView* host = nullptr;
};

TEST_F(Templates, AHostTemplateBuildsItsViewTree) {
    AddTemplate("Tree.txt",
                "view:basic\nlabel:Main Window\n\n"
                "view:basic\nname:Panel\nframe:10,10,210,110\n\n"
                "pushparent:\n\n"
                "view:text\nname:Title\nframe:5,5,100,25\nlabel:Hello\n\n"
                "view:colorpicker\nname:Pick\nframe:next,10\n\n"
                "view:NoSuchControl\nname:Plain\nframe:0,50,20,70\n\n"
                "popparent:\nview:recording\nname:Footer\nframe:0,250,400,300\nstyle:touchable\n");
    host->ApplyTemplate("Tree.txt");

    EXPECT_EQ(host->Label(), QString("Main Window"));
    XView* panel = Find("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), nullptr);
    EXPECT_EQ(panel->Frame(), XRect(10, 10, 210, 110));

    auto* title = dynamic_cast<XTextView*>(Find("Title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Parent(), panel);
    EXPECT_EQ(title->Label(), QString("Hello"));

    auto* pick = dynamic_cast<XColorPicker*>(Find("Pick"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->Parent(), panel);
    EXPECT_EQ(pick->Frame(), XRect(15, 5, 110, 25));

    XView* plain = Find("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*plain), typeid(XView));
    EXPECT_EQ(plain->Parent(), panel);

    auto* footer = dynamic_cast<RecordingView*>(Find("Footer"));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->Parent(), nullptr);
    EXPECT_TRUE(footer->IsTouchable());
    EXPECT_EQ(footer->Window(), static_cast<IViewContainer*>(host));
    EXPECT_EQ(host->CountViews(), 2);
}

TEST_F(Templates, BuiltViewsDrawWhatTheTemplateSays) {
    AddTemplate("Colours.txt",
                "view:basic\n\n"
                "view:basic\nname:Back\nframe:0,0,400,300\nbackcolor:0,0,255\n\n"
                "view:basic\nname:Red\nframe:20,20,60,60\nbackcolor:255,0,0\n\n"
                "view:basic\nname:Sticky\nframe:100,20,140,60\n");
    host->ApplyTemplate("Colours.txt");
    ASSERT_NE(Find("Back"), nullptr);
    host->FlushUpdate();
    const QImage img = host->grab().toImage();
    EXPECT_EQ(img.pixel(30, 30), qRgb(255, 0, 0));
    // Template defaults are sticky: the view without a colour takes the red one.
    EXPECT_EQ(img.pixel(120, 30), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(300, 200), qRgb(0, 0, 255));
}

TEST_F(Templates, WidgetsAreEmbeddedAtTheCurrentOrigin) {
    GlobalColorTable().SetColor("labelInk", XColor(0, 128, 0, 255));
    AddTemplate("Widgets.txt",
                "view:basic\n\n"
                "view:basic\nname:Box\nframe:50,40,250,140\n\n"
                "pushparent:\nwidget:QLabel\n{\nframe = 10,10,110,30\ntext = \"Level\"\nforecolor = labelInk\n"
                "wordWrap = true\n}\n\n"
                "widget:QNoSuchWidget\n{\nframe = 1,1,2,2\n}\n\n"
                "popparent:\nwidget:QPushButton\n{\nframe = 5,5,45,25\ntext = \"Go\"\n}\n");
    host->ApplyTemplate("Widgets.txt");
    QLabel* label = host->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString("Level"));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->geometry(), QRect(60, 50, 100, 20));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QPushButton* button = host->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    // With the host's entry on top again the origin stays where the view left it.
    EXPECT_EQ(button->geometry(), QRect(55, 45, 40, 20));
}

TEST_F(Templates, AddToViewAndApplyTemplateBuildIntoAView) {
    AddTemplate("Strip.txt",
                "view:basic\nname:Strip\nframe:0,0,80,200\n\n"
                "view:recording\nname:Fader\nframe:10,10,30,190\nparam:mixer\\ch%d\\vol\n");
    AddTemplate("Mixer.txt",
                "view:basic\n\n"
                "view:basic\nname:Left\nframe:0,0,80,200\naddtoview:Strip.txt\n\n"
                "view:basic\nname:Right\nframe:100,0,180,200\n");
    host->ApplyTemplate("Mixer.txt");
    XView* strip = Find("Strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Find("Left"), nullptr);  // the nested template's first block renamed it
    auto* fader = dynamic_cast<RecordingView*>(Find("Fader"));
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->Parent(), strip);
    EXPECT_STREQ(fader->configured.GetString("param"), "mixer\\ch0\\vol");
    ASSERT_NE(Find("Right"), nullptr);

    // Into a view of the tree, which is configured by the first block.
    XView* right = Find("Right");
    XTemplateReader reader("Strip.txt");
    auto* fresh = new XView();
    reader.ApplyTemplate(fresh, right);
    EXPECT_EQ(fresh->Parent(), right);
    EXPECT_STREQ(fresh->Name(), "Strip");
    ASSERT_NE(fresh->FirstChild(), nullptr);
    EXPECT_STREQ(fresh->FirstChild()->Name(), "Fader");

    // A parent outside any window builds nothing.
    XView outside;
    XView* orphan = new XView();
    XTemplateReader("Strip.txt").ApplyTemplate(orphan, &outside);
    EXPECT_EQ(orphan->Parent(), nullptr);
    delete orphan;
}

TEST_F(Templates, ArrayLabelsTakeTheIndexOrTheScratchText) {
    AddTemplate("Array.txt",
                "view:basic\n\n"
                "view:recording\narraysize:3\nframe:0,0,40,20\nname:Ch\nlabel:Ch %i\n\n"
                "view:recording\narraysize:2\nscratchstr:Bus\nframe:0,100,40,120\nname:Bus\nlabel:%s out\n\n"
                "view:recording\nframe:0,200,40,220\nname:Single\nlabel:100%\n");
    host->ApplyTemplate("Array.txt");
    std::vector<QString> labels;
    for (XView* v = host->LastView(); v; v = v->PreviousSibling()) labels.push_back(v->Label());
    const std::vector<QString> expected = {"Ch 1", "Ch 2", "Ch 3", "Bus out", "Bus out", "100%"};
    EXPECT_EQ(labels, expected);
    auto* first = dynamic_cast<RecordingView*>(host->LastView());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->configured.GetInt32("currentArrayIndex"), 1);
}

namespace {

double ThreadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The least processor time of three runs to build a template into a new host, and to dispose
// of the host with its views; check looks at each tree built.
struct Cost {
    double build = 1e9, dispose = 1e9;
};
Cost BuildAndDispose(const std::string& name, const std::function<void(XQView*)>& check) {
    Cost best;
    for (int run = 0; run < 3; ++run) {
        XQView* built = th::test::ShowHost(400, 300);
        double start = ThreadProcessorSeconds();
        built->ApplyTemplate(name.c_str());
        best.build = std::min(best.build, ThreadProcessorSeconds() - start);
        check(built);
        start = ThreadProcessorSeconds();
        th::test::DeleteHost(built);
        best.dispose = std::min(best.dispose, ThreadProcessorSeconds() - start);
    }
    return best;
}

// Records the costs of a small and a large round (what names each) and expects the large one
// to cost under bound times the small one, for building and for disposing.
void ExpectInProportion(const Cost& small, const Cost& large, const std::string& smallWhat,
                        const std::string& largeWhat, double bound) {
    ::testing::Test::RecordProperty("seconds to build " + smallWhat, std::to_string(small.build));
    ::testing::Test::RecordProperty("seconds to build " + largeWhat, std::to_string(large.build));
    ::testing::Test::RecordProperty("seconds to dispose of " + smallWhat, std::to_string(small.dispose));
    ::testing::Test::RecordProperty("seconds to dispose of " + largeWhat, std::to_string(large.dispose));
    EXPECT_LT(large.build, bound * std::max(small.build, 2e-3)) << small.build << " s, " << large.build << " s";
    EXPECT_LT(large.dispose, bound * std::max(small.dispose, 2e-3)) << small.dispose << " s, " << large.dispose << " s";
}

}  // namespace

// Arrays of views bound to one parameter, each with an array of its own ("addtoview"): the
// template that once kept the reader busy for minutes (arraysize 840 of 36 views, some 30,000
// observers of one parameter). Building and disposing them costs time in proportion to the
// views: four times the views take about four times as long, not sixteen.
TEST_F(Templates, ViewsBoundToOneParameterAreBuiltAndDisposedInProportionToTheirNumber) {
    XParamDesc desc;
    desc.max = 3;
    desc.steps = 4;
    XNumericParam bound(&desc);
    ASSERT_TRUE(bound.Register("tpl\\bound"));
    AddTemplate("Bound36.txt", "arraysize:36\nview:basic\nframe:0,0,5,5\nshowparam:tpl\\bound\n");
    const auto round = [&](int outer) {
        const std::string name = "Bound" + std::to_string(outer) + ".txt";
        AddTemplate(name.c_str(), "view:basic\nframe:0,0,400,300\n\narraysize:" + std::to_string(outer) +
                                      ",40,80\nview:basic\nframe:0,0,10,10\nshowparam:tpl\\bound\n"
                                      "addtoview:Bound36.txt\n");
        const Cost cost = BuildAndDispose(name, [&](XQView*) {
            // Each view observes the parameter once, the one an array is applied to as well.
            EXPECT_EQ(bound.CountObservers(), outer * 36);
        });
        // No entry outlives its view.
        EXPECT_EQ(bound.CountObservers(), 0);
        return cost;
    };
    // Four times the views cost about four times as long; a walk of the observer list for each
    // view made it sixteen. The bound leaves room for the caches a loaded machine shares,
    // which once made building eight times as long.
    ExpectInProportion(round(210), round(840), "7560 views", "30240 views", 12);
}

// The depth of a view in its tree (0: a root view of the host).
int Depth(const XView* view) {
    int depth = 0;
    for (const XView* v = view->Parent(); v; v = v->Parent()) ++depth;
    return depth;
}

// The deepest view below the host, found without recursion.
int DeepestView(XQView* host) {
    int deepest = -1;
    std::vector<std::pair<XView*, int>> todo;
    for (XView* v = host->FirstView(); v; v = v->NextSibling()) todo.push_back({v, 0});
    while (!todo.empty()) {
        const auto [view, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        for (XView* c = view->FirstChild(); c; c = c->NextSibling()) todo.push_back({c, depth + 1});
    }
    return deepest;
}

// Templates that nest views (or embedded widgets) far deeper than any layout, some through the
// templates applied to their views, stop at the nesting bound with a log line; what was built
// is shown and disposed of. Unbounded, 120 blocks of 1024 nested views overflowed the stack.
TEST_F(Templates, NestingStopsAtTheBoundWithALogLine) {
    std::string chain = "view:basic\n";
    for (int i = 0; i < 120; ++i) chain += "\narraysize:1024\npushparent\nview:basic\nframe:0,0,2,2\n";
    AddTemplate("NestedChain.txt", chain);
    // Each template applied to the last view of the one before goes 200 levels deeper.
    std::string step = "view:basic\n";
    for (int i = 0; i < 200; ++i) step += "\nview:basic\nframe:0,0,2,2\npushparent:\n";
    AddTemplate("NestedStep1.txt", step + "\nview:basic\naddtoview:NestedStep2.txt\n");
    AddTemplate("NestedStep2.txt", step + "\nview:basic\naddtoview:NestedStep3.txt\n");
    AddTemplate("NestedStep3.txt", step);
    std::string widgets = "view:basic\n";
    for (int i = 0; i < 2000; ++i) widgets += "\nwidget:QWidget\n{\n}\npushparent:\n";
    AddTemplate("NestedWidgets.txt", widgets);

    for (const char* name : {"NestedChain.txt", "NestedStep1.txt"}) {
        SCOPED_TRACE(name);
        XQView* built = th::test::ShowHost(400, 300);
        const th::test::LogCapture log;
        built->ApplyTemplate(name);
        EXPECT_EQ(DeepestView(built), kXTemplateMaxNesting);
        EXPECT_TRUE(log.Has("XTemplateReader: views nested over 256 deep in template")) << log.Text();
        built->repaint();
        QCoreApplication::processEvents();
        th::test::DeleteHost(built);
    }
    {
        XQView* built = th::test::ShowHost(400, 300);
        const th::test::LogCapture log;
        built->ApplyTemplate("NestedWidgets.txt");
        int deepest = 0;
        for (QWidget* w : built->findChildren<QWidget*>()) {
            int depth = 0;
            for (QWidget* p = w->parentWidget(); p && p != built; p = p->parentWidget()) ++depth;
            deepest = std::max(deepest, depth);
        }
        EXPECT_EQ(deepest, kXTemplateMaxNesting);
        EXPECT_TRUE(log.Has("views nested over 256 deep")) << log.Text();
        th::test::DeleteHost(built);
    }
    // Nesting up to the bound is built whole.
    std::string deep = "view:basic\n";
    for (int i = 0; i < kXTemplateMaxNesting; ++i)
        deep += "\nview:basic\nname:L" + std::to_string(i) + "\npushparent:\n";
    AddTemplate("NestedDeep.txt", deep);
    const th::test::LogCapture log;
    host->ApplyTemplate("NestedDeep.txt");
    XView* last = Find(("L" + std::to_string(kXTemplateMaxNesting - 1)).c_str());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Depth(last), kXTemplateMaxNesting - 1);
    EXPECT_FALSE(log.Has("nested")) << log.Text();
}

// Root views of a host: every top-level block of a template is one. Disposing of them once
// walked the host's list for each, which took minutes for 64,000 of them; four times the
// views now cost about four times as long.
TEST_F(Templates, RootViewsAreBuiltAndDisposedInProportionToTheirNumber) {
    const auto round = [&](int blocks) {
        const std::string name = "Roots" + std::to_string(blocks) + ".txt";
        std::string text = "view:basic\n";
        for (int i = 0; i < blocks; ++i) text += "\narraysize:1000\nview:basic\nframe:0,0,2,2\n";
        AddTemplate(name.c_str(), text);
        return BuildAndDispose(name, [&](XQView* built) { EXPECT_EQ(built->CountViews(), blocks * 1000); });
    };
    // Quadratic disposal made it sixteen times as long; the bound leaves room for a loaded
    // machine's shared caches.
    ExpectInProportion(round(8), round(32), "8000 root views", "32000 root views", 9);
}

// Views nested in views: a view of the host holding an array of views, each with an array of
// its own. Each view going away leaves a parent that has a parent in turn; that once marked the
// regions of the whole tree again for every view, and disposing of 30,000 took minutes.
TEST_F(Templates, NestedViewsAreDisposedInProportionToTheirNumber) {
    AddTemplate("Leaves36.txt", "view:basic\n\narraysize:36\nview:basic\nframe:0,0,5,5\n");
    const auto round = [&](int outer) {
        const std::string name = "Nested" + std::to_string(outer) + ".txt";
        AddTemplate(name.c_str(),
                    "view:basic\n\nview:basic\nframe:0,0,400,300\n\npushparent:\n\narraysize:" + std::to_string(outer) +
                        ",40,80\nview:basic\nframe:0,0,10,10\naddtoview:Leaves36.txt\n");
        return BuildAndDispose(name, [&](XQView* built) {
            ASSERT_NE(built->FirstView(), nullptr);
            EXPECT_EQ(built->FirstView()->CountChildren(), outer);
            EXPECT_EQ(DeepestView(built), 2);
        });
    };
    ExpectInProportion(round(210), round(840), "210 views holding 36 each", "840 views holding 36 each", 9);
}

TEST_F(Templates, RecursiveTemplatesStopWithALogLine) {
    AddTemplate("Loop.txt", "view:basic\n\nview:basic\nname:Again\naddtoview:Loop.txt\n\naddfile:Loop.txt\n");
    host->ApplyTemplate("Loop.txt");
    int count = 0;
    for (XView* v = host->FirstView(); v; v = v->NextSibling()) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_NE(Find("Again"), nullptr);
}

TEST_F(Templates, AWindowBlockBuildsItsWindowAndTakesTheViewsAfterIt) {
    std::unique_ptr<XView> plain(CreateViewByKeyword("Window"));
    EXPECT_NE(dynamic_cast<XWindow*>(plain.get()), nullptr);

    AddTemplate("Win.txt",
                "view:basic\n\n"
                "view:testwindow\nname:Editor\nframe:10,10,310,210\n\n"
                "view:text\nname:Caption\nframe:0,0,100,20\nlabel:Hi\n");
    TestWindow::last = nullptr;
    host->ApplyTemplate("Win.txt");
    TestWindow* window = TestWindow::last;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->TopLevel(), nullptr);
    ASSERT_NE(window->HostView(), nullptr);
    EXPECT_STREQ(window->Name(), "Editor");
    EXPECT_EQ(window->TopLevel()->geometry(), QRect(10, 10, 300, 200));
    XView* caption = window->FindView("Caption", true);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Window(), static_cast<IViewContainer*>(window->HostView()));
    EXPECT_EQ(Find("Caption"), nullptr);
    delete window;
}

TEST_F(Templates, MissingTemplatesAndMenusBuildNothing) {
    host->ApplyTemplate("No such template");
    EXPECT_EQ(host->CountViews(), 0);
    AddTemplate("Menus.txt", "view:basic\n\nmenu:File\nview:basic\nname:InMenu\n\nview:basic\nname:After\n");
    host->ApplyTemplate("Menus.txt");
    EXPECT_EQ(Find("InMenu"), nullptr);
    EXPECT_NE(Find("After"), nullptr);
}

}  // namespace

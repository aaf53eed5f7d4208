// What a window's templates made goes with the window, on JUCE without a display (the
// sanitizer build runs it too): a window declared inside another window's template and a view
// of every layout keyword, each with a view inside it, leave no window on the desktop, no
// top-level window and no live view once the window goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "JuceAppSupport.h"
#include "core/XApplication.h"
#include "core/XPoint.h"
#include "JuceViewSupport.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/views/XTemplateReader.h"
#include "juce/views/XTopLevelWindow.h"
#include "juce/views/XView.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using th::test::TemplateFromTable;
using th::test::TemplateTable;

using th::test::JuceApp;
using th::test::PumpPostedMessages;

class WindowTeardown : public ::testing::Test {
protected:
    void SetUp() override {
        JuceApp();
        InstallWidgetControls();
        XControlRegistry::RegisterBuiltins();
        XView::ResetTemplateDefaults();
        XTemplateReader::SetTextSource(&TemplateFromTable);
    }
    void TearDown() override {
        XTemplateReader::SetTextSource(nullptr);
        XView::ResetTemplateDefaults();
    }
};

// The windows on the desktop now, and whether one of them is named name.
int DesktopWindows() {
    return juce::Desktop::getInstance().getNumComponents();
}
bool OnDesktop(const char* name) {
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent(i)->getName() == name) return true;
    return false;
}

// A window that a template declares inside another window's template opens on the desktop,
// which takes it off the view it was added to: it keeps no pointer to that view, and goes
// with the window whose template made it. It stayed on the desktop with a pointer to the
// freed view, which the pointer's next move over it followed.
TEST_F(WindowTeardown, AWindowATemplateDeclaresInsideAWindowGoesWithIt) {
    const std::string inner =
        "view:popupwindow\nname:InnerWindow\nframe:20,20,220,140\nlabel:Inner\nbackcolor:200,0,0\n";
    struct Case {
        const char* where;
        std::string text;
    } cases[] = {
        {"in the window",
         "view:popupwindow\nframe:0,0,300,200\n\n" + inner + "\npushparent\nview:basic\nframe:1,1,9,9\n"},
        {"in a view of the window",
         "view:popupwindow\nframe:0,0,300,200\n\nview:basic\nframe:0,0,100,100\n\npushparent\n" + inner},
        {"two deep", "view:popupwindow\nframe:0,0,300,200\n\n" + inner + "\npushparent\n" +
                         "view:popupwindow\nname:InnermostWindow\nframe:30,30,60,60\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TemplateTable()["outer"] = c.text;
        const unsigned windows = CountTopLevelWindows();
        const int onDesktop = DesktopWindows();
        const int32 views = XView::LiveViewCount();
        auto* outer = new XQPopupWindow;
        outer->Attach();
        outer->ApplyTemplate("outer");
        ASSERT_TRUE(OnDesktop("InnerWindow"));
        XView* innerWindow = nullptr;
        for (unsigned i = 0; i < CountTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<XQPopupWindow*>(TopLevelWindowAt(int(i))); w && w->getName() == "InnerWindow")
                innerWindow = w;
        ASSERT_NE(innerWindow, nullptr);
        EXPECT_TRUE(innerWindow->isOnDesktop());
        EXPECT_EQ(innerWindow->ParentView(), nullptr) << "off its parent, it names none";
        EXPECT_EQ(innerWindow->RootView(), innerWindow);
        // A move over it goes to no other view.
        EXPECT_FALSE(innerWindow->XView::MouseMoved(XPoint(5, 5), -1));

        delete outer;
        EXPECT_EQ(CountTopLevelWindows(), windows);
        EXPECT_EQ(DesktopWindows(), onDesktop);
        EXPECT_FALSE(OnDesktop("InnerWindow"));
        EXPECT_EQ(XView::LiveViewCount(), views);
    }

    // A window deleted before the window its template came from is forgotten by it.
    TemplateTable()["outer"] = "view:popupwindow\nframe:0,0,300,200\n\n" + inner;
    const int32 views = XView::LiveViewCount();
    auto* outer = new XQPopupWindow;
    outer->Attach();
    outer->ApplyTemplate("outer");
    ASSERT_EQ(outer->KeptWindows().size(), 1u);
    delete outer->KeptWindows()[0];
    EXPECT_TRUE(outer->KeptWindows().empty());
    delete outer;
    EXPECT_EQ(XView::LiveViewCount(), views);
}

// Every keyword of the control registry, as a view of a window's template with a view inside
// it: once the window goes, no view is left alive and no handler of theirs stays on the
// application looper. A spinner left its two buttons and its field (5 views) behind.
TEST_F(WindowTeardown, ClosingAWindowLeavesNoViewOfAnyKeywordAlive) {
    std::vector<std::string> keywords = XControlRegistry::Keywords();
    std::sort(keywords.begin(), keywords.end());
    ASSERT_GE(keywords.size(), 30u);
    ASSERT_NE(std::find(keywords.begin(), keywords.end(), "spinner"), keywords.end());
    // What a keyword makes once for the whole process (the buttons' blink timer is a view)
    // is made before the views are counted.
    for (const std::string& keyword : keywords) delete XView::CreateView(keyword.c_str());
    for (const std::string& keyword : keywords) {
        SCOPED_TRACE(keyword);
        TemplateTable()["keyword"] = "view:popupwindow\nframe:0,0,300,200\n\nview:" + keyword +
                                     "\nname:Under\nframe:10,10,150,60\n\npushparent\nview:basic\nname:Inside\n"
                                     "frame:1,1,20,20\n";
        const int32 views = XView::LiveViewCount();
        const int onDesktop = DesktopWindows();
        auto* window = new XQPopupWindow;
        window->Attach();
        window->ApplyTemplate("keyword");
        ASSERT_GE(XView::LiveViewCount(), views + 3) << "the window, the keyword's view and the one inside";
        delete window;
        PumpPostedMessages();
        EXPECT_EQ(XView::LiveViewCount(), views) << "views left alive";
        EXPECT_EQ(DesktopWindows(), onDesktop);
        for (const char* name : {"Under", "Inside", "spinner_upbtn", "spinner_downbtn", "spinner_textedit"})
            EXPECT_EQ(GetApplication()->FindHandlerByName(name), nullptr) << name;
    }
}

}  // namespace

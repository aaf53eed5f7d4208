// What a window's templates made goes with the window: a window view declared inside another
// window's template and a view of every layout keyword, each with a view inside it, leave no
// top-level widget, no window of the application and no live view once the window goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "GuiAppTestSupport.h"
#include "QtViewTestSupport.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XView.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

using th::test::AddTemplate;
using th::test::GuiApp;

struct Census {
    int topLevelWidgets = 0;
    unsigned topLevelWindows = 0;
    int32 appWindows = 0;
    int32 views = 0;
    bool operator==(const Census&) const = default;
};

Census Take() {
    return Census{int(QApplication::topLevelWidgets().size()), CountTopLevelWindows(), GuiApp().CountWindows(),
                  XView::LiveViewCount()};
}

void PrintTo(const Census& c, std::ostream* os) {
    *os << c.topLevelWidgets << " top-level widgets, " << c.topLevelWindows << " top-level windows, " << c.appWindows
        << " application windows, " << c.views << " views";
}

class WindowTeardown : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GuiApp();
        InstallWidgetControls();
        InitGuiModule();
    }
    // A window built from the template text and shown, then deleted; what it left.
    static Census Around(const std::string& name, const std::string& text, Census* whileOpen = nullptr) {
        AddTemplate(name.c_str(), text);
        auto* window = new XQPopupWindow();
        window->resize(300, 200);
        window->Show();
        window->ApplyTemplate(name.c_str());
        if (whileOpen) *whileOpen = Take();
        delete window;
        QApplication::processEvents();
        return Take();
    }
};

TEST_F(WindowTeardown, AWindowDeclaredInsideAWindowsTemplateGoesWithIt) {
    const char* windows[] = {"popupwindow", "window"};
    for (const char* keyword : windows) {
        SCOPED_TRACE(keyword);
        const std::string inner = std::string("view:") + keyword +
                                  "\nname:InnerWindow\nframe:20,20,220,140\nlabel:Inner\nbackcolor:200,0,0\n";
        const std::string text = "view:basic\nframe:0,0,300,200\n\n" + inner +
                                 "\npushparent\nview:basic\n"
                                 "frame:1,1,9,9\n";
        const Census before = Take();
        Census open;
        EXPECT_EQ(Around(std::string("inner_") + keyword, text, &open), before);
        EXPECT_GE(open.views, before.views + 2);
    }
}

// Every keyword of the control registry, as a view with a view inside it.
TEST_F(WindowTeardown, ClosingAWindowLeavesNoViewOfAnyKeywordAlive) {
    std::vector<std::string> keywords = XControlRegistry::Keywords();
    std::sort(keywords.begin(), keywords.end());
    ASSERT_GE(keywords.size(), 30u);
    ASSERT_NE(std::find(keywords.begin(), keywords.end(), "spinner"), keywords.end());
    // What a keyword makes once for the whole process (the buttons' blink timer is a view)
    // is made before the views are counted.
    for (const std::string& keyword : keywords) delete CreateViewByKeyword(keyword.c_str());
    for (const std::string& keyword : keywords) {
        SCOPED_TRACE(keyword);
        const std::string text = "view:basic\nframe:0,0,300,200\n\nview:" + keyword +
                                 "\nname:Under\nframe:10,10,150,60\n\npushparent\nview:basic\nname:Inside\n"
                                 "frame:1,1,20,20\n";
        const Census before = Take();
        Census open;
        EXPECT_EQ(Around("keyword_" + keyword, text, &open), before);
        EXPECT_GE(open.views, before.views + 2) << "the keyword's view and the one inside";
    }
}

}  // namespace

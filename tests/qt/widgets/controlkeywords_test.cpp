// The layout keywords of the buttons, text editors, spinners and time edits: each builds its
// class whatever the letter case.
#include <gtest/gtest.h>

#include <functional>

#include "QtViewTestSupport.h"
#include "qt/views/XControlRegistry.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XSpinner.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/widgets/XTimeEdit.h"
#include "qt/widgets/XTouchKey.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

// One table drives a single loop: CreateViewByKeyword builds a view from the keyword, a cast
// predicate checks its C++ type, and its meta-object's class name is compared too. The application
// and RegisterWidgetControls have to come before the first build.
template <class T>
bool Is(XView* v) {
    return dynamic_cast<T*>(v) != nullptr;
}

TEST(ControlKeywords, EachKeywordBuildsItsClass) {
    th::test::FrameworkApp("controlkeywords");
    RegisterWidgetControls();
    struct Case {
        const char* keyword;
        std::function<bool(XView*)> is;
        // This is the name of the nearest class that has a meta-object of its own, so it can be a
        // base: XSpinner reports "XView", and only the cast tells it from a plain view.
        const char* className;
    };
    const Case cases[] = {
        {"checkbox", &Is<XCheckBox>, "XButton"},
        {"Button", &Is<XButton>, "XButton"},
        {"switch", &Is<XImageButton>, "XButton"},
        {"closebox", &Is<XCloseBox>, "XButton"},
        {"toggleSwitch", &Is<XToggleSwitch>, "XButton"},
        {"TOGGLESWITCH", &Is<XToggleSwitch>, "XButton"},
        {"touchkey", &Is<XTouchKey>, "XButton"},
        {"edittext", &Is<XTextEditView>, "XTextEditView"},
        {"spinner", &Is<XSpinner>, "XView"},
        {"timeedit", &Is<XTimeEdit>, "XTextEditView"},
        {"mastertimeedit", &Is<XMasterTimeEdit>, "XTextEditView"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        XView* v = CreateViewByKeyword(c.keyword);
        // Stops the test here, because the checks below dereference the pointer.
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(c.is(v));
        EXPECT_STREQ(v->metaObject()->className(), c.className);
        delete v;
    }
}

}  // namespace

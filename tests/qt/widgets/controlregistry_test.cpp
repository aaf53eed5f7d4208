// The control registry: keywords to views (case ignored, unknown keywords give a plain
// view, a later registration wins), the widget set's keywords and XQFill, the designer
// widget factory behind the widget class registry, and the GUI module's start-up.
#include "qt/views/XControlRegistry.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <memory>

#include "QtViewTestSupport.h"
#include "core/XParam.h"
#include "core/XPerfMonitor.h"
#include "qt/views/XColorPicker.h"
#include "qt/views/XTextView.h"
#include "qt/widgets/XLCDText.h"
#include "qt/widgets/XQFill.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

// These tests look creators up by keyword or widget class name, build objects through them and
// check the exact type that comes back. SetUp runs before each test and repeats the installation
// and the GUI start, so both must bear being called again. The registry is shared by the whole
// process: what one test registers stays for the next, and a test that replaces a built-in creator
// has to put the old one back.
class ControlRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::FrameworkApp("registry");
        InstallWidgetControls();
        InitGuiModule();
    }
};

// A type that no built-in keyword creates, so a successful cast to it proves that MakeMarked was
// the creator that ran.
class MarkedView : public XView {};
XView* MakeMarked() {
    return new MarkedView();
}

TEST_F(ControlRegistry, KeywordsBuildTheirClassesInAnyLetterCase) {
    struct Case {
        const char* keyword;
        const char* className;
    };
    const Case cases[] = {
        {"colorpicker", "XColorPicker"}, {"ColorPicker", "XColorPicker"}, {"text", "XTextView"},
        {"TEXT", "XTextView"},           {"lcdview", "XLCDView"},         {"LcdView", "XLCDView"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XView> v(CreateViewByKeyword(c.keyword));
        ASSERT_NE(v, nullptr) << c.keyword;
        // Starts false so that a row whose class name matches none of the three comparisons fails
        // instead of passing unchecked.
        bool right = false;
        if (!strcmp(c.className, "XColorPicker")) right = dynamic_cast<XColorPicker*>(v.get()) != nullptr;
        if (!strcmp(c.className, "XTextView")) right = dynamic_cast<XTextView*>(v.get()) != nullptr;
        if (!strcmp(c.className, "XLCDView")) right = dynamic_cast<XLCDView*>(v.get()) != nullptr;
        EXPECT_TRUE(right) << c.keyword;
    }
}

// Every keyword of the framework's table that has a class builds a view of its own class
// (a plain view only for "basic"); those without a class yet build plain views.
TEST_F(ControlRegistry, EveryRegisteredKeywordBuildsItsView) {
    const char* table[] = {
        "checkbox",    "button",         "switch",         "colorpicker",  "text",
        "closebox",    "list",           "popupmenu",      "popupwindow",  "pot",
        "scrollbar",   "sizer",          "slider",         "faderbar",     "meterstick",
        "frame",       "fill",           "line",           "pict",         "circle",
        "edittext",    "basic",          "spinner",        "windowframe",  "titlebar",
        "lcdview",     "timeedit",       "mastertimeedit", "touchkey",     "scrollpane",
        "matrix",      "window",         "toggleSwitch",   "file browser", "file manager",
        "filemanager", "PanelContainer", "panel",          "xypanner",     "surroundpanner",
    };
    // These must have a creator; other entries of the table may lack one. Each name here also has
    // to appear in the table above, because the count at the end relies on it.
    const char* mustExist[] = {"colorpicker", "text",     "basic",    "window",  "lcdview", "popupwindow",
                               "button",      "edittext", "touchkey", "spinner", "timeedit"};
    for (const char* keyword : mustExist) EXPECT_NE(XControlRegistry::Find(keyword), nullptr) << keyword;
    int registered = 0;
    for (const char* keyword : table) {
        std::unique_ptr<XView> v(CreateViewByKeyword(keyword));
        ASSERT_NE(v, nullptr) << keyword;
        if (!XControlRegistry::Find(keyword)) {
            // typeid of the dereferenced pointer gives the object's exact class. A cast to XView
            // would succeed for derived views too and prove nothing.
            EXPECT_EQ(typeid(*v), typeid(XView)) << keyword;
            continue;
        }
        ++registered;
        if (strcmp(keyword, "basic") == 0)
            EXPECT_EQ(typeid(*v), typeid(XView));
        else
            EXPECT_NE(typeid(*v), typeid(XView)) << keyword;
    }
    // With 11 names in mustExist, at least 11 table entries must have taken the registered path.
    // More is fine, so a newly registered keyword does not break the test.
    EXPECT_GE(registered, int(sizeof mustExist / sizeof mustExist[0]));
}

TEST_F(ControlRegistry, BasicAndUnknownKeywordsGivePlainViews) {
    // "butto" shows that the beginning of a keyword is no match, and the empty string is treated
    // like an unknown name.
    for (const char* keyword : {"basic", "Basic", "no such control", "", "butto"}) {
        std::unique_ptr<XView> v(CreateViewByKeyword(keyword));
        ASSERT_NE(v, nullptr) << keyword;
        EXPECT_EQ(typeid(*v), typeid(XView)) << keyword;
    }
    std::unique_ptr<XView> v(CreateViewByKeyword(nullptr));
    EXPECT_EQ(typeid(*v), typeid(XView));
}

TEST_F(ControlRegistry, ARegistrationAgainReplacesTheCreator) {
    // Kept so that the end of the test can restore it; otherwise later tests would get MarkedView
    // for "text".
    const XViewCreator old = XControlRegistry::Find("text");
    ASSERT_NE(old, nullptr);
    const int32 count = XControlRegistry::Count();
    XControlRegistry::Register("Text", &MakeMarked);
    // "Text" and "text" are one key, so the second registration replaces the entry and the count
    // stays the same.
    EXPECT_EQ(XControlRegistry::Count(), count);
    // Builds twice to show that the replacement stays in force after its first use.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<XView> v(CreateViewByKeyword("text"));
        EXPECT_NE(dynamic_cast<MarkedView*>(v.get()), nullptr);
    }
    XControlRegistry::Register("text", old);
    std::unique_ptr<XView> back(CreateViewByKeyword("text"));
    EXPECT_NE(dynamic_cast<XTextView*>(back.get()), nullptr);
}

// Global because the registrar is a plain function and has no object in which to keep its count.
int gRegistrarRuns = 0;
void CountingRegistrar() {
    ++gRegistrarRuns;
    XControlRegistry::Register("marked", &MakeMarked);
}

TEST_F(ControlRegistry, ARegistrarAddedAfterStartRunsAtOnceAndOnlyOnce) {
    // The precondition of this test: with the built-ins already registered, a new registrar has no
    // later start to wait for and must run inside AddRegistrar.
    ASSERT_TRUE(XControlRegistry::BuiltinsRegistered());
    XControlRegistry::AddRegistrar(&CountingRegistrar);
    XControlRegistry::AddRegistrar(&CountingRegistrar);
    // The second call passes the same function and must not run it again.
    EXPECT_EQ(gRegistrarRuns, 1);
    std::unique_ptr<XView> v(CreateViewByKeyword("MARKED"));
    EXPECT_NE(dynamic_cast<MarkedView*>(v.get()), nullptr);
}

TEST_F(ControlRegistry, WidgetClassesGoToTheRegistryThenToTheDesignerFactory) {
    // Owns the widgets built below as their Qt parent and deletes them when it goes out of scope,
    // so none is deleted by hand.
    QWidget parent;
    QWidget* fill = CreateWidgetByClassName("XQFill", &parent);
    ASSERT_NE(fill, nullptr);
    EXPECT_NE(qobject_cast<XQFill*>(fill), nullptr);
    EXPECT_STREQ(fill->metaObject()->className(), "XQFill");
    EXPECT_EQ(fill->parentWidget(), &parent);

    // Class names compare exactly: another letter case goes to the designer factory, which
    // knows no such class.
    EXPECT_EQ(CreateWidgetByClassName("xqfill", &parent), nullptr);

    QWidget* label = CreateWidgetByClassName("QLabel", &parent);
    EXPECT_NE(qobject_cast<QLabel*>(label), nullptr);
    EXPECT_EQ(label->parentWidget(), &parent);
    EXPECT_NE(qobject_cast<QPushButton*>(CreateWidgetByClassName("QPushButton", &parent)), nullptr);
    EXPECT_NE(qobject_cast<QSlider*>(CreateWidgetByClassName("QSlider", &parent)), nullptr);
    EXPECT_EQ(CreateWidgetByClassName("QNoSuchWidget", &parent), nullptr);
    EXPECT_EQ(CreateWidgetByClassName("", &parent), nullptr);
}

TEST_F(ControlRegistry, TheGuiModuleStartsOnceWithTheViewMonitors) {
    // SetUp has already started the module, so the call below is a repeat and must leave the count
    // alone.
    const int32 before = XControlRegistry::Count();
    InitGuiModule();
    EXPECT_EQ(XControlRegistry::Count(), before);
    int32 monitors = 0;
    for (int32 i = 0; i < CountPerfMonitors(); ++i)
        if (PerfMonitorAt(i) == &ViewMonitor(0)) ++monitors;
    EXPECT_EQ(monitors, 1);
}

}  // namespace

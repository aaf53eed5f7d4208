// The popup menu button on JUCE: its title follows the parameter, a press opens the
// parameter's menu whose choice sets it and is relayed, a menu replaced during its own
// loop outlives the loop, and the pictures show the pressed state.
#include "juce/widgets/XPopupMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <vector>

#include "JuceAppSupport.h"
#include "JuceMenuSupport.h"
#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "juce/views/XQMenu.h"

namespace {

using th::test::AddPicture;
using th::test::Pixel;
using th::test::TypeMenuKeys;
using th::test::WhenMenuOpen;
using th::test::WidgetApp;

// Collects what the button relays through itemChosen, in order. The stored pointers are only
// counted or compared with null, so a test may keep them after the menu that held the items has
// gone. The listener disconnects itself on destruction, and as a local of the test body it can end
// before the button does.
class Relayed : public XListener {
public:
    explicit Relayed(XPopupMenu& button) { button.itemChosen.Connect(this, &Relayed::Chosen); }
    ~Relayed() override { DisconnectAll(); }
    void Chosen(XMenuItem* item) { items.push_back(item); }
    std::vector<XMenuItem*> items;
};

// Asks the application's own translation for the expected title, so the tests do not depend on how
// a value is written out.
XString ValueText(XParam& param, float value) {
    XString text;
    WidgetApp().Translate(text, &param, value);
    return text;
}

class JucePopupMenu : public th::test::JuceWidgetTest {
protected:
    // This hides the base class's function of the same name, so the base setup has to be called by
    // hand.
    static void SetUpTestSuite() {
        th::test::JuceGui();  // X error handlers for the menu windows
        JuceWidgetTest::SetUpTestSuite();
    }
    // Must stay declared before mode_, which is built from its address; members are constructed in
    // this order and destroyed in reverse.
    XParamDesc desc_ = th::test::ParamRow("mode", kXUnitInteger, 0, 3);
    XNumericParam mode_{&desc_};
};

// The parameter runs from 0 to 3, one menu item per value. The first Down key lands on the item
// for 0, so three of them reach 2 and Return chooses it.
TEST_F(JucePopupMenu, TheChosenValueSetsTheParameterAndTheTitleFollows) {
    auto* button = Make<XPopupMenu>(Bound(&mode_), XRect(10, 10, 110, 30), true);
    root_.Attach();
    ASSERT_NE(button->Menu(), nullptr);
    EXPECT_EQ(button->Title(), ValueText(mode_, 0));
    Relayed relayed(*button);

    // Set up before the press, because the menu's loop runs inside Press: the checks that follow
    // it already see the choice made and the menu closed.
    WhenMenuOpen([](juce::Component& window) {
        TypeMenuKeys(window, {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey,
                              juce::KeyPress::returnKey});
    });
    Press(button, 5, 5);
    EXPECT_EQ(mode_.Value(), 2);
    ASSERT_EQ(relayed.items.size(), 1u);
    EXPECT_NE(relayed.items[0], nullptr);
    EXPECT_FALSE(button->IsMenuOpen());
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(button->Title(), ValueText(mode_, 2));

    // A change while hidden leaves the title empty until the next drawing.
    button->setVisible(false);
    mode_.SetValue(3, true);
    th::test::Dispatch();
    EXPECT_TRUE(button->Title().IsEmpty());
    button->setVisible(true);
    Snapshot(button);
    EXPECT_EQ(button->Title(), ValueText(mode_, 3));
}

// The menu takes the path under which the parameter was registered, not the button's own name,
// ModeButton.
TEST_F(JucePopupMenu, TheMenuIsNamedByThePathAndAttachMenuIsRead) {
    ASSERT_TRUE(mode_.Register("widgets\\popup\\mode"));
    XMessage attrs = Bound(&mode_);
    attrs.AddString("name", "ModeButton");
    attrs.AddString("attachmenu", "ModeMenu");
    auto* button = Make<XPopupMenu>(attrs, XRect(10, 10, 110, 30), true);
    root_.Attach();
    ASSERT_NE(button->Menu(), nullptr);
    EXPECT_STREQ(button->Menu()->Name(), "widgets\\popup\\mode");
    EXPECT_EQ(button->AttachMenuName(), XString("ModeMenu"));
}

// With no parameter bound, the title first falls back to the label and then takes the text of the
// item chosen in the menu set by hand.
TEST_F(JucePopupMenu, WithoutAParameterTheTitleFollowsTheMenusCurrentItem) {
    XMessage attrs(0);
    attrs.AddString("label", "Pick");
    auto* button = Make<XPopupMenu>(attrs, XRect(10, 10, 110, 30), true);
    root_.Attach();
    EXPECT_EQ(button->Menu(), nullptr);
    EXPECT_EQ(button->Title(), XString("Pick")) << "no menu: the label";
    auto* menu = new XQMenu("picks", false);
    menu->AddMessageItem("First", new XMessage(4201), &recorder_);
    menu->AddMessageItem("Second", new XMessage(4202), &recorder_);
    button->SetMenu(menu);
    WhenMenuOpen([](juce::Component& window) {
        TypeMenuKeys(window, {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey});
    });
    Press(button, 5, 5);
    EXPECT_EQ(button->Title(), XString("Second"));
    // The title has changed as soon as Press returns, but the item's message is counted only after
    // this dispatch.
    th::test::Dispatch();
    EXPECT_EQ(recorder_.Count(4202), 1);
}

TEST_F(JucePopupMenu, APressOutsideLightsTheButtonWithoutAMenu) {
    auto* button = Make<XPopupMenu>(Bound(&mode_), XRect(10, 10, 110, 30), true);
    root_.Attach();
    // The button is 100 x 20, so this point is well outside it. No menu loop starts, and the call
    // returns with the button still lit.
    button->MouseDown(XPoint(300, 300), 1);  // delivered through a capture
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FALSE(button->IsMenuOpen());
    button->MouseUp(XPoint(300, 300), 1);
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(JucePopupMenu, AMenuReplacedDuringItsLoopGoesAfterItAndReportsNothing) {
    XParamDesc otherDesc = th::test::ParamRow("other", kXUnitInteger, 0, 5);
    XNumericParam other(&otherDesc);
    auto* button = Make<XPopupMenu>(Bound(&mode_), XRect(10, 10, 110, 30), true);
    root_.Attach();
    Relayed relayed(*button);
    // Kept only to compare addresses later; the old menu may be destroyed by then, so it must not
    // be dereferenced.
    XQMenu* first = button->Menu();
    WhenMenuOpen([button, &other](juce::Component& window) {
        button->SetParam(&other);  // a rebind arriving while the menu is open
        TypeMenuKeys(window, {juce::KeyPress::downKey, juce::KeyPress::returnKey});
    });
    Press(button, 5, 5);
    EXPECT_NE(button->Menu(), first);
    EXPECT_TRUE(relayed.items.empty()) << "the replaced menu reports nothing";
    EXPECT_FALSE(button->IsMenuOpen());
    EXPECT_EQ(mode_.Value(), 0) << "the replaced menu's items are gone";

    // The second press opens the menu of the new parameter, where two Down keys reach 1. The
    // single relayed item comes from this press, which also shows that the listener's connection
    // survived the rebind.
    WhenMenuOpen([](juce::Component& window) {
        TypeMenuKeys(window, {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey});
    });
    Press(button, 5, 5);
    EXPECT_EQ(other.Value(), 1);
    EXPECT_EQ(relayed.items.size(), 1u);
}

TEST_F(JucePopupMenu, PicturesShowThePressedStateWithOrWithoutTitle) {
    AddPicture("popNormal.png", 60, 20, juce::Colours::red);
    AddPicture("popPressed.png", 60, 20, juce::Colours::blue);
    for (const char* style : {"", "noTitle"}) {
        XMessage attrs = Bound(&mode_);
        // Both pictures go under the same key and their order matters: the first is the normal
        // state, the second the pressed one.
        attrs.AddString("imagename", "popNormal.png");
        attrs.AddString("imagename", "popPressed.png");
        attrs.AddString("style", style);
        auto* button = Make<XPopupMenu>(attrs, XRect(10, 10, 200, 100), true);
        root_.Attach();
        // The frame asks for 190 x 90, but the picture's 60 x 20 wins.
        EXPECT_EQ(button->Width(), 60) << "sized to its picture";
        EXPECT_EQ(button->Height(), 20);
        EXPECT_EQ(button->Look().showTitle, *style == 0);
        EXPECT_EQ(Pixel(Snapshot(button), 1, 1), XColor(255, 0, 0, 255)) << style;
        // Pressing outside holds the pressed look without opening a menu, so the snapshot can be
        // taken between press and release.
        button->MouseDown(XPoint(300, 300), 1);
        EXPECT_EQ(Pixel(Snapshot(button), 1, 1), XColor(0, 0, 255, 255)) << style;
        button->MouseUp(XPoint(300, 300), 1);
        // Taken out of the root before it is deleted, so that each style starts with a fresh
        // button and the root keeps no pointer to the old one.
        root_.RemoveChild(button);
        delete button;
    }
}

}  // namespace

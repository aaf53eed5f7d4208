// Popup menus on JUCE: value, command, check and message items, value trees, the id table
// of each showing and the two broadcasters, driven through the open menu's window.
#include "juce/views/XQMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JuceAppSupport.h"
#include "JuceMenuSupport.h"
#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"

#include "core/XCommand.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "editions/XJuceEdition.h"

namespace {

using th::test::Dispatch;
using th::test::TypeMenuKeys;
using th::test::WhenMenuOpen;
using th::test::WidgetApp;

// The toolkit menu's entries: label, id, enabled, ticked, submenu entries.
struct Entry {
    std::string text;
    int id;
    bool enabled;
    bool ticked;
    std::vector<Entry> sub;
};

std::vector<Entry> Entries(const juce::PopupMenu& menu) {
    std::vector<Entry> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator) {
            out.push_back({"--", 0, false, false, {}});
            continue;
        }
        out.push_back({item.text.toStdString(), item.itemID, item.isEnabled, item.isTicked,
                       item.subMenu ? Entries(*item.subMenu) : std::vector<Entry>{}});
    }
    return out;
}

std::vector<std::string> Texts(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.text);
    return out;
}

// Keeps what the menu reports, in order.
class MenuListener : public XListener {
public:
    explicit MenuListener(XQMenu& menu) {
        menu.itemChosen.Connect(this, &MenuListener::Chosen);
        menu.closing.Connect(this, &MenuListener::Closed);
    }
    ~MenuListener() override { DisconnectAll(); }
    void Chosen(XMenuItem* item) { events.push_back(item ? "item" : "none"), chosen = item; }
    void Closed() { events.push_back("closed"); }
    std::vector<std::string> events;
    XMenuItem* chosen = nullptr;
};

class CountingCommand : public XCommand {
public:
    explicit CountingCommand(const char* label) : label_(label) {}
    void Execute(XMessage*) override { ++runs; }
    const char* Label() override { return label_; }
    bool CanExecute(XMessage*) override { return true; }
    int runs = 0;

private:
    const char* label_;
};

const char* EffectText(XParam*, double value, void*) {
    static const char* texts[] = {"Reverb:Hall", "Reverb:Room", "Delay"};
    return texts[static_cast<int>(value) % 3];
}

class JuceMenus : public th::test::JuceWidgetTest {
protected:
    // Menu windows set window properties that a display without a window manager does not
    // know: JUCE's X error handlers keep them from ending the program.
    static void SetUpTestSuite() {
        th::test::JuceGui();
        JuceWidgetTest::SetUpTestSuite();
    }
    // Pops the menu up and types the keys into it once it is open.
    void Choose(XQMenu& menu, std::initializer_list<int> keys) {
        WhenMenuOpen([keys](juce::Component& window) { TypeMenuKeys(window, keys); });
        menu.PopUp(XPoint(100, 100));
    }
};

TEST_F(JuceMenus, ValueMenuTicksTheValueAndSetsTheChosenOne) {
    const XParamDesc desc = th::test::ParamRow("choice", kXUnitInteger, 0, 3);
    XNumericParam choice(&desc);
    choice.SetValue(1, false);
    XQMenu menu("choice", false);
    menu.AddParamItem(&choice, true, false, "Choice");
    ASSERT_TRUE(menu.IsDynamic());
    MenuListener listener(menu);

    menu.Prepare();
    std::vector<Entry> entries = Entries(menu.ToolkitMenu());
    ASSERT_EQ(entries.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        XString expected;
        WidgetApp().Translate(expected, &choice, float(i));
        EXPECT_EQ(entries[size_t(i)].text, expected.CStr());
        EXPECT_EQ(entries[size_t(i)].id, i + 1) << "ids count from 1 for each showing";
        EXPECT_EQ(entries[size_t(i)].ticked, i == 1) << i;
    }

    Choose(menu,
           {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey});
    EXPECT_EQ(choice.Value(), 2);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"item", "closed"}));
    ASSERT_NE(listener.chosen, nullptr);

    // A dynamic menu is built from the parameter's current state and range at each showing.
    XParamDesc wider = desc;
    wider.max = 5;
    XNumericParam five(&wider);
    XQMenu other("five", false);
    other.AddParamItem(&five, true, false, nullptr);
    other.Prepare();
    EXPECT_EQ(Entries(other.ToolkitMenu()).size(), 6u);
    menu.Prepare();
    entries = Entries(menu.ToolkitMenu());
    EXPECT_TRUE(entries[2].ticked);
    EXPECT_FALSE(entries[1].ticked);
}

TEST_F(JuceMenus, ClosingWithoutAChoiceReportsNullThenTheClosing) {
    const XParamDesc desc = th::test::ParamRow("closing", kXUnitInteger, 0, 3);
    XNumericParam param(&desc);
    XQMenu menu("closing", false);
    menu.AddParamItem(&param, true, false, nullptr);
    MenuListener listener(menu);
    Choose(menu, {juce::KeyPress::escapeKey});
    EXPECT_EQ(listener.events, (std::vector<std::string>{"none", "closed"}));
    EXPECT_EQ(param.Value(), 0);
}

TEST_F(JuceMenus, AnItemThatLeftTheMenuDuringItsLoopIsNotActivated) {
    CountingCommand command("Go");
    ASSERT_TRUE(command.Register("jmenu_go", "", true));
    XQMenu menu("gone", false);
    menu.AddCommandItem("jmenu_go");
    MenuListener listener(menu);
    WhenMenuOpen([&menu](juce::Component& window) {
        menu.Clear();  // the owner empties the menu while it is open
        TypeMenuKeys(window, {juce::KeyPress::downKey, juce::KeyPress::returnKey});
    });
    menu.PopUp(XPoint(100, 100));
    Dispatch();
    EXPECT_EQ(command.runs, 0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"none", "closed"}));
    EXPECT_EQ(menu.ItemForId(1), nullptr);
    command.Unregister();
}

TEST_F(JuceMenus, ValueCountsUpTo1025BecomeItems) {
    const struct {
        double max;
        size_t items;
    } cases[] = {{3, 4}, {1024, 1025}, {1025, 0}};
    for (const auto& c : cases) {
        const XParamDesc desc = th::test::ParamRow("count", kXUnitInteger, 0, c.max);
        XNumericParam param(&desc);
        XQMenu fixed("fixed", false);
        fixed.AddParamItem(&param, false, false, nullptr);
        EXPECT_EQ(fixed.Items().size(), c.items) << c.max;
        XQMenu dynamic("dynamic", false);
        dynamic.AddParamItem(&param, true, false, nullptr);
        dynamic.Prepare();
        EXPECT_EQ(Entries(dynamic.ToolkitMenu()).size(), c.items) << c.max;
    }
}

TEST_F(JuceMenus, ValueTreeGroupsValuesAtTheColon) {
    static XParamCallbacks callbacks;
    callbacks.text = &EffectText;
    XParamDesc desc = th::test::ParamRow("effect", kXUnitInteger, 0, 2);
    desc.callbacks = &callbacks;
    XNumericParam effect(&desc);
    XQMenu menu("effect", false);
    XMessage attrs(0);
    attrs.AddBool("valuetree", true);
    attrs.AddInt32("maxItemsPerColumn", 12);
    attrs.AddString("style", "plain, dynamic");
    menu.Configure(attrs);
    EXPECT_TRUE(menu.IsDynamic()) << "the style word stands for a missing \"dynamic\" flag";
    menu.AddParamItem(&effect, true, false, nullptr);
    menu.Prepare();
    const std::vector<Entry> entries = Entries(menu.ToolkitMenu());
    // The application is the installer's (XGuiApp), whose text of a value is the whole
    // text: the submenu's items still show only the part after the group.
    XString whole;
    WidgetApp().Translate(whole, &effect, 0.0f);
    ASSERT_EQ(whole, XString("Reverb:Hall"));
    ASSERT_EQ(Texts(entries), (std::vector<std::string>{"Reverb", "Delay"}));
    EXPECT_EQ(Texts(entries[0].sub), (std::vector<std::string>{"Hall", "Room"}));
    ASSERT_TRUE(menu.ShownItems()[0]->HasSubmenu());
    EXPECT_EQ(menu.ShownItems()[0]->Kind(), 6);
    EXPECT_EQ(menu.ShownItems()[0]->Submenu()->MaxItemsPerColumn(), 12);

    // Room is the second item of the submenu; choosing it sets the value 1.
    WhenMenuOpen([](juce::Component& window) {
        TypeMenuKeys(window, {juce::KeyPress::downKey, juce::KeyPress::rightKey});
        juce::Desktop& desktop = juce::Desktop::getInstance();
        juce::Component* submenu = desktop.getComponent(desktop.getNumComponents() - 1);
        ASSERT_NE(submenu, &window) << "the submenu opened";
        // Opening it with the right key highlights its first item.
        TypeMenuKeys(*submenu, {juce::KeyPress::downKey, juce::KeyPress::returnKey});
    });
    menu.PopUp(XPoint(100, 100));
    EXPECT_EQ(effect.Value(), 1);
    // The chosen leaf is the menu's current item, ticked at the next showing.
    XMenuItem* current = menu.CurrentItem();
    ASSERT_NE(current, nullptr);
    XString label;
    current->Label(label);
    EXPECT_EQ(label, XString("Room"));
    menu.Prepare();
    EXPECT_TRUE(Entries(menu.ToolkitMenu())[0].sub[1].ticked);
}

TEST_F(JuceMenus, ItemKindsChecksAndTheQtNames) {
    XCheckMenuItem check("Loop", false, kJuceMenuEdition);
    XSubMenuItem none("None", nullptr, kJuceMenuEdition);
    EXPECT_EQ(XParamMenuItem(nullptr, 1.0f, nullptr, nullptr, false, false).Kind(), 0);
    EXPECT_EQ(XSeparatorMenuItem().Kind(), 1);
    EXPECT_EQ(XCommandMenuItem("x").Kind(), 2);
    EXPECT_EQ(XMessageMenuItem("m", nullptr, nullptr).Kind(), 3);
    EXPECT_EQ(check.Kind(), 5);
    EXPECT_EQ(none.Kind(), 6);
    EXPECT_FALSE(check.IsEnabled(nullptr));
    EXPECT_FALSE(none.IsEnabled(nullptr)) << "no submenu";
    EXPECT_TRUE(none.HasSubmenu());
    check.Select(true);
    EXPECT_TRUE(check.IsChecked());
    EXPECT_EQ(check.CheckState(), 1);

    // A parameter item: its check state and what selecting it does.
    const XParamDesc desc = th::test::ParamRow("sel", kXUnitInteger, 0, 4);
    XNumericParam p(&desc);
    XParamMenuItem value(&p, 3.0f, nullptr, nullptr, true, false);
    XParamMenuItem unchecked(&p, 2.0f, nullptr, nullptr, true, true);
    EXPECT_EQ(value.CheckState(), 2);
    EXPECT_EQ(unchecked.CheckState(), 0);
    value.Select(false);
    EXPECT_EQ(p.Value(), 0) << "unchecking leaves a parameter of many values alone";
    value.Select(true);
    EXPECT_EQ(p.Value(), 3);
    EXPECT_TRUE(value.IsChecked());
    EXPECT_FALSE(unchecked.IsChecked());
}

TEST_F(JuceMenus, ADynamicMenuExpandsEveryParameterItemAndKeepsItsOtherItems) {
    const XParamDesc rows = th::test::ParamRow("rows", kXUnitInteger, 0, 2);
    const XParamDesc bits = th::test::ParamRow("bit", kXUnitInteger, 0, 1);
    XNumericParam a(&rows);
    XNumericParam b(&bits);
    CountingCommand command("Reset");
    ASSERT_TRUE(command.Register("jmenu_reset", "", true));
    XQMenu menu("mixed", false);
    menu.AddParamItem(&a, true, false, nullptr);
    menu.AddSeparator();
    menu.AddParamItem(&b, true, false, nullptr);
    menu.AddSeparator();
    menu.AddCommandItem("jmenu_reset");
    ASSERT_TRUE(menu.IsDynamic());

    // The first item is a parameter item: each parameter item becomes its values (both
    // values of the 0..1 parameter too), the separators and the command stay in place.
    menu.Prepare();
    std::vector<Entry> entries = Entries(menu.ToolkitMenu());
    EXPECT_EQ(Texts(entries), (std::vector<std::string>{"0", "1", "2", "--", "0", "1", "--", "Reset"}));
    b.SetValue(1, false);
    menu.Prepare();
    entries = Entries(menu.ToolkitMenu());
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_TRUE(entries[5].ticked);
    EXPECT_FALSE(entries[4].ticked);
    EXPECT_TRUE(entries[0].ticked);

    // The entries hold the menu's own command item: choosing it runs the command.
    Choose(menu, {juce::KeyPress::upKey, juce::KeyPress::returnKey});
    Dispatch();
    EXPECT_EQ(command.runs, 1);
    menu.RemoveCommandItem("jmenu_reset");
    menu.Prepare();
    EXPECT_EQ(Texts(Entries(menu.ToolkitMenu())), (std::vector<std::string>{"0", "1", "2", "--", "0", "1", "--"}))
        << "the removed item left the entries";

    // A menu that is not dynamic shows its items as they are: the placeholders of value 1.
    menu.SetDynamic(false);
    menu.SetChanged(true);
    menu.Prepare();
    EXPECT_EQ(Texts(Entries(menu.ToolkitMenu())), (std::vector<std::string>{"1", "--", "1", "--"}));
    command.Unregister();
}

TEST_F(JuceMenus, CommandItemsFollowTheirCommandAndPostTheCommandMessage) {
    XQMenu menu("commands", false);
    menu.AddCommandItem("jmenu_later");
    menu.AddSeparator();
    menu.AddCheckItem("Loop", true);
    menu.AddMessageItem("Ping", new XMessage(4242), &recorder_);
    menu.Prepare();
    std::vector<Entry> entries = Entries(menu.ToolkitMenu());
    ASSERT_EQ(Texts(entries), (std::vector<std::string>{"jmenu_later - NA", "--", "Loop", "Ping"}));
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_TRUE(entries[2].ticked);
    EXPECT_FALSE(entries[2].enabled) << "a check item shows its mark but cannot be chosen";
    EXPECT_TRUE(entries[3].enabled);

    CountingCommand command("Later");
    ASSERT_TRUE(command.Register("jmenu_later", "", true));
    menu.Prepare();
    entries = Entries(menu.ToolkitMenu());
    EXPECT_EQ(entries[0].text, "Later");
    EXPECT_TRUE(entries[0].enabled);

    // The application runs the command named by the one command message.
    Choose(menu, {juce::KeyPress::downKey, juce::KeyPress::returnKey});
    Dispatch();
    EXPECT_EQ(command.runs, 1);

    Choose(menu, {juce::KeyPress::upKey, juce::KeyPress::returnKey});
    Dispatch();
    EXPECT_EQ(recorder_.Count(4242), 1);

    menu.RemoveCommandItem("jmenu_later");
    menu.Prepare();
    EXPECT_EQ(menu.Items().size(), 3u);
    // JUCE shows no separator at the top of a menu.
    EXPECT_EQ(Texts(Entries(menu.ToolkitMenu())), (std::vector<std::string>{"Loop", "Ping"}));
    command.Unregister();
}

}  // namespace

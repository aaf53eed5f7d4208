// Popup menus: command, message, check, submenu and parameter items; dynamic parameter
// menus and value trees; removing command items; popping up without blocking.
#include "qt/views/XQMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>

#include <string>

#include "ParamTestSupport.h"
#include "QtViewTestSupport.h"

#include "core/XApplication.h"
#include "core/XCommand.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "editions/XQtEdition.h"
#include "qt/views/XQtAppGlue.h"

namespace {

// Builds XQMenu objects from the different item kinds, opens them and checks the resulting
// QActions and the effect of choosing them. A menu holds items, and AboutToOpen turns them into
// actions with current labels, check marks and enabled states, so the tests call it before reading
// actions. An entry is chosen by triggering its action or by passing its index to ItemActivated.
// Parameter values change at once, whereas command and message items go through the application's
// messages and need Dispatch before the result is checked.
XQtApplication& App() {
    return th::test::FrameworkApp("menus");
}

// Runs three rounds so that a message which leads to another is also handled before the caller
// checks its counters.
void Dispatch() {
    th::test::DispatchRounds(App(), 3);
}

XParamDesc IntDesc(const char* name, double min, double max) {
    return th::test::ParamRow(name, kXUnitInteger, min, max);
}

// The menu asks for enabled and checked when it opens, so a test sets them beforehand. The label
// pointer is kept, not copied, and must outlive the command.
class CountingCommand : public XCommand {
public:
    explicit CountingCommand(const char* label) : label_(label) {}
    void Execute(XMessage*) override { ++runs; }
    const char* Label() override { return label_; }
    bool CanExecute(XMessage*) override { return enabled; }
    bool IsChecked() override { return checked; }
    int runs = 0;
    bool enabled = true;
    bool checked = false;

private:
    const char* label_;
};

std::vector<QString> Labels(const XQMenu& menu) {
    std::vector<QString> out;
    for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? QString("--") : a->text());
    return out;
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override { App(); }
};

// The range 0 to 3 gives four entries, labelled with the application's own translation of each
// value. The minimum is 0, so the entry index equals the value it sets.
TEST_F(Menus, DynamicParameterMenuShowsAndSetsValues) {
    const XParamDesc desc = IntDesc("choice", 0, 3);
    XNumericParam choice(&desc);
    choice.SetValue(1, false);
    XQMenu menu(nullptr, "m", false);
    menu.AddParamItems(&choice, true, false, "Choice");
    EXPECT_TRUE(menu.IsDynamic());
    menu.AboutToOpen();
    ASSERT_EQ(menu.actions().size(), 4);
    for (int i = 0; i < 4; ++i) {
        XString expected;
        App().Translate(expected, &choice, float(i));
        EXPECT_EQ(menu.actions()[i]->text(), QString(expected.CStr()));
        EXPECT_EQ(menu.actions()[i]->isChecked(), i == 1) << i;
    }
    menu.actions()[2]->trigger();
    EXPECT_EQ(choice.Value(), 2);
    // A dynamic menu rebuilds at each opening and shows the new state.
    menu.AboutToOpen();
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_FALSE(menu.actions()[1]->isChecked());
    menu.ItemActivated(3);
    EXPECT_EQ(choice.Value(), 3);
    menu.ItemActivated(9);  // past the end: nothing
    EXPECT_EQ(choice.Value(), 3);
}

// The part before the colon names the submenu. Masking with 3 keeps the index inside the four
// texts.
const char* GroupedText(XParam*, double value, void*) {
    static const char* texts[] = {"A:x", "A:y", "B:z", "plain"};
    return texts[static_cast<int>(value) & 3];
}

// Values 0 and 1 share the prefix A and 2 has the prefix B, while 3 has no colon and stays at the
// top level, so four values show as three entries.
TEST_F(Menus, ValueTreeGroupsValuesIntoSubmenus) {
    // Static, so that the pointer stored in the descriptor stays valid for as long as the
    // parameter may use it.
    static XParamCallbacks callbacks;
    callbacks.text = &GroupedText;
    XParamDesc desc = IntDesc("grouped", 0, 3);
    desc.callbacks = &callbacks;
    XNumericParam grouped(&desc);
    QWidget parent;
    XQMenu menu(&parent, "tree", false);
    XMessage attrs(0);
    attrs.AddBool("valuetree", true);
    attrs.AddBool("dynamic", true);
    attrs.AddInt32("maxItemsPerColumn", 12);
    menu.Configure(attrs);
    menu.AddParamItems(&grouped, true, false, nullptr);
    menu.AboutToOpen();
    ASSERT_EQ(menu.ShownItems().size(), 3u);
    EXPECT_EQ(Labels(menu), (std::vector<QString>{"A", "B", "plain"}));
    ASSERT_TRUE(menu.ShownItems()[0]->HasSubmenu());
    auto* a = static_cast<XQMenu*>(menu.ShownItems()[0]->Submenu());
    EXPECT_EQ(a->Items().size(), 2u);
    EXPECT_EQ(a->MaxItemsPerColumn(), 12);
    // The submenu already holds its two items, but its actions appear after its own opening.
    // Action 1 is then A:y, value 1.
    a->AboutToOpen();
    ASSERT_EQ(a->actions().size(), 2);
    a->actions()[1]->trigger();
    EXPECT_EQ(grouped.Value(), 1);
    EXPECT_EQ(menu.ShownItems()[1]->Submenu()->Items().size(), 1u);
}

// An on/off parameter gives one checkable entry that flips the value, here from 1 to 0, instead of
// one entry per value.
TEST_F(Menus, OnOffParametersAndLargeRanges) {
    XParamDesc onOffDesc = IntDesc("power", 0, 1);
    onOffDesc.unit = kXUnitOnOff;
    XNumericParam power(&onOffDesc);
    power.SetValue(1, false);
    XQMenu menu(nullptr, "onoff", false);
    menu.AddParamItems(&power, false, false, "Power");
    menu.AboutToOpen();
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    menu.actions()[0]->trigger();
    EXPECT_EQ(power.Value(), 0);
    menu.AboutToOpen();
    EXPECT_FALSE(menu.actions()[0]->isChecked());

    // With 2000 values the range is too large to list: the fixed menu gets no items and the
    // dynamic one opens empty.
    const XParamDesc wide = IntDesc("wide", 0, 1999);
    XNumericParam big(&wide);
    XQMenu fixed(nullptr, "big", false);
    fixed.AddParamItems(&big, false, false, nullptr);
    EXPECT_TRUE(fixed.Items().empty());
    XQMenu dynamic(nullptr, "bigdyn", false);
    dynamic.AddParamItems(&big, true, false, nullptr);
    dynamic.AboutToOpen();
    EXPECT_TRUE(dynamic.actions().isEmpty());

    // Several value items of a small range, with "no check".
    const XParamDesc small = IntDesc("small", 5, 7);
    XNumericParam three(&small);
    XQMenu values(nullptr, "values", false);
    values.AddParamItems(&three, false, true, nullptr);
    values.AddSeparator();
    values.AboutToOpen();
    // Three values and the separator make four actions. Entries count from the minimum, so index 2
    // sets 5 + 2 = 7.
    EXPECT_EQ(values.actions().size(), 4);
    EXPECT_FALSE(values.actions()[0]->isCheckable());
    values.actions()[2]->trigger();
    EXPECT_EQ(three.Value(), 7);

    XQMenu configured(nullptr, "c", true);
    configured.Configure(XMessage(0));
    EXPECT_TRUE(configured.IsDynamic());

    XQMenu missing(nullptr, "missing", false);
    // An unknown path still adds an item, whose label reports the problem instead of showing the
    // given text.
    missing.AddParamByPath("no\\such\\param", false, false, "x");
    EXPECT_EQ(MenuItemLabel(*missing.Items()[0]), QString("param not found"));
}

// An unknown command name keeps its place as a disabled entry, so the indexes of the other entries
// do not shift.
TEST_F(Menus, CommandItemsRunThroughTheCommandMessage) {
    CountingCommand a("Alpha"), b("Beta"), c("Gamma");
    ASSERT_TRUE(a.Register("menutest_a", "ctrl+shift+a", true));
    ASSERT_TRUE(b.Register("menutest_b", "", true));
    ASSERT_TRUE(c.Register("menutest_c", "", true));
    c.checked = true;
    b.enabled = false;
    XQMenu menu(nullptr, "cmds", false);
    menu.AddCommandItem("menutest_a");
    menu.AddCommandItem("menutest_b");
    menu.AddCommandItem("menutest_c");
    menu.AddCommandItem("menutest_none");
    menu.AboutToOpen();
    EXPECT_EQ(Labels(menu), (std::vector<QString>{"Alpha", "Beta", "Gamma", "menutest_none - NA"}));
    EXPECT_FALSE(menu.actions()[1]->isEnabled());
    EXPECT_FALSE(menu.actions()[3]->isEnabled());
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_FALSE(menu.actions()[0]->shortcut().isEmpty());

    // Removing an entry takes exactly that entry; the others keep running their own items.
    menu.RemoveCommandItem("menutest_b");
    EXPECT_EQ(menu.Items().size(), 3u);
    EXPECT_EQ(Labels(menu), (std::vector<QString>{"Alpha", "Gamma", "menutest_none - NA"}));
    // Index 1 was Beta before the removal and is Gamma now. Checking both counters shows that the
    // action runs its own item and not one found by an old index.
    menu.actions()[1]->trigger();
    Dispatch();
    EXPECT_EQ(c.runs, 1);
    EXPECT_EQ(b.runs, 0);
    menu.ItemActivated(0);
    Dispatch();
    EXPECT_EQ(a.runs, 1);
    // Reopened, the entries are still right.
    menu.AboutToOpen();
    menu.actions()[1]->trigger();
    Dispatch();
    EXPECT_EQ(c.runs, 2);
    EXPECT_EQ(b.runs, 0);
}

struct Receiver : XHandler {
    Receiver() : XHandler("menureceiver") {}
    void MessageReceived(XMessage* m) override { whats.push_back(m->What()); }
    std::vector<int32> whats;
};

// The message reaches its receiver through the application, so the receiver is added as a handler
// first and, being a local, removed before the test ends.
TEST_F(Menus, MessageCheckAndSubmenuItems) {
    Receiver receiver;
    App().AddHandler(&receiver);
    XQMenu menu(nullptr, "mixed", false);
    menu.AddMessageItem("Send", new XMessage(4242), &receiver);
    menu.AddCheckItem("Check", true);
    menu.AboutToOpen();
    EXPECT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    menu.actions()[0]->trigger();
    Dispatch();
    EXPECT_EQ(receiver.whats, std::vector<int32>{4242});
    XMenuItem* check = menu.Items()[1];
    // Changing the item does not count on the existing action; the new state is checked after the
    // next opening.
    check->Select(false);
    menu.AboutToOpen();
    EXPECT_FALSE(menu.actions()[1]->isChecked());

    // A submenu item without a submenu has nothing to open and so is disabled.
    XSubMenuItem empty("None", nullptr, kQtMenuEdition);
    EXPECT_FALSE(empty.IsEnabled(nullptr));
    EXPECT_EQ(XSeparatorMenuItem().Kind(), kXMenuSeparator);
    EXPECT_TRUE(XSeparatorMenuItem().IsDecoration());
    EXPECT_FALSE(check->IsDecoration());
    App().RemoveHandler(&receiver);
}

// Without a parent widget there is nothing to place the menu against, so the orphan stays hidden.
// With a parent the call returns while the menu is still showing.
TEST_F(Menus, PopupsOpenWithoutBlocking) {
    XQMenu orphan(nullptr, "orphan", false);
    orphan.AddCheckItem("x", false);
    orphan.PopupFromParent(QPoint(10, 10));
    EXPECT_FALSE(orphan.isVisible());

    QWidget parent;
    parent.resize(200, 100);
    parent.show();
    XQMenu menu(&parent, "ctx", false);
    menu.AddCheckItem("one", false);
    menu.AddCheckItem("two", true);
    EXPECT_NEAR(menu.windowOpacity(), 0.9, 0.01);
    // The point is relative to the parent, and a position left of the screen is moved back to x 0
    // or more. Popping up also fills the actions, so no separate AboutToOpen is needed.
    menu.PopupFromParent(QPoint(-50, 5));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    EXPECT_GE(menu.pos().x(), 0);
    menu.hide();
    EXPECT_LE(menu.LayoutHeight(), 768);
}

}  // namespace

// The popup menu control: template keys (pictures, style words, colours), the menu built
// from the bound parameter (fixed and dynamic, on/off parameters), the title that follows
// the parameter, presses that open the menu, and the plain, fancy and picture looks.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>

#include <memory>

#include "ParamTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XQMenu.h"
#include "qt/widgets/XWidgetControls.h"
#include "qt/widgets/XPopupMenu.h"

namespace {

using th::test::SameColor;

// Checks XPopupMenu from its template message to its pixels. A message from Attrs goes through
// Configure, SetParam binds one of the fixture's parameters, and adding the control to the
// background view builds its menu. From then on, triggering a menu action writes the parameter and
// the title follows its value. Opening the menu and changing the on/off parameter finish in the
// event loop, so those tests dispatch events until the result appears. Tests that only read
// settings keep the control on the stack and never attach it.
XMessage Attrs(const XRect& frame) {
    XMessage m(0);
    m.AddRect("frame", frame);
    m.AddColor("forecolor", XColor(0, 0, 0, 255));
    m.AddColor("backcolor", XColor(0, 0, 255, 255));
    return m;
}

// The base class supplies the background view that controls are attached to, and Shown and At for
// taking and sampling a picture of the host.
class PopupMenus : public th::test::WidgetHost {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, so the base one is called explicitly, before
        // anything else is made.
        WidgetHost::SetUp();
        // The range 0..3 in whole steps gives a menu of four entries, whose index equals the
        // parameter value.
        desc = th::test::ParamRow("popchoice", kXUnitInteger, 0, 3);
        choice = std::make_unique<XNumericParam>(&desc);
        onOffDesc = th::test::ParamRow("poponoff", kXUnitOnOff, 0, 1);
        onOff = std::make_unique<XNumericParam>(&onOffDesc);
    }
    // Returns the entry texts in menu order, or an empty list when the control has no menu.
    std::vector<QString> Entries(XPopupMenu* popup) {
        std::vector<QString> out;
        XQMenu* menu = popup->ContextMenu();
        if (!menu) return out;
        // Called by hand because the menu is not really opened here; entries that are made at
        // opening time are then in the list too.
        menu->AboutToOpen();
        for (QAction* a : menu->actions()) out.push_back(a->text());
        return out;
    }
    // Expected texts come from the application's own translation of the value, so the tests do not
    // depend on how a unit is worded.
    QString Text(XParam* p, float v) {
        XString s;
        th::test::WidgetApp().Translate(s, p, v);
        return QString::fromUtf8(s.CStr());
    }
    // The descriptors are declared before the parameters that point at them. Members are destroyed
    // in reverse order, so each parameter goes before its descriptor.
    XParamDesc desc;
    XParamDesc onOffDesc;
    std::unique_ptr<XNumericParam> choice;
    std::unique_ptr<XNumericParam> onOff;
};

TEST_F(PopupMenus, StyleWordsAndColours) {
    // Style words are separated by commas and matched without regard to case: "NOFRAME" works,
    // while a space joins two words into one unknown word that changes nothing. The empty string
    // shows the defaults.
    struct Case {
        const char* style;
        bool frame, title, arrow, fancy, nodraw;
    } cases[] = {
        {"noTitle,noarrow", true, false, false, false, false},
        {"NOFRAME", false, true, true, false, false},
        {"fancyRender", true, true, true, true, false},
        {"nodraw", true, true, true, false, true},
        {"noTitle noarrow", true, true, true, false, false},  // one word that matches nothing
        {"", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        // A new control for each case, so a flag switched by one style cannot carry over into the
        // next.
        XPopupMenu popup;
        XMessage m = Attrs(XRect(0, 0, 100, 20));
        m.AddString("style", c.style);
        popup.Configure(m);
        EXPECT_EQ(popup.HasFrame(), c.frame) << c.style;
        EXPECT_EQ(popup.DrawsTitle(), c.title) << c.style;
        EXPECT_EQ(popup.HasArrow(), c.arrow) << c.style;
        EXPECT_EQ(popup.IsFancy(), c.fancy) << c.style;
        EXPECT_EQ(popup.IsNoDraw(), c.nodraw) << c.style;
        // No "color1": the body is the background; no lit colour: the body again.
        EXPECT_EQ(popup.BodyColor(), XColor(0, 0, 255, 255));
        EXPECT_EQ(popup.LitColor(), XColor(0, 0, 255, 255));
        // With no "color3" the title takes the fore colour.
        EXPECT_EQ(popup.TextColorOfTitle(), XColor(0, 0, 0, 255));
    }
    XPopupMenu popup;
    XMessage m = Attrs(XRect(0, 0, 100, 20));
    // The four colours all differ, so a key stored in the wrong place would show up in the checks
    // below.
    m.AddColor("color1", XColor(1, 2, 3, 255));
    m.AddColor("color2", XColor(4, 5, 6, 255));
    m.AddColor("color3", XColor(7, 8, 9, 255));
    m.AddColor("textlitcolor", XColor(10, 11, 12, 255));
    popup.Configure(m);
    EXPECT_EQ(popup.BodyColor(), XColor(1, 2, 3, 255));
    EXPECT_EQ(popup.LitColor(), XColor(4, 5, 6, 255));
    EXPECT_EQ(popup.TextColorOfTitle(), XColor(7, 8, 9, 255));
    EXPECT_EQ(popup.LitTextColor(), XColor(10, 11, 12, 255));
}

TEST_F(PopupMenus, PicturesSizeTheFrameAndFancyDropsThem) {
    th::test::AddPicture("popnormal.png", 40, 12, QColor(0, 200, 0));
    XPopupMenu popup;
    XMessage m = Attrs(XRect(10, 10, 200, 60));
    m.AddString("imagename", "popnormal.png");
    popup.Configure(m);
    // The 40 by 12 picture replaces the size from the template but keeps its top left corner: 10 +
    // 40 = 50 and 10 + 12 = 22.
    EXPECT_EQ(popup.Frame(), XRect(10, 10, 50, 22));
    ASSERT_NE(popup.NormalPicture(), nullptr);
    // With one picture given, it serves for the pressed state as well.
    EXPECT_EQ(popup.PressedPicture(), popup.NormalPicture());

    XPopupMenu fancy;
    m.AddString("style", "fancyrender");
    fancy.Configure(m);
    EXPECT_EQ(fancy.NormalPicture(), nullptr);
    EXPECT_TRUE(fancy.IsFancy());
    // The frame still has the picture's size, so the picture is measured before the fancy style
    // lets go of it.
    EXPECT_EQ(fancy.Frame(), XRect(10, 10, 50, 22));
}

TEST_F(PopupMenus, MenuListsTheParameterValuesAndTitleFollows) {
    auto* popup = new XPopupMenu();
    popup->Configure(Attrs(XRect(10, 10, 110, 30)));
    // Binding alone builds nothing; the menu appears when the control joins a view tree.
    popup->SetParam(choice.get());
    EXPECT_EQ(popup->ContextMenu(), nullptr);  // built on attachment
    background->AddChild(popup);
    ASSERT_NE(popup->ContextMenu(), nullptr);
    const std::vector<QString> entries = Entries(popup);
    ASSERT_EQ(entries.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entries[i], Text(choice.get(), float(i)));
    EXPECT_EQ(popup->Title(), Text(choice.get(), 0));

    // Choosing an entry sets the parameter; the title follows at once.
    popup->ContextMenu()->actions()[2]->trigger();
    EXPECT_EQ(choice->Value(), 2);
    EXPECT_EQ(popup->Title(), Text(choice.get(), 2));

    // Binding another parameter while attached replaces the menu.
    QPointer<XQMenu> old(popup->ContextMenu());
    popup->SetParam(onOff.get());
    // QPointer turns null when its object is destroyed, so this shows that the old menu is deleted
    // within SetParam, not later in the event loop.
    EXPECT_TRUE(old.isNull());
    delete popup;
}

TEST_F(PopupMenus, OnOffParameterMenusListBothValues) {
    for (bool dynamic : {false, true}) {
        // Both passes share one parameter, so each starts from off.
        onOff->SetValue(0, false);
        auto* popup = new XPopupMenu();
        XMessage m = Attrs(XRect(10, 10, 110, 30));
        m.AddBool("dynamic", dynamic);
        popup->Configure(m);
        popup->SetParam(onOff.get());
        background->AddChild(popup);
        const std::vector<QString> entries = Entries(popup);
        if (!dynamic) {
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(entries[0], Text(onOff.get(), 0));
            EXPECT_EQ(entries[1], Text(onOff.get(), 1));
            popup->ContextMenu()->actions()[1]->trigger();
            // Unlike the numeric parameter, the on/off one is not expected to have changed when
            // trigger returns; events are dispatched until it has.
            ASSERT_TRUE(th::test::DispatchUntil([&] { return onOff->Value() == 1; }));
            popup->ContextMenu()->actions()[1]->trigger();  // choosing "on" again keeps it on
            // Entries stand for fixed values rather than a toggle, so the first entry has to bring
            // the value to 0 whatever it was.
            popup->ContextMenu()->actions()[0]->trigger();
            ASSERT_TRUE(th::test::DispatchUntil([&] { return onOff->Value() == 0; }));
            EXPECT_EQ(popup->Title(), Text(onOff.get(), 0));
        } else {
            // How many entries a dynamic menu has is left open; it only has to offer some once
            // AboutToOpen has run.
            EXPECT_FALSE(entries.empty());
        }
        delete popup;
    }
}

TEST_F(PopupMenus, PressOnTheEdgeOpensTheMenuAndClosingClearsPressed) {
    auto* popup = new XPopupMenu();
    popup->Configure(Attrs(XRect(10, 10, 110, 30)));
    popup->SetParam(choice.get());
    background->AddChild(popup);
    // The host has to be on screen before the press, because the menu is expected to become
    // visible.
    Shown();
    XQMenu* menu = popup->ContextMenu();
    ASSERT_NE(menu, nullptr);
    // Points are relative to the control, which is 100 by 20, so (100, 20) lies exactly on the
    // right and bottom edges, one past the last pixel.
    popup->MouseDown(XPoint(100, 20), 1);  // the right edge of the bounds counts
    EXPECT_TRUE(popup->IsPressed());
    ASSERT_TRUE(th::test::DispatchUntil([&] { return menu->isVisible(); }));
    // No events are dispatched between hiding and the check, so the pressed state has to be
    // cleared during hide itself.
    menu->hide();
    EXPECT_FALSE(popup->IsPressed());
    delete popup;

    // Without a parameter: no menu, a press only marks the control pressed.
    auto* bare = new XPopupMenu();
    bare->Configure(Attrs(XRect(10, 10, 110, 30)));
    background->AddChild(bare);
    Shown();
    EXPECT_EQ(bare->ContextMenu(), nullptr);
    bare->MouseDown(XPoint(5, 5), 1);
    EXPECT_TRUE(bare->IsPressed());
    // With no menu whose closing could end the press, the release does it.
    bare->MouseUp(XPoint(5, 5), 1);
    EXPECT_FALSE(bare->IsPressed());
    delete bare;
}

TEST_F(PopupMenus, PlainAndFancyLooks) {
    auto* plain = new XPopupMenu();
    XMessage m = Attrs(XRect(10, 10, 110, 40));
    m.AddColor("color1", XColor(0, 255, 0, 255));
    m.AddColor("color2", XColor(255, 255, 0, 255));
    plain->Configure(m);
    plain->SetParam(choice.get());
    auto* fancy = new XPopupMenu();
    XMessage f = Attrs(XRect(10, 50, 110, 80));
    // No parameter is bound to this one, so there is no value text that could cover the sample in
    // its title well.
    f.AddString("style", "fancyrender");
    fancy->Configure(f);
    background->AddChild(plain);
    background->AddChild(fancy);
    QImage image = Shown();
    EXPECT_TRUE(SameColor(At(image, 10, 10), QColor(0, 0, 0)));    // the frame in the fore colour
    // Sampled two pixels above the bottom edge at y = 40, clear of the title text and the frame
    // line.
    EXPECT_TRUE(SameColor(At(image, 50, 38), QColor(0, 255, 0)));  // the body
    // The down arrow, centred at (85, 15) of the control: its size is the font height - 6.
    EXPECT_TRUE(SameColor(At(image, 95, 24), QColor(0, 0, 0)));
    EXPECT_TRUE(SameColor(At(image, 12, 37), QColor(0, 255, 0)));
    // The fancy look: the title well and the body colour.
    EXPECT_TRUE(SameColor(At(image, 50, 65), QColor(48, 47, 37)));
    // Neither this colour nor the well's is set in f: the fancy look brings its own.
    EXPECT_TRUE(SameColor(At(image, 105, 75), QColor(49, 54, 55)));
    EXPECT_TRUE(SameColor(At(image, 10, 50), QColor(0, 0, 255)));  // corners left out
    // Pressed: the lit body colour.
    plain->MouseDown(XPoint(-50, -50), 1);  // outside: pressed without a menu
    // The earlier image is a copy of the old state, so a new one is taken to see the press.
    image = Shown();
    EXPECT_TRUE(SameColor(At(image, 50, 38), QColor(255, 255, 0)));
    delete plain;
    delete fancy;
}

TEST_F(PopupMenus, KeywordBuildsThePopupMenu) {
    // The keyword is looked up only after the controls are installed and the GUI module is
    // initialised.
    InstallWidgetControls();
    InitGuiModule();
    XView* view = CreateViewByKeyword("popupmenu");
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<XPopupMenu*>(view), nullptr);
    // The created view was never attached, so the test owns it.
    delete view;
}

}  // namespace

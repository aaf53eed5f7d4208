// Inkrail's application object, window and style in one process on the offscreen platform:
// the strips' layout, the switches the "gui" parameters drive, the routing of the LCD
// messages, the texts the program shows and its menu look.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "app/Inkrail.h"
#include "app/InkrailStyle.h"
#include "app/InkrailWindow.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XQMenu.h"
#include "core/XColorTable.h"
#include "widgets/XFillView.h"
#include "widgets/XLCDText.h"

namespace {

Inkrail& App() {
    static int argc = 1;
    static char name[] = "inkrail-test";
    static char* argv[] = {name, nullptr};
    static Inkrail* app = [] {
        auto* a = new Inkrail(argc, argv);
        a->CreateGuiParams();
        a->BuildMainWindows();
        a->RegisterCommands();
        return a;
    }();
    return *app;
}

InkrailWindow& Window() {
    return *App().MainWindow();
}

void LayOutAt(int width) {
    Window().SetWindowRect(XRect(0, 0, width, 40));
    Window().LayoutLcdFont();
}

TEST(InkrailWindow, StripsAndGridsFollowTheWidth) {
    struct Case {
        int width, fontSize, strip, cell, gridLeft;
    } cases[] = {
        {1280, 10, 426, 7, 17},  // 56 x 7 = 392 centred in 426
        {1024, 9, 340, 6, 2},    // 56 x 6 = 336 centred in 340
        {1600, 10, 532, 9, 14},
    };
    for (const Case& c : cases) {
        LayOutAt(c.width);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(Window().LcdFontSize(), c.fontSize);
        ASSERT_EQ(Window().CountLcdViews(), 3);
        for (int i = 0; i < 3; ++i) {
            const XRect strip = Window().StripFill(i)->Frame();
            EXPECT_EQ(strip.left, i * (c.strip + 1));
            EXPECT_EQ(strip.Width(), c.strip);
            EXPECT_EQ(strip.top, 3);
            EXPECT_EQ(strip.bottom, 37);
            XLCDView* grid = Window().LcdView(i);
            const XRect frame = grid->Frame();
            EXPECT_EQ(frame.left, i * (c.strip + 1) + c.gridLeft);
            EXPECT_EQ(frame.Width(), c.strip - 2 * c.gridLeft);
            EXPECT_FLOAT_EQ(grid->textWidth, float(c.cell));
            EXPECT_FALSE(grid->autoTextWidth);
            EXPECT_EQ(grid->numRows, 2u);
            EXPECT_EQ(grid->numCols, 56u);
            EXPECT_EQ(grid->numFields, 8u);
            EXPECT_TRUE(grid->brighten);
        }
        EXPECT_EQ(Window().Background()->Frame().Width(), c.width);
    }
    EXPECT_EQ(Window().LcdView(3), nullptr);
    EXPECT_EQ(Window().LcdView(-1), nullptr);
}

TEST(InkrailWindow, GuiParametersLockAndFadeTheWindow) {
    XParam* lock = FindParam("gui\\LockWindow");
    XParam* transparent = FindParam("gui\\IsTransparent");
    ASSERT_TRUE(lock && transparent);
    // First start: unlocked and translucent.
    EXPECT_TRUE(Window().Switches().movable);
    EXPECT_NEAR(Window().windowOpacity(), 0.8, 0.01);

    lock->SetValue(1, true);
    EXPECT_FALSE(Window().Switches().movable);
    lock->SetValue(0, true);
    EXPECT_TRUE(Window().Switches().movable);
    transparent->SetValue(0, true);
    EXPECT_NEAR(Window().windowOpacity(), 1.0, 0.01);
    transparent->SetValue(1, true);
    EXPECT_NEAR(Window().windowOpacity(), 0.8, 0.01);
}

TEST(InkrailWindow, MenuHoldsTheCommandsAndSwitches) {
    Window().BuildMainMenu();
    ASSERT_NE(Window().MainMenu(), nullptr);
    Window().MainMenu()->PreparedSize();
    QStringList texts;
    for (QAction* action : Window().MainMenu()->actions())
        if (!action->isSeparator()) texts << action->text();
    for (const char* text : {"Snap To Top", "Lock Position", "Transparent", "About", "Quit"})
        EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8(text)))
            << text << " in " << texts.join('|').toStdString();
}

TEST(InkrailApplication, LcdMessagesReachTheGridOfTheirUnit) {
    LayOutAt(1280);
    XMessage text(kXMsgLCDText);
    text.AddString("lcd_text", "Hello");
    text.AddInt32("row", 1);
    text.AddInt32("col", 3);
    text.AddInt32("surfaceIndex", 2);
    App().MessageReceived(&text);
    XMessage lost(kXMsgLCDText);  // no such unit: dropped
    lost.AddString("lcd_text", "Lost");
    lost.AddInt32("row", 0);
    lost.AddInt32("col", 0);
    lost.AddInt32("surfaceIndex", 5);
    App().MessageReceived(&lost);
    App().DispatchNow();
    EXPECT_EQ(Window().LcdView(2)->RowText(1).substr(3, 5), "Hello");
    EXPECT_EQ(Window().LcdView(0)->RowText(1).find("Hello"), std::string::npos);

    // 'cols' passes on, then the cell width follows: floor(392 / 40) = 9.
    XMessage cols(kXMsgLCDCols);
    cols.AddInt32("numLCDCols", 40);
    cols.AddInt32("surfaceIndex", 0);
    App().MessageReceived(&cols);
    App().DispatchNow();
    EXPECT_EQ(Window().LcdView(0)->numCols, 40u);
    EXPECT_FLOAT_EQ(Window().LcdView(0)->textWidth, 9.0f);

    // A 400-pixel grid gets 10; no columns give no new width.
    XRect frame = Window().LcdView(1)->Frame();
    frame.right = frame.left + 400;
    Window().LcdView(1)->SetFrame(frame);
    XMessage cols1(kXMsgLCDCols);
    cols1.AddInt32("numLCDCols", 40);
    cols1.AddInt32("surfaceIndex", 1);
    App().MessageReceived(&cols1);
    App().DispatchNow();
    EXPECT_FLOAT_EQ(Window().LcdView(1)->textWidth, 10.0f);
    XMessage none(kXMsgLCDCols);
    none.AddInt32("numLCDCols", 0);
    none.AddInt32("surfaceIndex", 1);
    App().MessageReceived(&none);
    App().DispatchNow();
    EXPECT_FLOAT_EQ(Window().LcdView(1)->textWidth, 10.0f);
}

TEST(InkrailApplication, TextsAndVersion) {
    EXPECT_STREQ(App().VersionText(), "v1.01");
    EXPECT_STREQ(Inkrail::PortErrorText("USB Audio Device [6]").CStr(),
                 "Unable to connect to the ZR-5150...\r\n\r\nEnsure the ZR-5150 is connected and running, and no "
                 "other applications are using: \"USB Audio Device [6].\"");
    EXPECT_NE(std::string(Inkrail::PortErrorText("").CStr()).find("\"[MIDI Port].\""), std::string::npos);
}

TEST(InkrailApplication, MissingColourFileGivesTheFourDefaults) {
    SetSystemFolder("/nonexistent-system-folder");
    EXPECT_NE(App().LoadGlobalColors(), kXOk);
    XColor colour;
    ASSERT_EQ(GlobalColorTable().GetColor("genPopupTextLitColor", colour), kXOk);
    EXPECT_EQ(colour, XColor(192, 176, 107, 255));
    ASSERT_EQ(GlobalColorTable().GetColor("genButtonTextColor", colour), kXOk);
    EXPECT_EQ(colour, XColor(205, 205, 205, 255));
}

TEST(InkrailApplication, SnapCommandsMoveTheWindowToTheScreensEdges) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Window().SetWindowRect(XRect(100, 100, 500, 140));
    struct Case {
        int edge;
        int left, top;
    } cases[] = {
        {3, screen.left(), 100},
        {2, screen.left() + screen.width() - 400, 100},
        {0, screen.left() + screen.width() - 400, screen.top()},
        {1, screen.left() + screen.width() - 400, screen.bottom() - 40},
    };
    for (const Case& c : cases) {
        SnapWindowCommand command("snap", c.edge, &Window());
        command.Execute(nullptr);
        const XRect frame = Window().Frame();
        EXPECT_EQ(frame.left, c.left) << c.edge;
        EXPECT_EQ(frame.top, c.top) << c.edge;
        EXPECT_EQ(frame.Width(), 400);
        EXPECT_EQ(frame.Height(), 40);
    }
}

TEST(InkrailStyle, MenusGetTheProgramsLook) {
    InkrailStyle style;
    EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuScrollerHeight), 25);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuHMargin), 0);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuBarItemSpacing), 20);
    EXPECT_EQ(style.styleHint(QStyle::SH_Menu_SubMenuPopupDelay), 100);
    EXPECT_EQ(style.styleHint(QStyle::SH_Menu_Scrollable), 0);
    EXPECT_EQ(style.styleHint(QStyle::SH_Menu_MouseTracking), 1);

    QMenu menu;
    style.polish(&menu);
    EXPECT_EQ(menu.palette().color(QPalette::Highlight), QColor(100, 100, 180));
    EXPECT_NEAR(menu.windowOpacity(), 0.93, 0.01);
    EXPECT_EQ(menu.font().family(), QStringLiteral("Arial"));

    // An active item on the highlight, an idle one on the button grey, a separator's two lines.
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionMenuItem item;
    item.palette = menu.palette();
    item.font = menu.font();
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QStringLiteral("Quit");
    item.state = QStyle::State_Enabled | QStyle::State_Selected;
    item.rect = QRect(0, 0, 200, 20);
    style.drawControl(QStyle::CE_MenuItem, &item, &painter);
    item.state = QStyle::State_Enabled;
    item.rect = QRect(0, 20, 200, 20);
    style.drawControl(QStyle::CE_MenuItem, &item, &painter);
    item.menuItemType = QStyleOptionMenuItem::Separator;
    item.rect = QRect(0, 40, 200, 20);
    style.drawControl(QStyle::CE_MenuItem, &item, &painter);
    painter.end();
    EXPECT_EQ(QColor(image.pixel(190, 2)), QColor(100, 100, 180));
    EXPECT_EQ(QColor(image.pixel(190, 22)), QColor(180, 180, 180));
    EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(80, 80, 80));
    EXPECT_EQ(QColor(image.pixel(100, 51)), QColor(210, 210, 210));
}

}  // namespace

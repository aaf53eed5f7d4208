// Inkrail's application object, window and style in one process on the offscreen platform:
// the strips' layout, the switches the "gui" parameters drive, the routing of the LCD
// messages, the texts the program shows, its colours, its LCD font, its dialogs' contrast and
// its menu look.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/Inkrail.h"
#include "app/InkrailStyle.h"
#include "app/InkrailWindow.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "FileSupport.h"
#include "TestRoot.h"
#include "core/XParam.h"
#include "platform/Paths.h"
#include "models/XColorTable.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQDialog.h"
#include "qt/views/XQMenu.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XLCDText.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

// Qt allows one application object in a process, so the tests share this one, built on the first
// call. Switches, sizes and texts a test sets on it are still there for the next test.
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

// The window rectangle comes first, because the font size, strips and cells are worked out from
// the width it sets.
void LayOutAt(int width) {
    Window().SetWindowRect(XRect(0, 0, width, 40));
    Window().LayoutLcdFont();
}

// Three strips share the width less two one-pixel gaps: (1280 - 2) / 3 = 426 and (1024 - 2) / 3 =
// 340, rounded down. A cell is the strip over 56 columns, rounded down, and the grid is centred in
// what is left. At 1600 the strip is 532, the cell 9 and the margin (532 - 504) / 2 = 14.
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
            // Strips repeat at their width plus the one-pixel gap: 0, 427 and 854 at width 1280,
            // where the last one ends exactly at 854 + 426 = 1280.
            EXPECT_EQ(strip.left, i * (c.strip + 1));
            EXPECT_EQ(strip.Width(), c.strip);
            EXPECT_EQ(strip.top, 3);
            EXPECT_EQ(strip.bottom, 37);
            XLCDView* grid = Window().LcdView(i);
            const XRect frame = grid->Frame();
            EXPECT_EQ(frame.left, i * (c.strip + 1) + c.gridLeft);
            // The margin is the same on both sides, so the grid holds whole cells only: 426 - 2 x
            // 17 = 392, which is 56 x 7.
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
    // An index past either end gives null, so callers can ask for a unit that does not exist.
    EXPECT_EQ(Window().LcdView(3), nullptr);
    EXPECT_EQ(Window().LcdView(-1), nullptr);
}

// The first checks read the values the program starts with, so they rely on no earlier test having
// changed the shared window. The test ends with both parameters back at those values.
TEST(InkrailWindow, GuiParametersLockAndFadeTheWindow) {
    XParam* lock = FindParam("gui\\LockWindow");
    XParam* transparent = FindParam("gui\\IsTransparent");
    ASSERT_TRUE(lock && transparent);
    // First start: unlocked and translucent.
    EXPECT_TRUE(Window().Switches().movable);
    EXPECT_NEAR(Window().windowOpacity(), 0.8, 0.01);

    // The window follows the parameter within the SetValue call: the switch is read straight after
    // it with no dispatch in between.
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
    // The menu is prepared before its actions are read. The texts are then joined with a bar,
    // which keeps a searched phrase from matching across the end of one item and the start of the
    // next.
    Window().MainMenu()->PreparedSize();
    QStringList texts;
    for (QAction* action : Window().MainMenu()->actions())
        if (!action->isSeparator()) texts << action->text();
    for (const char* text : {"Snap To Top", "Lock Position", "Transparent", "About", "Quit"})
        EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8(text)))
            << text << " in " << texts.join('|').toStdString();
}

// Each message goes in through the application, which picks the grid by "surfaceIndex". The grids
// are read only after DispatchNow() has delivered what was passed on. Width 1280 is set first
// because the sums below need grids of 392 pixels.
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
    // The five letters are looked for from column 3, where the message put them. Unit 0 is read as
    // well, to show that the text did not reach another grid.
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
    // The right edge is exclusive, so adding 400 to the left gives a width of 400, and 400 / 40
    // columns comes out at exactly 10.
    frame.right = frame.left + 400;
    Window().LcdView(1)->SetFrame(frame);
    XMessage cols1(kXMsgLCDCols);
    cols1.AddInt32("numLCDCols", 40);
    cols1.AddInt32("surfaceIndex", 1);
    App().MessageReceived(&cols1);
    App().DispatchNow();
    EXPECT_FLOAT_EQ(Window().LcdView(1)->textWidth, 10.0f);
    XMessage none(kXMsgLCDCols);
    // Zero columns offer nothing to divide the width by, so the cell keeps the 10 pixels from the
    // message before.
    none.AddInt32("numLCDCols", 0);
    none.AddInt32("surfaceIndex", 1);
    App().MessageReceived(&none);
    App().DispatchNow();
    EXPECT_FLOAT_EQ(Window().LcdView(1)->textWidth, 10.0f);
}

TEST(InkrailApplication, TextsAndVersion) {
    EXPECT_STREQ(App().VersionText(), "v1.01");
    // The device name is set inside the quotes with the full stop after it. An empty name is
    // replaced by "[MIDI Port]", so the sentence never shows bare quotes.
    EXPECT_STREQ(Inkrail::PortErrorText("USB Audio Device [6]").CStr(),
                 "Unable to connect to the ZR-5150...\r\n\r\nEnsure the ZR-5150 is connected and running, and no "
                 "other applications are using: \"USB Audio Device [6].\"");
    EXPECT_NE(std::string(Inkrail::PortErrorText("").CStr()).find("\"[MIDI Port].\""), std::string::npos);
}

// The load reports a failure, yet the table must still answer with usable colours. The system
// folder stays pointed at the missing path afterwards, so a test that needs the real one has to
// set it itself.
TEST(InkrailApplication, MissingColourFileGivesTheFourDefaults) {
    SetSystemFolder("/nonexistent-system-folder");
    EXPECT_NE(App().LoadGlobalColors(), kXOk);
    XColor colour;
    ASSERT_EQ(GlobalColorTable().GetColor("genPopupTextLitColor", colour), kXOk);
    EXPECT_EQ(colour, XColor(192, 176, 107, 255));
    ASSERT_EQ(GlobalColorTable().GetColor("genButtonTextColor", colour), kXOk);
    EXPECT_EQ(colour, XColor(205, 205, 205, 255));
}

// The cases run in sequence on one window, each starting where the last one left it. Edges 3 and 2
// change only the left side, so the top stays at 100; edges 0 and 1 change only the top, so the
// window stays at the right. The sums use left() + width(), because QRect::right() is one less
// than that.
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
        // Flush with the bottom edge: the window's last row is the screen's last row.
        {1, screen.left() + screen.width() - 400, screen.top() + screen.height() - 40},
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

// A plain menu item of the menu's palette and font.
QStyleOptionMenuItem MenuItem(const QMenu& menu, const char* text, QStyle::State state, const QRect& rect) {
    // Palette and font are copied here, so the menu has to be polished by the style before this is
    // called. Callers set the check fields themselves afterwards.
    QStyleOptionMenuItem item;
    item.palette = menu.palette();
    item.font = menu.font();
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QString::fromUtf8(text);
    item.state = state;
    item.rect = rect;
    return item;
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
    // Polishing writes the style's palette, opacity and font into the menu; the items drawn below
    // take their colours from it.
    style.polish(&menu);
    EXPECT_EQ(menu.palette().color(QPalette::Highlight), QColor(100, 100, 180));
    EXPECT_NEAR(menu.windowOpacity(), 0.93, 0.01);
    EXPECT_EQ(menu.font().family(), QStringLiteral("Arial"));

    // An active item on the highlight, an idle one on the button grey, a separator's two lines.
    QImage image(200, 60, QImage::Format_RGB32);
    // White is none of the colours expected below, so a part the style leaves unpainted fails the
    // check.
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionMenuItem item =
        MenuItem(menu, "Quit", QStyle::State_Enabled | QStyle::State_Selected, QRect(0, 0, 200, 20));
    style.drawControl(QStyle::CE_MenuItem, &item, &painter);
    item.state = QStyle::State_Enabled;
    item.rect = QRect(0, 20, 200, 20);
    style.drawControl(QStyle::CE_MenuItem, &item, &painter);
    item.menuItemType = QStyleOptionMenuItem::Separator;
    item.rect = QRect(0, 40, 200, 20);
    style.drawControl(QStyle::CE_MenuItem, &item, &painter);
    painter.end();
    // Column 190 lies far to the right of the short text, so it shows the bare body of the item.
    // Rows 2 and 22 fall in the first and second 20-pixel items.
    EXPECT_EQ(QColor(image.pixel(190, 2)), QColor(100, 100, 180));
    EXPECT_EQ(QColor(image.pixel(190, 22)), QColor(180, 180, 180));
    // The separator covers rows 40 to 59: its dark line is on the middle row, 50, and the light
    // one directly below it.
    EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(80, 80, 80));
    EXPECT_EQ(QColor(image.pixel(100, 51)), QColor(210, 210, 210));
}

// ---- colours, the LCD font and the dialogs from the System folder ---------------------------

namespace fs = std::filesystem;

// The build's System folder (the skin, the colour file and the renamed LCD font).
const char* const kSystem = INKRAIL_SYSTEM_DIR;

// The resource manager keeps what it learned from the folder before, so it must forget that and
// drop its caches, or it would go on serving the old folder's content.
void UseSystemFolder(const std::string& folder) {
    SetSystemFolder(folder.c_str());
    XResourceManager::Global().ForgetSystemFolder();
    XResourceManager::Global().FlushCaches();
}

// The framework log from here on: its text after the mark.
class LogWatch {
public:
    // The log is opened if nobody has done so, and written out before it is measured, so that
    // lines still waiting in memory count as text before the mark.
    LogWatch() : path_(platform::ToHostPath("log.txt").string()) {
        if (!MainLog()) OpenFrameworkLog();
        MainLog()->WriteOut();
        mark_ = th::test::ReadFileText(path_).size();
    }
    // Writes the log out again, then cuts off the part before the mark. It can be called
    // repeatedly and gives everything since the watch was made. The log may only grow meanwhile,
    // as substr() throws when the mark lies past the end.
    std::string Text() const {
        MainLog()->WriteOut();
        return th::test::ReadFileText(path_).substr(mark_);
    }

private:
    std::string path_;
    size_t mark_ = 0;
};

// WCAG relative luminance and contrast ratio.
double Luminance(const XColor& c) {
    // Undoes the sRGB curve of one channel: near black it is a straight line, above that a power.
    // The three weights add up to 1, so black gives 0 and white gives 1.
    auto channel = [](uint8 v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}
// The lighter colour always goes on top, so the order of the arguments does not matter. Results
// run from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
double Contrast(const XColor& a, const XColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function that
// returns a colour. A missing name is recorded as a failure and the test goes on.
XColor TableColour(const char* name) {
    XColor c;
    EXPECT_EQ(GlobalColorTable().GetColor(name, c), kXOk) << name;
    return c;
}

TEST(InkrailColours, ADamagedOrMissingColourFileStillGivesReadableStrips) {
    App();
    const fs::path dir = th::test::MakeTempDir("colours");
    const std::string real = th::test::ReadFileText(fs::path(kSystem) / "GlobalColors.dat");
    std::string noise(512, '\0');
    // The fixed seed gives the same 512 bytes on every run, so a failure can be repeated.
    std::mt19937 random(5150);
    for (char& c : noise) c = char(random());
    // `defaulted` lists the colours the file fails to give, which the log must name. `loaded` is a
    // separate matter: random bytes still count as a loaded file, though all four colours fall
    // back. The cut is made at the first "lcdForeColor", and that takes "lcdForeColorLit" away
    // too.
    struct Case {
        const char* name;
        std::string content;  // absent file when empty
        bool loaded;
        std::vector<const char*> defaulted;
    } cases[] = {
        {"missing", "", false, {"windowBack", "lcdBackColor", "lcdForeColor", "lcdForeColorLit"}},
        {"random bytes", noise, true, {"windowBack", "lcdBackColor", "lcdForeColor", "lcdForeColorLit"}},
        // Cut after the strips' back colour: the texts' colours are missing.
        {"cut short", real.substr(0, real.find("lcdForeColor")), true, {"lcdForeColor", "lcdForeColorLit"}},
        {"whole", real, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        fs::create_directories(folder);
        // In the "missing" case the folder exists but holds no colour file.
        if (!c.content.empty()) th::test::WriteFileText(folder / "GlobalColors.dat", c.content);
        UseSystemFolder(folder.string());
        // Without clearing, colours from the case before would still be in the table and hide that
        // this file lacks them. The log watch starts after it, so its text covers this one load.
        GlobalColorTable().Clear();
        LogWatch log;
        EXPECT_EQ(App().LoadGlobalColors() == kXOk, c.loaded);
        const std::string text = log.Text();
        for (const char* name : c.defaulted) {
            EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
        }
        if (c.defaulted.empty()) {
            EXPECT_EQ(text.find("built-in"), std::string::npos) << text;
        }
        if (!c.loaded) {
            EXPECT_NE(text.find("cannot be read"), std::string::npos) << text;
        }
        // The texts read on the strips, and the strips differ from the window around them.
        EXPECT_GE(Contrast(TableColour("lcdForeColor"), TableColour("lcdBackColor")), 4.5);
        // 4.5 is the contrast WCAG asks for between normal text and its background at level AA.
        EXPECT_GE(Contrast(TableColour("lcdForeColorLit"), TableColour("lcdBackColor")), 4.5);
        EXPECT_NE(TableColour("windowBack"), TableColour("lcdBackColor"));
    }
    // A file that lacks nothing keeps its own colours.
    EXPECT_EQ(TableColour("lcdBackColor"), XColor(8, 22, 14));
}

// A window built from the colour table as it stands, laid out and painted at a width.
std::unique_ptr<InkrailWindow> PaintedWindow(int width) {
    // A Qt widget needs the application object first. The window is separate from the shared main
    // window and ends with the caller's pointer; it is flushed so that its grids are painted
    // before anyone reads pixels.
    App();
    auto window = std::make_unique<InkrailWindow>();
    window->Open();
    window->SetWindowRect(XRect(0, 0, width, 40));
    window->LayoutLcdFont();
    window->show();
    window->FlushUpdate();
    return window;
}

TEST(InkrailWindow, BackgroundAndStripsPaintTheirTableColours) {
    UseSystemFolder(kSystem);
    GlobalColorTable().Clear();
    // Two plain colours far apart, set by hand, so each pixel read below can belong only to the
    // window or only to a strip.
    GlobalColorTable().SetColor("windowBack", XColor(200, 30, 30));
    GlobalColorTable().SetColor("lcdBackColor", XColor(30, 30, 200));
    // The offscreen screen is 800 pixels wide: strips of 266 pixels with one-pixel gaps.
    const std::unique_ptr<InkrailWindow> window = PaintedWindow(800);
    const QImage shot = window->grab().toImage();
    ASSERT_EQ(shot.width(), 800);
    const QColor back(200, 30, 30), strip(30, 30, 200);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Right and bottom edges are exclusive: a strip fills rows 3 to 36 and ends at column
        // right - 1. The samples therefore take its first and last rows and columns, and for the
        // window the rows 2 and 37 just outside.
        const XRect frame = window->StripFill(i)->Frame();
        ASSERT_EQ(frame.Width(), 266);
        // The strip's own pixels beside and around its grid, and the window's around it.
        for (int x : {frame.left, frame.left + 2, (frame.left + frame.right) / 2, frame.right - 1})
            for (int y : {3, 20, 36}) EXPECT_EQ(QColor(shot.pixel(x, y)), strip) << x << "," << y;
        for (int y : {0, 2, 37, 39}) EXPECT_EQ(QColor(shot.pixel(frame.left + 5, y)), back) << y;
        // Column frame.right is the first one past the strip. The third strip ends at 2 x 267 +
        // 266 = 800, the image's own width, so there is no gap to read after it.
        if (i < 2) {
            EXPECT_EQ(QColor(shot.pixel(frame.right, 20)), back) << "the gap after the strip";
        }
    }
}

bool HasFamily(const char* family) {
    return QFontDatabase::families().contains(QString::fromUtf8(family));
}

// Three starts are played in one process. Unloading all application fonts before each stands for a
// fresh start, while the copy in the Windows font folder stays on disk between them.
TEST(InkrailFont, EveryStartLoadsTheInstalledFontOrTheSystemFoldersOwn) {
    App();
    UseSystemFolder(kSystem);
    const fs::path copy = platform::ToHostPath(GetWindowsFolder()) / "Fonts" / "HalberdMono.ttf";
    fs::remove(copy);
    QFontDatabase::removeAllApplicationFonts();
    // If the host had this face installed, the checks below would pass without the program loading
    // anything.
    ASSERT_FALSE(HasFamily("Halberd Monospace")) << "the machine must lack the face for this test";

    // The result counts the files copied, not the faces loaded: 1 on the first start, and 0 on the
    // later ones, where the face must still be there.
    EXPECT_EQ(App().InstallCustomFonts(), 1);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(HasFamily("Halberd Monospace"));

    // The next start in the same machine root: nothing to copy, but the face is loaded.
    QFontDatabase::removeAllApplicationFonts();
    EXPECT_EQ(App().InstallCustomFonts(), 0);
    EXPECT_TRUE(HasFamily("Halberd Monospace"));

    // A damaged copy stays (it is never overwritten) and is logged; the System folder's own
    // file is loaded instead.
    QFontDatabase::removeAllApplicationFonts();
    th::test::WriteFileText(copy, "not a font");
    LogWatch log;
    EXPECT_EQ(App().InstallCustomFonts(), 0);
    EXPECT_TRUE(HasFamily("Halberd Monospace"));
    EXPECT_EQ(th::test::ReadFileText(copy), "not a font");
    EXPECT_NE(log.Text().find("HalberdMono.ttf in the Windows font folder could not be loaded"), std::string::npos)
        << log.Text();
    // The damaged copy is taken away so that a later install in the same machine root does not
    // meet it.
    fs::remove(copy);
}

// Draws each character alone in a cell and counts the inked pixels inside and outside it. This is
// done at both font sizes: 9 pixels in a 6-pixel cell at width 1024, and 10 in a 7-pixel cell at
// 1280.
TEST(InkrailFont, EveryCharacterStaysInsideItsCell) {
    App();
    UseSystemFolder(kSystem);
    if (!HasFamily("Halberd Monospace")) App().InstallCustomFonts();
    ASSERT_TRUE(HasFamily("Halberd Monospace"));
    GlobalColorTable().Clear();
    EXPECT_EQ(kXOk, App().LoadGlobalColors());
    for (int width : {1024, 1280}) {
        SCOPED_TRACE(width);
        const std::unique_ptr<InkrailWindow> window = PaintedWindow(width);
        XLCDView* grid = window->LcdView(0);
        ASSERT_TRUE(grid && grid->Font() && grid->OffscreenPort());
        EXPECT_EQ(QFontInfo(grid->Font()->QtFont()).family().toStdString(), "Halberd Monospace");
        EXPECT_EQ(grid->Font()->QtFont().pixelSize(), width <= 1024 ? 9 : 10);
        // Column 1 and not column 0, so that ink running out to the left has a cell to show up in.
        const int left = grid->ColumnLeft(1), right = grid->ColumnLeft(2);
        ASSERT_EQ(right - left, width <= 1024 ? 6 : 7);
        // The printable ASCII characters without the space, which draws nothing and would fail the
        // check for ink.
        for (int ch = 0x21; ch <= 0x7E; ++ch) {
            // The grid is emptied first, or the ink of the character before would be counted with
            // this one.
            XMessage clear(kXMsgLCDClear);
            grid->MessageReceived(&clear);
            grid->PutText(std::string(1, char(ch)).c_str(), 0, 1);
            const QImage image = grid->OffscreenPort()->Pixmap()->toImage();
            // The background is read from column 30 of the same row, where no text is put. Every
            // pixel that differs from it counts as ink.
            const QRgb back = image.pixel(grid->ColumnLeft(30) + 2, grid->RowTop(0) + 2);
            int inside = 0, outside = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != back) ++(x >= left && x < right ? inside : outside);
            EXPECT_GT(inside, 0) << char(ch) << " draws nothing";
            EXPECT_EQ(outside, 0) << char(ch) << " inks outside its " << right - left << "-pixel cell";
        }
    }
}

// Builds three dialogs under two sets of colours and measures each button's label against its
// body, both at rest and lit.
TEST(InkrailDialogs, ButtonLabelsReadOnTheirBodies) {
    App();
    // The controls have to be registered before BuildContent() runs, since the templates name them
    // by keyword.
    InstallWidgetControls();  // the template keywords, as the program enters them
    InitGuiModule();
    if (XResourceManager::Global().CountSkins() == 0) XResourceManager::Global().AddSkin("Skin1");
    // With the skin's colour file, and with the built-in colours when it is missing.
    for (const std::string& colours : {std::string(kSystem), std::string("/nonexistent-system-folder")}) {
        SCOPED_TRACE(colours);
        GlobalColorTable().Clear();
        // The folder under test serves only the colour load. The real System folder is set again
        // before the dialogs are built, because the skin lies there.
        UseSystemFolder(colours);
        (void)App().LoadGlobalColors();  // a missing table keeps the colours as they are
        UseSystemFolder(kSystem);
        XQMessageDialog ok(QStringLiteral("Can't Connect..."), QStringLiteral("text"));
        XQOkCancelDialog okCancel(QStringLiteral("c"), QStringLiteral("text"));
        XQTextEntryDialog entry(QStringLiteral("c"), QStringLiteral("text"), QStringLiteral("x"));
        int buttons = 0;
        // The three dialogs are asked for both names, and a name that a dialog lacks gives null
        // and is passed over. The count of 5 at the end allows just one such miss in six lookups,
        // so the contrast checks cannot be skipped unnoticed.
        for (XQDialog* dialog : std::initializer_list<XQDialog*>{&ok, &okCancel, &entry}) {
            dialog->BuildContent();
            for (const char* name : {"OKButton", "CancelButton"}) {
                auto* button = dynamic_cast<XButton*>(dialog->FindView(name));
                if (!button) continue;
                ++buttons;
                EXPECT_GE(Contrast(button->LabelColor(), button->DimColor()), 4.5)
                    << name << " of " << dialog->TemplateName().CStr();
                EXPECT_GE(Contrast(button->LitLabelColor(), button->LitColor()), 4.5)
                    << name << " of " << dialog->TemplateName().CStr();
            }
        }
        EXPECT_EQ(buttons, 5);
    }
}

TEST(InkrailStyle, CheckMarksTakeTheirItemsTextColour) {
    App();
    InkrailStyle style;
    QMenu menu;
    style.polish(&menu);
    struct Case {
        bool selected;
        QColor mark;  // the item's text colour
    } cases[] = {{false, QColor(0, 0, 0)}, {true, QColor(255, 255, 255)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        QImage image(200, 24, QImage::Format_RGB32);
        // Magenta shows up unpainted spots on the idle item: its red of 255 lies above the body's
        // 180, so such a pixel is counted as foreign.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        QStyleOptionMenuItem item =
            MenuItem(menu, "Lock Position",
                     QStyle::State_Enabled | (c.selected ? QStyle::State_Selected : QStyle::State_None), image.rect());
        // These three fields make the style keep a check column and draw a tick in it;
        // NonExclusive asks for a check mark and not a radio mark.
        item.menuHasCheckableItems = true;
        item.checkType = QStyleOptionMenuItem::NonExclusive;
        item.checked = true;
        style.drawControl(QStyle::CE_MenuItem, &item, &painter);
        painter.end();
        const QColor body = c.selected ? QColor(100, 100, 180) : QColor(180, 180, 180);
        // The check column: the mark's strongest pixels are the text colour, and no pixel is
        // lighter (or darker) than both body and mark.
        int near = 0, foreign = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 20; ++x) {
                const QColor p(image.pixel(x, y));
                if (p == body) continue;
                // The distance is summed over the three channels, so 60 allows about 20 in each.
                // Against a black mark, a pixel of (15, 15, 15) gives 45 and counts as mark, while
                // (30, 30, 30) gives 90 and does not.
                const int toMark = std::abs(p.red() - c.mark.red()) + std::abs(p.green() - c.mark.green()) +
                                   std::abs(p.blue() - c.mark.blue());
                if (toMark < 60) ++near;
                // Smoothed edges mix body and mark, so their red and blue must lie between those
                // of the two. On the idle item both channels may run from 0 to 180.
                const bool between =
                    (std::min(body.red(), c.mark.red()) <= p.red() && p.red() <= std::max(body.red(), c.mark.red())) &&
                    (std::min(body.blue(), c.mark.blue()) <= p.blue() &&
                     p.blue() <= std::max(body.blue(), c.mark.blue()));
                if (!between) ++foreign;
            }
        // At least five pixels must come close to the text colour; a mark drawn only in pale mixed
        // tones would not pass.
        EXPECT_GT(near, 4) << "a mark in the text colour";
        EXPECT_EQ(foreign, 0) << "no pixel of another colour in the check column";
    }
}

}  // namespace

// InkrailWindow: the LCD strips, their layout, the window switches and the context menu.
#include "InkrailWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

#include "Inkrail.h"
#include "core/XParam.h"
#include "models/XColorTable.h"
#include "qt/views/XCommandQt.h"
#include "qt/views/XFont.h"
#include "qt/views/XQMenu.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XLCDText.h"

namespace {

// Handed over when observing the two parameters; ParamChanged gets them back as userCode and tells
// the parameters apart by them.
constexpr int32 kLockCode = XFourCC("lock");
constexpr int32 kTransparentCode = XFourCC("tran");
constexpr int32 kStripHeight = 40;
constexpr int32 kStripInset = 3;
constexpr float kTransparentOpacity = 0.8f;

// A name the colour table does not know gives opaque black, so callers need no error check.
XColor TableColor(const char* name) {
    XColor colour;
    if (GlobalColorTable().GetColor(name, colour) != kXOk) colour = XColor(0, 0, 0, 255);
    return colour;
}

}  // namespace

Qt::WindowFlags InkrailWindowFlags() {
    return Qt::Window | Qt::CustomizeWindowHint | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
           Qt::WindowStaysOnTopHint;
}

// WA_OpaquePaintEvent tells Qt not to erase the window before painting. The background view
// therefore has to cover the whole bounds, which LayoutLcdFont sees to.
InkrailWindow::InkrailWindow() : XQPopupWindow(nullptr, InkrailWindowFlags()) {
    setObjectName(QStringLiteral("InkrailWindow"));
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

// The parameters hold a pointer to this window as observer, so it must leave them before it goes.
// The paths have to match those observed in BuildLayout.
InkrailWindow::~InkrailWindow() {
    for (const char* path : {"gui\\LockWindow", "gui\\IsTransparent"}) {
        if (XParam* param = FindParam("%s", path)) param->RemoveObserver(this);
    }
    // The menu is null if BuildMainMenu was never called; deleting null does nothing.
    delete menu_;
}

// The views are built once, on the first call. building_ turns away a nested call made while
// BuildLayout is still running, when built_ is not set yet.
void InkrailWindow::Open() {
    XQPopupWindow::Open();
    if (built_ || building_) return;
    building_ = true;
    BuildLayout();
    building_ = false;
    built_ = true;
}

// Places and shows the window first, then creates the views. Resize and polish events that arrive
// before the background exists find background_ null and lay out nothing; the call at the end does
// the first full layout.
void InkrailWindow::BuildLayout() {
    XWindowSwitches& switches = Switches();
    switches.movable = true;
    switches.sizable = false;
    switches.saveWindowPos = true;

    QScreen* screen = QGuiApplication::primaryScreen();
    // The strip sits at the bottom of the area that taskbars leave free. Without a screen a 1024
    // by 768 area is assumed, which puts the window at 728 to 768.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    SetWindowRect(XRect(area.left(), area.top() + area.height() - kStripHeight, area.left() + area.width(),
                        area.top() + area.height()));
    Show();

    if (QPixmap* icon = XResourceManager::Global().ImageByName("icon.png")) {
        window()->setWindowIcon(QIcon(*icon));
        window()->setWindowTitle(QStringLiteral("ZR-5150 Lumiscreen"));
    }

    if (XParam* lock = FindParam("gui\\LockWindow")) lock->AddObserver(this, kLockCode, true);
    if (XParam* transparent = FindParam("gui\\IsTransparent")) transparent->AddObserver(this, kTransparentCode, true);

    // A fill view paints with its fore colour; the back colour is set alike for the views
    // that take it from their parent.
    background_ = new XFillView();
    background_->SetForeColor(TableColor("windowBack"));
    background_->SetBackColor(TableColor("windowBack"));
    // A placeholder size, here and for the views below; LayoutLcdFont sets the real frames.
    background_->SetFrame(XRect(0, 0, 10, 10));
    AddView(background_);

    const XColor back = TableColor("lcdBackColor");
    const XColor fore = TableColor("lcdForeColor");
    const XColor lit = TableColor("lcdForeColorLit");
    // Fills and grids are listed in the same order, so index i means the same unit in strips_ and
    // grids_.
    for (int32 i = 0; i < kUnits; ++i) {
        auto* fill = new XFillView();
        fill->SetForeColor(back);
        fill->SetBackColor(back);
        fill->SetFrame(XRect(0, 0, 10, 10));
        AddView(fill);
        (void)strips_.AddItem(fill);  // a pointer list refuses only past its 2 GB limit
    }
    for (int32 i = 0; i < kUnits; ++i) {
        auto* grid = new XLCDView();
        grid->SetBackColor(back);
        grid->SetForeColor(fore);
        grid->litColor = lit;
        // 2 rows of 56 columns. PanelSysExDecoder splits its positions at 56 too, so a change of
        // the column count has to be made there as well.
        grid->numRows = kRows;
        grid->numCols = kColumns;
        grid->leftIndent = 0;
        grid->topIndent = 3;
        grid->lineSpacing = 3;
        grid->numFields = 8;
        grid->brighten = true;
        grid->SetFrame(XRect(0, 0, 10, 10));
        AddView(grid);
        (void)grids_.AddItem(grid, true);  // a new grid: not listed yet
    }
    LayoutLcdFont();
}

// Builds the menu once; further calls return at once. The menu becomes the context menu only when
// it is complete.
void InkrailWindow::BuildMainMenu() {
    if (menu_) return;
    menu_ = new XQMenu(this, "InkrailMainMenu", false);
    menu_->AddCommandItem("SnapToTopCmd");
    menu_->AddCommandItem("SnapToBottomCmd");
    menu_->AddCommandItem("SnapToLeftCmd");
    menu_->AddCommandItem("SnapToRightCmd");
    menu_->AddSeparator();
    menu_->AddParamByPath("gui\\LockWindow", false, false, "Lock Position");
    menu_->AddSeparator();
    menu_->AddParamByPath("gui\\IsTransparent", false, false, "Transparent");
    menu_->AddSeparator();
    // The command must be registered before AddCommandItem asks for it by name. An AboutCmd that
    // already exists is reused.
    if (!FindCommand("AboutCmd")) {
        auto* about = new XToggleWidgetCommand(GetInkrail() ? GetInkrail()->Splash() : nullptr, "About");
        if (XGuiApp* app = GetGuiApp()) app->AddCommand(about, "AboutCmd", nullptr);
    }
    menu_->AddCommandItem("AboutCmd");
    menu_->AddSeparator();
    menu_->AddCommandItem("QuitCmd");
    SetContextMenu(menu_);
}

// Runs at the end of BuildLayout and again on each resize and polish event. It derives all frames
// from the current bounds, so repeated calls do no harm.
void InkrailWindow::LayoutLcdFont() {
    if (!background_) return;
    const XRect b = Bounds(false);
    const int32 width = std::abs(b.right - b.left);
    background_->SetFrame(b);
    fontSize_ = width <= 1024 ? 9 : 10;

    // Three strips with two gaps of one pixel: a width of 1024 gives (1024 - 2) / 3 = 340, with
    // strips starting at 0, 341 and 682. The division drops what is left over at the right.
    const int32 strip = (width - 2) / 3;
    XRect r(b.left, b.top + kStripInset, b.left + strip, b.bottom - kStripInset);
    for (int32 i = 0; i < strips_.CountItems(); ++i) {
        static_cast<XFillView*>(strips_.ItemAt(uint32(i)))->SetFrame(r);
        r.OffsetBy(r.Width() + 1, 0);
    }

    // Whole pixels per character: a strip of 340 gives 340 / 56 = 6, and the margin (340 - 336) /
    // 2 = 2 centres the grid. The cell is handed to each grid as its fixed text width.
    const int32 cell = strip / kColumns;
    const int32 margin = (strip - kColumns * cell) / 2;
    XRect g(b.left + margin, b.top + kStripInset, b.left + strip - margin, b.bottom - kStripInset);
    SetFontStyleHint(2);
    XFont* font = XFontRegistry::GetFont("Halberd Monospace", fontSize_, false, false, false);
    SetFontStyleHint(5);
    for (int32 i = 0; i < grids_.CountItems(); ++i) {
        XLCDView* grid = LcdView(i);
        grid->SetFrame(g);
        grid->textWidth = float(cell);
        grid->autoTextWidth = false;
        grid->SetFont(font);
        g.OffsetBy(strip + 1, 0);
    }
}

// The list is empty until the first opening has built the grids, so callers must expect null for
// valid unit numbers too.
XLCDView* InkrailWindow::LcdView(int32 index) const {
    if (index < 0 || index >= grids_.CountItems()) return nullptr;
    return static_cast<XLCDView*>(grids_.ItemAt(index));
}

// The check for negative values has to come before the cast, which would turn -1 into a huge
// index.
XFillView* InkrailWindow::StripFill(int32 index) const {
    if (index < 0 || index >= strips_.CountItems()) return nullptr;
    return static_cast<XFillView*>(strips_.ItemAt(uint32(index)));
}

// Reacts to both change codes and ignores a null parameter; the base class gets the call in either
// case. A lock value of 0 leaves the window movable, 1 and above fixes it.
void InkrailWindow::ParamChanged(int32 code, XParam* param, int32 userCode) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && param) {
        if (userCode == kLockCode) Switches().movable = param->Value() < 1;
        if (userCode == kTransparentCode) setWindowOpacity(param->Value() > 0 ? kTransparentOpacity : 1.0);
    }
    XQPopupWindow::ParamChanged(code, param, userCode);
}

// Lays out after the base class has dealt with the polish event, and returns the base's answer
// unchanged.
bool InkrailWindow::event(QEvent* e) {
    const bool handled = XQPopupWindow::event(e);
    if (e->type() == QEvent::Polish) LayoutLcdFont();
    return handled;
}

void InkrailWindow::resizeEvent(QResizeEvent* e) {
    XQPopupWindow::resizeEvent(e);
    LayoutLcdFont();
}

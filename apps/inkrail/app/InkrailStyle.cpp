// InkrailStyle: menus and menu bars in the program's own colours over the platform's base.
#include "InkrailStyle.h"

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Writes the same colour into all three groups, so a menu keeps its colours when its window is
// inactive. A disabled item therefore finds no greyed text in the palette, which is why
// DrawMenuItem takes kDisabledText instead.
void SetRoles(QPalette& palette, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto& [role, colour] : roles) palette.setColor(group, role, colour);
    }
}

QFont MenuFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    return font;
}

// Least width in pixels of the column left of the labels once a menu holds checkable items.
constexpr int kMinCheckColumn = 20;
constexpr int kLabelGap = 5;
constexpr int kArrowRightGap = 8;
const QColor kDisabledText(80, 80, 80);

}  // namespace

// QProxyStyle takes ownership of the Fusion style and deletes it with this object.
InkrailStyle::InkrailStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("InkrailStyle"));
}

// The colours menus and menu bars share; menus add the rest.
static void SetBarRoles(QPalette& palette) {
    SetRoles(palette, {{QPalette::Button, QColor(180, 180, 180)},
                       {QPalette::ButtonText, QColor(0, 0, 0)},
                       {QPalette::Highlight, QColor(100, 100, 180)},
                       {QPalette::Dark, QColor(80, 80, 80)},
                       {QPalette::Mid, QColor(120, 120, 120)},
                       {QPalette::Light, QColor(210, 210, 210)}});
}

// The palette is built from the base of the first call and kept; later calls ignore their
// argument. The returned reference points into this style and lives as long as it does.
const QPalette& InkrailStyle::MenuPalette(const QPalette& base) {
    if (!menuPalette_) {
        QPalette palette = base;
        SetBarRoles(palette);
        SetRoles(palette, {{QPalette::Shadow, QColor(180, 180, 180)},
                           {QPalette::Midlight, QColor(180, 180, 180)},
                           {QPalette::Text, QColor(0, 0, 0)},
                           {QPalette::HighlightedText, QColor(255, 255, 255)}});
        menuPalette_ = palette;
    }
    return *menuPalette_;
}

// Cached like MenuPalette but apart from it, so the roles only menus override keep their base
// values in a menu bar.
const QPalette& InkrailStyle::MenuBarPalette(const QPalette& base) {
    if (!menuBarPalette_) {
        QPalette palette = base;
        SetBarRoles(palette);
        menuBarPalette_ = palette;
    }
    return *menuBarPalette_;
}

// Menus and menu bars return before the base class, so Fusion's own polishing does not run on
// them. Other widgets go to the base unchanged.
void InkrailStyle::polish(QWidget* widget) {
    if (qobject_cast<QMenu*>(widget)) {
        widget->setPalette(MenuPalette(widget->palette()));
        // Window opacity acts on top-level windows, which a popup menu is; a menu bar inside a
        // window would not react to it, so its branch sets none.
        widget->setWindowOpacity(0.93);
        widget->setFont(MenuFont());
        return;
    }
    if (qobject_cast<QMenuBar*>(widget)) {
        widget->setPalette(MenuBarPalette(widget->palette()));
        widget->setFont(MenuFont());
        return;
    }
    QProxyStyle::polish(widget);
}

// Metrics are in pixels. Both menu margins are zero, so the items reach the edge of the menu's
// contents.
int InkrailStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_MenuScrollerHeight: return 25;
        case PM_MenuHMargin:
        case PM_MenuVMargin: return 0;
        case PM_MenuBarItemSpacing: return 20;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

// The submenu delay is in milliseconds; the other hints here are switches, 1 for on and 0 for off.
int InkrailStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_Menu_SubMenuPopupDelay: return 100;
        case SH_MenuBar_AltKeyNavigation:
        case SH_Menu_MouseTracking:
        case SH_MenuBar_MouseTracking: return 1;
        case SH_Menu_Scrollable:
        case SH_Menu_SloppySubMenus: return 0;
        default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void InkrailStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    switch (element) {
        case CE_MenuItem: DrawMenuItem(option, painter, widget); return;
        case CE_MenuScroller:
        case CE_MenuHMargin:
        // Fills the whole element with the Dark role and skips the base, so no scroller arrow is
        // drawn on top.
        case CE_MenuVMargin: painter->fillRect(option->rect, option->palette.brush(QPalette::Dark)); return;
        default: QProxyStyle::drawControl(element, option, painter, widget);
    }
}

// Paints one item from back to front: background, check column with icon or mark, label and
// accelerator, then the submenu arrow. A separator ends after its two lines.
void InkrailStyle::DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The cast gives null when the option is not a menu item option; the base then draws from the
    // untouched original.
    if (!item) {
        QProxyStyle::drawControl(CE_MenuItem, option, painter, widget);
        return;
    }
    const QRect r = item->rect;
    const QPalette& pal = item->palette;
    const bool enabled = item->state & State_Enabled;
    // A disabled item under the pointer stays unhighlighted, since selection counts only together
    // with the enabled state.
    const bool active = (item->state & State_Selected) && enabled;

    // Pen and font change below, so each way out after this save needs its own restore; the
    // separator branch has one as well.
    painter->save();
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(r, pal.brush(QPalette::Button));
        // A dark line with a light one right below gives an engraved look: with top 0 and height
        // 10 they lie on rows 5 and 6.
        const int y = r.top() + r.height() / 2;
        painter->setPen(pal.color(QPalette::Dark));
        painter->drawLine(r.left(), y, r.right(), y);
        painter->setPen(pal.color(QPalette::Light));
        painter->drawLine(r.left(), y + 1, r.right(), y + 1);
        painter->restore();
        return;
    }

    painter->fillRect(r, pal.brush(active ? QPalette::Highlight : QPalette::Button));

    // The column is as wide as the menu's widest icon, but at least 20 if the menu has checkable
    // items: 16 becomes 20, 24 stays 24. With neither icons nor checkable items it is 0.
    int checkColumn = item->maxIconWidth;
    if (item->menuHasCheckableItems) checkColumn = std::max(checkColumn, kMinCheckColumn);
    const QRect checkRect(r.left(), r.top(), checkColumn, r.height());
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;

    if (!item->icon.isNull()) {
        // The icon takes the place of the check mark, so a checked item shows a sunken panel
        // around it. It has to be drawn before the pixmap to lie beneath it.
        if (checked) qDrawShadePanel(painter, checkRect.adjusted(1, 1, -1, -1), pal, true, 1);
        const int size = pixelMetric(PM_SmallIconSize, option, widget);
        const QPixmap pixmap = item->icon.pixmap(QSize(size, size), enabled ? QIcon::Normal : QIcon::Disabled);
        const QRect iconRect = QStyle::alignedRect(item->direction, Qt::AlignCenter, pixmap.size(), checkRect);
        painter->drawPixmap(iconRect.topLeft(), pixmap);
    }

    const QColor textColour = !enabled ? kDisabledText
                              : active ? pal.color(QPalette::HighlightedText)
                                       : pal.color(QPalette::ButtonText);
    if (checked && item->icon.isNull()) {
        // The base style's mark, in the label's colour whatever roles the base reads it from.
        QStyleOptionMenuItem mark = *item;
        // Works on a copy because the caller's option is const. The inset of 3 keeps the mark off
        // the column's edges.
        mark.rect = checkRect.adjusted(3, 3, -3, -3);
        mark.state = item->state | State_On;
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            mark.palette.setColor(role, textColour);
        // Going through proxy() lets a style wrapped around this one replace the primitive.
        proxy()->drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, widget);
    }
    painter->setPen(textColour);
    painter->setFont(item->font);
    QString label = item->text;
    QString accelerator;
    // Qt puts the shortcut behind a tab in the item's text: "Open\tCtrl+O" splits into "Open" and
    // "Ctrl+O". Without a tab the accelerator stays empty and is not drawn.
    const int tab = label.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        accelerator = label.mid(tab + 1);
        label.truncate(tab);
    }
    // A 22 pixel high item gets an arrow of (22 - 4) / 2 = 9. The arrow's room is kept free in
    // items without a submenu too, so accelerators line up down the menu. At width 200, left 0 and
    // a check column of 20, the text covers 25 to 181 and the arrow 183 to 191.
    const int arrowSize = (r.height() - 4) / 2;
    const int right = r.right() - kArrowRightGap - arrowSize;
    const QRect textRect(r.left() + checkColumn + kLabelGap, r.top(),
                         std::max(0, right - (r.left() + checkColumn + kLabelGap)), r.height());
    // Label and accelerator share one rectangle, aligned to opposite sides. TextDontClip lets text
    // that is too long run on beyond it instead of being cut.
    const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
    painter->drawText(textRect, flags | Qt::AlignLeft, label);
    if (!accelerator.isEmpty()) painter->drawText(textRect, flags | Qt::AlignRight, accelerator);

    // The size test skips the arrow in items less than 6 pixels high, where the division above
    // leaves nothing to draw.
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu && arrowSize > 0) {
        QStyleOption arrow = *item;
        arrow.rect = QRect(r.right() - kArrowRightGap - arrowSize + 1, r.top() + (r.height() - arrowSize) / 2,
                           arrowSize, arrowSize);
        // Both roles get the label's colour, so the arrow matches the text whichever of the two
        // the base reads.
        arrow.palette.setColor(QPalette::ButtonText, textColour);
        arrow.palette.setColor(QPalette::WindowText, textColour);
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

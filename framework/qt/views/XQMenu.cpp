// XQMenu: popup menus of framework items.
#include "qt/views/XQMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include <algorithm>

#include "core/XMessage.h"
#include "editions/XQtEdition.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XQView.h"
#include "qt/views/XQtAppGlue.h"

namespace {

// Whether a rectangle of that size at the point lies wholly inside screen 0 or 1.
bool FitsOnScreen(const QPoint& at, const QSize& size) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QRect r(at, size);
    // Screens past the second are not asked, and contains wants the whole rectangle on one screen:
    // on a single 1920 x 1080 screen, 200 x 300 at (1800, 100) ends at x 1999 and does not fit.
    for (int i = 0; i < std::min<qsizetype>(2, screens.size()); ++i)
        if (screens[i]->geometry().contains(r)) return true;
    return false;
}

}  // namespace

XQMenu::XQMenu(QWidget* parent, const char* name, bool dynamic) : QMenu(parent), XMenuModel(kQtMenuEdition, dynamic) {
    setObjectName(QString::fromUtf8(name ? name : ""));
    connect(this, &QMenu::aboutToShow, this, &XQMenu::AboutToOpen);
    setWindowOpacity(0.9);
    if (!MenuTranslator()) SetMenuTranslator(&TranslateMainMenu);
}

// EntriesGoing is called from here because the override and actions_ no longer exist once the
// XMenuModel base is destroyed.
XQMenu::~XQMenu() {
    // The Qt entries go first: submenu items delete their submenus.
    EntriesGoing();
}

void XQMenu::Configure(const XMessage& attrs) {
    ConfigureItems(attrs);
}

// ---- items ------------------------------------------------------------------------------------

void XQMenu::AddSeparator() {
    AddSeparatorItem();
}

void XQMenu::AddCommandItem(const char* name) {
    AddCommand(name);
}

void XQMenu::AddCheckItem(const char* label, bool checked) {
    AddCheck(label, checked);
}

void XQMenu::AddMessageItem(const char* label, XMessage* message, XHandler* handler) {
    AddMessage(label, message, handler);
}

void XQMenu::AddParamByPath(const char* path, bool dynamic, bool noCheck, const char* label) {
    AddParamPath(path, dynamic, noCheck, label);
}

void XQMenu::AddParamItems(XParam* param, bool dynamic, bool noCheck, const char* label) {
    AddParamValues(param, nullptr, dynamic, noCheck, label);
}

void XQMenu::Clear() {
    ClearItems();
}

void XQMenu::RemoveCommandItem(const char* name) {
    // Asked before the removal, which can change the answer. With a single parameter item the
    // entries stand for its values, so an item index would pick the wrong Qt entry.
    const bool single = SingleParamItem();
    const int32 i = RemoveCommand(name);
    // i is negative when no command has that name; it lies past actions_ when the Qt menu has not
    // been filled since the item was added.
    if (i < 0 || single || static_cast<size_t>(i) >= actions_.size()) return;
    QAction* a = actions_[static_cast<size_t>(i)];
    actions_.erase(actions_.begin() + i);
    removeAction(a);
    // Deleting the action also ends its triggered connection, whose lambda still holds the pointer
    // of the item just removed.
    delete a;
}

void XQMenu::EntriesGoing() {
    QMenu::clear();  // the Qt entries refer to the entries
    actions_.clear();
}

XMenuModel* XQMenu::NewSubmenu(const char* name) {
    // The submenu gets this menu's parent, not this menu, as its parent widget: ActivateItem run
    // in the submenu then reports the same window.
    return new XQMenu(parentWidget(), name, false);
}

// ---- filling ----------------------------------------------------------------------------------

void XQMenu::FillMenu() {
    // Only dynamic menus rebuild on every opening; any other menu whose only item is a
    // parameter item builds its entries once, when its items change.
    BuildEntries();
    EntriesGoing();
    const std::vector<XMenuItem*>& entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        XMenuItem* item = entries[i];
        const QString label = MenuItemLabel(*item);
        QAction* a = nullptr;
        if (item->Kind() == kXMenuSeparator) {
            a = addSeparator();
        } else if (item->Kind() == Edition().SubmenuKind()) {
            auto* sub = static_cast<XQMenu*>(item->Submenu());
            if (sub) {
                sub->setTitle(label);
                a = addMenu(sub);
            } else {
                // A submenu item without a submenu still gets an entry, unconnected, so that the
                // positions below stay in step.
                a = addAction(label);
            }
        } else {
            const QString shortcut = MenuItemShortcut(*item);
            a = addAction(label);
            if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
            // The entry keeps its item: activation never depends on positions.
            connect(a, &QAction::triggered, this, [this, item] { ActivateItem(item); });
        }
        // One action goes in for each entry, separators included, so actions_[i] belongs to
        // entries[i]; AboutToOpen, EntryAction and RemoveCommandItem count on that.
        actions_.push_back(a);
    }
    SetChanged(false);
}

QAction* XQMenu::EntryAction(int i) const {
    return i >= 0 && static_cast<size_t>(i) < actions_.size() ? actions_[static_cast<size_t>(i)] : nullptr;
}

void XQMenu::AboutToOpen() {
    if (IsChanged() || IsDynamic()) FillMenu();
    const std::vector<XMenuItem*>& entries = Entries();
    for (size_t i = 0; i < entries.size() && i < actions_.size(); ++i) {
        XMenuItem* item = entries[i];
        QAction* a = actions_[i];
        // Enabled and checked states are read again on each opening, even when the entries
        // themselves are kept from an earlier fill.
        a->setEnabled(item->IsEnabled(nullptr));
        const bool checked = item->IsChecked();
        const bool checkable = checked || item->IsCheckItem() || (item->IsParamItem() && item->CheckState() != 0) ||
                               item->Kind() == kXMenuCommand;
        if (!a->isSeparator() && !a->menu()) {
            a->setCheckable(checkable);
            // Qt flips a checkable action when it is chosen, so the item's own state is written
            // back here before the menu shows.
            a->setChecked(checked);
        }
    }
}

QSize XQMenu::PreparedSize() {
    // Filled before measuring: PopupAt needs the size to choose a point before Qt emits
    // aboutToShow.
    if (IsChanged() || IsDynamic()) FillMenu();
    return sizeHint();
}

int XQMenu::LayoutHeight() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen the height is 768; a 1080 pixel screen also gives 768, a 600 pixel one
    // gives 600.
    const int h = s ? s->geometry().height() : 768;
    return std::min(h, 768);
}

// ---- showing and activation -------------------------------------------------------------------

void XQMenu::PopupAt(const QPoint& point, const std::vector<QPoint>* alternatives, void*) {
    const QSize size = PreparedSize();
    QPoint at = point;
    if (!FitsOnScreen(at, size) && alternatives) {
        for (const QPoint& alt : *alternatives)
            if (FitsOnScreen(alt, size)) {
                at = alt;
                break;
            }
    }
    popup(at, nullptr);
}

void XQMenu::PopupFromParent(const QPoint& point) {
    QWidget* parent = parentWidget();
    if (!parent) return;
    QPoint g = parent->mapToGlobal(point);
    g.setX(std::max(0, g.x()));
    g.setY(std::max(0, g.y()));
    PopupAt(g, nullptr, nullptr);
}

bool XQMenu::PopupForHost(XQMenu* menu, QWidget* parent, const XPoint& p) {
    if (!menu) return false;
    QPoint g(p.x, p.y);
    // Without a parent, p is taken as a screen point. The answer true means there was a menu, not
    // that an entry was chosen: popup returns at once.
    if (parent) g = parent->mapToGlobal(g);
    g.setX(std::max(0, g.x()));
    g.setY(std::max(0, g.y()));
    menu->PopupAt(g, nullptr, nullptr);
    return true;
}

void XQMenu::ActivateItem(XMenuItem* item) {
    const std::vector<XMenuItem*>& entries = Entries();
    // The pointer is compared, not followed, until it is found among the present entries, so an
    // item that has left them is ignored.
    if (std::find(entries.begin(), entries.end(), item) == entries.end()) return;
    XMessage m(0);
    m.AddPointer(kQtWindowField, parentWidget());
    item->Activate(&m);
}

void XQMenu::ItemActivated(int id) {
    const std::vector<XMenuItem*>& entries = Entries();
    if (id < 0 || static_cast<size_t>(id) >= entries.size()) return;
    ActivateItem(entries[static_cast<size_t>(id)]);
}

void XQMenu::paintEvent(QPaintEvent* e) {
    QMenu::paintEvent(e);
}

// XQMenu: popup menus of framework items.
#include "qt/XQMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/IViewContainer.h"
#include "qt/XQView.h"

namespace {

// Fills a Qt menu from a list of item objects and runs the item behind a triggered entry. The Add
// methods append to items_ and set changed_; on opening, or when a size is asked for, FillMenu
// turns the list from Entries() into Qt actions, and actions_ runs parallel to that list. A menu
// holding one lone parameter item goes through Rebuild first, which makes shown_ from the
// parameter's range. AboutToOpen then refreshes the enabled and checked states, and a triggered
// action comes back through ActivateItem.
constexpr double kMaxValueEntries = 1025;

// Whether a rectangle of that size at the point lies wholly inside screen 0 or 1.
bool FitsOnScreen(const QPoint& at, const QSize& size) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QRect r(at, size);
    // With three screens the third is not looked at, and with no screen the answer is false.
    // QRect::contains wants the whole rectangle inside one screen, so a menu straddling screens 0
    // and 1 does not fit.
    for (int i = 0; i < std::min<qsizetype>(2, screens.size()); ++i)
        if (screens[i]->geometry().contains(r)) return true;
    return false;
}

}  // namespace

XQMenu::XQMenu(QWidget* parent, const char* name, bool dynamic) : QMenu(parent), dynamic_(dynamic) {
    setObjectName(QString::fromUtf8(name ? name : ""));
    // Qt emits aboutToShow however the menu opens, through PopupAt or as a submenu, so the fill
    // and the state refresh hang on this signal and not on the popup methods.
    connect(this, &QMenu::aboutToShow, this, &XQMenu::AboutToOpen);
    setWindowOpacity(0.9);
}

XQMenu::~XQMenu() {
    // The Qt entries go first: submenu items delete their submenus.
    QMenu::clear();
    // QMenu::clear() deletes the actions the menu owns, so the pointers kept here are dropped
    // along with it.
    actions_.clear();
    FreeShown();
    for (XMenuItem* item : items_) delete item;
    items_.clear();
}

void XQMenu::Configure(const XMessage& attrs) {
    bool b = false;
    // Each setting is taken over only when its attribute was found; a missing one leaves the
    // present value alone.
    if (attrs.FindBool("valuetree", &b) == kXOk) valueTree_ = b;
    if (attrs.FindBool("dynamic", &b) == kXOk) dynamic_ = b;
    int32 n = 0;
    if (attrs.FindInt32("maxItemsPerColumn", &n) == kXOk) maxPerColumn_ = n;
    if (dynamic_) changed_ = true;
}

// ---- items ------------------------------------------------------------------------------------

void XQMenu::AddSeparator() {
    items_.push_back(new XSeparatorMenuItem());
    changed_ = true;
}

void XQMenu::AddCommandItem(const char* name) {
    items_.push_back(new XCommandMenuItem(name));
    changed_ = true;
}

void XQMenu::AddCheckItem(const char* label, bool checked) {
    items_.push_back(new XCheckMenuItem(QString::fromUtf8(label ? label : ""), checked));
    changed_ = true;
}

void XQMenu::AddMessageItem(const char* label, XMessage* message, XHandler* handler) {
    items_.push_back(new XMessageMenuItem(QString::fromUtf8(label ? label : ""), message, handler));
    changed_ = true;
}

void XQMenu::AddParamByPath(const char* path, bool dynamic, bool noCheck, const char* label) {
    // A null or empty path skips the lookup and goes on with a null parameter, which still adds
    // one item carrying the path as its text.
    XParam* p = path && *path ? FindParam("%s", path) : nullptr;
    AddParamValueItems(p, path, dynamic, noCheck, label);
}

void XQMenu::AddParamItems(XParam* param, bool dynamic, bool noCheck, const char* label) {
    AddParamValueItems(param, nullptr, dynamic, noCheck, label);
}

void XQMenu::AddParamValueItem(XParam* param, float value, const QString& label) {
    items_.push_back(new XParamMenuItem(param, value, label, nullptr, false, false));
    changed_ = true;
}

// Three outcomes: a dynamic request adds one item and turns the whole menu dynamic, a parameter
// with a range adds one item per whole step, and an on/off or null parameter adds a single item
// with value 1. The label is used by the single items; the items of a range get an empty one.
void XQMenu::AddParamValueItems(XParam* param, const char* text, bool dynamic, bool noCheck, const char* label) {
    const QString l = label ? QString::fromUtf8(label) : QString();
    if (dynamic) {
        dynamic_ = true;
        items_.push_back(new XParamMenuItem(param, 1.0f, l, text, true, noCheck));
    } else if (param && param->Unit() != kXUnitOnOff) {
        const double n = std::trunc(param->Max() - param->Min() + 1);
        // An empty range or one above the limit adds nothing and leaves changed_ as it was. A
        // parameter from 0 to 127 gives n = 128 and the values 0 to 127; one from 0 to 1024 gives
        // 1025 and just passes.
        if (n <= 0 || n > kMaxValueEntries) return;
        const double min = param->Min();
        for (int i = 0; i < static_cast<int>(n); ++i)
            items_.push_back(new XParamMenuItem(param, static_cast<float>(min + i), QString(), text, false, noCheck));
    } else {
        items_.push_back(new XParamMenuItem(param, 1.0f, l, text, false, noCheck));
    }
    changed_ = true;
}

void XQMenu::Clear() {
    QMenu::clear();
    actions_.clear();
    FreeShown();
    for (XMenuItem* item : items_) delete item;
    items_.clear();
    changed_ = true;
}

void XQMenu::RemoveCommandItem(const char* name) {
    if (!name) return;
    for (size_t i = 0; i < items_.size(); ++i) {
        // The kind is tested before the cast, since only command items have a CommandName().
        auto* command = items_[i]->Kind() == kXMenuCommand ? static_cast<XCommandMenuItem*>(items_[i]) : nullptr;
        if (!command || std::strcmp(command->CommandName(), name) != 0) continue;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        // Items added since the last fill have no Qt entry yet, so i can lie past the end of
        // actions_.
        if (i < actions_.size() && !SingleParamItem()) {
            QAction* a = actions_[i];
            actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(i));
            removeAction(a);
            delete a;
        }
        delete command;
        return;
    }
}

void XQMenu::FreeShown() {
    for (XMenuItem* item : shown_) delete item;
    shown_.clear();
}

// ---- filling ----------------------------------------------------------------------------------

bool XQMenu::SingleParamItem() const {
    return items_.size() == 1 && items_[0]->Kind() == kXMenuParam;
}

const std::vector<XMenuItem*>& XQMenu::Entries() const {
    return SingleParamItem() ? shown_ : items_;
}

void XQMenu::Rebuild() {
    QMenu::clear();  // the Qt entries refer to the shown items
    actions_.clear();
    FreeShown();
    // FillMenu calls this only when SingleParamItem() holds, so items_[0] exists and the cast is
    // valid.
    auto* item = static_cast<XParamMenuItem*>(items_[0]);
    XParam* p = item->Param();
    if (p && p->Unit() != kXUnitOnOff) {
        const double n = std::trunc(p->Max() - p->Min() + 1);
        // Above the limit shown_ stays empty and the menu has no entries.
        if (n > kMaxValueEntries) return;
        const double min = p->Min();
        const int count = n > 0 ? static_cast<int>(n) : 0;
        if (!valueTree_) {
            // The values take over the check style of the item they stand for; style 0 means that
            // they are made without check marks.
            const bool noCheck = item->CheckStyle() == 0;
            for (int i = 0; i < count; ++i)
                shown_.push_back(new XParamMenuItem(p, static_cast<float>(min + i), QString(), nullptr, true, noCheck));
            return;
        }
        for (int i = 0; i < count; ++i) {
            const float v = static_cast<float>(min + i);
            const QString text = QString::fromUtf8(p->ValueText(v));
            // The first colon splits the text: "Pad:Warm:Soft" gives the group "Pad" and the leaf
            // "Warm:Soft". A text without a colon, or with nothing after it, becomes a plain entry
            // with its full text.
            const int colon = text.indexOf(QLatin1Char(':'));
            const QString group = colon < 0 ? text : text.left(colon);
            const QString leaf = colon < 0 ? QString() : text.mid(colon + 1);
            if (leaf.isEmpty()) {
                shown_.push_back(new XParamMenuItem(p, v, text, nullptr, false, false));
                continue;
            }
            const QString groupLabel = QCoreApplication::translate("MainMenu", group.toUtf8().constData());
            XSubmenuItem* sub = nullptr;
            // The submenu is looked up by its translated label, from the newest back, so values of
            // one group share a submenu even when other entries were made between them.
            for (auto it = shown_.rbegin(); it != shown_.rend() && !sub; ++it) {
                if (!(*it)->IsSubmenu()) continue;
                QString l;
                (*it)->Label(l);
                if (l == groupLabel) sub = static_cast<XSubmenuItem*>(*it);
            }
            if (!sub) {
                auto* menu = new XQMenu(parentWidget(), group.toUtf8().constData(), false);
                menu->maxPerColumn_ = maxPerColumn_;
                sub = new XSubmenuItem(groupLabel, menu);
                shown_.push_back(sub);
            }
            sub->Submenu()->AddParamValueItem(p, v, leaf);
        }
        return;
    }
    shown_.push_back(new XParamMenuItem(p, 1.0f, QString(), nullptr, false, false));
}

void XQMenu::FillMenu() {
    const bool single = SingleParamItem();
    // Only dynamic menus rebuild on every opening; any other menu whose only item is a
    // parameter item builds its entries once, when its items change.
    if (single) Rebuild();
    QMenu::clear();
    actions_.clear();
    // Taken after Rebuild, because for a lone parameter item this is the shown_ list that Rebuild
    // has just replaced.
    const std::vector<XMenuItem*>& entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        XMenuItem* item = entries[i];
        QString label;
        item->Label(label);
        QAction* a = nullptr;
        if (item->Kind() == kXMenuSeparator) {
            a = addSeparator();
        } else if (item->Kind() == kXMenuSubmenu) {
            QMenu* sub = static_cast<XSubmenuItem*>(item)->Submenu();
            if (sub) {
                sub->setTitle(label);
                // addMenu returns the submenu's own action, so the pointer kept in actions_
                // belongs to the submenu and not to this menu.
                a = addMenu(sub);
            } else {
                a = addAction(label);
            }
        } else {
            QString shortcut;
            item->ShortcutText(shortcut);
            a = addAction(label);
            if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
            // The entry keeps its item: activation never depends on positions.
            connect(a, &QAction::triggered, this, [this, item] { ActivateItem(item); });
        }
        // One action is stored per entry, separators included, so that index i means the same
        // thing in entries and actions_. AboutToOpen relies on this.
        actions_.push_back(a);
    }
    changed_ = false;
}

QAction* XQMenu::EntryAction(int i) const {
    return i >= 0 && static_cast<size_t>(i) < actions_.size() ? actions_[static_cast<size_t>(i)] : nullptr;
}

// The states are read from the items at every opening, even when the entries are not refilled, so
// a parameter changed in the meantime shows its new check marks.
void XQMenu::AboutToOpen() {
    if (changed_ || dynamic_) FillMenu();
    const std::vector<XMenuItem*>& entries = Entries();
    for (size_t i = 0; i < entries.size() && i < actions_.size(); ++i) {
        XMenuItem* item = entries[i];
        QAction* a = actions_[i];
        a->setEnabled(item->IsEnabled(nullptr));
        const bool checked = item->IsChecked();
        // A checked item counts as checkable whatever its kind, since Qt shows a check only on a
        // checkable action. Qt also toggles a checkable action when it is triggered; setting the
        // check from the item at the next opening undoes that.
        const bool checkable = checked || item->IsCheckItem() || (item->IsParamItem() && item->CheckStyle() != 0) ||
                               item->Kind() == kXMenuCommand;
        if (!a->isSeparator() && !a->menu()) {
            a->setCheckable(checkable);
            a->setChecked(checked);
        }
    }
}

QSize XQMenu::PreparedSize() {
    if (changed_ || dynamic_) FillMenu();
    return sizeHint();
}

int XQMenu::LayoutHeight() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int h = s ? s->geometry().height() : 768;
    // A screen 1080 high gives 768 and one 600 high gives 600; with no screen at all 768 is used.
    return std::min(h, 768);
}

// ---- showing and activation -------------------------------------------------------------------

void XQMenu::PopupAt(const QPoint& point, const std::vector<QPoint>* alternatives, void*) {
    // Filling comes first so that the size covers the present entries. A dynamic menu is filled
    // again when popup() emits aboutToShow.
    const QSize size = PreparedSize();
    QPoint at = point;
    if (!FitsOnScreen(at, size) && alternatives) {
        // When none of the alternatives fits either, the original point stays and popup() gets it
        // unchanged.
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

// Without a parent, p is taken as a screen point. The result tells whether there was a menu to
// show, not whether an entry was chosen.
bool XQMenu::PopupForHost(XQMenu* menu, QWidget* parent, const XPoint& p) {
    if (!menu) return false;
    QPoint g(p.x, p.y);
    if (parent) g = parent->mapToGlobal(g);
    g.setX(std::max(0, g.x()));
    g.setY(std::max(0, g.y()));
    menu->PopupAt(g, nullptr, nullptr);
    return true;
}

void XQMenu::ActivateItem(XMenuItem* item) {
    const std::vector<XMenuItem*>& entries = Entries();
    // The pointer is compared by address and not read, so an action whose item has left the list
    // does nothing.
    if (std::find(entries.begin(), entries.end(), item) == entries.end()) return;
    // The message lives on the stack, so it and its "pWidget" pointer are there for the length of
    // the Activate call.
    XMessage m(0);
    m.AddPointer("pWidget", parentWidget());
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

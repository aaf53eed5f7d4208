// XQMenu: the framework's popup menu, a Qt menu whose entries are XMenuItem objects.
//
// A menu keeps its own list of items (which it owns) and fills the Qt menu from it when
// something changed, or every time it opens when it is dynamic. A menu whose only item is
// a parameter item shows the parameter's values instead (one entry per value, checked when
// the parameter holds it, or a tree of submenus grouped by the value texts "group:leaf").
//
// Each Qt entry keeps the identity of its item, so removing an item never makes another
// entry run the wrong item. Main thread only.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

#include "core/XPoint.h"
#include "core/XTypes.h"
#include "qt/XMenuItem.h"

class QAction;
class XHandler;
class XMessage;
class XParam;

class XQMenu : public QMenu {
    Q_OBJECT

public:
    XQMenu(QWidget* parent, const char* name, bool dynamic);
    ~XQMenu() override;

    // Reads "valuetree", "dynamic" and "maxItemsPerColumn" when present.
    void Configure(const XMessage& attrs);

    virtual void AddSeparator();
    virtual void AddCommandItem(const char* name);
    // The parameter found by path (the path is kept as the items' text).
    virtual void AddParamByPath(const char* path, bool dynamic, bool noCheck, const char* label);
    virtual void AddParamItems(XParam* param, bool dynamic, bool noCheck, const char* label);
    virtual void AddCheckItem(const char* label, bool checked);
    // The item takes ownership of the message.
    virtual void AddMessageItem(const char* label, XMessage* message, XHandler* handler);
    // Deletes every item.
    virtual void Clear();
    // Takes out and deletes the first command item of that name, with its Qt entry.
    virtual void RemoveCommandItem(const char* name);
    virtual int32 ReservedValue() { return 0; }
    virtual void ReservedHook() {}
    // Pops up at a screen point; when the menu does not fit wholly on screen 0 or 1 there,
    // the first alternative point where it does is used.
    virtual void PopupAt(const QPoint& point, const std::vector<QPoint>* alternatives, void* context);
    // Only with a parent widget: the point is mapped from the parent to the screen,
    // negative coordinates raised to 0.
    virtual void PopupFromParent(const QPoint& point);
    virtual void ReservedHook2() {}

    // One parameter item with that value and label (the rebuild fills submenus with it).
    void AddParamValueItem(XParam* param, float value, const QString& label);
    // Refills when changed or dynamic; the size the menu wants.
    QSize PreparedSize();

    // ---- state ----
    const std::vector<XMenuItem*>& Items() const { return items_; }
    const std::vector<XMenuItem*>& ShownItems() const { return shown_; }
    // The entries the Qt menu shows: the shown items for a single parameter item, else the
    // items.
    const std::vector<XMenuItem*>& Entries() const;
    bool IsChanged() const { return changed_; }
    bool IsDynamic() const { return dynamic_; }
    void SetDynamic(bool on) { dynamic_ = on; }
    bool IsValueTree() const { return valueTree_; }
    void SetValueTree(bool on) { valueTree_ = on; }
    int32 MaxItemsPerColumn() const { return maxPerColumn_; }
    // The Qt entry of entry i (null past the end).
    QAction* EntryAction(int i) const;
    // The screen height the menu lays out against: the screen's, at most 768.
    int LayoutHeight() const;
    // The menu's popup for the host widget and views: p in parent's coordinates.
    static bool PopupForHost(XQMenu* menu, QWidget* parent, const XPoint& p);

public slots:
    // Activates entry id of the shown entries (nothing past the end).
    void ItemActivated(int id);
    void AboutToOpen();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void FillMenu();
    void Rebuild();
    bool SingleParamItem() const;
    void AddParamValueItems(XParam* param, const char* text, bool dynamic, bool noCheck, const char* label);
    void ActivateItem(XMenuItem* item);
    void FreeShown();

    std::vector<XMenuItem*> items_;
    std::vector<XMenuItem*> shown_;
    std::vector<QAction*> actions_;
    bool changed_ = true;
    bool dynamic_ = false;
    bool valueTree_ = false;
    int32 maxPerColumn_ = -1;
};

// XQMenu: the framework's popup menu, a Qt menu whose entries are XMenuItem objects.
//
// The items and value entries are the shared XMenuModel; the menu fills the Qt menu from
// them when something changed, or every time it opens when it is dynamic.
//
// Each Qt entry keeps the identity of its item, so removing an item never makes another
// entry run the wrong item. Main thread only.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

#include "models/XMenuModel.h"
#include "core/XPoint.h"
#include "core/XTypes.h"
#include "qt/views/XMenuItem.h"

class QAction;
class XHandler;
class XMessage;
class XParam;

class XQMenu : public QMenu, public XMenuModel {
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

    // Refills when changed or dynamic; the size the menu wants.
    QSize PreparedSize();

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

    XMenuModel* NewSubmenu(const char* name) override;
    void EntriesGoing() override;

private:
    void FillMenu();
    void ActivateItem(XMenuItem* item);

    std::vector<QAction*> actions_;
};

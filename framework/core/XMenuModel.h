// XMenuModel: the item list of a popup menu, shared by both toolkit editions of XQMenu.
//
// A menu keeps its own list of items (which it owns). A menu whose only item is a
// parameter item shows the parameter's values instead (one entry per value, checked when
// the parameter holds it, or a tree of submenus grouped by the value texts "group:leaf");
// those entries are rebuilt from the parameter's current range each time they are built.
// The toolkit edition turns the entries into its own menu and makes the submenus.
// GUI thread only.
#pragma once

#include <vector>

#include "core/XMenuItem.h"
#include "core/XTypes.h"

class XHandler;
class XMessage;
class XParam;

class XMenuModel {
public:
    // At most this many values of a parameter become entries; a larger range gives none.
    static constexpr int32 kMaxValueEntries = 1025;

    explicit XMenuModel(bool dynamic) : dynamic_(dynamic) {}
    virtual ~XMenuModel();
    XMenuModel(const XMenuModel&) = delete;
    XMenuModel& operator=(const XMenuModel&) = delete;

    // Reads "valuetree", "dynamic" and "maxItemsPerColumn" when present; a dynamic menu is
    // changed afterwards.
    void ConfigureItems(const XMessage& attrs);

    void AddSeparatorItem();
    void AddCommand(const char* name);
    // The parameter found by path (the path is kept as the items' text).
    void AddParamPath(const char* path, bool dynamic, bool noCheck, const char* label);
    void AddParamValues(XParam* param, const char* text, bool dynamic, bool noCheck, const char* label);
    void AddCheck(const char* label, bool checked);
    // The item takes ownership of the message.
    void AddMessage(const char* label, XMessage* message, XHandler* handler);
    // One parameter item with that value and label (the value tree fills submenus with it).
    void AddParamValueItem(XParam* param, float value, const char* label);
    // Deletes every item and entry.
    void ClearItems();
    // Takes out and deletes the first command item of exactly that name; its index among
    // the items, or -1 when there is none.
    int32 RemoveCommand(const char* name);

    // Builds the value entries of a single parameter item (nothing for other menus).
    void BuildEntries();
    // The entries shown: the value entries for a single parameter item, else the items.
    const std::vector<XMenuItem*>& Entries() const;
    // Whether the item is one of the entries, here or in a submenu (compares addresses only).
    bool HoldsEntry(const XMenuItem* item) const;
    bool SingleParamItem() const;

    const std::vector<XMenuItem*>& Items() const { return items_; }
    const std::vector<XMenuItem*>& ShownItems() const { return shown_; }
    bool IsChanged() const { return changed_; }
    void SetChanged(bool on) { changed_ = on; }
    bool IsDynamic() const { return dynamic_; }
    void SetDynamic(bool on) { dynamic_ = on; }
    bool IsValueTree() const { return valueTree_; }
    void SetValueTree(bool on) { valueTree_ = on; }
    int32 MaxItemsPerColumn() const { return maxPerColumn_; }
    void SetMaxItemsPerColumn(int32 n) { maxPerColumn_ = n; }

protected:
    // A new, not dynamic submenu of the toolkit edition for the value tree.
    virtual XMenuModel* NewSubmenu(const char* name) = 0;
    // Called before the entries are deleted (the toolkit menu may refer to them).
    virtual void EntriesGoing() {}

private:
    void FreeShown();

    std::vector<XMenuItem*> items_;
    std::vector<XMenuItem*> shown_;
    bool changed_ = true;
    bool dynamic_ = false;
    bool valueTree_ = false;
    int32 maxPerColumn_ = -1;
};

// XMenuModel: the item list of a popup menu, shared by both toolkit editions of XQMenu.
//
// A menu keeps its own list of items (which it owns). A menu whose only item is a
// parameter item shows the parameter's values instead (one entry per value, checked when
// the parameter holds it, or a tree of submenus grouped by the value texts "group:leaf");
// those entries are rebuilt from the parameter's current range each time they are built.
// Where the edition says so (XMenuEdition::expandsEveryParamItem) this holds for a
// dynamic menu whose first item is a parameter item: every parameter item of it expands
// into its values and the other items are shown among them as they are.
// The toolkit edition turns the entries into its own menu and makes the submenus.
// GUI thread only.
#pragma once

#include <vector>

#include "core/XTypes.h"
#include "models/XMenuEdition.h"
#include "models/XMenuItem.h"

class XHandler;
class XMessage;
class XParam;

class XMenuModel {
public:
    // At most this many values of a parameter become entries; a larger range gives none.
    static constexpr int32 kMaxValueEntries = 1025;

    XMenuModel(const XMenuEdition& edition, bool dynamic) : edition_(edition), dynamic_(dynamic) {}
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

    // Builds the value entries of a menu that shows them (nothing for other menus): by the
    // edition's rule, BuildValueTree or the entries of a single parameter item.
    void BuildEntries();
    // The rule of the editions that expand every parameter item: the built items of a
    // dynamic menu whose first item is a parameter item. Earlier entries go; each parameter
    // item becomes its values (none beyond a range of kMaxValueEntries, which also ends the
    // building), grouped into submenus "group:leaf" with the value tree; other items are
    // taken as they are.
    void BuildValueTree();
    // The entries shown: the built value entries when the menu shows them, else the items.
    const std::vector<XMenuItem*>& Entries() const;
    // Whether the item is one of the entries, here or in a submenu (compares addresses only).
    bool HoldsEntry(const XMenuItem* item) const;
    bool SingleParamItem() const;
    // Whether the entries are the built ones (by the edition's rule).
    bool ShowsBuiltItems() const;

    const std::vector<XMenuItem*>& Items() const { return items_; }
    const std::vector<XMenuItem*>& ShownItems() const { return shown_; }
    bool IsChanged() const { return changed_; }
    void SetChanged(bool on) { changed_ = on; }
    const XMenuEdition& Edition() const { return edition_; }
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
    // Appends a new entry that the menu owns.
    XMenuItem* Built(XMenuItem* item);
    // The value tree's submenu of the group (its label translated), the latest first; a new
    // one when there is none.
    XMenuModel* GroupSubmenu(const char* group);

    const XMenuEdition edition_;
    std::vector<XMenuItem*> items_;
    std::vector<XMenuItem*> shown_;  // the entries shown when built
    std::vector<XMenuItem*> built_;  // the entries made for them, owned
    bool changed_ = true;
    bool dynamic_ = false;
    bool valueTree_ = false;
    int32 maxPerColumn_ = -1;
};

// XQMenu on JUCE: the framework's popup menu, a view that owns a JUCE PopupMenu filled
// from the shared menu items (XMenuModel) each time it is shown: rebuilt when its items
// changed or it is dynamic (a dynamic menu whose first item is a parameter item expands
// its parameter items into their values first, BuildValueTree), then refreshed, so that
// labels, check marks and enabled states are current.
//
// The toolkit's item ids are numbered from 1 for each showing (0 is JUCE's "nothing
// chosen"); a chosen id leads back to its item through that showing's table, and only an
// item still in the menu when the menu's loop returns is activated. The menu reports the
// chosen item (or null) through `itemChosen`, then its closing through `closing`.
//
// GUI thread only; PopUp runs a nested message loop until the menu closes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "models/XMenuModel.h"
#include "core/XPoint.h"
#include "juce/base/XBroadcaster.h"
#include "juce/views/XView.h"

class XHandler;
class XMessage;
class XParam;

inline namespace juce_edition {

class XQMenu : public XView, public XMenuModel {
public:
    XQMenu(const char* name, bool dynamic);
    ~XQMenu() override;

    // The view's keys, then "valuetree", "dynamic" (else the word "dynamic" among the
    // "style" words) and "maxItemsPerColumn".
    void Configure(const XMessage& attrs) override;

    void AddSeparator();
    void AddCommandItem(const char* name);
    // The parameter found by path; nothing for a null path.
    void AddParamItemByPath(const char* path, bool single, bool noCheck, const char* label);
    void AddParamItem(XParam* param, bool single, bool noCheck, const char* label);
    void AddCheckItem(const char* label, bool checked);
    // The item takes ownership of the message.
    void AddMessageItem(const char* label, XMessage* message, XHandler* handler);
    void Clear();
    void RemoveCommandItem(const char* name);

    // Shows the menu below the screen point (above it when there is no room below), the
    // second point being the other corner of what the menu belongs to, and waits for the
    // choice; the chosen item is activated with the message.
    void PopUp(const XPoint& screen, const XPoint* second, XMessage* message);
    void PopUp(const XPoint& screen) { PopUp(screen, nullptr, nullptr); }
    // Dismisses the toolkit menu and notifies `closing`.
    void Finished(bool done);

    // Only when the items changed or the menu is dynamic: builds the entries again (the
    // value tree of a dynamic menu) and fills the toolkit menu from them.
    void Rebuild();
    // Fills the toolkit menu again from the entries, each submenu first, with their current
    // labels, check marks and enabled states.
    void Refresh();
    // What each showing does first: Rebuild when needed, then Refresh.
    void Prepare();
    const juce::PopupMenu& ToolkitMenu() const { return menu_; }
    // The item of a toolkit id of the latest showing: null for 0, an unknown id or an item
    // that has left the menu.
    XMenuItem* ItemForId(int id) const;
    // The item last chosen while it is still in the menu, else the first checked entry
    // (submenus included); null when there is neither.
    XMenuItem* CurrentItem() const;

    // The chosen item, or null when the menu closed without a choice.
    XBroadcaster<XMenuItem*> itemChosen;
    XBroadcaster<> closing;

protected:
    XMenuModel* NewSubmenu(const char* name) override;
    void EntriesGoing() override;

private:
    static void Fill(XMenuModel& model, juce::PopupMenu& menu, std::vector<XMenuItem*>& ids);
    static XMenuItem* FirstChecked(const XMenuModel& model);

    juce::PopupMenu menu_;
    std::vector<XMenuItem*> ids_;   // the latest showing's items; id n is ids_[n - 1]
    XMenuItem* current_ = nullptr;  // the item last chosen
};

}  // namespace juce_edition

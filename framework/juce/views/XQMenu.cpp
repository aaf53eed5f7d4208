// XQMenu on JUCE: popup menus of framework items.
#include "juce/views/XQMenu.h"

#include <cstring>

#include "core/XMessage.h"
#include "models/XParamBinding.h"
#include "editions/XJuceEdition.h"

// Turns a tree of menu entries into a native popup and routes the user's choice back to the entry
// behind it. Building the entries, filling the toolkit menu and showing it are separate steps, and
// PopUp runs them in that order through Prepare. Fill records each selectable entry in ids_, which
// ItemForId reads once the menu's loop returns. The entries can change between those steps, so
// stored item pointers are checked with HoldsEntry before use.
inline namespace juce_edition {

XQMenu::XQMenu(const char* name, bool dynamic) : XMenuModel(kJuceMenuEdition, dynamic) {
    SetName(name ? name : "");
}

XQMenu::~XQMenu() {
    DisconnectAll();
    // Called here because the base destructors run after the XQMenu part is gone, when a virtual
    // call no longer reaches this override.
    EntriesGoing();
}

void XQMenu::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    ConfigureItems(attrs);
    bool b = false;
    // A "dynamic" field that is present, even as false, keeps the style words from being
    // consulted.
    if (attrs.FindBool("dynamic", &b) != kXOk)
        ForEachTemplateStyleWord(attrs, [this](const char* word) {
            if (std::strcmp(word, "dynamic") == 0) SetDynamic(true);
        });
    if (IsDynamic()) SetChanged(true);
}

void XQMenu::AddSeparator() {
    AddSeparatorItem();
}

void XQMenu::AddCommandItem(const char* name) {
    AddCommand(name);
}

void XQMenu::AddParamItemByPath(const char* path, bool single, bool noCheck, const char* label) {
    if (!path) return;
    AddParamPath(path, single, noCheck, label);
}

void XQMenu::AddParamItem(XParam* param, bool single, bool noCheck, const char* label) {
    AddParamValues(param, nullptr, single, noCheck, label);
}

void XQMenu::AddCheckItem(const char* label, bool checked) {
    AddCheck(label, checked);
}

void XQMenu::AddMessageItem(const char* label, XMessage* message, XHandler* handler) {
    AddMessage(label, message, handler);
}

void XQMenu::Clear() {
    ClearItems();
}

void XQMenu::RemoveCommandItem(const char* name) {
    // Compares addresses only: the chosen item may be the one that went.
    if (RemoveCommand(name) >= 0 && !HoldsEntry(current_)) current_ = nullptr;
}

void XQMenu::EntriesGoing() {
    // The toolkit menu, the id table and the chosen item refer to the entries.
    menu_.clear();
    ids_.clear();
    current_ = nullptr;
}

XMenuModel* XQMenu::NewSubmenu(const char* name) {
    return new XQMenu(name, false);
}

// ---- filling ----------------------------------------------------------------------------------

void XQMenu::Fill(XMenuModel& model, juce::PopupMenu& menu, std::vector<XMenuItem*>& ids) {
    // Clears only the menu, never ids, because the recursion for submenus appends to the same
    // table; callers empty the table first.
    menu.clear();
    for (XMenuItem* item : model.Entries()) {
        if (item->Kind() == kXMenuSeparator) {
            menu.addSeparator();
            continue;
        }
        XString label;
        item->Label(label);
        const juce::String text = juce::String::fromUTF8(label.CStr());
        const bool enabled = item->IsEnabled(nullptr);
        if (XMenuModel* sub = item->Submenu(); sub && item->HasSubmenu()) {
            // The submenu is prepared as it is shown: built when needed, then filled.
            if (sub->IsChanged() || sub->IsDynamic()) sub->BuildEntries();
            // Cleared so that a submenu that isn't dynamic is not built again by the next Fill; a
            // dynamic one is built on each pass.
            sub->SetChanged(false);
            juce::PopupMenu submenu;
            Fill(*sub, submenu, ids);
            menu.addSubMenu(text, submenu, enabled);
            continue;
        }
        ids.push_back(item);
        juce::PopupMenu::Item entry(text);
        // Ids run through the whole tree: for A, a submenu holding B and C, then D, they are A 1,
        // B 2, C 3, D 4. Separators and submenu headings take none.
        entry.itemID = static_cast<int>(ids.size());
        entry.isEnabled = enabled;
        entry.isTicked = item->IsChecked();
        XString shortcut;
        item->ShortcutText(shortcut);
        // Drawn at the right of the item, as a key shortcut is.
        entry.shortcutKeyDescription = juce::String::fromUTF8(shortcut.CStr());
        menu.addItem(std::move(entry));
    }
}

void XQMenu::Rebuild() {
    if (!IsChanged() && !IsDynamic()) return;
    BuildEntries();
    ids_.clear();
    Fill(*this, menu_, ids_);
    SetChanged(false);
}

void XQMenu::Refresh() {
    ids_.clear();
    Fill(*this, menu_, ids_);
}

void XQMenu::Prepare() {
    Rebuild();
    Refresh();
}

XMenuItem* XQMenu::ItemForId(int id) const {
    // The sign test comes first, as a negative id cast to size_t would become huge. With three
    // items, id 3 gives ids_[2] and id 4 gives null.
    if (id <= 0 || static_cast<size_t>(id) > ids_.size()) return nullptr;
    XMenuItem* item = ids_[static_cast<size_t>(id - 1)];
    return HoldsEntry(item) ? item : nullptr;
}

// Searches depth first in menu order. A submenu's heading is never itself the answer, even if
// checked; only its entries count.
XMenuItem* XQMenu::FirstChecked(const XMenuModel& model) {
    for (XMenuItem* item : model.Entries()) {
        if (item->Kind() == kXMenuSeparator) continue;
        if (XMenuModel* sub = item->Submenu(); sub && item->HasSubmenu()) {
            if (XMenuItem* found = FirstChecked(*sub)) return found;
            continue;
        }
        if (item->IsChecked()) return item;
    }
    return nullptr;
}

XMenuItem* XQMenu::CurrentItem() const {
    if (current_ && HoldsEntry(current_)) return current_;
    return FirstChecked(*this);
}

// ---- showing ----------------------------------------------------------------------------------

void XQMenu::PopUp(const XPoint& screen, const XPoint* second, XMessage* message) {
    Prepare();
    juce::Rectangle<int> target(screen.x, screen.y, 1, 1);
    // The union covers both corners whichever comes first: (10, 20) and (110, 40) give a target
    // 101 wide and 21 high.
    if (second) target = target.getUnion(juce::Rectangle<int>(second->x, second->y, 1, 1));
    juce::Component::SafePointer<XQMenu> alive(this);
    const int id = menu_.showMenu(juce::PopupMenu::Options().withTargetScreenArea(target));
    // The menu's owner may have let it go while its loop ran.
    if (!alive) return;
    XMenuItem* item = ItemForId(id);
    if (item) {
        // Stored before Activate, which may run code that deletes this menu; a write afterwards
        // could touch a dead object.
        current_ = item;
        item->Activate(message);
    }
    if (!alive) return;
    itemChosen.Emit(item);
    if (!alive) return;
    Finished(true);
}

void XQMenu::Finished(bool done) {
    // Closes every JUCE popup menu open in the application, not just this one.
    juce::PopupMenu::dismissAllActiveMenus();
    if (done) closing.Emit();
}

}  // namespace juce_edition

// XMenuModel: the items and value entries of a popup menu.
#include "models/XMenuModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/XMessage.h"
#include "core/XParam.h"

namespace {

// The number of values of a parameter's range (0 for an empty one).
int32 ValueCount(XParam* p) {
    // Both ends count, so 0 to 3 gives 4 values, and a fractional rest is dropped: 0 to 2.5 gives
    // trunc(3.5) = 3. The count stays a double until it is known to fit, since casting a double
    // outside the int32 range is undefined.
    const double n = std::trunc(p->Max() - p->Min() + 1);
    if (n <= 0) return 0;
    // A range that is too large answers 1026, one past the limit, so callers can tell it from a
    // full list and refuse it instead of showing a cut one.
    return n > XMenuModel::kMaxValueEntries ? XMenuModel::kMaxValueEntries + 1 : static_cast<int32>(n);
}

}  // namespace

// EntriesGoing is not called here: the derived part is already destroyed, so the call would only
// reach the empty base version. A toolkit menu has to let go of its entries in its own destructor.
XMenuModel::~XMenuModel() {
    FreeShown();
    for (XMenuItem* item : items_) delete item;
}

void XMenuModel::ConfigureItems(const XMessage& attrs) {
    bool b = false;
    if (attrs.FindBool("valuetree", &b) == kXOk) valueTree_ = b;
    if (attrs.FindBool("dynamic", &b) == kXOk) dynamic_ = b;
    int32 n = 0;
    if (attrs.FindInt32("maxItemsPerColumn", &n) == kXOk) maxPerColumn_ = n;
    if (dynamic_) changed_ = true;
}

void XMenuModel::AddSeparatorItem() {
    items_.push_back(new XSeparatorMenuItem());
    changed_ = true;
}

void XMenuModel::AddCommand(const char* name) {
    items_.push_back(new XCommandMenuItem(name));
    changed_ = true;
}

void XMenuModel::AddCheck(const char* label, bool checked) {
    items_.push_back(new XCheckMenuItem(label, checked, edition_));
    changed_ = true;
}

void XMenuModel::AddMessage(const char* label, XMessage* message, XHandler* handler) {
    items_.push_back(new XMessageMenuItem(label, message, handler));
    changed_ = true;
}

void XMenuModel::AddParamPath(const char* path, bool dynamic, bool noCheck, const char* label) {
    // The path goes in as an argument of "%s", so a percent sign in it is not read as a format. A
    // null or empty path still adds one item, with a null parameter.
    XParam* p = path && *path ? FindParam("%s", path) : nullptr;
    AddParamValues(p, path, dynamic, noCheck, label);
}

void XMenuModel::AddParamValueItem(XParam* param, float value, const char* label) {
    items_.push_back(new XParamMenuItem(param, value, label, nullptr, false, false));
    changed_ = true;
}

// A dynamic parameter becomes one item that stands for all its values until BuildEntries expands
// it. Otherwise the values are expanded here, once: 0 to 3 adds four items holding 0, 1, 2 and 3,
// and label is not used for them. On/off and null parameters get a single item with value 1.
void XMenuModel::AddParamValues(XParam* param, const char* text, bool dynamic, bool noCheck, const char* label) {
    if (dynamic) {
        dynamic_ = true;
        items_.push_back(new XParamMenuItem(param, 1.0f, label, text, true, noCheck));
    } else if (param && param->Unit() != kXUnitOnOff) {
        const int32 n = ValueCount(param);
        if (n > kMaxValueEntries) return;
        const double min = param->Min();
        for (int32 i = 0; i < n; ++i)
            items_.push_back(new XParamMenuItem(param, static_cast<float>(min + i), nullptr, text, false, noCheck));
    } else {
        items_.push_back(new XParamMenuItem(param, 1.0f, label, text, false, noCheck));
    }
    changed_ = true;
}

void XMenuModel::ClearItems() {
    // The toolkit menu must hear of this while the entries still exist. The built entries go next,
    // and the items last, because shown_ may point at items.
    EntriesGoing();
    FreeShown();
    for (XMenuItem* item : items_) delete item;
    items_.clear();
    changed_ = true;
}

int32 XMenuModel::RemoveCommand(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        // The kind is checked before the cast, because static_cast itself does not verify the
        // item's type.
        auto* command = items_[i]->Kind() == kXMenuCommand ? static_cast<XCommandMenuItem*>(items_[i]) : nullptr;
        if (!command || std::strcmp(command->CommandName(), name) != 0) continue;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        // Built entries may show the item itself.
        shown_.erase(std::remove(shown_.begin(), shown_.end(), command), shown_.end());
        // Deleted only after both lists have dropped the pointer.
        delete command;
        return static_cast<int32>(i);
    }
    return -1;
}

// Deletes through built_ only. BuildValueTree also puts pointers to plain items into shown_, and
// deleting those here would free them a second time in ClearItems or the destructor.
void XMenuModel::FreeShown() {
    for (XMenuItem* item : built_) delete item;
    built_.clear();
    shown_.clear();
}

bool XMenuModel::SingleParamItem() const {
    return items_.size() == 1 && items_[0]->Kind() == kXMenuParam;
}

// Worked out afresh from the present items on each call. Without the expanding edition, adding a
// second item to a lone parameter item therefore switches Entries back to the items.
bool XMenuModel::ShowsBuiltItems() const {
    if (!edition_.expandsEveryParamItem) return SingleParamItem();
    return dynamic_ && !items_.empty() && items_[0]->Kind() == kXMenuParam;
}

const std::vector<XMenuItem*>& XMenuModel::Entries() const {
    return ShowsBuiltItems() ? shown_ : items_;
}

bool XMenuModel::HoldsEntry(const XMenuItem* item) const {
    for (XMenuItem* entry : Entries()) {
        if (entry == item) return true;
        if (XMenuModel* sub = entry->Submenu(); sub && sub->HoldsEntry(item)) return true;
    }
    return false;
}

XMenuItem* XMenuModel::Built(XMenuItem* item) {
    built_.push_back(item);
    shown_.push_back(item);
    return item;
}

XMenuModel* XMenuModel::GroupSubmenu(const char* group) {
    // The entries' labels are made from the translated group text, so the search has to compare
    // translated text too.
    const XString groupLabel = TranslateMenuText(group);
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
        if (!(*it)->HasSubmenu()) continue;
        XString l;
        (*it)->Label(l);
        if (l == groupLabel) return (*it)->Submenu();
    }
    XMenuModel* sub = NewSubmenu(group);
    sub->maxPerColumn_ = maxPerColumn_;
    // The submenu entry goes through Built, so the next FreeShown deletes it along with the value
    // entries.
    Built(new XSubMenuItem(groupLabel.CStr(), sub, edition_));
    return sub;
}

void XMenuModel::BuildEntries() {
    if (edition_.expandsEveryParamItem) {
        BuildValueTree();
        return;
    }
    if (!SingleParamItem()) return;
    EntriesGoing();
    FreeShown();
    auto* item = static_cast<XParamMenuItem*>(items_[0]);
    XParam* p = item->Param();
    if (!p || p->Unit() == kXUnitOnOff) {
        Built(new XParamMenuItem(p, 1.0f, nullptr, nullptr, false, false));
        return;
    }
    const int32 count = ValueCount(p);
    // The old entries are already gone here, so the menu shows nothing rather than values of an
    // earlier range.
    if (count > kMaxValueEntries) return;
    const double min = p->Min();
    if (!valueTree_) {
        const bool noCheck = item->CheckState() == 0;
        for (int32 i = 0; i < count; ++i)
            Built(new XParamMenuItem(p, static_cast<float>(min + i), nullptr, nullptr, true, noCheck));
        return;
    }
    for (int32 i = 0; i < count; ++i) {
        // Computed from min and the index each time, so rounding errors do not add up over a long
        // range.
        const float v = static_cast<float>(min + i);
        const XString text(p->ValueText(v));
        const char* colon = std::strchr(text.CStr(), ':');
        // Only the first colon splits: "A:B:C" gives the group "A" and the leaf "B:C". A text
        // without a colon, or with nothing after it such as "A:", stays a direct entry with its
        // whole text.
        if (!colon || !colon[1]) {
            Built(new XParamMenuItem(p, v, text.CStr(), nullptr, false, false));
            continue;
        }
        XString group;
        text.Mid(0, static_cast<uint32>(colon - text.CStr()), group);
        GroupSubmenu(group.CStr())->AddParamValueItem(p, v, colon + 1);
    }
}

void XMenuModel::BuildValueTree() {
    if (!ShowsBuiltItems()) return;
    EntriesGoing();
    FreeShown();
    for (XMenuItem* item : items_) {
        if (item->Kind() != kXMenuParam) {
            shown_.push_back(item);  // shown as it is, owned by the items
            continue;
        }
        auto* source = static_cast<XParamMenuItem*>(item);
        XParam* p = source->Param();
        if (!p || p->Unit() == kXUnitOnOff) {
            Built(new XParamMenuItem(p, 1.0f, nullptr, nullptr, true, source->NoCheck()));
            continue;
        }
        const int32 count = ValueCount(p);
        // Entries built from earlier items stay shown, but the items after this one are left out,
        // plain ones included.
        if (count > kMaxValueEntries) return;  // nothing more is built
        const double min = p->Min();
        const bool noCheck = source->CheckState() == 0;
        for (int32 i = 0; i < count; ++i) {
            const float v = static_cast<float>(min + i);
            if (!valueTree_) {
                Built(new XParamMenuItem(p, v, nullptr, nullptr, true, noCheck));
                continue;
            }
            const XString text(p->ValueText(v));
            const char* colon = std::strchr(text.CStr(), ':');
            if (!colon || !colon[1]) {
                Built(new XParamMenuItem(p, v, text.CStr(), nullptr, true, false));
                continue;
            }
            XString group;
            text.Mid(0, static_cast<uint32>(colon - text.CStr()), group);
            // The search covers all entries shown so far, so two parameters whose value texts name
            // the same group share one submenu.
            XMenuModel* sub = GroupSubmenu(group.CStr());
            auto* leaf = new XParamMenuItem(p, v, colon + 1, nullptr, true, false);
            leaf->KeepLabel();
            // Added directly because AddParamValueItem would build the leaf with other flags and
            // without KeepLabel. That is why changed_ has to be set by hand here.
            sub->items_.push_back(leaf);
            sub->changed_ = true;
        }
    }
}

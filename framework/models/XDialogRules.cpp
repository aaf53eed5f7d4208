// XDialogRules: default templates, blank entries and the placement on the owner.
#include "models/XDialogRules.h"

namespace XDialogRules {

const char* TemplateOr(const char* name, const char* fallback) {
    return name && *name ? name : fallback;
}

bool IsBlankEntry(const char* text, bool allowEmpty) {
    return !allowEmpty && (!text || !*text);
}

XRect CentredOnOwner(const XRect& dialog, const XRect& owner, const XRect& area) {
    XRect r = dialog;
    XRect::CenterIn(r, owner);
    const bool inside = r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
    if (inside) return r;
    r = dialog;
    XRect::CenterIn(r, area);
    return r;
}

}  // namespace XDialogRules

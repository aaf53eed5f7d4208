/*
 * Turns a skin's list index into its folder and gathers numbered pictures through a caller's
 * lookup, leaving the spelling of paths and names to the shared helpers.
 */
#include "models/XSkinSearch.h"

#include "core/XObjectList.h"
#include "models/XSkinPaths.h"

void XSkinSearch::AddSkin(const char* name) {
    if (name && *name) skins_.AddString(name);
}

void XSkinSearch::SkinFolder(int32 i, XString& out, bool images) {
    const bool known = i >= 0 && i < skins_.CountItems();
    const char* skin = known ? skins_.StringAt(i) : nullptr;
    // An index outside the list passes null and yields the bare system folder.
    SkinFolderPath(SystemFolder().CStr(), known && !skin ? "" : skin, images, out);
}

void XSkinSearch::CollectImageArray(const char* base, unsigned count, XObjectList& out,
                                    const std::function<void*(const char*)>& find) {
    out.MakeEmpty();
    if (!base || !*base) return;
    for (unsigned n = 1; n <= count; ++n) {
        XString names[3];
        ImageArrayNames(base, n, names);
        for (const XString& name : names) {
            // The first name found wins. A missing number does not end the loop, so frames 1 and 3
            // alone become items 0 and 1.
            if (void* picture = find(name.CStr())) {
                (void)out.AddItem(picture);  // a pointer list refuses only past its 2 GB limit
                break;
            }
        }
    }
}

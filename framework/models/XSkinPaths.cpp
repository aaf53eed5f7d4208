// Names and folders of skin material.
#include "models/XSkinPaths.h"

void NormalizeResourceName(const char* name, XString& out) {
    out = name ? name : "";
    out.ToLower();
    out.ReplaceChar(':', '\\');
}

void SkinFolderPath(const char* systemFolder, const char* skin, bool images, XString& out) {
    out = systemFolder ? systemFolder : "";
    out.AddTrailingBackslash();
    // A null skin ends here, so images has no effect; an empty name skips only the "Skins" part
    // and can still get "Images\".
    if (!skin) return;
    if (*skin) {
        out += "Skins\\";
        out += skin;
        out += "\\";
    }
    if (images) out += "Images\\";
}

void ImageArrayNames(const char* base, unsigned n, XString (&out)[3]) {
    // Frame 7 gives 7.png, 07.png and 7.bmp after the base; from 10 on the first two names are
    // equal.
    out[0].Format("%s%u.png", base ? base : "", n);
    out[1].Format("%s%02u.png", base ? base : "", n);
    out[2].Format("%s%u.bmp", base ? base : "", n);
}

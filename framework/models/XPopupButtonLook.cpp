// XPopupButtonLook: the popup menu button's template keys.
#include "models/XPopupButtonLook.h"

#include "core/XMessage.h"
#include "models/XColorTable.h"

// The color table supplies the starting text colors; a name it lacks leaves the member's own
// default. Configure may replace them later.
XPopupButtonLook::XPopupButtonLook() {
    XColor c;
    if (GlobalColorTable().GetColor("genPopupTextColor", c) == kXOk) textColor = c;
    if (GlobalColorTable().GetColor("genPopupTextLitColor", c) == kXOk) litTextColor = c;
}

void XPopupButtonLook::Configure(const XMessage& attrs, const XColor& backColor) {
    const char* name = nullptr;
    if (attrs.FindString("imagename", &name, 0) == kXOk && name) normalName = name;
    int32 margin = 0;
    if (attrs.FindInt32("titlemargin", &margin) == kXOk) titleMargin = margin;
    name = nullptr;
    // The second "imagename" is the pressed picture. Without it the normal one serves for both, so
    // normalName must be settled first.
    pressedName = attrs.FindString("imagename", &name, 1) == kXOk && name ? XString(name) : normalName;

    const char* style = nullptr;
    for (int32 i = 0; attrs.FindString("style", &style, i) == kXOk; ++i) {
        const XString value(style ? style : "");
        uint32 cursor = 0;
        while (cursor <= value.Length()) {
            const uint32 before = cursor;
            const XString word = value.Tokenize(cursor, ',');
            // The style words only switch a flag away from its default, so a second Configure
            // without a word does not undo it.
            if (word.Compare("noframe", false) == 0)
                showFrame = false;
            else if (word.Compare("noTitle", false) == 0)
                showTitle = false;
            else if (word.Compare("noarrow", false) == 0)
                showArrow = false;
            else if (word.Compare("fancyrender", false) == 0)
                fancy = true;
            else if (word.Compare("nodraw", false) == 0)
                noDraw = true;
            // Ends the loop when Tokenize has not advanced the cursor, which would otherwise
            // repeat forever.
            if (cursor <= before) break;
        }
    }

    XRect r;
    if (attrs.FindRect("labelRect", &r) == kXOk) labelRect = r;
    XColor c;
    bodyColor = attrs.FindColor("color1", &c) == kXOk ? c : backColor;
    // "color2" is looked up only when "hiliteforecolor" is not found. The fallback is the body
    // color, which is why that is set first.
    if (attrs.FindColor("hiliteforecolor", &c) == kXOk || attrs.FindColor("color2", &c) == kXOk)
        litColor = c;
    else
        litColor = bodyColor;
    // Unlike the body and lit colors, the text colors have no fallback here: when both keys are
    // missing they keep the value they had.
    if (attrs.FindColor("textcolor", &c) == kXOk || attrs.FindColor("color3", &c) == kXOk) textColor = c;
    if (attrs.FindColor("textlitcolor", &c) == kXOk || attrs.FindColor("color4", &c) == kXOk) litTextColor = c;
    bool b = false;
    if (attrs.FindBool("useDisplayProc", &b) == kXOk) useDisplayProc = b;
    if (attrs.FindBool("stripValTreeLabels", &b) == kXOk) stripValTreeLabels = b;
}

// XPopupButtonLook: what a popup menu button's template says about its looks, read the
// same way by both toolkit editions of the button: style words, title rectangle and
// margin, colours and picture names.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XMessage;

struct XPopupButtonLook {
    // The built-in colours, the text colours from the colour table ("genPopupTextColor",
    // "genPopupTextLitColor") where it has them.
    XPopupButtonLook();

    // Reads the keys present; bodyColor falls back to the view's background colour and
    // litColor to bodyColor.
    void Configure(const XMessage& attrs, const XColor& backColor);

    XString normalName;   // first "imagename"
    XString pressedName;  // second "imagename", else the first
    int32 titleMargin = 0;
    bool showTitle = true;
    bool showFrame = true;
    bool showArrow = true;
    bool fancy = false;  // "fancyrender": the normal picture is dropped after it was read
    bool noDraw = false;
    bool useDisplayProc = true;
    bool stripValTreeLabels = true;
    XRect labelRect;
    XColor litColor{255, 255, 100, 255};
    XColor bodyColor{223, 224, 225, 255};
    XColor litTextColor{0, 0, 0, 255};
    XColor textColor{0, 0, 0, 255};
};

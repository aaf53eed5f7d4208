// XBackingEdition: how large an edition lets a drawing backing or a native window be
// (XBackingSize). Each edition fills one with designated initialisers in its edition file.
#pragma once

#include "core/XTypes.h"

struct XBackingEdition {
    // The floor of the limit.
    int32 minWidth;
    int32 minHeight;
    // The ceiling of the limit, and a port's sides are held within 0 to it (with a line in
    // the log); 0: none.
    int32 maxSide;
    // What the log calls the desktop ("screens", "displays").
    const char* desktopWord;
};

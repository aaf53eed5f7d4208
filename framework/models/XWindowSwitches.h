// The window "style" switches of the layout language, and the rules by which a window's
// position is kept between runs. Both toolkit editions' top-level windows use them; where
// the position is stored (settings file or registry) and which screens exist is theirs.
#pragma once

#include <vector>

#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

// The switches that the "style" words set. The last three are set by the Qt window views
// only.
struct XWindowSwitches {
    bool closable = true;
    bool zoomable = true;
    bool toolbar = false;
    bool movable = false;
    bool hSizable = true;
    bool vSizable = true;
    bool sizable = true;
    bool titled = true;
    bool framed = true;
    bool frontmost = false;
    bool backmost = false;
    bool modal = false;
    bool hideOnClose = false;
    bool mdiChild = false;
    bool fullScreen = false;
    bool centerOnParent = false;
    bool saveWindowPos = false;
    bool dualMonitor = false;
    bool alphaBlend = false;
    bool transparent = false;
    bool acceptsDrops = false;

    // Applies one word of the table (case ignored, nothing trimmed); false for any other.
    bool ApplyWord(const char* word);
    // Every "style" field (index 0, 1, ...) split at commas, each word applied.
    void ApplyStyleFields(const XMessage& attrs);
};

// A window's position as it is stored: the numbers "left" and "top", for a sizable window
// also "right" and "bottom", and the flag "visible".
class XWindowPlacement {
public:
    // Stores one number (or the flag as 0 or 1) under its name.
    using Writer = void (*)(void* store, const char* name, int32 value);
    // The stored number, or fallback when there is none.
    using Reader = int32 (*)(void* store, const char* name, int32 fallback);

    // Whether a window takes part: its position is kept only with "savewindowpos" and a
    // name.
    static bool TakesPart(const XWindowSwitches& switches, const char* name);
    static void Save(const XRect& frame, bool sizable, bool visible, Writer write, void* store);
    // The stored frame of a window whose frame is now current: left and top (current ones
    // by default); for a sizable window right and bottom (by default the current size from
    // there), else the current size. False, out untouched, when the edges are crossed or the
    // frame meets none of the screens (edges included).
    static bool Restore(const XRect& current, bool sizable, const std::vector<XRect>& screens, Reader read, void* store,
                        XRect& out);
};

// Display devices through X RandR: the outputs of the X screen, and attaching one that is
// connected but not part of the desktop.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

struct DisplayOutput {
    std::string name;
    bool connected = false;
    bool active = false;  // shows part of the desktop (has a CRTC)
    int32 x = 0, y = 0;
    uint32 width = 0, height = 0;
};

enum class DisplayAttach {
    Attached,
    NothingToAttach,  // every connected output is already part of the desktop
    NoDisplay,        // no X display could be opened
    NoRandR,          // the display has no RandR 1.2
    Failed,           // no free CRTC or mode, or the server refused the change
};

// The outputs of the default screen in RandR's order; false (and an empty list) without a
// display or RandR.
bool ListDisplayOutputs(std::vector<DisplayOutput>& outputs);

// Attaches the first connected output that is not part of the desktop, at its preferred
// mode, at x = its index times the primary display's width and y = 0, growing the screen
// to hold it. Only that one output is attached.
DisplayAttach AttachDisplayDevice();

// A short English description of a result, for log lines.
const char* DisplayAttachText(DisplayAttach result);

}  // namespace platform

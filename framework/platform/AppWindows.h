// Top-level windows of other applications on the X display: found by their title and asked
// to close, as a user closing them would.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace platform {

// True when the X display that DISPLAY names can be opened.
bool HasDisplay();

// The top-level windows whose title (_NET_WM_NAME, else WM_NAME) is exactly the text: from
// the window manager's client list (_NET_CLIENT_LIST), or the root window's children when
// no window manager keeps one (as under Xvfb). Empty without a display.
std::vector<uint64> WindowsWithTitle(std::string_view title);

enum class CloseRequest {
    Sent,      // every window with the title was asked to close
    NotFound,  // no window has the title
    NoDisplay,
    Failed,  // a window takes no close request and its process is unknown or this one
};

// Asks each window with the title to close: a WM_DELETE_WINDOW message when the window
// takes it, else SIGTERM to the process that owns it (_NET_WM_PID). This process is never
// signalled. An empty title finds nothing.
CloseRequest AskWindowsToClose(std::string_view title);

}  // namespace platform

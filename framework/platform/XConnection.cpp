/*
 * Opens a separate X connection with a bounded number of tries and replaces the process-wide Xlib
 * error handler while it is open.
 */
#include "platform/XConnection.h"

#include <cstdlib>

#include "platform/Time.h"

namespace platform {

namespace {

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

constexpr int kOpenAttempts = 5;
constexpr uint32 kRetryPauseMs = 40;

}  // namespace

XConnection::XConnection() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    for (int attempt = 0; attempt < kOpenAttempts && !display_; ++attempt) {
        if (attempt > 0) SleepMs(kRetryPauseMs);
        display_ = XOpenDisplay(nullptr);
    }
    if (display_) previous_ = XSetErrorHandler(IgnoreXError);
}

XConnection::~XConnection() {
    if (!display_) return;
    // Errors of requests still under way arrive during this call, while the ignoring handler is
    // still installed.
    XSync(display_, False);
    XSetErrorHandler(previous_);
    XCloseDisplay(display_);
}

}  // namespace platform

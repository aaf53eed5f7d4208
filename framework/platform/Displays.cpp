/*
 * Lists the outputs of the default X screen through RandR and switches on the first connected
 * output that has no CRTC. Both tasks build a Screen, which holds the connection and the
 * resources, and go on only when Open returns Attached, because the later code uses resources
 * without a null test. Attaching first chooses a mode and an idle CRTC, then enlarges the screen
 * where needed, and sets the CRTC last.
 */
#include "platform/Displays.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/XConnection.h"

namespace platform {

namespace {

struct Screen {
    // Must stay declared before display, whose initialiser reads it. Members are destroyed after
    // the destructor's body, so the connection still exists while the resources are freed.
    XConnection connection;
    Display* display = connection.get();
    Window root = 0;
    XRRScreenResources* resources = nullptr;

    Screen() = default;
    // A copy would free the same resources twice.
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() {
        if (resources) XRRFreeScreenResources(resources);
    }

    DisplayAttach Open() {
        if (!display) return DisplayAttach::NoDisplay;
        int event = 0, error = 0, major = 0, minor = 0;
        // The version is folded into one number: 1.1 gives 101 and is turned away, 1.2 gives 102
        // and passes.
        if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
            major * 100 + minor < 102)
            return DisplayAttach::NoRandR;
        root = DefaultRootWindow(display);
        // This call makes the server probe the hardware again, so a monitor plugged in lately is
        // seen, at the price of a slower answer.
        resources = XRRGetScreenResources(display, root);
        return resources ? DisplayAttach::Attached : DisplayAttach::NoRandR;
    }

    // The result points into resources and is valid only as long as this Screen; null when the id
    // is not in the list.
    const XRRModeInfo* Mode(RRMode id) const {
        for (int i = 0; i < resources->nmode; ++i)
            if (resources->modes[i].id == id) return &resources->modes[i];
        return nullptr;
    }
};

// The primary output's width, else the screen's.
uint32 PrimaryWidth(Screen& s) {
    const RROutput primary = XRRGetOutputPrimary(s.display, s.root);
    if (primary) {
        XRROutputInfo* info = XRRGetOutputInfo(s.display, s.resources, primary);
        uint32 width = 0;
        if (info && info->crtc) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(s.display, s.resources, info->crtc);
            if (crtc) width = crtc->width;
            if (crtc) XRRFreeCrtcInfo(crtc);
        }
        if (info) XRRFreeOutputInfo(info);
        // The width stays 0 when the primary output has no CRTC or its data cannot be read, and
        // the whole screen's width then stands in.
        if (width) return width;
    }
    return uint32(DisplayWidth(s.display, DefaultScreen(s.display)));
}

}  // namespace

bool ListDisplayOutputs(std::vector<DisplayOutput>& outputs) {
    outputs.clear();
    Screen s;
    if (s.Open() != DisplayAttach::Attached) return false;
    for (int i = 0; i < s.resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(s.display, s.resources, s.resources->outputs[i]);
        // An output that cannot be read is left out, so a position in the list may differ from
        // RandR's index.
        if (!info) continue;
        DisplayOutput out;
        out.name.assign(info->name, size_t(info->nameLen));
        out.connected = info->connection == RR_Connected;
        out.active = info->crtc != 0;
        // Without a CRTC the position and size keep their zeros.
        if (info->crtc) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(s.display, s.resources, info->crtc);
            if (crtc) {
                out.x = crtc->x;
                out.y = crtc->y;
                out.width = crtc->width;
                out.height = crtc->height;
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
        outputs.push_back(out);
    }
    return true;
}

DisplayAttach AttachDisplayDevice() {
    Screen s;
    const DisplayAttach opened = s.Open();
    if (opened != DisplayAttach::Attached) return opened;
    const uint32 width = PrimaryWidth(s);
    for (int index = 0; index < s.resources->noutput; ++index) {
        const RROutput output = s.resources->outputs[index];
        XRROutputInfo* info = XRRGetOutputInfo(s.display, s.resources, output);
        if (!info) continue;
        // Skipping outputs without modes is what makes modes[0] below valid.
        if (info->connection != RR_Connected || info->crtc != 0 || info->nmode == 0) {
            XRRFreeOutputInfo(info);
            continue;
        }
        // The preferred mode (the first one when none is), on a CRTC that drives nothing.
        const RRMode modeId = info->modes[0];
        RRCrtc freeCrtc = 0;
        // Only CRTCs that can drive this output are tried, and the first idle one ends the search.
        for (int c = 0; c < info->ncrtc && !freeCrtc; ++c) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(s.display, s.resources, info->crtcs[c]);
            if (crtc && crtc->noutput == 0) freeCrtc = info->crtcs[c];
            if (crtc) XRRFreeCrtcInfo(crtc);
        }
        XRRFreeOutputInfo(info);
        const XRRModeInfo* mode = s.Mode(modeId);
        // From here on each path returns, so a failure with this output does not move on to the
        // next one.
        if (!freeCrtc || !mode) return DisplayAttach::Failed;

        // The index counts all outputs, active or not: index 2 with a primary 1920 wide gives x =
        // 3840 even when output 1 shows nothing.
        const int x = int(uint32(index) * width);
        const int screen = DefaultScreen(s.display);
        // The screen never shrinks: 1920 by 1080 with a 1280 by 1024 mode at x = 1920 becomes 3200
        // by 1080.
        const int needW = std::max(DisplayWidth(s.display, screen), x + int(mode->width));
        const int needH = std::max(DisplayHeight(s.display, screen), int(mode->height));
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        // The limits are checked before the first change, so a size that is too large leaves the
        // desktop as it was.
        if (!XRRGetScreenSizeRange(s.display, s.root, &minW, &minH, &maxW, &maxH) || needW > maxW || needH > maxH)
            return DisplayAttach::Failed;
        // Growing has to come before the CRTC is set, since the server refuses a CRTC area that
        // reaches outside the screen.
        if (needW != DisplayWidth(s.display, screen) || needH != DisplayHeight(s.display, screen)) {
            // Keep the screen's dots per millimetre.
            const double mmPerDotX =
                double(DisplayWidthMM(s.display, screen)) / std::max(1, DisplayWidth(s.display, screen));
            const double mmPerDotY =
                double(DisplayHeightMM(s.display, screen)) / std::max(1, DisplayHeight(s.display, screen));
            // The physical size grows in step: 1000 dots over 250 mm are 0.25 mm per dot, so 2000
            // dots are reported as 500 mm.
            XRRSetScreenSize(s.display, s.root, needW, needH, int(needW * mmPerDotX), int(needH * mmPerDotY));
        }
        RROutput outputs[] = {output};
        const Status st =
            XRRSetCrtcConfig(s.display, s.resources, freeCrtc, CurrentTime, x, 0, modeId, RR_Rotate_0, outputs, 1);
        return st == RRSetConfigSuccess ? DisplayAttach::Attached : DisplayAttach::Failed;
    }
    // Reached when the loop skipped every output, or there were none.
    return DisplayAttach::NothingToAttach;
}

const char* DisplayAttachText(DisplayAttach result) {
    switch (result) {
        case DisplayAttach::Attached: return "display attached";
        case DisplayAttach::NothingToAttach: return "no display device waits to be attached";
        case DisplayAttach::NoDisplay: return "no X display";
        case DisplayAttach::NoRandR: return "the X display has no RandR 1.2";
        case DisplayAttach::Failed: return "the display could not be attached";
    }
    // Only a value outside the enumerators gets here, so the result is never null.
    return "";
}

}  // namespace platform

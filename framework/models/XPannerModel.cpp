// XPannerModel: the panners' template keys, ball geometry and surround layouts.
#include "models/XPannerModel.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Turns template keys and parameter values into panner geometry and back, and keeps track of a
// surround panner's parameters. XPannerBallRect maps a parameter pair to pixels and
// XPannerSetFromPoint does the reverse, both with y values growing upwards, so a change to one
// mapping must be matched in the other. XSurroundParams does not own its parameters: Configure
// fills the slots through Observe, and Take empties them when a parameter goes away. For the
// icons, XSurroundLayout gives a layout number, XSurroundSpeakers its speakers, and XSpeakerRect
// the rectangle of each speaker's place.
int32 XPannerBallHeight(const XMessage& attrs) {
    int32 height = 0;
    if (attrs.FindInt32("ballheight", &height) != kXOk || height <= 0) return 6;
    return std::min(height, 10000);
}

void XPannerStyleFlags(const XMessage& attrs, bool& crosshairs, bool& labels) {
    ForEachTemplateStyleWord(attrs, [&](const char* word) {
        if (!strcasecmp(word, "nocrosshairs")) crosshairs = false;
        if (!strcasecmp(word, "nolabels")) labels = false;
    });
}

bool XPannerBallRect(const XRect& bounds, XParam* x, XParam* y, int32 size, XRect& rect) {
    if (!x || !y) return false;
    const double xmin = x->Min(), xmax = x->Max();
    const double ymin = y->Min(), ymax = y->Max();
    // Only an empty range leaves the ball where it is: a range ending at 0 (say -1..0) is a
    // range like any other.
    if (xmin == xmax || ymin == ymax) return false;
    const double w = std::abs(bounds.right - bounds.left);
    const double h = std::abs(bounds.bottom - bounds.top);
    const double cx = w * (x->Value() - xmin) / (xmax - xmin);
    // Pixels grow downwards, so y is taken from the bottom. With a height of 200 and a range of -1
    // to 1, the value 0.5 gives 200 - 200 * 1.5 / 2 = 50.
    const double cy = h - h * (y->Value() - ymin) / (ymax - ymin);
    // The centre goes to the nearest pixel first, so that every ball keeps its size and a
    // ball set from a point is centred on it.
    const int32 half = size / 2;
    // The limit keeps the cast defined and leaves room to add half without overflow.
    auto pixel = [](double v) { return static_cast<int32>(std::clamp(std::round(v), -1.0e8, 1.0e8)); };
    const int32 x0 = pixel(cx), y0 = pixel(cy);
    // An odd size loses a pixel: 7 gives half = 3 and a rectangle 6 wide.
    rect = XRect(x0 - half, y0 - half, x0 + half, y0 + half);
    return true;
}

XPoint XPannerClamp(const XRect& b, const XPoint& p) {
    // std::clamp needs its low bound not above the high one. For inverted bounds the max makes
    // both equal, and the point lands on left or top.
    return XPoint(std::clamp(p.x, b.left, std::max(b.left, b.right)),
                  std::clamp(p.y, b.top, std::max(b.top, b.bottom)));
}

void XPannerSetFromPoint(const XRect& b, XParam* x, XParam* y, const XPoint& point, bool setX, bool setY) {
    if (!x || !y) return;
    const XPoint p = XPannerClamp(b, point);
    const double w = std::abs(b.right - b.left);
    const double h = std::abs(b.bottom - b.top);
    if (setY && h > 0) {
        const double lo = y->Min(), hi = y->Max();
        // The reverse of XPannerBallRect: a point 25 below the top of a height of 100 sets the
        // value at 0.75 of the range. The check for h above 0 prevents a division by zero.
        y->SetValueApproved(lo + (hi - lo) * (1.0 - (p.y - b.top) / h), true);
    }
    if (setX && w > 0) {
        const double lo = x->Min(), hi = x->Max();
        x->SetValueApproved(lo + (hi - lo) * ((p.x - b.left) / w), true);
    }
}

// ---- surround ---------------------------------------------------------------------------------

namespace {

// Places as XSpeakerRect numbers them.
enum Place {
    // The numbers left out, 7 and 9, are the bottom row's quarter columns, which XSpeakerRect can
    // place but no layout below uses.
    kTopLeft = 1,
    kTopQuarter = 2,
    kTopCentre = 3,
    kTopThreeQuarters = 4,
    kTopRight = 5,
    kBottomLeft = 6,
    kBottomCentre = 8,
    kBottomRight = 10,
    kMiddleLeft = 11,
    kMiddleRight = 12,
};

}  // namespace

void XSurroundParams::Configure(const XMessage& attrs, XHandler* observer) {
    if (XParam* m = TemplateParam(attrs, "modeparam", 0)) SetMode(observer, m);
    for (int i = 0; i < 8; ++i)
        if (XParam* b = TemplateParam(attrs, "busassignparam", i)) SetBus(observer, b, i);
}

void XSurroundParams::Observe(XHandler* observer, XParam*& slot, XParam* param) {
    // The old parameter is released first, so setting the same one again does not register the
    // observer twice.
    if (slot) slot->RemoveObserver(observer);
    slot = param;
    if (slot) slot->AddObserver(observer, 0, true);
}

void XSurroundParams::StopObserving(XHandler* observer) {
    if (mode_) mode_->RemoveObserver(observer);
    for (XParam*& p : bus_)
        if (p) p->RemoveObserver(observer);
}

bool XSurroundParams::Take(int32 code, XParam* source, bool& redraw) {
    redraw = false;
    // Null is refused first because empty slots are null too and would match it.
    if (!source || (source != mode_ && std::find(bus_, bus_ + 8, source) == bus_ + 8)) return false;
    if (code == kXParamChanged || code == kXParamChangedApproved) {
        redraw = true;
        return true;
    }
    if (code != kXParamGoingAway) return false;
    if (source == mode_) mode_ = nullptr;
    // No early exit: one parameter may fill several slots, and each must be emptied before it is
    // gone.
    for (XParam*& p : bus_)
        if (p == source) p = nullptr;
    return true;
}

int XSurroundLayout(XParam* mode) {
    if (!mode) return 0;
    // Fractions are cut towards zero, so 3.9 gives layout 4 and -0.5 still gives layout 1.
    const double v = std::trunc(mode->Value());
    if (v >= 0 && v <= 3) return static_cast<int>(v) + 1;
    if (v == 4) return 6;
    if (v == 5) return 7;
    return 0;
}

const std::vector<XSurroundSpeaker>& XSurroundSpeakers(int layout) {
    // Indexed by layout number. Entries 0 and 5 are empty, and XSurroundLayout never answers 5.
    // Where there is a subwoofer, it comes last and so is drawn last.
    static const std::vector<XSurroundSpeaker> layouts[8] = {
        {},
        {{0, kTopLeft, false}, {1, kTopRight, false}},
        {{0, kTopLeft, false}, {1, kTopRight, false}, {4, kBottomLeft, false}, {5, kBottomRight, false}},
        {{0, kTopLeft, false}, {1, kTopRight, false}, {2, kTopCentre, false}, {3, kBottomCentre, false}},
        {{0, kTopLeft, false},
         {1, kTopRight, false},
         {2, kTopCentre, false},
         {4, kBottomLeft, false},
         {5, kBottomRight, false},
         {3, kBottomCentre, true}},
        {},
        {{0, kTopLeft, false},
         {1, kTopRight, false},
         {2, kTopCentre, false},
         {6, kTopQuarter, false},
         {7, kTopThreeQuarters, false},
         {4, kBottomLeft, false},
         {5, kBottomRight, false},
         {3, kBottomCentre, true}},
        {{0, kTopLeft, false},
         {1, kTopRight, false},
         {2, kTopCentre, false},
         {4, kBottomLeft, false},
         {5, kBottomRight, false},
         {6, kMiddleLeft, false},
         {7, kMiddleRight, false},
         {3, kBottomCentre, true}},
    };
    // An unknown number falls back to the empty entry 0, so the reference is valid for any input.
    return layouts[layout >= 0 && layout < 8 ? layout : 0];
}

XRect XSpeakerRect(int place, int32 W, int32 H, int32 w, int32 h) {
    if (place < 1 || place > 12 || w <= 0 || h <= 0) return XRect(0, 0, 0, 0);
    // With W = 200 and w = 20 the columns start at 5, 42, 90, 138 and 175.
    const int32 quarter = W / 4 - w / 2 + 2;
    const int32 centre = W / 2 - w / 2;
    const int32 threeQuarters = W / 4 + W / 2 - w / 2 - 2;
    const int32 right = W - w - 5;
    const int32 columns[5] = {5, quarter, centre, threeQuarters, right};
    int32 x = 5, y = 5;
    if (place <= 5) {
        x = columns[place - 1];
    } else if (place <= 10) {
        // The bottom row reuses the top row's columns: place 8 takes index 2, the centre.
        x = columns[place - 6];
        y = H - h - 5;
    } else {
        x = place == 11 ? 5 : right;
        y = H / 2 - h / 2 - 2;
    }
    return XRect(x, y, x + w, y + h);
}

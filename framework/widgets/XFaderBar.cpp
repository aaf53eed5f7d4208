// XFaderBar and XMeterStick: bar geometry by style, the bar drawings and the peak marker.
#include "widgets/XFaderBar.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"

namespace {

// Draws a slider's value as a filled bar, and builds on it a meter that ignores the mouse and
// marks a second parameter as a peak. Positions are counted in steps of one pixel along the bar's
// axis: style turns a step into a rectangle, and drawing paints that rectangle and the areas on
// both sides of it. The step count, the middle line and the bar start from one area, the bounds
// less any bevel, so they agree. A move invalidates just the changed slice where the style allows
// it, and drawing ends by recording the value shown.
XRect Inset(const XRect& r, int dx, int dy) {
    return XRect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}

// Also true for a rectangle turned inside out, as Inset makes when the margins exceed the size: a
// strip one pixel wide, inset by 1, ends with right below left.
bool Empty(const XRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The parts of area above and below (vertical) or left and right (horizontal) of bar.
void Outside(const XRect& area, const XRect& bar, bool vertical, XRect& first, XRect& second) {
    // The clamps keep both parts inside area even when the bar sticks out of it; a bar that
    // touches an edge gives an empty part there, which Paint skips.
    if (vertical) {
        first = XRect(area.left, area.top, area.right, std::clamp(bar.top, area.top, area.bottom));
        second = XRect(area.left, std::clamp(bar.bottom, area.top, area.bottom), area.right, area.bottom);
    } else {
        first = XRect(area.left, area.top, std::clamp(bar.left, area.left, area.right), area.bottom);
        second = XRect(std::clamp(bar.right, area.left, area.right), area.top, area.right, area.bottom);
    }
}

}  // namespace

// ---- XFaderBar ---------------------------------------------------------------------------------

XFaderBar::XFaderBar() = default;

// The base runs first, because the code below tests the two pictures and falls back on the fore
// and back colours. Most settings are changed only when their key is present, so a missing key
// leaves the earlier value.
void XFaderBar::Configure(const XMessage& attrs) {
    XSlider::Configure(attrs);
    int32 size = 0;
    // A negative effect size keeps the default.
    if (attrs.FindInt32("effectsize", &size) == kXOk && size >= 0)
        effectSize_ = static_cast<int16>(std::min(size, 32767));
    const char* effect = nullptr;
    if (attrs.FindString("effect", &effect) == kXOk && effect && std::strcmp(effect, "sunken") == 0) effect_ = 1;
    XColor c;
    if (attrs.FindColor("effectcolor", &c) == kXOk) effectColor_ = c;
    const char* nub = nullptr;
    // A nub is looked up only when both the background and the thumb picture exist, as it is drawn
    // in picture mode alone. A null picture counts as no nub.
    if (background_ && thumb_ && attrs.FindString("nubImage", &nub) == kXOk) {
        QPixmap* p = XResourceManager::Global().ImageByName(nub);
        nub_ = p && !p->isNull() ? p : nullptr;
    }
    // Style words ignore case, unlike the "sunken" test above. When several name a style, the last
    // one handled wins; "dashed" combines with any of them.
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "posNegDraw")) style_ = kFaderPosNeg;
        if (!strcasecmp(word, "growFromCenter")) style_ = kFaderFromCenter;
        if (!strcasecmp(word, "inverted")) style_ = kFaderInverted;
        if (!strcasecmp(word, "panning")) {
            style_ = kFaderPanning;
            simpleRender_ = true;
        }
        if (!strcasecmp(word, "dashed")) dashed_ = 1;
    });
    // Tested after the style words, which decide style_. Without its own key the highlight takes
    // the fore colour, so both halves look alike.
    if (style_ == kFaderPosNeg) {
        if (attrs.FindColor("hiliteforecolor", &c) == kXOk)
            hiliteColor_ = c;
        else
            hiliteColor_ = ForeColor();
    }
    if (dashed_) {
        if (attrs.FindColor("color1", &c) == kXOk)
            dashColor_ = c;
        else
            dashColor_ = BackColor();
    }
}

// The area inside the bevel, or the whole bounds without one. With bounds 0 to 6 and an effect
// size of 4 the inset gives left 4 and right 2, so both become 3 and the width is 0 instead of
// negative.
XRect XFaderBar::BarRect() const {
    const XRect b = Bounds(true);
    if (effect_ != 1) return b;
    // A bevel wider than the view leaves an empty area in its middle.
    XRect a = Inset(b, effectSize_, effectSize_);
    if (a.right < a.left) a.left = a.right = b.left + (b.right - b.left) / 2;
    if (a.bottom < a.top) a.top = a.bottom = b.top + (b.bottom - b.top) / 2;
    return a;
}

// One step is one pixel of the bar's axis. The simple rendering gives up 2 of them, and the floor
// at 0 matters because a negative extent would turn into a huge unsigned count.
unsigned XFaderBar::StepCount() {
    const XRect a = BarRect();
    int32 extent = IsVertical() ? std::abs(a.bottom - a.top) : std::abs(a.right - a.left);
    if (simpleRender_) extent -= 2;
    return static_cast<unsigned>(std::max(0, extent));
}

// Mirrors the fraction for the inverted style, whose bar grows from the opposite end: 0.25 becomes
// 0.75.
double XFaderBar::FractionAt(const XPoint& p) {
    const double f = XSlider::FractionAt(p);
    return style_ == kFaderInverted ? 1.0 - f : f;
}

int XFaderBar::Middle() const {
    // Half the area's extent from the area's own start, so that the line stays in the
    // middle with the sunken effect too.
    const XRect a = BarRect();
    return IsVertical() ? a.top + (a.bottom - a.top) / 2 : a.left + (a.right - a.left) / 2;
}

// Turns a step into the bar's rectangle without clipping it to the area, which is left to the
// callers. For a vertical area from 0 to 100 and p = 30, the normal bar spans 70 to 100, the
// inverted one 0 to 30, and the posNegDraw one 30 to 50, between the value and the middle.
XRect XFaderBar::BarRectFor(int p) {
    const XRect a = BarRect();
    const bool vertical = IsVertical();
    switch (style_) {
        case kFaderInverted:
            return vertical ? XRect(a.left, a.top, a.right, a.top + p) : XRect(a.right - p, a.top, a.right, a.bottom);
        case kFaderPosNeg: {
            const int m = Middle();
            const int e = vertical ? a.top + p : a.left + p;
            // The min and max keep the rectangle upright on whichever side of the middle the value
            // lies.
            return vertical ? XRect(a.left, std::min(m, e), a.right, std::max(m, e))
                            : XRect(std::min(m, e), a.top, std::max(m, e), a.bottom);
        }
        case kFaderFromCenter: {
            const int h = p / 2;
            return vertical ? XRect(a.left, a.top + h, a.right, a.top + std::abs(a.bottom - a.top) - h)
                            : XRect(a.left + h, a.top, a.left + std::abs(a.right - a.left) - h, a.bottom);
        }
        default:
            return vertical ? XRect(a.left, a.bottom - p, a.right, a.bottom)
                            : XRect(a.left, a.top, a.left + p, a.bottom);
    }
}

// The coordinate of the edge that moves with the value, where the nub sits. It has to follow the
// same directions as BarRectFor, or the nub would part from the bar.
int XFaderBar::BarEnd(int p) {
    const XRect a = BarRect();
    const bool vertical = IsVertical();
    switch (style_) {
        case kFaderInverted: return vertical ? a.top + p : a.right - p;
        case kFaderPosNeg: return vertical ? a.top + p : a.left + p;
        default: return vertical ? a.bottom - p : a.left + p;
    }
}

// Centres the nub on the bar's moving end and stretches it over the view's full breadth. Odd sizes
// keep their full length: a vertical nub 7 high at e = 50 spans 47 to 54.
XRect XFaderBar::NubRect(int p) {
    const XRect b = Bounds(true);
    const int w = nub_ ? nub_->width() : 0;
    const int h = nub_ ? nub_->height() : 0;
    const int e = BarEnd(p);
    if (IsVertical()) return XRect(b.left, e - h / 2, b.right, e - h / 2 + h);
    return XRect(e - w + w / 2, b.top, e + w / 2, b.bottom);
}

void XFaderBar::InvalidateMove(int from, int to) {
    if (style_ == kFaderPanning) return XSlider::InvalidateMove(from, to);
    // In these two styles the change is not a single slice at one edge, and posNegDraw may change
    // colour as well, so the whole view is redrawn.
    if (style_ == kFaderPosNeg || style_ == kFaderFromCenter) {
        InvalidateRect(Bounds(true));
        return;
    }
    const XRect a = BarRectFor(from);
    const XRect b = BarRectFor(to);
    // The slice between the two ends: the bars share one edge and differ at the other.
    XRect s;
    // The union supplies the extent across the bar; the tests below narrow it along the axis. A
    // normal vertical bar in an area from 0 to 100 that goes from 30 to 50 has tops 70 and 50, so
    // rows 50 to 70 are redrawn.
    s.Union(a, b);
    if (a.top != b.top) {
        s.top = std::min(a.top, b.top);
        s.bottom = std::max(a.top, b.top);
    } else if (a.bottom != b.bottom) {
        s.top = std::min(a.bottom, b.bottom);
        s.bottom = std::max(a.bottom, b.bottom);
    }
    if (a.left != b.left) {
        s.left = std::min(a.left, b.left);
        s.right = std::max(a.left, b.left);
    } else if (a.right != b.right) {
        s.left = std::min(a.right, b.right);
        s.right = std::max(a.right, b.right);
    }
    InvalidateRect(s);
    // The nub reaches past the slice on both sides, so its old and new places are invalidated too.
    if (nub_) {
        InvalidateRect(NubRect(from));
        InvalidateRect(NubRect(to));
    }
}

// The same rectangle picks the part of the picture and the place to draw it, so neighbouring
// slices join without a shift.
void XFaderBar::Paint(const XRect& r, QPixmap* picture, const XColor& colour) {
    if (Empty(r)) return;
    if (picture)
        DrawImageRect(picture, r, r);
    else
        FillRectColor(r, colour);
}

void XFaderBar::Draw() {
    if (!IsShowing()) return;
    if (style_ == kFaderPanning) return XSlider::Draw();
    if (style_ == kFaderFromCenter)
        DrawFromCenter();
    else
        DrawBar();
}

// The normal, inverted and posNegDraw bars. Each drawing repaints the whole bar; what reaches
// the screen is only the invalidated slice.
void XFaderBar::DrawBar() {
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const bool pictures = PictureMode();
    const XRect b = Bounds(true);
    const XRect area = BarRect();
    const bool vertical = IsVertical();
    if (!pictures) {
        port->SetForeColor(XColor(0, 0, 0, 255));
        port->FrameRect(&b);
        if (effect_ == 1) DrawBevel(b, BackColor(), effectColor_, effectSize_);
    }
    // Read once, so that the bar, the nub and the recorded value belong to the same position.
    const int v = Value();
    XColor lit = ForeColor();
    if (style_ == kFaderPosNeg) {
        const int length = vertical ? std::abs(area.bottom - area.top) : std::abs(area.right - area.left);
        // From the middle upwards the highlight colour applies: with a length of 100, step 49 is
        // drawn in the fore colour and step 50 in the highlight.
        if (v >= length / 2) lit = hiliteColor_;
    }
    const XRect bar = BarRectFor(v);
    XRect first, second;
    Outside(area, bar, vertical, first, second);
    Paint(first, pictures ? background_ : nullptr, BackColor());
    Paint(second, pictures ? background_ : nullptr, BackColor());
    XRect litArea;
    // Cuts off a bar that is longer than the area: step 120 in a vertical area from 0 to 100 would
    // start at -20. The result goes into the first argument.
    bar.Intersect(litArea, area);
    Paint(litArea, pictures ? thumb_ : nullptr, lit);
    // Drawn after the bar, so the middle stays visible when the value sits on it and the bar
    // itself is empty.
    if (style_ == kFaderPosNeg && !pictures) {
        const int m = Middle();
        FillRectColor(vertical ? XRect(area.left, m, area.right, m + 1) : XRect(m, area.top, m + 1, area.bottom), lit);
    }
    // Comes last because the nub lies over both the bar and the background.
    if (pictures && nub_) {
        const XRect n = NubRect(v);
        DrawImageRect(nub_, XRect(0, 0, nub_->width(), nub_->height()), n);
    }
    SetShownValue(v);
}

// Uses plain colours even when pictures are set, and draws no nub. The middle line goes on top in
// the fore colour, so it shows even where the bar has no length.
void XFaderBar::DrawFromCenter() {
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    const XRect area = BarRect();
    const bool vertical = IsVertical();
    port->SetForeColor(XColor(0, 0, 0, 255));
    port->FrameRect(&b);
    if (effect_ == 1) DrawBevel(b, BackColor(), effectColor_, effectSize_);
    const XRect bar = BarRectFor(Value());
    XRect first, second;
    Outside(area, bar, vertical, first, second);
    Paint(first, nullptr, BackColor());
    Paint(second, nullptr, BackColor());
    Paint(bar, nullptr, ForeColor());
    const int m = Middle();
    FillRectColor(vertical ? XRect(area.left, m, area.right, m + 1) : XRect(m, area.top, m + 1, area.bottom),
                  ForeColor());
    SetShownValue(Value());
}

// ---- XMeterStick -------------------------------------------------------------------------------

XMeterStick::XMeterStick() = default;

// Unregisters so that the parameter does not notify a deleted meter. The pointer is already null
// if the parameter went away first.
XMeterStick::~XMeterStick() {
    if (peakParam_) peakParam_->RemoveObserver(this);
    peakParam_ = nullptr;
}

void XMeterStick::Configure(const XMessage& attrs) {
    XFaderBar::Configure(attrs);
    XParam* peak = ParamAttribute(attrs, "peakparam");
    bool flag = false;
    if (attrs.FindBool("inverseValue", &flag) == kXOk && flag) inverse_ = true;
    // Configuring again with the same parameter must not register the meter a second time; a
    // different one replaces the old registration.
    if (peak && peak != peakParam_) {
        if (peakParam_) peakParam_->RemoveObserver(this);
        peakParam_ = peak;
        peakParam_->AddObserver(this, 0, true);
    }
    peakColor_ = XColor(180, 180, 40, 255);
}

// Answers true without calling the base class, so a click does not start the slider's own
// handling. The wheel is treated the same way.
bool XMeterStick::MouseDown(const XPoint&, int) {
    return true;
}

bool XMeterStick::MouseWheel(const XPoint&, int) {
    return true;
}

// The inverse display counts from the far end and truncates: a normalized value of 0.25 over 200
// steps gives 150. The peak is converted here too.
int XMeterStick::StepsFromParam(XParam* p) {
    if (!p) return 0;
    if (inverse_) {
        const float rest = 1.0f - p->NormalizedValue();
        return static_cast<int>(rest * static_cast<float>(StepCount()));
    }
    return XControl::StepsFromParam(p);
}

// A marker one pixel thick, measured from the view's bounds. With a vertical meter whose bottom is
// 100, step 30 gives row 70; the floor at 0 holds a longer distance at the top row.
XRect XMeterStick::PeakRect(int p) {
    const XRect b = Bounds(true);
    if (IsVertical()) {
        const int y = std::max(0, b.bottom - p);
        return XRect(b.left, y, b.right, y + 1);
    }
    return XRect(b.left + p, b.top, b.left + p + 1, b.bottom);
}

// The peak parameter may also be the meter's own parameter. In that case the message is handled
// here and then passed on, since the base has to hear of it for the bar.
void XMeterStick::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source && source == peakParam_) {
        if (code == kXParamGoingAway) {
            // Cleared before anything else can use it, as the parameter is about to disappear.
            peakParam_ = nullptr;
            if (source != Param()) return;
        } else if (code == kXParamChanged || code == kXParamChangedApproved) {
            const int p = StepsFromParam(peakParam_);
            if (p != lastPeak_) {
                XRect both;
                // lastPeak_ is set by Draw, so it names the marker last painted. Several changes
                // before the next drawing therefore still cover the old marker.
                both.Union(PeakRect(lastPeak_), PeakRect(p));
                InvalidateRect(both);
            }
            if (source != Param()) return;
        }
    }
    XFaderBar::ParamChanged(code, source, userData);
}

void XMeterStick::Draw() {
    if (!IsShowing()) return;
    // Held open over the base's drawing, as the marker is painted after it on top of the bar.
    XDrawSession session(this, false);
    XFaderBar::Draw();
    if (!peakParam_) return;
    // Looked up at each drawing: a remembered parameter could go away under the meter.
    XParam* hold = FindParam("%s", "gui\\meters\\Peak Hold");
    if (!hold || hold->Value() == 0.0) return;
    const int p = StepsFromParam(peakParam_);
    XRect r = PeakRect(p);
    // The marker's two ends are darker: across a vertical meter its left and right, across
    // a horizontal one its top and bottom.
    const bool vertical = IsVertical();
    XColor dark = peakColor_;
    dark.AdjustBrightness(-40);
    // The two insets add up to 3. On a vertical meter 10 wide, the dark colour fills columns 1 to
    // 8 and the peak colour then covers 3 to 6, leaving two dark columns at each end.
    r = vertical ? Inset(r, 1, 0) : Inset(r, 0, 1);
    if (!Empty(r)) FillRectColor(r, dark);
    r = vertical ? Inset(r, 2, 0) : Inset(r, 0, 2);
    if (!Empty(r)) FillRectColor(r, peakColor_);
    lastPeak_ = p;
}

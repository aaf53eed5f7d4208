// XFaderBar and XMeterStick: bar geometry by style, the bar drawings and the peak marker.
#include "qt/widgets/XFaderBar.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"

namespace {

// No clamping happens here: a rectangle narrower than twice dx comes back with its edges crossed,
// so callers test the result with Empty before painting it.
XRect Inset(const XRect& r, int dx, int dy) {
    return XRect(r.left + dx, r.top + dy, r.right - dx, r.bottom - dy);
}

// Crossed edges count as empty too, which is what an oversized Inset produces.
bool Empty(const XRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// ---- XFaderBar ---------------------------------------------------------------------------------

XFaderBar::XFaderBar() = default;

// The base call comes first, because the nub is only looked up when both slider pictures are
// present. A nub name that yields no usable image clears nub_, while an absent key leaves it as it
// was.
void XFaderBar::Configure(const XMessage& attrs) {
    XSlider::Configure(attrs);
    const char* nub = nullptr;
    if (background_ && thumb_ && attrs.FindString("nubImage", &nub) == kXOk) {
        QPixmap* p = XResourceManager::Global().ImageByName(nub);
        nub_ = p && !p->isNull() ? p : nullptr;
    }
    style_.Configure(attrs, ForeColor(), BackColor(), simpleRender_);
}

// Built afresh from the current bounds, style and nub at each call, so there is no stored geometry
// to refresh after a resize. Without a nub its size is passed as 0 by 0.
XFaderTrack XFaderBar::Track() const {
    return XFaderTrack::Of(Bounds(true), IsVertical(), style_, simpleRender_, nub_ ? nub_->width() : 0,
                           nub_ ? nub_->height() : 0);
}

XRect XFaderBar::BarRect() const {
    return Track().BarRect();
}

unsigned XFaderBar::StepCount() {
    return static_cast<unsigned>(Track().Travel());
}

// The inverted bar grows from the opposite end, so the slider's fraction is mirrored: a point at
// 0.25 of the slider's track reads as 0.75.
double XFaderBar::FractionAt(const XPoint& p) {
    const double f = XSlider::FractionAt(p);
    return style_.mode == kFaderInverted ? 1.0 - f : f;
}

int XFaderBar::Middle() const {
    return Track().Middle();
}

XRect XFaderBar::BarRectFor(int p) {
    return Track().FilledRect(p);
}

int XFaderBar::BarEnd(int p) {
    return Track().BarEnd(p);
}

XRect XFaderBar::NubRect(int p) {
    return Track().NubRect(p);
}

// Panning has to be passed to the slider here just as in Draw, since the slider does that drawing.
// For the other styles the changed slice is enough for the bar, but the nub has its own rectangle,
// so its old and new places are invalidated as well.
void XFaderBar::InvalidateMove(int from, int to) {
    if (style_.mode == kFaderPanning) return XSlider::InvalidateMove(from, to);
    InvalidateRect(Track().ChangedRect(from, to));
    if (nub_) {
        InvalidateRect(NubRect(from));
        InvalidateRect(NubRect(to));
    }
}

// The same rectangle serves as source and target, so a picture is copied unscaled and must be laid
// out in view coordinates. Empty rectangles are skipped, which lets callers pass parts that may
// not exist.
void XFaderBar::Paint(const XRect& r, QPixmap* picture, const XColor& colour) {
    if (Empty(r)) return;
    if (picture)
        DrawImageRect(picture, r, r);
    else
        FillRectColor(r, colour);
}

void XFaderBar::Draw() {
    if (!IsShowing()) return;
    if (style_.mode == kFaderPanning) return XSlider::Draw();
    if (style_.mode == kFaderFromCenter)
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
    // The frame and bevel go down before the fills; in picture mode neither is drawn.
    if (!pictures) {
        port->SetForeColor(XColor(0, 0, 0, 255));
        port->FrameRect(&b);
        if (style_.effect == 1) DrawBevel(b, BackColor(), style_.effectColor, style_.effectSize);
    }
    const int v = Value();
    XColor lit = ForeColor();
    if (style_.mode == kFaderPosNeg) {
        const int length = vertical ? std::abs(area.bottom - area.top) : std::abs(area.right - area.left);
        // The value is compared with half the bar's length in pixels: on a bar 100 long the
        // highlight colour starts at 50.
        if (v >= length / 2) lit = style_.hiliteColor;
    }
    const XRect bar = BarRectFor(v);
    XRect first, second;
    // The unlit track can lie on both sides of the bar, hence two rectangles; Paint drops
    // whichever is empty.
    Track().Unfilled(v, first, second);
    Paint(first, pictures ? background_ : nullptr, BackColor());
    Paint(second, pictures ? background_ : nullptr, BackColor());
    XRect litArea;
    // Clipping to the bar area keeps the lit part from painting over the bevel around it.
    bar.Intersect(litArea, area);
    Paint(litArea, pictures ? thumb_ : nullptr, lit);
    // This one-pixel line marks the middle even when the value sits there and the bar has no
    // length.
    if (style_.mode == kFaderPosNeg && !pictures) {
        const int m = Middle();
        FillRectColor(vertical ? XRect(area.left, m, area.right, m + 1) : XRect(m, area.top, m + 1, area.bottom), lit);
    }
    // Drawn last so that it lies over both the lit and unlit parts.
    if (pictures && nub_) {
        const XRect n = NubRect(v);
        DrawImageRect(nub_, XRect(0, 0, nub_->width(), nub_->height()), n);
    }
    // Records the same v that was painted, so the shown value matches the pixels.
    SetShownValue(v);
}

// This style paints with colours alone, passing no picture to Paint even when pictures are set.
void XFaderBar::DrawFromCenter() {
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    const XRect area = BarRect();
    const bool vertical = IsVertical();
    port->SetForeColor(XColor(0, 0, 0, 255));
    port->FrameRect(&b);
    if (style_.effect == 1) DrawBevel(b, BackColor(), style_.effectColor, style_.effectSize);
    const XRect bar = BarRectFor(Value());
    XRect first, second;
    Track().Unfilled(Value(), first, second);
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

XMeterStick::~XMeterStick() {
    // The parameter must not keep an observer that is about to be destroyed.
    if (peakParam_) peakParam_->RemoveObserver(this);
    peakParam_ = nullptr;
}

void XMeterStick::Configure(const XMessage& attrs) {
    XFaderBar::Configure(attrs);
    XParam* peak = ParamAttribute(attrs, "peakparam");
    bool flag = false;
    // The key can only switch inversion on; false or absent leaves the current setting.
    if (attrs.FindBool("inverseValue", &flag) == kXOk && flag) inverse_ = true;
    // Registering only for a different parameter avoids observing the same one twice, and the old
    // one is released before the pointer is replaced. Without the key the current peak parameter
    // stays.
    if (peak && peak != peakParam_) {
        if (peakParam_) peakParam_->RemoveObserver(this);
        peakParam_ = peak;
        peakParam_->AddObserver(this, 0, true);
    }
    peakColor_ = XColor(180, 180, 40, 255);
}

// Answers without calling the slider, so a press never reaches its value handling.
bool XMeterStick::MouseDown(const XPoint&, int) {
    return true;
}

bool XMeterStick::MouseWheel(const XPoint&, int) {
    return true;
}

// Serves the level and the peak alike, so inversion turns both together. With 200 steps, a
// normalized 0.25 gives 0.75 * 200 = 150 when inverted; fractions are cut off. No parameter gives
// 0.
int XMeterStick::StepsFromParam(XParam* p) {
    if (!p) return 0;
    if (inverse_) {
        const float rest = 1.0f - p->NormalizedValue();
        return static_cast<int>(rest * static_cast<float>(StepCount()));
    }
    return XControl::StepsFromParam(p);
}

XRect XMeterStick::PeakRect(int p) {
    return Track().PeakRect(p);
}

// One parameter may be both the peak and the bound one, so a peak notice stops here only when its
// source is not Param(); otherwise the base class must see it too.
void XMeterStick::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source && source == peakParam_) {
        if (code == kXParamGoingAway) {
            // The pointer is dropped before anything else can use it, and Draw then leaves out the
            // marker.
            peakParam_ = nullptr;
            if (source != Param()) return;
        } else if (code == kXParamChanged || code == kXParamChangedApproved) {
            const int p = StepsFromParam(peakParam_);
            // lastPeak_ is left alone here, because Draw sets it when the marker is painted. It
            // therefore names the last painted line, and the union covers both that line and the
            // new one.
            if (p != lastPeak_) {
                XRect both;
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
    XDrawSession session(this, false);
    // The bar repaints its whole area, so the marker has to come after it.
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
    r = vertical ? Inset(r, 1, 0) : Inset(r, 0, 1);
    if (!Empty(r)) FillRectColor(r, dark);
    // This inset adds to the first. Across a marker 20 wide, the dark colour covers 1 to 19 and
    // the peak colour 3 to 17, leaving two dark pixels at each end; at 6 or less no bright middle
    // remains.
    r = vertical ? Inset(r, 2, 0) : Inset(r, 0, 2);
    if (!Empty(r)) FillRectColor(r, peakColor_);
    lastPeak_ = p;
}

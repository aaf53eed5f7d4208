// XFaderBar and XMeterStick on JUCE: the bar by mode, its redrawing and the peak marker.
#include "juce/widgets/XFaderBar.h"

#include <algorithm>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"

// Turns a value into rectangles and paints them. Track() builds a fresh XFaderTrack from the
// present size and style, and step counts, bar, nub and peak mark are worked out from it. SetValue
// notes the new value as drawn and invalidates the strips that differ, then Draw paints back to
// front: frame, unfilled parts, fill, middle line, nub. In panning mode both hand over to XSlider.
// The meter sends its second parameter through the same StepsFromParam as its own, and lastPeak_
// links the mark last drawn to the next redraw.
inline namespace juce_edition {

namespace {

const XColor kBlack(0, 0, 0, 255);

// Rectangles with crossed edges count as empty too, so callers may shrink one past zero and test
// it afterwards.
bool IsEmpty(const XRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Fills r from the same area of the picture, or with the colour.
void Paint(XGraphicsPort* port, const XRect& r, const XImage* picture, const XColor& colour) {
    if (IsEmpty(r)) return;
    if (picture)
        port->DrawImageRect(picture, r, r);
    else
        port->FillRectColor(r, colour);
}

}  // namespace

// ==== XFaderBar ================================================================================

void XFaderBar::Configure(const XMessage& attrs) {
    XSlider::Configure(attrs);
    const char* nub = nullptr;
    // A nub is looked up only when both pictures are there, the same condition under which Draw
    // shows it.
    if (track_ && thumb_ && attrs.FindString("nubImage", &nub) == kXOk)
        nub_ = XResourceManager::Global().ImageByName(nub);
    style_.Configure(attrs, ForeColor(), BackColor(), simpleRender_);
}

// Nothing is cached, so a resize needs no update here. Without a nub its size goes in as 0 by 0.
XFaderTrack XFaderBar::Track() const {
    return XFaderTrack::Of(XRect(0, 0, getWidth(), getHeight()), IsVertical(), style_, simpleRender_,
                           nub_ ? nub_->Width() : 0, nub_ ? nub_->Height() : 0);
}

uint32 XFaderBar::StepCount() {
    return static_cast<uint32>(Track().Travel());
}

// In inverted mode a point the slider puts at 0.25 becomes 0.75, so that the pointer and the bar's
// end agree.
double XFaderBar::FractionAt(const XPoint& p) {
    const double f = XSlider::FractionAt(p);
    return style_.mode == kFaderInverted ? 1.0 - f : f;
}

XRect XFaderBar::FilledRect(int32 value) {
    return Track().FilledRect(value);
}

void XFaderBar::SetValue(int32 value) {
    if (style_.mode == kFaderPanning) {
        XSlider::SetValue(value);
        return;
    }
    const int32 old = Value();
    if (value == old) return;
    // The control redraws nothing for the value it last drew: only what changed is redrawn.
    SetDrawnValue(value);
    // Goes past XSlider::SetValue straight to the control, because the redrawing is done below in
    // strips.
    XControl::SetValue(value);
    const XFaderTrack track = Track();
    InvalidateRect(track.ChangedRect(old, value));
    // The nub is invalidated at its old and its new place, as it may reach beyond the changed
    // strip and leave a remnant.
    if (nub_) {
        InvalidateRect(track.NubRect(old));
        InvalidateRect(track.NubRect(value));
    }
}

void XFaderBar::Draw(XGraphicsPort* port) {
    if (style_.mode == kFaderPanning) {
        XSlider::Draw(port);
        return;
    }
    if (!isVisible() || !port) return;
    SetupPort(port);
    const XFaderTrack track = Track();
    const int32 value = Value();
    SetDrawnValue(value);
    // Pictures need both track and thumb. A bar growing from the centre uses plain colours even
    // when it has them.
    const bool pictures = style_.mode != kFaderFromCenter && track_ && thumb_;
    if (!pictures) {
        port->SetForeColor(kBlack);
        port->FrameRect(track.bounds);
        if (style_.effect == 1) port->DrawBevel(track.bounds, BackColor(), style_.effectColor, style_.effectSize);
    }
    XColor lit = ForeColor();
    // With a travel of 200, the highlight colour starts at value 100, while 99 still has the fore
    // colour.
    if (style_.mode == kFaderPosNeg && value >= track.Travel() / 2) lit = style_.hiliteColor;
    const XRect area = track.BarRect();
    const XRect bar = track.FilledRect(value);
    XRect first, second;
    track.Unfilled(value, first, second);
    Paint(port, first, pictures ? track_ : nullptr, BackColor());
    Paint(port, second, pictures ? track_ : nullptr, BackColor());
    XRect filled;
    // Clips the fill to the bar area; Paint then drops a rectangle without width or height.
    bar.Intersect(filled, area);
    Paint(port, filled, pictures ? thumb_ : nullptr, lit);
    // The one-pixel middle line comes after the fill, so the centre stays marked when there is
    // little or no fill.
    if (!pictures && (style_.mode == kFaderPosNeg || style_.mode == kFaderFromCenter)) {
        const int32 m = track.Middle();
        port->FillRectColor(
            track.vertical ? XRect(area.left, m, area.right, m + 1) : XRect(m, area.top, m + 1, area.bottom), lit);
    }
    if (pictures && nub_) port->DrawImage(nub_, track.NubRect(value));
}

// ==== XMeterStick ==============================================================================

XMeterStick::~XMeterStick() {
    // The parameter holds this meter as an observer and must not notify it once it is gone.
    if (peakParam_) peakParam_->RemoveObserver(this);
}

void XMeterStick::Configure(const XMessage& attrs) {
    XFaderBar::Configure(attrs);
    bool flag = false;
    if (attrs.FindBool("inverseValue", &flag) == kXOk) inverse_ = flag;
    XColor c;
    if (attrs.FindColor("peakColor", &c) == kXOk) peakColor_ = c;
    XParam* peak = TemplateParam(attrs, "peakparam");
    // Attributes without a peak parameter keep the present one, and naming the same one again does
    // not register the meter twice.
    if (peak && peak != peakParam_) {
        if (peakParam_) peakParam_->RemoveObserver(this);
        peakParam_ = peak;
        peakParam_->AddObserver(this, 0, false);
    }
}

bool XMeterStick::MouseDown(const XPoint&, int32) {
    return true;
}

bool XMeterStick::MouseWheel(const XPoint&, int32) {
    return true;
}

// Inverted with 200 steps, a normalised 0.25 gives 0.75 x 200 = 150; fractions are cut off. No
// parameter gives 0.
int32 XMeterStick::StepsFromParam(XParam* param) {
    if (!param) return 0;
    if (inverse_) return static_cast<int32>((1.0f - param->NormalizedValue()) * static_cast<float>(StepCount()));
    return XFaderBar::StepsFromParam(param);
}

void XMeterStick::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source && source == peakParam_) {
        // The pointer is dropped at once, so neither Draw nor the destructor touches the dying
        // parameter.
        if (code == kXParamGoingAway) {
            peakParam_ = nullptr;
            InvalidateRect(Track().PeakRect(lastPeak_));
        } else if (code == kXParamChanged || code == kXParamChangedApproved) {
            const int32 p = StepsFromParam(peakParam_);
            // Covers the old and the new mark in one rectangle. lastPeak_ stays as it is until
            // Draw, because it stands for the mark last painted.
            if (p != lastPeak_) {
                XRect both;
                both.Union(Track().PeakRect(lastPeak_), Track().PeakRect(p));
                InvalidateRect(both);
            }
        }
        // One parameter may serve as both value and peak; only then does the change go on to move
        // the bar.
        if (source != Param()) return;
    }
    XFaderBar::ParamChanged(code, source, userData);
}

void XMeterStick::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    XFaderBar::Draw(port);
    if (!peakParam_) return;
    // Looked up at each drawing: a remembered parameter could go away under the meter.
    XParam* hold = FindParam("%s", "gui\\meters\\Peak Hold");
    if (!hold || hold->Value() == 0.0) return;
    const int32 p = StepsFromParam(peakParam_);
    XRect r = Track().PeakRect(p);
    port->FillRectColor(r, AtPercent(peakColor_, 75));
    // Over it, its middle in the full colour: the ends stay darker.
    r.left += 2;
    // A mark 10 wide keeps a middle of 6; one 4 wide or less has no middle and stays wholly in the
    // darker colour.
    r.right -= 2;
    if (!IsEmpty(r)) port->FillRectColor(r, peakColor_);
    lastPeak_ = p;
}

}  // namespace juce_edition

// XSlider on JUCE: configuration, geometry, dragging, keys and drawing.
#include "juce/widgets/XSlider.h"

#include <algorithm>
#include <cstdlib>

#include "models/XColorTable.h"
#include "models/XInputState.h"
#include "models/XKnobModel.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XShiftSwipe.h"
#include "models/XTemplateParser.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"
#include "juce/widgets/XDragSupport.h"

// Turns pointer and key input into a value and shows it as a thumb on a track. With a parameter
// attached, input changes the parameter, as a fraction of the track or in steps; without one, the
// mouse sets the control's own value in pixels and keys are refused. Geometry is worked out afresh
// from the current bounds and pictures whenever it is needed. A press sets pressed_, which
// MouseMoved, MouseUp and Draw rely on until the release clears it.
inline namespace juce_edition {

XSlider::XSlider() {
    SetForeColor(XColor(223, 224, 225, 255));
    SetBackColor(XColor(80, 80, 80, 255));
    XColor dim;
    // The fixed foreground above remains when the colour table has no such entry.
    if (GlobalColorTable().GetColor("buttonDim", dim) == kXOk) SetForeColor(dim);
}

XSlider::~XSlider() = default;

void XSlider::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    XResourceManager& resources = XResourceManager::Global();
    XImage** pictures[3] = {&track_, &thumb_, &litThumb_};
    // A picture that isn't found leaves the pointer as it was, so a second Configure can replace
    // one picture and keep the others.
    for (int32 i = 0; i < 3; ++i)
        if (XImage* picture = resources.ImageFromDesc(attrs, i)) *pictures[i] = picture;
    XReadSliderKeys(attrs, knobOffset_, thumbHeight_, drawText_, simpleRender_, textRect_);
}

void XSlider::Attached() {
    XControl::Attached();
    if (track_) {
        // The picture's size replaces the template's, and so also decides whether the slider is
        // vertical.
        ResizeTo(track_->Width(), track_->Height());
    } else {
        SetColorKey(true, XColor(0, 0, 0, 255));
    }
}

// ---- geometry ---------------------------------------------------------------------------------

bool XSlider::IsVertical() const {
    // A square slider counts as horizontal.
    return getHeight() > getWidth();
}

XSliderTrack XSlider::Track() {
    // A size of -1 stands for a missing thumb picture.
    return XSliderTrack::Of(Bounds(true), IsVertical(), thumb_ ? thumb_->Width() : -1, thumb_ ? thumb_->Height() : -1,
                            thumbHeight_, knobOffset_);
}

XRect XSlider::ThumbRect(int32 value) {
    return Track().ThumbRect(value);
}

uint32 XSlider::StepCount() {
    return static_cast<uint32>(Track().Travel());
}

double XSlider::FractionAt(const XPoint& p) {
    return Track().FractionAt(p, static_cast<int32>(StepCount()));
}

int32 XSlider::ValueAt(const XPoint& p) {
    const XSliderTrack track = Track();
    // Taking off half the thumb puts its middle under the pointer, and vertical values count up
    // from the bottom. With height 100 and a thumb of 20, y = 30 gives 100 - 30 - 10 = 60, while y
    // = 95 gives -5, held to 0.
    const int32 half = track.ThumbLength() / 2;
    const int32 v = track.vertical ? getHeight() - p.y - half : p.x - half;
    return std::max(0, v);
}

// ---- value ------------------------------------------------------------------------------------

void XSlider::SetValue(int32 value) {
    const int32 old = Value();
    if (value == old) return;
    const XRect before = ThumbRect(old);
    // The control redraws nothing for the value it last drew.
    SetDrawnValue(value);
    XControl::SetValue(value);
    XRect both;
    // Covers the thumb's old and new places, so that the old image is erased along with drawing
    // the new one.
    both.Union(before, ThumbRect(value));
    InvalidateRect(both);
}

// ---- input ------------------------------------------------------------------------------------

bool XSlider::KeyDown(int32 key, int32) {
    XParam* param = Param();
    if (!IsEnabled() || !param) return false;
    // A fine parameter on a long slider still moves one whole step a key.
    const float scale = StepScale();
    int32 steps = 0;
    if (!XKnobKeySteps(key & 0xFF, scale < 1.0f ? 1.0f : scale, steps)) return false;
    param->StepBy(steps, true);
    return true;
}

bool XSlider::MouseDown(const XPoint& p, int32 button) {
    const bool answer = XControl::MouseDown(p, button);
    // These presses get the base's answer and never set pressed_, so no change is begun on the
    // parameter.
    if (!IsEnabled() || button == 2 || IsControlDown()) return answer;
    XShiftSwipeTake(&RootView()->Container(), this, swiping_);
    XHideDragPointer();
    pressed_ = true;
    lastMouse_ = p;
    grabOffset_ = 0;
    if (XParam* param = Param()) {
        // Left open for the whole drag; MouseUp closes it when it finds pressed_ set.
        param->BeginChange();
        const XRect thumb = ThumbRect(Value());
        if (thumb.Contains(p.x, p.y)) {
            // Keeps the thumb from jumping when grabbed off its middle: with the thumb at 40..60
            // and a press at y = 45 the offset is 5, so a move to y = 55 counts as 60. A press
            // beside the thumb keeps offset 0 and jumps there.
            grabOffset_ = IsVertical() ? (thumb.top + thumb.bottom) / 2 - p.y : (thumb.left + thumb.right) / 2 - p.x;
        } else {
            param->SetNormalizedApproved(FractionAt(p));
        }
    } else {
        SetValue(ValueAt(p));
    }
    SetFocus(true);
    return true;
}

bool XSlider::MouseMoved(const XPoint& p, int32 button) {
    if (!IsEnabled()) return XControl::MouseMoved(p, button);
    // While the swipe handles the move, the slider's own drag is skipped.
    if (XShiftSwipeFollow(&RootView()->Container(), this, swiping_)) return true;
    if (pressed_ && button == 1) {
        if (XParam* param = Param()) {
            const XPoint grip = IsVertical() ? XPoint(p.x, p.y + grabOffset_) : XPoint(p.x + grabOffset_, p.y);
            param->SetNormalizedApproved(FractionAt(grip));
        } else {
            // ValueAt has no upper limit, so a pointer beyond the far end is held to the slider's
            // length here.
            SetValue(std::min(ValueAt(p), IsVertical() ? getHeight() : getWidth()));
        }
    }
    lastMouse_ = p;
    return true;
}

bool XSlider::MouseUp(const XPoint& p, int32 button) {
    const bool was = pressed_;
    if (pressed_) {
        if (XParam* param = Param()) param->EndChange();
        XShowDragPointer();
    }
    pressed_ = false;
    XShiftSwipeRelease(&RootView()->Container(), this, swiping_);
    // Comes after pressed_ is cleared, because Draw hands that flag to the painter and the thumb
    // must be repainted as released.
    if (litThumb_ && was) InvalidateRect(ThumbRect(Value()));
    return XControl::MouseUp(p, button);
}

// ---- drawing ----------------------------------------------------------------------------------

void XSlider::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    SetupPort(port);
    const int32 value = Value();
    // Records what is being painted, from the same copy that places the thumb below, so the two
    // agree.
    SetDrawnValue(value);
    if (XLookAndFeel* style = GuiStyle())
        style->DrawSlider(this, Bounds(true), ThumbRect(value), port, !IsVertical(), false, pressed_);
}

}  // namespace juce_edition

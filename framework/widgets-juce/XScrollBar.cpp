// XScrollBar on JUCE: the bitmap scroll bar.
#include "widgets-juce/XScrollBar.h"

#include <algorithm>
#include <climits>

#include "core/XInputState.h"
#include "juce/XGraphicsPort.h"
#include "juce/XImage.h"
#include "juce/XResourceManager.h"
#include "juce/XScrolledView.h"

// Turns presses, drags and timed repeats on a bar into one clamped value, and passes each change
// to the scrolled views attached to it. Presses on arrows and track, and their repeats, go through
// StepTo, while a thumb drag goes straight to SetValue; both end in SetValueExcept, which stores
// the value, sends the control's message and scrolls the targets. Hit testing, dragging and
// drawing all rebuild the same Geometry from the current size and range, so they agree on where
// the thumb lies. The held flags set by a press choose the direction of each repeat, and the
// release clears them.
inline namespace juce_edition {

namespace {

// The arrow pictures by orientation (vertical, horizontal), end (backward, forward) and
// state (up, held).
const char* const kArrowPictures[2][2][2] = {
    {{"winframe\\scrollup.bmp", "winframe\\scrollupL.bmp"}, {"winframe\\scrolldown.bmp", "winframe\\scrolldownL.bmp"}},
    {{"winframe\\scrollleft.bmp", "winframe\\scrollleftL.bmp"},
     {"winframe\\scrollright.bmp", "winframe\\scrollrightL.bmp"}},
};

// The docking bit of the resize mask.
constexpr uint32 kDockToEdge = 0x40;

// Each channel is clamped so that it cannot wrap round in eight bits: 200 shifted by 100 gives
// 255, and 30 shifted by -50 gives 0. Alpha is kept.
XColor Shifted(const XColor& c, int delta) {
    auto channel = [delta](uint8 v) { return uint8(std::clamp(int(v) + delta, 0, 255)); };
    return XColor(channel(c.red), channel(c.green), channel(c.blue), c.alpha);
}

// A bevelled square or thumb: light top and left inner edges, a dark outline; pressed
// swaps the two.
void DrawBevelled(XGraphicsPort* port, const XRect& r, const XColor& back, bool pressed) {
    // The highlight lines lie one pixel inside the outline, and the port's fore colour is put back
    // at the end, so the caller's drawing goes on unaffected. An empty rectangle draws nothing.
    if (r.right <= r.left || r.bottom <= r.top) return;
    const XColor keep = port->ForeColor();
    port->FillRectColor(r, back);
    const XColor light = Shifted(back, 100);
    const XColor dark = Shifted(back, -50);
    port->SetForeColor(pressed ? dark : light);
    port->DrawLine(r.left + 1, r.top + 1, r.right - 2, r.top + 1);
    port->DrawLine(r.left + 1, r.top + 1, r.left + 1, r.bottom - 2);
    port->SetForeColor(pressed ? light : dark);
    port->FrameRect(r);
    port->SetForeColor(keep);
}

}  // namespace

XScrollBar::XScrollBar() {
    SetOrientation(false);
}

XScrollBar::~XScrollBar() {
    // A bar destroyed while an arrow or the track is held still has its repeat running.
    StopPulse(kXScrollBarRepeatPulse);
}

// Besides the direction, this resets range, steps, thumb proportion and press state to defaults,
// so custom values must be set after it. The stored value and the targets are left as they are.
void XScrollBar::SetOrientation(bool horizontal) {
    horizontal_ = horizontal;
    min_ = 0;
    max_ = 1000;
    smallStep_ = 1;
    bigStep_ = 10;
    thumbProportion_ = 0.1f;
    repeatMultiplier_ = 1;
    acceleration_ = 0;
    changed_ = dragging_ = forwardHeld_ = backwardHeld_ = false;
    thumbPicture_ =
        XResourceManager::Global().ImageByName(horizontal ? "winframe\\scrollthumbh.bmp" : "winframe\\scrollthumb.bmp");
    // An image that did not load counts as none, which switches the thumb and the arrows together
    // to the drawn bevels.
    if (thumbPicture_ && !thumbPicture_->Valid()) thumbPicture_ = nullptr;
    generic_ = thumbPicture_ == nullptr;
    if (thumbPicture_) {
        // The bar takes its thickness from the thumb picture and keeps its position and length.
        const XRect f = Frame();
        if (horizontal)
            SetFrame(XRect(f.left, f.top, f.right, f.top + thumbPicture_->Height()));
        else
            SetFrame(XRect(f.left, f.top, f.left + thumbPicture_->Width(), f.bottom));
    }
}

void XScrollBar::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    XScrollBarKeys keys;
    keys.Read(attrs, Param());
    // This has to come before the assignments below, because it would overwrite the range and
    // steps just read.
    SetOrientation(keys.horizontal);
    min_ = keys.minimum;
    max_ = keys.maximum;
    smallStep_ = keys.smallStep;
    bigStep_ = keys.bigStep;
    // Names add up over repeated calls; the comma goes in only between two non-empty lists, so "a"
    // followed by "b" becomes "a,b".
    if (targetNames_.Length() > 0 && keys.targetNames.Length() > 0) targetNames_ += ",";
    targetNames_ += keys.targetNames;
}

void XScrollBar::AddTarget(XScrolledView* view) {
    if (view && std::find(targets_.begin(), targets_.end(), view) == targets_.end()) targets_.push_back(view);
}

void XScrollBar::Attached() {
    XControl::Attached();
    XView* parent = ParentView();
    if (!parent) return;
    uint32 cursor = 0;
    while (cursor < targetNames_.Length()) {
        // Names are looked up from the parent, so the bar must already be in its view tree. One
        // that is not found, or is not a scrolled view, gives null, which AddTarget ignores; it
        // also drops repeats when the bar is attached again.
        const XString name = targetNames_.Tokenize(cursor, ',');
        if (name.Length() == 0) continue;
        AddTarget(dynamic_cast<XScrolledView*>(parent->FindView(name.CStr(), true)));
    }
    // Only the thickness of the present frame is kept: a horizontal bar 16 high in a 400 by 300
    // parent gets (0, 284, 400, 300).
    if (ResizeMask() & kDockToEdge) {
        const XRect f = Frame();
        const int32 w = parent->Width();
        const int32 h = parent->Height();
        if (horizontal_)
            SetFrame(XRect(0, h - f.Height(), w, h));
        else
            SetFrame(XRect(w - f.Width(), 0, w, h));
    }
    // A maximum of 0 stands for "take it from the first target", using its size along the bar.
    if (max_ == 0 && !targets_.empty()) max_ = horizontal_ ? targets_[0]->Width() : targets_[0]->Height();
}

XScrollBarGeometry XScrollBar::Geometry() const {
    XScrollBarGeometry g;
    g.bounds = XRect(0, 0, Width(), Height());
    g.horizontal = horizontal_;
    g.minimum = min_;
    g.maximum = max_;
    if (thumbPicture_) g.thumbPictureLength = horizontal_ ? thumbPicture_->Width() : thumbPicture_->Height();
    g.thumbProportion = thumbProportion_;
    return g;
}

// ---- value ----

void XScrollBar::SetValue(int32 value) {
    SetValueExcept(value, nullptr);
}

// Clamps first, so -5 becomes 0, and 1200 with a maximum of 1000 becomes 1000. An unchanged value
// returns before any message or scrolling, which also ends a call that a target sends back. The
// given view is left out of the scrolling; null leaves out none.
void XScrollBar::SetValueExcept(int32 value, XView* view) {
    value = std::max(0, std::min(value, max_));
    if (value == Value()) return;
    XControl::SetValue(value);
    changed_ = true;
    (void)Invoke();  // nothing to send to: no message or no live target
    for (XScrolledView* t : targets_) {
        if (!t || t == view) continue;
        // Scroll offsets run opposite to the value: 30 scrolls a target to -30 along the bar's
        // axis, and its offset on the other axis is kept.
        const XPoint o = t->ScrollOffset();
        if (horizontal_)
            t->ScrollTo(-value, o.y);
        else
            t->ScrollTo(o.x, -value);
    }
    InvalidateBounds();
}

// Callers add steps in 64 bits, so a sum past the 32-bit range is cut to its limit here instead of
// overflowing.
void XScrollBar::StepTo(int64 value) {
    SetValue(static_cast<int32>(std::clamp<int64>(value, INT32_MIN, INT32_MAX)));
}

// ---- the mouse ----

bool XScrollBar::MouseDown(const XPoint& p, int32 button) {
    if (!IsEnabled()) return XControl::MouseDown(p, button);
    const XScrollBarGeometry g = Geometry();
    const XRect thumb = g.ThumbRect(Value());
    changed_ = false;
    if (thumb.Contains(p.x, p.y)) {
        // The pointer's offset inside the thumb, so the thumb does not jump to the pointer: a
        // press at 46 on a thumb starting at 40 keeps 6.
        grab_ = XPoint(p.x - thumb.left, p.y - thumb.top);
        dragging_ = true;
    } else {
        if (g.EndArrowRect().Contains(p.x, p.y)) {
            StepTo(int64(Value()) + smallStep_);
            forwardHeld_ = true;
        } else if (g.StartArrowRect().Contains(p.x, p.y)) {
            if (Value() > 1) StepTo(int64(Value()) - smallStep_);
            backwardHeld_ = true;
        } else {
            // The track pages by ten small steps towards the pointer, and so do its repeats.
            repeatMultiplier_ = 10;
            const bool after = horizontal_ ? p.x >= thumb.right : p.y >= thumb.bottom;
            StepTo(int64(Value()) + (after ? 10 : -10) * int64(smallStep_));
            (after ? forwardHeld_ : backwardHeld_) = true;
        }
        acceleration_ = 0;
        StartPulse(kXScrollBarRepeatPulse, 200, true);
    }
    SetFocus(true);
    InvalidateBounds();
    return true;
}

void XScrollBar::HandlePulse(int32 code) {
    if (code != kXScrollBarRepeatPulse) return XControl::HandlePulse(code);
    // The multiplier is 10 after a track press and 1 after an arrow press, so repeats match the
    // first step.
    const int64 step = int64(repeatMultiplier_) * smallStep_;
    if (forwardHeld_)
        StepTo(int64(Value()) + step);
    else if (backwardHeld_ && Value() != 0)
        StepTo(int64(Value()) - step);
    else
        return;
    // A larger acceleration shortens the next wait: at 50 the pulse is asked for after 150 instead
    // of 200.
    acceleration_ = XScrollRepeatRamp(acceleration_);
    StartPulse(kXScrollBarRepeatPulse, uint32(200 - acceleration_), true);
}

bool XScrollBar::MouseMoved(const XPoint& p, int32 button) {
    if (!dragging_) return XControl::MouseMoved(p, button);
    SetValue(Geometry().ValueAt(p, grab_));
    return true;
}

bool XScrollBar::MouseUp(const XPoint&, int32) {
    StopPulse(kXScrollBarRepeatPulse);
    repeatMultiplier_ = 1;
    dragging_ = forwardHeld_ = backwardHeld_ = false;
    // Each change has already sent the message; this sends it once more for the final value, if
    // the press changed it.
    if (changed_) (void)Invoke();  // nothing to send to: no message or no live target
    changed_ = false;
    SetFocus(false);
    InvalidateBounds();
    return true;
}

// ---- drawing ----

void XScrollBar::DrawArrow(XGraphicsPort* port, bool forward) {
    const XScrollBarGeometry g = Geometry();
    const XRect r = forward ? g.EndArrowRect() : g.StartArrowRect();
    const bool held = forward ? forwardHeld_ : backwardHeld_;
    if (!generic_) {
        XImage* picture = XResourceManager::Global().ImageByName(kArrowPictures[horizontal_][forward][held]);
        if (picture && picture->Valid()) port->DrawImage(picture, r);
        return;
    }
    DrawBevelled(port, r, BackColor(), held);
    const XColor keep = port->ForeColor();
    port->SetForeColor(ForeColor());
    // Port directions: 0 up, 1 down, 2 right, 3 left.
    const int32 direction = horizontal_ ? (forward ? 2 : 3) : (forward ? 1 : 0);
    // A third of the shorter side: an 18 by 16 square gives 5, and one under 3 pixels gets no
    // triangle.
    const int32 size = std::min(r.right - r.left, r.bottom - r.top) / 3;
    if (size > 0)
        XGraphicsPort::DrawArrowTriangle(port, (r.left + r.right) / 2, (r.top + r.bottom) / 2, size, direction);
    port->SetForeColor(keep);
}

void XScrollBar::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    port->FillRectColor(XRect(0, 0, Width(), Height()), BackColor());
    DrawArrow(port, true);
    DrawArrow(port, false);
    const XRect thumb = Geometry().ThumbRect(Value());
    if (thumbPicture_)
        port->DrawImage(thumbPicture_, thumb);
    else
        DrawBevelled(port, thumb, BackColor(), false);
}

}  // namespace juce_edition

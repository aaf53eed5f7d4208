// XScrollBar on JUCE: the bitmap scroll bar.
#include "juce/widgets/XScrollBar.h"

#include <algorithm>
#include <climits>

#include "models/XInputState.h"
#include "editions/XJuceEdition.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XScrolledView.h"

// Keeps one value in step with the views it scrolls. Press, repeat pulse and thumb drag each work
// out a wanted value and end in SetValueExcept, which limits and stores it, sends the message and
// moves the targets. state_ holds the range, the press and the layout of thumb and arrows;
// Geometry() lays them out from the current size, and both the mouse handling and the drawing go
// through it. SetOrientation resets state_, so it has to come before the template's keys are put
// in.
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

XColor Shifted(const XColor& c, int delta) {
    // Each channel is held to 0..255 because a plain cast would wrap: 200 + 100 gives 255 rather
    // than 44. Alpha is kept.
    auto channel = [delta](uint8 v) { return uint8(std::clamp(int(v) + delta, 0, 255)); };
    return XColor(channel(c.red), channel(c.green), channel(c.blue), c.alpha);
}

// A bevelled square or thumb: light top and left inner edges, a dark outline; pressed
// swaps the two.
void DrawBevelled(XGraphicsPort* port, const XRect& r, const XColor& back, bool pressed) {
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

XScrollBar::XScrollBar() : state_(kJuceScrollBarEdition) {
    SetOrientation(false);
}

XScrollBar::~XScrollBar() {
    StopPulse(kXScrollBarRepeatPulse);
}

void XScrollBar::SetOrientation(bool horizontal) {
    state_.Reset(horizontal);
    thumbPicture_ =
        XResourceManager::Global().ImageByName(horizontal ? "winframe\\scrollthumbh.bmp" : "winframe\\scrollthumb.bmp");
    // A picture that is found but not valid counts as missing, so the bar is generic exactly when
    // it has no thumb picture to draw.
    if (thumbPicture_ && !thumbPicture_->Valid()) thumbPicture_ = nullptr;
    generic_ = thumbPicture_ == nullptr;
    if (thumbPicture_) {
        const XRect f = Frame();
        // Only the thickness changes: with a thumb picture 16 wide, a vertical bar at left 10 gets
        // right 26 and keeps its top and bottom.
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
    SetOrientation(keys.horizontal);
    state_.Configure(keys);
}

void XScrollBar::AddTarget(XScrolledView* view) {
    // A view listed twice would be scrolled twice for each change; null comes from a target name
    // that finds no XScrolledView.
    if (view && std::find(targets_.begin(), targets_.end(), view) == targets_.end()) targets_.push_back(view);
}

void XScrollBar::Attached() {
    XControl::Attached();
    XView* parent = ParentView();
    if (!parent) return;
    state_.ForEachTargetName([this, parent](const XString& name) {
        AddTarget(dynamic_cast<XScrolledView*>(parent->FindView(name.CStr(), true)));
    });
    if (ResizeMask() & kDockToEdge) {
        // In a parent of 300 by 200, a horizontal bar 16 high is placed at (0, 184, 300, 200): it
        // keeps its thickness and takes the whole edge.
        const XRect f = Frame();
        const int32 w = parent->Width();
        const int32 h = parent->Height();
        if (state_.horizontal)
            SetFrame(XRect(0, h - f.Height(), w, h));
        else
            SetFrame(XRect(w - f.Width(), 0, w, h));
    }
    if (!targets_.empty()) state_.TakeRangeFrom(targets_[0]->Width(), targets_[0]->Height());
}

const XScrollBarGeometry& XScrollBar::Geometry() {
    const int32 picture = thumbPicture_ ? (state_.horizontal ? thumbPicture_->Width() : thumbPicture_->Height()) : 0;
    return state_.Geometry(XRect(0, 0, Width(), Height()), picture);
}

// ---- value ----

void XScrollBar::SetValue(int32 value) {
    SetValueExcept(value, nullptr);
}

void XScrollBar::SetValueExcept(int32 value, XView* view) {
    value = state_.Held(value);
    // The value is limited first, so pushing on at an end of the range compares equal here and
    // sends no message.
    if (value == Value()) return;
    // Stored before the message goes out, so a receiver asking for Value() gets the new one.
    XControl::SetValue(value);
    state_.changed = true;
    (void)Invoke();  // nothing to send to: no message or no live target
    for (XScrolledView* t : targets_) {
        if (!t || t == view) continue;
        const XPoint o = t->ScrollOffset();
        if (state_.horizontal)
            t->ScrollTo(-value, o.y);
        else
            t->ScrollTo(o.x, -value);
    }
    InvalidateBounds();
}

void XScrollBar::StepTo(int64 value) {
    // Steps arrive in 64 bits; limiting them before the cast keeps a step past INT32_MAX from
    // coming out negative. SetValue then applies the bar's own range.
    SetValue(static_cast<int32>(std::clamp<int64>(value, INT32_MIN, INT32_MAX)));
}

// ---- the mouse ----

bool XScrollBar::MouseDown(const XPoint& p, int32 button) {
    if (!IsEnabled()) return XControl::MouseDown(p, button);
    (void)Geometry();  // placed in the bar's bounds as they are now
    if (state_.Press(p, Value(), [this](int64 next) { StepTo(next); })) StartPulse(kXScrollBarRepeatPulse, 200, true);
    SetFocus(true);
    InvalidateBounds();
    return true;
}

void XScrollBar::HandlePulse(int32 code) {
    if (code != kXScrollBarRepeatPulse) return XControl::HandlePulse(code);
    int64 next = 0;
    // When there is nothing to repeat, no new pulse is started and the chain ends. Otherwise each
    // pulse starts the next one, with the delay read after Repeat.
    if (!state_.Repeat(Value(), next)) return;
    StepTo(next);
    StartPulse(kXScrollBarRepeatPulse, uint32(state_.RepeatDelay()), true);
}

bool XScrollBar::MouseMoved(const XPoint& p, int32 button) {
    if (!state_.dragging) return XControl::MouseMoved(p, button);
    SetValue(PointToValue(p));
    return true;
}

int32 XScrollBar::PointToValue(const XPoint& p) {
    return Geometry().ValueAt(p, state_.grab);
}

bool XScrollBar::MouseUp(const XPoint&, int32) {
    StopPulse(kXScrollBarRepeatPulse);
    if (state_.Release()) (void)Invoke();  // nothing to send to: no message or no live target
    // Cleared only after Release has decided on the final message, so the next press starts
    // unmarked.
    state_.changed = false;
    SetFocus(false);
    InvalidateBounds();
    return true;
}

// ---- drawing ----

void XScrollBar::DrawArrow(XGraphicsPort* port, bool forward) {
    const XScrollBarGeometry& g = Geometry();
    const XRect r = forward ? g.EndArrowRect() : g.StartArrowRect();
    const bool held = forward ? state_.forwardHeld : state_.backwardHeld;
    if (!generic_) {
        // The flags index the table as 0 or 1: a held left arrow is [1][0][1], scrollleftL.bmp. A
        // missing arrow picture leaves the bar's background showing, without a bevelled square in
        // its place.
        XImage* picture = XResourceManager::Global().ImageByName(kArrowPictures[state_.horizontal][forward][held]);
        if (picture && picture->Valid()) port->DrawImage(picture, r);
        return;
    }
    DrawBevelled(port, r, BackColor(), held);
    const XColor keep = port->ForeColor();
    port->SetForeColor(ForeColor());
    // Port directions: 0 up, 1 down, 2 right, 3 left.
    const int32 direction = state_.horizontal ? (forward ? 2 : 3) : (forward ? 1 : 0);
    // A third of the shorter side: 16 gives 5, and a square under 3 pixels gives 0 and no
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

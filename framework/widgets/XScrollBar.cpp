// XScrollBar: targets, value, gestures and both looks of the bitmap scroll bar.
#include "widgets/XScrollBar.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XDrawSession.h"
#include "qt/XFont.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"
#include "widgets/XScrollArrow.h"

namespace {

// The links the views use: a target that goes away leaves the bar, and a target scrolled
// by other means shows its offset on the bar without scrolling anything again.
void RemoveLinkedTarget(XScrollBar* bar, XView* target) {
    bar->RemoveTarget(target);
}
void ShowLinkedValue(XScrollBar* bar, int value) {
    // The qualified call goes past Apply, so no message is sent and no target is scrolled. Calling
    // the bar's own SetValue here would push the offset back to the view it came from.
    bar->XControl::SetValue(value);
}

void InstallLinks() {
    // The static runs its initializer once, however many bars are constructed, and the first
    // constructor is early enough because no view can be linked before a bar exists.
    static const bool installed = [] {
        XView::ScrollBarLinks links;
        links.removeTarget = &RemoveLinkedTarget;
        links.showValue = &ShowLinkedValue;
        XView::SetScrollBarLinks(links);
        return true;
    }();
    (void)installed;
}

// Arrow pictures: [horizontal][end][pressed].
const char* const kArrowPictures[2][2][2] = {
    {{"winframe\\scrollup.bmp", "winframe\\scrollupL.bmp"}, {"winframe\\scrolldown.bmp", "winframe\\scrolldownL.bmp"}},
    {{"winframe\\scrollleft.bmp", "winframe\\scrollleftL.bmp"},
     {"winframe\\scrollright.bmp", "winframe\\scrollrightL.bmp"}},
};

}  // namespace

XScrollBar::XScrollBar() : XControl() {
    InstallLinks();
    // A new bar is vertical with default range and steps until Configure sets them again.
    SetOrientation(false);
}

XScrollBar::~XScrollBar() {
    // Views hold a pointer to this bar, so they are unlinked before the list is emptied.
    // RemoveTarget is not used because it would take nodes out of the list being walked.
    for (XLinkedList::Node* n = targets_.Head(); n; n = n->next) {
        auto* v = static_cast<XView*>(n->item);
        if (v) Unlink(v);
    }
    targets_.MakeEmpty();
    targetNames_ = "";
}

// ---- orientation, range, targets ---------------------------------------------------------------

void XScrollBar::SetOrientation(bool horizontal) {
    // Besides the direction this resets range, steps and gesture state, so a caller that wants its
    // own values has to set them afterwards, as Configure does.
    SetFlags(Flags() | 0x03);
    acceleration_ = 1;
    smallStep_ = 1;
    repeatRamp_ = 0;
    thumbProportion_ = 0.1f;
    min_ = 0;
    max_ = 1000;
    bigStep_ = 10;
    dragging_ = steppingUp_ = steppingDown_ = changed_ = false;
    horizontal_ = horizontal;
    thumbPicture_ =
        XResourceManager::Global().ImageByName(horizontal ? "winframe\\scrollthumbh.bmp" : "winframe\\scrollthumb.bmp");
    // A picture that is found but holds no image counts as missing. plain_ follows from the
    // pointer, so code that sees plain_ false may use thumbPicture_ without a test.
    if (thumbPicture_ && thumbPicture_->isNull()) thumbPicture_ = nullptr;
    plain_ = thumbPicture_ == nullptr;
    if (!plain_) {
        // The bar takes its thickness from the thumb picture and keeps its length.
        XRect f = Frame();
        if (horizontal)
            f.bottom = f.top + thumbPicture_->height();
        else
            f.right = f.left + thumbPicture_->width();
        SetFrame(f);
    }
}

// The view's link to this bar goes, on whichever axis it was made.
void XScrollBar::Unlink(XView* v) {
    // Both axes are checked because the orientation may have changed since the link was made. A
    // link to another bar is passed back unchanged.
    XScrollBar* h = v->HorizontalScrollBar() == this ? nullptr : v->HorizontalScrollBar();
    XScrollBar* w = v->VerticalScrollBar() == this ? nullptr : v->VerticalScrollBar();
    v->SetScrollBars(h, w);
}

XView* XScrollBar::TargetAt(int32 index) const {
    // The negative case is caught before the cast, which would turn -1 into a huge unsigned index.
    return index < 0 ? nullptr : static_cast<XView*>(targets_.ItemAt(static_cast<uint32>(index)));
}

void XScrollBar::AddTarget(XView* v) {
    targets_.AddItem(v);
    if (!v) return;
    if (horizontal_)
        v->SetScrollBars(this, v->VerticalScrollBar());
    else
        v->SetScrollBars(v->HorizontalScrollBar(), this);
    // A maximum of 0 stands for "not given", and the first target's size along the bar then takes
    // its place.
    if (max_ == 0 && targets_.CountItems() == 1) max_ = horizontal_ ? v->Frame().Width() : v->Frame().Height();
    // The bar adopts the position the view already has. Offsets run negative as content scrolls,
    // so an offset of -40 becomes the value 40; any other targets follow through Apply.
    const XPoint offset = v->ScrollOffset();
    SetValue(-(horizontal_ ? offset.x : offset.y));
}

void XScrollBar::RemoveTarget(XView* v) {
    if (!v) return;
    targets_.RemoveItem(v);
    Unlink(v);
}

// ---- value ---------------------------------------------------------------------------------------

void XScrollBar::SetValue(int v) {
    // The upper limit is applied before the lower one, so a negative maximum still gives 0.
    if (v > max_) v = max_;
    if (v < 0) v = 0;
    Apply(v, nullptr);
}

void XScrollBar::StepTo(int64 v) {
    // Callers add the step in 64 bits; the sum is held to the int range here, so a step near the
    // largest int stops at the limit instead of wrapping to a negative value.
    SetValue(static_cast<int>(std::clamp<int64>(v, INT32_MIN, INT32_MAX)));
}

void XScrollBar::SetValueFromTarget(int v, XView* source) {
    // The value is taken as given, without SetValue's limits, and the source is passed on so that
    // it is not scrolled a second time.
    Apply(v, source);
}

void XScrollBar::Apply(int v, XView* source) {
    // An unchanged value ends here, which also stops the circle of a target reporting back the
    // offset it was just given.
    if (v == Value()) return;
    XControl::SetValue(v);
    // MouseUp reads this to decide whether a closing message is due.
    changed_ = true;
    // The message goes out before the targets are scrolled, so a receiver that acts at once still
    // finds them at their old offsets.
    Invoke(nullptr);
    for (XLinkedList::Node* n = targets_.Head(); n; n = n->next) {
        auto* t = static_cast<XView*>(n->item);
        if (!t || t == source) continue;
        const XPoint o = t->ScrollOffset();
        // Targets get Value(), which is what the control now holds, and keep their offset on the
        // other axis.
        t->ScrollTo(horizontal_ ? XPoint(-Value(), o.y) : XPoint(o.x, -Value()));
    }
}

XResult XScrollBar::Invoke(XMessage* m) {
    XMessage* source = m ? m : Message();
    if (!source) return kXErrFailed;
    // The flag is added to a copy, as the stored message is used again for the next change.
    // "final" is false during a thumb drag and true for arrow and track steps and for the release.
    XMessage copy(*source);
    copy.AddBool("final", !dragging_);
    return XControl::Invoke(&copy);
}

XPoint XScrollBar::SizeLimit(bool maximum) {
    int32 h = 10;
    XGraphicsPort* port = Port();
    if (port && Font()) {
        port->SetFont(Font());
        h = Font()->Height();
    }
    // The height is one text line and the width runs from 20 to twenty line heights: a font 12
    // high gives 20 by 12 and 240 by 12. Without a port or font the line counts as 10.
    return maximum ? XPoint(20 * h, h) : XPoint(20, h);
}

// ---- template and attachment -------------------------------------------------------------------

void XScrollBar::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    bool horizontal = false;
    if (attrs.FindBool("horizontal", &horizontal) != kXOk) horizontal = false;
    // This has to come before the range and steps are read, because it overwrites them with
    // defaults.
    SetOrientation(horizontal);
    int32 v = 0;
    min_ = attrs.FindInt32("min", &v) == kXOk ? v : 0;
    // A missing maximum becomes 0, which lets the first target supply it later.
    max_ = attrs.FindInt32("max", &v) == kXOk ? v : 0;
    smallStep_ = attrs.FindInt32("smallstep", &v) == kXOk && v > 0 ? v : 1;
    bigStep_ = attrs.FindInt32("bigstep", &v) == kXOk && v != 0 ? v : 10;
    // A parameter's step count wins over the template's maximum. It is unsigned, so it is capped
    // to keep the cast from turning negative.
    if (XParam* p = Param()) max_ = static_cast<int32>(std::min<uint32>(p->StepCount(), 0x7FFFFFFF));
    const char* name = nullptr;
    // Targets are kept by name here and looked up in Attached, where the parent can be searched.
    // The key may repeat; the names are joined with commas.
    for (int32 i = 0; attrs.FindString("scrolltarget", &name, i) == kXOk; ++i) {
        if (!name || !*name) continue;
        if (targetNames_.Length() > 0) targetNames_ += ",";
        targetNames_ += name;
    }
}

void XScrollBar::Attached() {
    XControl::Attached();
    XView* parent = Parent();
    if (!parent) return;
    const XString names = targetNames_;
    uint32 cursor = 0;
    while (cursor < names.Length()) {
        XString name = names.Tokenize(cursor, ',');
        if (name.Length() == 0) continue;
        XView* v = parent->FindView(name.CStr(), false);
        // A bar attached again keeps each target once.
        if (v && !targets_.HasItem(v)) AddTarget(v);
    }
    // The bar moves to the parent's right or bottom edge, takes its full length and keeps its own
    // thickness: 16 wide in a parent of 200 by 100, it covers 184 to 200 across and 0 to 100 down.
    if (ResizeMask() & kResizeSpecial) {
        XRect r = parent->Frame();
        parent->ParentToLocalRect(r);
        const XRect f = Frame();
        if (horizontal_)
            r.top = r.bottom - f.Height();
        else
            r.left = r.right - f.Width();
        SetFrame(r);
    }
    if (max_ == 0 && targets_.CountItems() > 0)
        if (XView* first = TargetAt(0)) max_ = horizontal_ ? first->Frame().Width() : first->Frame().Height();
}

// ---- geometry ------------------------------------------------------------------------------------

XRect XScrollBar::StartArrowRect() {
    // Arrows are squares with the bar's thickness as their side, cut off at the far edge: a bar 16
    // by 200 has them at 0 to 16 and 184 to 200.
    const XRect b = Bounds(false);
    if (horizontal_) return XRect(b.left, b.top, std::min(b.left + std::abs(b.bottom - b.top), b.right), b.bottom);
    return XRect(b.left, b.top, b.right, std::min(b.top + std::abs(b.right - b.left), b.bottom));
}

XRect XScrollBar::EndArrowRect() {
    const XRect b = Bounds(false);
    if (horizontal_) return XRect(std::max(b.right - std::abs(b.bottom - b.top), b.left), b.top, b.right, b.bottom);
    return XRect(b.left, std::max(b.bottom - std::abs(b.right - b.left), b.top), b.right, b.bottom);
}

XRect XScrollBar::TrackRect() {
    const XRect s = StartArrowRect();
    const XRect e = EndArrowRect();
    XRect t = Bounds(false);
    if (horizontal_) {
        // On a bar too short for both arrows they overlap, and the track is then empty instead of
        // having a negative length. At 16 by 20 it starts and ends at 16.
        t.left = s.right;
        t.right = std::max(e.left, t.left);
    } else {
        t.top = s.bottom;
        t.bottom = std::max(e.top, t.top);
    }
    return t;
}

int32 XScrollBar::ThumbLength(int32 n) const {
    if (thumbPicture_) return horizontal_ ? thumbPicture_->width() : thumbPicture_->height();
    // The plain thumb takes its share of the track but at least 12 pixels: with a share of 0.1 a
    // track of 300 gives 30, and a track of 100 gives 12.
    const double scaled = std::floor(static_cast<double>(thumbProportion_) * n);
    return scaled > 11.0 && scaled < 1.0e8 ? static_cast<int32>(scaled) : 12;
}

XRect XScrollBar::ThumbRect(int v) {
    const XRect t = TrackRect();
    const int32 trackStart = horizontal_ ? t.left : t.top;
    const int32 trackEnd = horizontal_ ? t.right : t.bottom;
    const int32 n = trackEnd - trackStart;
    const int32 h = ThumbLength(n);
    int32 start = trackStart;
    int32 end = trackEnd;
    const int64 range = static_cast<int64>(max_) - min_;
    // An empty range (maximum equal to or below the minimum) shows the thumb over the whole
    // track instead of dividing by it.
    if (range > 0) {
        // The thumb travels the track less its own length. With a track of 100, a thumb of 20 and
        // a range of 0 to 1000, the value 500 gives 80 * 500 / 1000, 40 pixels from the track's
        // start. The product needs 64 bits for large ranges.
        const int64 offset = (static_cast<int64>(n - h) * (static_cast<int64>(v) - min_)) / range;
        // Half the int range leaves room to add the thumb length without overflow.
        start = static_cast<int32>(std::clamp<int64>(trackStart + offset, INT32_MIN / 2, INT32_MAX / 2));
        end = start + h;
    }
    // A value outside the range, or a thumb longer than the track, is cut to the track here.
    start = std::clamp(start, trackStart, trackEnd);
    end = std::clamp(end, trackStart, trackEnd);
    return horizontal_ ? XRect(start, t.top, end, t.bottom) : XRect(t.left, start, t.right, end);
}

int XScrollBar::ValueAt(const XPoint& p) {
    const XRect t = TrackRect();
    const int32 trackStart = horizontal_ ? t.left : t.top;
    const int32 n = (horizontal_ ? t.right : t.bottom) - trackStart;
    const int64 usable = static_cast<int64>(n) - ThumbLength(n);
    const int64 range = static_cast<int64>(max_) - min_;
    // Without room to move or a range to cover there is nothing to divide by, so the minimum is
    // the answer.
    if (usable <= 0 || range <= 0) return min_;
    // Taking off the grab offset keeps the grabbed point of the thumb under the pointer; without
    // it the thumb would jump to start at the pointer.
    const int64 along = horizontal_ ? static_cast<int64>(p.x) - grabOffset_.x : static_cast<int64>(p.y) - grabOffset_.y;
    const int64 pos = std::clamp<int64>(along - trackStart, 0, usable);
    // The inverse of the thumb's placement, rounded to the nearest value.
    const int64 v = min_ + (pos * range + usable / 2) / usable;
    return static_cast<int>(std::clamp<int64>(v, min_, max_));
}

// ---- the mouse -----------------------------------------------------------------------------------

bool XScrollBar::MouseDown(const XPoint& p, int) {
    if (!IsEnabled()) return false;
    const XRect thumb = ThumbRect(Value());
    // The thumb is tested first, so it wins wherever it touches an arrow.
    if (thumb.Contains(p.x, p.y)) {
        grabOffset_ = XPoint(p.x - thumb.left, p.y - thumb.top);
        dragging_ = true;
        // A press on the thumb without a move then sends no message on release.
        changed_ = false;
    } else {
        // On a short bar where the arrows overlap, the end arrow gets the press.
        if (EndArrowRect().Contains(p.x, p.y)) {
            StepTo(static_cast<int64>(Value()) + smallStep_);
            steppingUp_ = true;
        } else if (StartArrowRect().Contains(p.x, p.y)) {
            if (Value() > 1) StepTo(static_cast<int64>(Value()) - smallStep_);
            steppingDown_ = true;
        } else {
            // A press on the track moves ten small steps, and the factor stays set so that the
            // repeats in HandlePulse move as far.
            acceleration_ = 10;
            const bool after = horizontal_ ? p.x > thumb.right : p.y > thumb.bottom;
            if (after) {
                StepTo(static_cast<int64>(Value()) + 10 * static_cast<int64>(smallStep_));
                steppingUp_ = true;
            } else {
                StepTo(static_cast<int64>(Value()) - 10 * static_cast<int64>(smallStep_));
                steppingDown_ = true;
            }
        }
        repeatRamp_ = 0;
        // The first step has already sent its message, so the release sends another one only if a
        // repeat changes the value.
        changed_ = false;
        StartPulse(kScrollBarRepeatPulse, 200, true);
    }
    SetFocus(true);
    return true;
}

void XScrollBar::HandlePulse(int32 code) {
    if (code != kScrollBarRepeatPulse) return;
    const int64 step = static_cast<int64>(acceleration_) * smallStep_;
    // A release clears both flags, so the next pulse returns without asking for another and the
    // repeat ends. Stepping down ends the same way at 0.
    if (steppingUp_)
        StepTo(Value() + step);
    else if (steppingDown_ && Value() != 0)
        StepTo(Value() - step);
    else
        return;
    // Each repeat shortens the wait by 20, from 200 to 180, 160 and so on, and it stays at 20 from
    // the ninth on.
    repeatRamp_ = std::min(repeatRamp_ + 20, 180);
    StartPulse(kScrollBarRepeatPulse, 200 - repeatRamp_, true);
}

bool XScrollBar::MouseMoved(const XPoint& p, int) {
    if (dragging_) SetValue(ValueAt(p));
    return true;
}

bool XScrollBar::MouseUp(const XPoint&, int) {
    acceleration_ = 1;
    // Cleared before Invoke, which reads dragging_ to mark the message as final.
    dragging_ = steppingUp_ = steppingDown_ = false;
    if (changed_) {
        Invoke(nullptr);
        changed_ = false;
    }
    SetFocus(false);
    Invalidate();
    return true;
}

// ---- drawing -------------------------------------------------------------------------------------

void XScrollBar::DrawArrow(bool end) {
    const XRect r = end ? EndArrowRect() : StartArrowRect();
    const bool pressed = end ? steppingUp_ : steppingDown_;
    if (!plain_) {
        // The flags serve as 0 or 1 indexes into the table. An arrow whose picture is not found is
        // left undrawn.
        if (QPixmap* picture = XResourceManager::Global().ImageByName(kArrowPictures[horizontal_][end][pressed]))
            DrawImage(picture, r, kRasterCopy);
        return;
    }
    // Port arrow directions: 0 up, 1 down, 2 right, 3 left.
    XDrawScrollArrow(*this, r, pressed, horizontal_ ? (end ? 2 : 3) : (end ? 1 : 0));
}

void XScrollBar::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    SetShownValue(Value());
    const XRect b = Bounds(false);
    port->FillRectColor(&b, BackColor());
    // Arrows go over the background and the thumb over both.
    DrawArrow(true);
    DrawArrow(false);
    const XRect thumb = ThumbRect(Value());
    if (!plain_) {
        DrawImage(thumbPicture_, thumb, kRasterCopy);
        return;
    }
    ApplyColorsToPort();
    port->EraseRect(&thumb);
    port->SetForeColor(XScrollBrighter(BackColor(), 100));
    // The bright top and left lines lie one pixel inside the thumb, so the dark frame drawn last
    // leaves them visible.
    DrawLineXY(thumb.left + 1, thumb.top + 1, thumb.right - 2, thumb.top + 1);
    DrawLineXY(thumb.left + 1, thumb.top + 1, thumb.left + 1, thumb.bottom - 2);
    port->SetForeColor(XScrollDarker(BackColor()));
    port->FrameRect(&thumb);
}

// XScrollBar: targets, value, gestures and both looks of the bitmap scroll bar.
#include "qt/widgets/XScrollBar.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "editions/XQtEdition.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XScrollArrow.h"

namespace {

// The links the views use: a target that goes away leaves the bar, and a target scrolled
// by other means shows its offset on the bar without scrolling anything again.
void RemoveLinkedTarget(XScrollBar* bar, XView* target) {
    bar->RemoveTarget(target);
}
void ShowLinkedValue(XScrollBar* bar, int value) {
    // The qualified call stores the value without going through the bar's own SetValue, whose
    // Apply would send a message and scroll the targets again.
    bar->XControl::SetValue(value);
}

void InstallLinks() {
    // The static initialiser runs its lambda once, when the first bar is constructed, so the links
    // are in place before any bar can take a target.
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

XScrollBar::XScrollBar() : XControl(), state_(kQtScrollBarEdition) {
    InstallLinks();
    SetOrientation(false);
}

XScrollBar::~XScrollBar() {
    // Calls Unlink rather than RemoveTarget, which would take nodes out of the list being walked.
    // After this no target still points at the dying bar.
    for (XLinkedList::Node* n = targets_.Head(); n; n = n->next) {
        auto* v = static_cast<XView*>(n->item);
        if (v) Unlink(v);
    }
    targets_.MakeEmpty();
    state_.targetNames = "";
}

// ---- orientation, range, targets ---------------------------------------------------------------

void XScrollBar::SetOrientation(bool horizontal) {
    SetFlags(Flags() | 0x03);
    state_.Reset(horizontal);
    thumbPicture_ =
        XResourceManager::Global().ImageByName(horizontal ? "winframe\\scrollthumbh.bmp" : "winframe\\scrollthumb.bmp");
    // A missing thumb picture and a null one are treated alike: both select the plain look, whose
    // drawing code does not touch thumbPicture_.
    if (thumbPicture_ && thumbPicture_->isNull()) thumbPicture_ = nullptr;
    plain_ = thumbPicture_ == nullptr;
    if (!plain_) {
        // In the bitmap look the picture sets the bar's thickness, height for a horizontal bar and
        // width for a vertical one. The length along the bar is kept.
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
    // Each slot is cleared only if it holds this bar, so a different bar on the other axis stays
    // linked.
    XScrollBar* h = v->HorizontalScrollBar() == this ? nullptr : v->HorizontalScrollBar();
    XScrollBar* w = v->VerticalScrollBar() == this ? nullptr : v->VerticalScrollBar();
    v->SetScrollBars(h, w);
}

XView* XScrollBar::TargetAt(int32 index) const {
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    return index < 0 ? nullptr : static_cast<XView*>(targets_.ItemAt(static_cast<uint32>(index)));
}

void XScrollBar::AddTarget(XView* v) {
    (void)targets_.AddItem(v);  // refused only for no view
    if (!v) return;
    // Only the slot for this bar's axis is replaced. The view's other bar is passed back
    // unchanged.
    if (state_.horizontal)
        v->SetScrollBars(this, v->VerticalScrollBar());
    else
        v->SetScrollBars(v->HorizontalScrollBar(), this);
    // Only the first target sets the range; later ones are scrolled along with it.
    if (targets_.CountItems() == 1) state_.TakeRangeFrom(v->Frame().Width(), v->Frame().Height());
    const XPoint offset = v->ScrollOffset();
    // Offsets are the negative of bar values, so a view at offset -120 puts the bar at 120. If
    // that changes the value, Apply brings the other targets to the same place.
    SetValue(-(state_.horizontal ? offset.x : offset.y));
}

void XScrollBar::RemoveTarget(XView* v) {
    if (!v) return;
    (void)targets_.RemoveItem(v);  // one that is not a target: nothing to do
    Unlink(v);
}

// ---- value ---------------------------------------------------------------------------------------

void XScrollBar::SetValue(int v) {
    // The value first passes through the state's Held. SetValueFromTarget skips that and applies
    // what the target reports as it is.
    Apply(state_.Held(v), nullptr);
}

void XScrollBar::StepTo(int64 v) {
    // Steps are computed in 64 bits and limited before narrowing, so 3000000000 becomes 2147483647
    // instead of wrapping to a negative value.
    SetValue(static_cast<int>(std::clamp<int64>(v, INT32_MIN, INT32_MAX)));
}

void XScrollBar::SetValueFromTarget(int v, XView* source) {
    Apply(v, source);
}

void XScrollBar::Apply(int v, XView* source) {
    // An unchanged value ends here without a message or any scrolling. This also stops a target
    // that reports the same value back while it is being scrolled, because the new value is stored
    // before the loop starts.
    if (v == Value()) return;
    XControl::SetValue(v);
    state_.changed = true;
    (void)Invoke(nullptr);  // nothing to send to: no message or no live target
    for (XLinkedList::Node* n = targets_.Head(); n; n = n->next) {
        auto* t = static_cast<XView*>(n->item);
        // The view that reported the change is already at its new offset and is not scrolled
        // again.
        if (!t || t == source) continue;
        const XPoint o = t->ScrollOffset();
        // Replaces the offset on the bar's own axis and keeps the other. A vertical bar at 120
        // moves a view from (-30, 0) to (-30, -120).
        t->ScrollTo(state_.horizontal ? XPoint(-Value(), o.y) : XPoint(o.x, -Value()));
    }
}

XResult XScrollBar::Invoke(XMessage* m) {
    XMessage* source = m ? m : Message();
    if (!source) return kXErrFailed;
    XMessage copy(*source);
    // A copy that memory did not allow whole is not sent (and is counted).
    if (copy.CopyFailed()) return kXErrFailed;
    // Receivers can tell steps within a thumb drag, where "final" is false, from settled values.
    // The field goes on a copy, so the bar's own message does not gather one with each send.
    if (copy.AddBool("final", !state_.dragging) != 0) {
        XMessage::CountLostCopy();
        return kXErrFailed;
    }
    return XControl::Invoke(&copy);
}

XPoint XScrollBar::SizeLimit(bool maximum) {
    // The height is 10 unless there is both a port and a font to measure. A font 12 high gives 20
    // by 12 as the smallest size and 240 by 12 as the largest, whichever way the bar runs.
    int32 h = 10;
    XGraphicsPort* port = Port();
    if (port && Font()) {
        port->SetFont(Font());
        h = Font()->Height();
    }
    return maximum ? XPoint(20 * h, h) : XPoint(20, h);
}

// ---- template and attachment -------------------------------------------------------------------

void XScrollBar::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    XScrollBarKeys keys;
    keys.Read(attrs, Param());
    // Must come before state_.Configure, because SetOrientation resets the state that the keys are
    // then applied to.
    SetOrientation(keys.horizontal);
    state_.Configure(keys);
}

void XScrollBar::Attached() {
    XControl::Attached();
    XView* parent = Parent();
    if (!parent) return;
    // Target names can be looked up only now, as the search starts from the parent view. Names
    // that find no view are passed over.
    state_.ForEachTargetName([this, parent](const XString& name) {
        XView* v = parent->FindView(name.CStr(), false);
        // A bar attached again keeps each target once.
        if (v && !targets_.HasItem(v)) AddTarget(v);
    });
    if (ResizeMask() & kResizeSpecial) {
        // The bar is laid along the parent's bottom or right edge at its full length, keeping only
        // its own thickness. In a parent 300 by 200 with its local origin at the top left, a
        // vertical bar 16 wide runs from x 284 to 300 and y 0 to 200.
        XRect r = parent->Frame();
        parent->ParentToLocalRect(r);
        const XRect f = Frame();
        if (state_.horizontal)
            r.top = r.bottom - f.Height();
        else
            r.left = r.right - f.Width();
        SetFrame(r);
    }
    // Takes the range again from the first target's present size, since AddTarget does so only
    // when a target joins an empty list.
    if (XView* first = TargetAt(0)) state_.TakeRangeFrom(first->Frame().Width(), first->Frame().Height());
}

// ---- geometry ------------------------------------------------------------------------------------

const XScrollBarGeometry& XScrollBar::Geometry() {
    // This is the thumb picture's length along the bar, or 0 when there is no picture. Geometry is
    // asked for anew on every call, so it follows changes to the bounds.
    const int32 picture = thumbPicture_ ? (state_.horizontal ? thumbPicture_->width() : thumbPicture_->height()) : 0;
    return state_.Geometry(Bounds(false), picture);
}

XRect XScrollBar::StartArrowRect() {
    return Geometry().StartArrowRect();
}

XRect XScrollBar::EndArrowRect() {
    return Geometry().EndArrowRect();
}

XRect XScrollBar::TrackRect() {
    return Geometry().TrackRect();
}

XRect XScrollBar::ThumbRect(int v) {
    return Geometry().ThumbRect(v);
}

int XScrollBar::PointToValue(const XPoint& p) {
    return Geometry().ValueAt(p, state_.grab);
}

// ---- the mouse -----------------------------------------------------------------------------------

bool XScrollBar::MouseDown(const XPoint& p, int) {
    if (!IsEnabled()) return false;
    (void)Geometry();  // placed in the bar's bounds as they are now
    // Press moves the bar through the callback and returns whether the step should repeat. The
    // first repeat comes after a delay of 200, and later ones use the state's own delay.
    if (state_.Press(p, Value(), [this](int64 next) { StepTo(next); })) StartPulse(kXScrollBarRepeatPulse, 200, true);
    SetFocus(true);
    return true;
}

void XScrollBar::HandlePulse(int32 code) {
    if (code != kXScrollBarRepeatPulse) return;
    int64 next = 0;
    // When the state has nothing more to repeat, no new pulse is started and the chain ends.
    // Otherwise each pulse starts the next.
    if (!state_.Repeat(Value(), next)) return;
    StepTo(next);
    StartPulse(kXScrollBarRepeatPulse, state_.RepeatDelay(), true);
}

bool XScrollBar::MouseMoved(const XPoint& p, int) {
    // The state's grab, passed on by PointToValue, relates the mouse point to the place where the
    // thumb was taken. Moves outside a drag are swallowed without effect.
    if (state_.dragging) SetValue(PointToValue(p));
    return true;
}

bool XScrollBar::MouseUp(const XPoint&, int) {
    // When Release returns true, one more message goes out although the value is not changed here.
    // The changed mark, set by Apply, is cleared only after that.
    if (state_.Release()) {
        (void)Invoke(nullptr);  // nothing to send to: no message or no live target
        state_.changed = false;
    }
    SetFocus(false);
    Invalidate();
    return true;
}

// ---- drawing -------------------------------------------------------------------------------------

void XScrollBar::DrawArrow(bool end) {
    const XRect r = end ? EndArrowRect() : StartArrowRect();
    const bool pressed = end ? state_.forwardHeld : state_.backwardHeld;
    if (!plain_) {
        // The three flags index the table directly as 0 or 1, so the held start arrow of a
        // horizontal bar is [1][0][1], "scrollleftL". If the picture is missing, that end shows
        // just the back colour.
        if (QPixmap* picture = XResourceManager::Global().ImageByName(kArrowPictures[state_.horizontal][end][pressed]))
            DrawImage(picture, r, kXRasterSrcCopy);
        return;
    }
    // Port arrow directions: 0 up, 1 down, 2 right, 3 left.
    XDrawScrollArrow(*this, r, pressed, state_.horizontal ? (end ? 2 : 3) : (end ? 1 : 0));
}

void XScrollBar::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    SetShownValue(Value());
    const XRect b = Bounds(false);
    port->FillRectColor(&b, BackColor());
    DrawArrow(true);
    DrawArrow(false);
    const XRect thumb = ThumbRect(Value());
    // The plain look is chosen whenever there is no usable thumb picture, so the pointer is valid
    // in this branch.
    if (!plain_) {
        DrawImage(thumbPicture_, thumb, kXRasterSrcCopy);
        return;
    }
    ApplyColorsToPort();
    port->EraseRect(&thumb);
    // The highlight runs one pixel inside the top and left edges, and the dark frame is drawn
    // around it last. It uses the same shades as the raised arrow buttons, so the thumb matches
    // them.
    port->SetForeColor(XScrollBrighter(BackColor(), 100));
    DrawLineXY(thumb.left + 1, thumb.top + 1, thumb.right - 2, thumb.top + 1);
    DrawLineXY(thumb.left + 1, thumb.top + 1, thumb.left + 1, thumb.bottom - 2);
    port->SetForeColor(XScrollDarker(BackColor()));
    port->FrameRect(&thumb);
}

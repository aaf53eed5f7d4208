// XImageScrollBar: geometry, gestures, the wheel and both looks.
#include "qt/widgets/XImageScrollBar.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "models/XInputState.h"
#include "core/XMessage.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/IScrollTarget.h"
#include "qt/widgets/XScrollArrow.h"

// ---- IScrollTarget's shared defaults -----------------------------------------------------------

bool IScrollTarget::HasOverview(bool) {
    // With this default DrawPlain skips DrawOverview and draws the nub opaque, so a target that
    // wants an overview must override both methods.
    return false;
}
void IScrollTarget::DrawOverview(XImageScrollBar*, const XRect&, bool) {}
// HitTest asks this of the targets before it offers the nub's edges, so a target that keeps the
// default adds no resizing of its own.
bool IScrollTarget::CanResizeRange(bool) {
    return false;
}
// The two tracking calls bracket a gesture: MouseDown begins and MouseUp ends it, and MouseWheel
// wraps its single step in a pair of its own. Targets with nothing to prepare or finish can leave
// them empty.
void IScrollTarget::BeginScrollTracking(bool) {}
void IScrollTarget::EndScrollTracking(bool) {}

// The end is ignored, so a target that only scrolls keeps the size of its range. The clamp is
// needed because dragging can ask for a start below 0: a request for -20 to 80 becomes a scroll to
// 0.
void IScrollTarget::SetVisibleRange(double start, double, bool horizontal) {
    if (start < 0.0) start = 0.0;
    ScrollToPosition(start, horizontal);
}

XImageScrollBar::XImageScrollBar() = default;

XImageScrollBar::~XImageScrollBar() {
    targets_.MakeEmpty();
}

// ---- configuration and targets -----------------------------------------------------------------

void XImageScrollBar::Configure(const XMessage& attrs) {
    // Keys missing from the template leave the current settings alone. SetOrientation has to come
    // last, since it reads both the orientation and the wish for pictures gathered here.
    XControl::Configure(attrs);
    bool flag = false;
    if (attrs.FindBool("horizontal", &flag) == kXOk) horizontal_ = flag;
    if (attrs.FindBool("buttons", &flag) == kXOk && flag) buttons_ = true;
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "useImages")) wantImages_ = true;
    });
    SetOrientation(horizontal_ ? 1 : 0);
}

// Everything tied to the old orientation is dropped first, so an early return leaves a working
// plain bar. The picture pointers are only cleared, not deleted. A cached total of 0 makes the
// next check pulse repaint for any other total.
void XImageScrollBar::SetOrientation(int orientation) {
    cachedTotal_ = 0.0;
    dragPart_ = kScrollPartNone;
    dragging_ = mouseDown_ = endPressed_ = startPressed_ = false;
    horizontal_ = orientation == 1;
    useImages_ = false;
    for (QPixmap*& p : pictures_) p = nullptr;
    if (!wantImages_) return;
    // Asking for pictures also turns the arrow buttons on, and they stay on when the lookup below
    // fails and the bar is drawn plain.
    buttons_ = true;
    bool all = true;
    XResourceManager& resources = XResourceManager::Global();
    for (int i = 0; i < kPictureCount; ++i) {
        pictures_[i] = resources.ImageByName(kXImageBarPictures[horizontal_ ? 1 : 0][i]);
        // A null pointer and an empty pixmap both count as missing. One such picture is enough to
        // give up the whole set, because DrawWithPictures and Geometry use the pointers without
        // testing them.
        if (!pictures_[i] || pictures_[i]->isNull()) all = false;
    }
    if (!all) {
        for (QPixmap*& p : pictures_) p = nullptr;
        return;
    }
    useImages_ = true;
    // Only the thickness changes; the top left corner and the length stay. A horizontal bar with
    // top 10 and an end arrow picture 16 high gets bottom 26.
    XRect f = Frame();
    if (horizontal_)
        f.bottom = f.top + pictures_[kEnd]->height();
    else
        f.right = f.left + pictures_[kEnd]->width();
    SetFrame(f);
}

void XImageScrollBar::AddTarget(IScrollTarget* target) {
    // A target listed twice would take two steps for each command, and a null one would crash
    // ForEachTarget, which calls through the pointer unchecked.
    if (!target || targets_.HasItem(target)) return;
    (void)targets_.AddItem(target);  // a pointer list refuses only past its 2 GB limit
}

void XImageScrollBar::RemoveTarget(IScrollTarget* target) {
    (void)targets_.RemoveItem(target);  // one that is not a target: nothing to do
}

IScrollTarget* XImageScrollBar::TargetAt(int32 index) const {
    // The sign is tested before the cast, since -1 as a uint32 would become 4294967295 rather than
    // an index that is plainly out of range.
    return index < 0 ? nullptr : static_cast<IScrollTarget*>(targets_.ItemAt(static_cast<uint32>(index)));
}

IScrollTarget* XImageScrollBar::FirstTarget() const {
    return TargetAt(0);
}

void XImageScrollBar::NotifyTargets() {
    ForEachTarget([&](IScrollTarget* t) { t->ScrollToPosition(0.0, horizontal_); });
}

// The results are filled in before a target is looked for, so callers may pass uninitialised
// variables, as MouseMoved does.
void XImageScrollBar::FirstRange(double& start, double& end, double& total) {
    start = 0.0;
    end = 0.0;
    total = 1.0;
    if (IScrollTarget* t = FirstTarget()) {
        start = t->ScrollStart(horizontal_);
        end = t->ScrollEnd(horizontal_);
        total = t->ScrollTotal(horizontal_);
    }
}

// ---- geometry ----------------------------------------------------------------------------------

XImageBarGeometry XImageScrollBar::Geometry() {
    XImageBarGeometry g;
    g.bounds = Bounds(false);
    g.horizontal = horizontal_;
    g.buttons = buttons_;
    // useImages_ is set only when the full picture set was found, so the end arrow's picture can
    // be used here without a null test.
    if (useImages_) g.arrowPictureLength = horizontal_ ? pictures_[kEnd]->width() : pictures_[kEnd]->height();
    FirstRange(g.start, g.end, g.total);
    return g;
}

XRect XImageScrollBar::StartArrowRect() {
    return Geometry().StartArrowRect();
}

XRect XImageScrollBar::EndArrowRect() {
    return Geometry().EndArrowRect();
}

XRect XImageScrollBar::TrackRect() {
    return Geometry().TrackRect();
}

XRect XImageScrollBar::NubRect() {
    return Geometry().NubRect();
}

double XImageScrollBar::UnitsPerPixel() {
    return Geometry().UnitsPerPixel();
}

int32 XImageScrollBar::StartArrowLength() {
    return Geometry().StartArrowLength();
}

int32 XImageScrollBar::HitTest(const XPoint& p) {
    // While an arrow is held no nub part is reported, so the cursor keeps its default shape even
    // if the pointer strays over the nub.
    if (dragPart_ == kScrollPartNone && (endPressed_ || startPressed_)) return kScrollPartNone;
    // One target that can be resized is enough to make the edges active, even if it is not the
    // first, whose range places the nub.
    bool resizable = false;
    for (XLinkedList::Node* n = targets_.Head(); n && !resizable; n = n->next)
        resizable = static_cast<IScrollTarget*>(n->item)->CanResizeRange(horizontal_);
    return Geometry().HitTest(p, resizable);
}

// ---- attachment and pulses ---------------------------------------------------------------------

void XImageScrollBar::Attached() {
    XControl::Attached();
    StartPulse(kXImageScrollCheckPulse, 1000, false);
}

void XImageScrollBar::HandlePulse(int32 code) {
    if (code == kXImageScrollCheckPulse) {
        // Targets do not report a changed total to the bar, so it is polled here. Comparing with
        // the cached value avoids a repaint every second when nothing changed. Without a target
        // the total counts as 1, as in FirstRange.
        IScrollTarget* first = FirstTarget();
        const double total = first ? first->ScrollTotal(horizontal_) : 1.0;
        if (total != cachedTotal_) {
            cachedTotal_ = total;
            Invalidate();
        }
        return;
    }
    if (code == kXImageScrollRepeatPulse) {
        // A repeat pulse that arrives when neither arrow is held must not scroll. Past this test
        // at least one flag is set, so the end flag alone gives the direction.
        if (!endPressed_ && !startPressed_) return;
        const bool towardsStart = !endPressed_;
        ForEachTarget([&](IScrollTarget* t) { t->StepScroll(towardsStart, horizontal_); });
        Invalidate();
        return;
    }
    XControl::HandlePulse(code);
}

// ---- the mouse ---------------------------------------------------------------------------------

bool XImageScrollBar::MouseDown(const XPoint& p, int button) {
    if (!IsEnabled()) return XControl::MouseDown(p, button);
    // Tracking begins before the press is sorted out, so targets hear of it for nub, arrow and
    // track presses alike; MouseUp sends the matching end.
    ForEachTarget([&](IScrollTarget* t) { t->BeginScrollTracking(horizontal_); });
    const int32 part = HitTest(p);
    press_ = p;
    dragging_ = false;
    mouseDown_ = true;
    endPressed_ = startPressed_ = false;
    if (part != kScrollPartNone) {
        // The press is kept relative to the track's start, the same shift MouseMoved applies to
        // its points. With a 16 pixel arrow, a press at 60 is stored as 44 and a move to 63 gives
        // 47, a drag of 3. Without the shift the first move would jump by the arrow's length.
        const int32 back = StartArrowLength();
        if (horizontal_)
            press_.x -= back;
        else
            press_.y -= back;
        dragPart_ = part;
        dragging_ = true;
    } else {
        const XRect endArrow = EndArrowRect();
        const XRect startArrow = StartArrowRect();
        if (buttons_ && endArrow.Contains(p.x, p.y)) {
            // The first step is taken at once, so a short click scrolls even if it ends before the
            // first repeat pulse.
            ForEachTarget([&](IScrollTarget* t) { t->StepScroll(false, horizontal_); });
            StartPulse(kXImageScrollRepeatPulse, 50, false);
            endPressed_ = true;
        } else if (buttons_ && startArrow.Contains(p.x, p.y)) {
            ForEachTarget([&](IScrollTarget* t) { t->StepScroll(true, horizontal_); });
            StartPulse(kXImageScrollRepeatPulse, 100, false);
            startPressed_ = true;
        } else {
            const XRect nub = NubRect();
            const int32 nubLength = horizontal_ ? nub.right - nub.left : nub.bottom - nub.top;
            // Centres the nub on the click, stopping at the track's start. With a 16 pixel arrow
            // and a 40 pixel nub, a click at 120 gives 120 - 16 - 20 = 84 pixels; at 2 units per
            // pixel the targets scroll to 168. A click at 30 would give -6 and is raised to 0.
            const int32 c = std::max(Along(p) - StartArrowLength() - nubLength / 2, 0);
            const double position = c * UnitsPerPixel();
            ForEachTarget([&](IScrollTarget* t) { t->ScrollToPosition(position, horizontal_); });
        }
        Invalidate();
    }
    // The focus goes to the parent, not to the bar itself.
    if (XView* parent = Parent()) parent->SetFocus(true);
    return true;
}

bool XImageScrollBar::MouseMoved(const XPoint& point, int buttons) {
    if (!IsEnabled()) return XView::MouseMoved(point, buttons);
    XPoint p = point;
    const int32 back = StartArrowLength();
    if (horizontal_)
        p.x -= back;
    else
        p.y -= back;
    // Track clicks and held arrows have no drag part: their moves are consumed without effect.
    if (dragPart_ == kScrollPartNone) return true;

    IScrollTarget* first = FirstTarget();
    double start, end, total;
    FirstRange(start, end, total);
    // The scale and the range are read once, before any target changes, so all targets receive the
    // same new range.
    const double upp = UnitsPerPixel();

    if (dragPart_ == kScrollPartNub) {
        const XRect nub = NubRect();
        const int32 bandLow = horizontal_ ? nub.top : nub.left;
        const int32 bandHigh = horizontal_ ? nub.bottom : nub.right;
        // Movement counts from the previous event, not from the press, because press_ is moved
        // along below. The larger axis wins, so 6 along and 2 across only scrolls; equal amounts
        // keep both.
        int32 along = Along(p) - Along(press_);
        int32 across = Across(p) - Across(press_);
        if (std::abs(across) > std::abs(along))
            along = 0;
        else if (std::abs(along) > std::abs(across))
            across = 0;
        press_ = p;
        // Limiting the shift rather than the two ends keeps the range's length. With a range of 10
        // to 60 and a shift of -15, the shift becomes -10 and the range 0 to 50.
        double du = upp * along;
        if (start + du < 0.0) du = -start;
        if (end + du > total) du = total - end;
        double newStart = start + du;
        double newEnd = end + du;
        const int32 c = Across(p);
        const bool outside = c < bandLow || c > bandHigh;
        // Sideways movement resizes only once the pointer has left the nub's thickness, and Shift
        // or Control suppresses it. At 2 units per pixel, 5 pixels across widens 100 to 200 into
        // 90 to 210; moving the other way narrows it.
        if (outside && !IsShiftDown() && !IsControlDown() && across != 0) {
            const double dz = upp * across;
            newStart -= dz;
            newEnd += dz;
        }
        // Narrowing can carry the start past the end; such a range is dropped and the targets keep
        // the last valid one.
        if (first && newStart <= newEnd) {
            ForEachTarget([&](IScrollTarget* t) { t->SetVisibleRange(newStart, newEnd, horizontal_); });
            Invalidate();
        }
    } else if (dragPart_ == kScrollPartNubStart) {
        // The edge follows the pointer's absolute place on the track, with the other end fixed. A
        // start equal to the end is accepted, one beyond it is ignored.
        const double newStart = upp * Along(p);
        if (first && newStart <= end) {
            ForEachTarget([&](IScrollTarget* t) { t->SetVisibleRange(newStart, end, horizontal_); });
            Invalidate();
        }
    } else if (dragPart_ == kScrollPartNubEnd) {
        const double newEnd = upp * Along(p);
        if (first && newEnd >= start) {
            ForEachTarget([&](IScrollTarget* t) { t->SetVisibleRange(start, newEnd, horizontal_); });
            Invalidate();
        }
    }
    return true;
}

bool XImageScrollBar::MouseUp(const XPoint&, int) {
    dragPart_ = kScrollPartNone;
    mouseDown_ = false;
    dragging_ = false;
    // The arrow flags pick the rectangle to repaint, so they are read before they are cleared.
    if (endPressed_)
        InvalidateRect(EndArrowRect());
    else if (startPressed_)
        InvalidateRect(StartArrowRect());
    endPressed_ = startPressed_ = false;
    StopPulse(kXImageScrollRepeatPulse);
    ForEachTarget([&](IScrollTarget* t) { t->EndScrollTracking(horizontal_); });
    Invalidate();
    return true;
}

bool XImageScrollBar::MouseWheel(const XPoint& p, int delta) {
    if (!IsEnabled()) return XControl::MouseWheel(p, delta);
    // The sign of the delta means opposite directions in the two orientations: a positive delta
    // steps a vertical bar towards its start and a horizontal one towards its end.
    const bool towardsStart = horizontal_ ? delta < 0 : delta > 0;
    ForEachTarget([&](IScrollTarget* t) { t->BeginScrollTracking(horizontal_); });
    ForEachTarget([&](IScrollTarget* t) { t->StepScroll(towardsStart, horizontal_); });
    ForEachTarget([&](IScrollTarget* t) { t->EndScrollTracking(horizontal_); });
    Invalidate();
    return true;
}

int XImageScrollBar::CursorAt(const XPoint& p) {
    switch (HitTest(p)) {
        case kScrollPartNubStart:
        case kScrollPartNubEnd: return horizontal_ ? 7 : 8;
        case kScrollPartNub: return 5;
        default: return 0;
    }
}

// ---- drawing -----------------------------------------------------------------------------------

void XImageScrollBar::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    if (!Port()) return;
    // A nub reaching past the track is moved back whole instead of cut. With the track ending at
    // 100, a nub from 90 to 110 is drawn from 80 to 100. This affects drawing only; HitTest uses
    // the unshifted geometry.
    XRect nub = NubRect();
    const XRect track = TrackRect();
    if (horizontal_ && nub.right > track.right) nub.OffsetBy(track.right - nub.right, 0);
    if (!horizontal_ && nub.bottom > track.bottom) nub.OffsetBy(0, track.bottom - nub.bottom);
    if (useImages_)
        DrawWithPictures(nub);
    else
        DrawPlain(nub);
}

void XImageScrollBar::DrawWithPictures(const XRect& nubRect) {
    XOffscreenGuard offscreen(this);
    offscreen.TakeOffscreen();
    const XRect endArrow = EndArrowRect();
    const XRect startArrow = StartArrowRect();
    DrawImage(pictures_[endPressed_ && mouseDown_ ? kEndLit : kEnd], endArrow);
    DrawImage(pictures_[startPressed_ && mouseDown_ ? kStartLit : kStart], startArrow);

    // The track goes down before the nub, which is painted over it.
    QPixmap* tile = pictures_[kTrack];
    const XRect tileRect(0, 0, tile->width(), tile->height());
    DrawImageRect(tile, tileRect, TrackRect());

    // The nub is as thick as its caps, centred on the arrows' thickness when thinner.
    XRect nub = nubRect;
    QPixmap* startCap = pictures_[kNubStart];
    QPixmap* endCap = pictures_[kNubEnd];
    QPixmap* middle = pictures_[kNubMiddle];
    if (horizontal_) {
        // With caps 12 high and arrows 16 high the nub moves down by 2. Caps at least as thick as
        // the arrows stay at the nub's top.
        const int32 thickness = startCap->height();
        const int32 arrow = pictures_[kEnd]->height();
        nub.bottom = nub.top + thickness;
        if (thickness < arrow) nub.OffsetBy(0, (arrow - thickness) / 2);
        const XRect first(nub.left, nub.top, nub.left + startCap->width(), nub.bottom);
        const XRect last(nub.right - endCap->width(), nub.top, nub.right, nub.bottom);
        DrawImage(startCap, first);
        DrawImage(endCap, last);
        // The middle picture fills just the gap between the caps: a nub from 50 to 90 with caps 8
        // wide gets it from 58 to 82. On a nub too short for a gap it is left out, and the end
        // cap, drawn later, covers any overlap.
        if (last.left > first.right)
            DrawImageRect(middle, XRect(0, 0, middle->width(), middle->height()),
                          XRect(first.right, nub.top, last.left, nub.bottom));
    } else {
        const int32 thickness = startCap->width();
        const int32 arrow = pictures_[kEnd]->width();
        nub.right = nub.left + thickness;
        if (thickness < arrow) nub.OffsetBy((arrow - thickness) / 2, 0);
        const XRect first(nub.left, nub.top, nub.right, nub.top + startCap->height());
        const XRect last(nub.left, nub.bottom - endCap->height(), nub.right, nub.bottom);
        DrawImage(startCap, first);
        DrawImage(endCap, last);
        if (last.top > first.bottom)
            DrawImageRect(middle, XRect(0, 0, middle->width(), middle->height()),
                          XRect(nub.left, first.bottom, nub.right, last.top));
    }
    // The guard copies the composed bar onto the view's port and gives the port back.
}

void XImageScrollBar::DrawPlain(const XRect& nub) {
    XGraphicsPort* port = Port();
    if (buttons_) {
        // Port arrow directions: 0 up, 1 down, 2 right, 3 left.
        XDrawScrollArrow(*this, StartArrowRect(), startPressed_, horizontal_ ? 3 : 0);
        XDrawScrollArrow(*this, EndArrowRect(), endPressed_, horizontal_ ? 2 : 1);
    }
    ApplyColorsToPort();
    // May be null, which the loop handles; a port that was obtained must be released after the
    // last round.
    XPixmapPort* off = AcquireOffscreenPort();
    const XRect track = TrackRect();
    const XColor back = BackColor();
    // Each target draws its track and nub; with none the bar shows one whole-track nub.
    const int32 rounds = std::max<int32>(targets_.CountItems(), 1);
    for (int32 i = 0; i < rounds; ++i) {
        IScrollTarget* t = TargetAt(i);
        port->FillRectColor(&track, XScrollDarker(back));
        const bool overview = t && t->HasOverview(horizontal_);
        if (overview) t->DrawOverview(this, track, horizontal_);
        if (!off) {
            // No offscreen port free: the nub is drawn in place.
            port->FillRectColor(&nub, back);
            port->SetForeColor(XColor(0, 0, 0, 255));
            port->FrameRect(&nub);
            continue;
        }
        // The nub is composed at its own view coordinates, so one rectangle serves as both source
        // and destination of the copy below.
        off->FillRectColor(&nub, back);
        off->SetForeColor(XScrollBrighter(back, 50));
        // The lighter lines run one pixel inside the black frame along the top and left, which
        // gives the raised look.
        off->DrawLine(nub.left + 1, nub.top + 1, nub.right - 2, nub.top + 1);
        off->DrawLine(nub.left + 1, nub.top + 1, nub.left + 1, nub.bottom - 2);
        off->SetForeColor(XColor(0, 0, 0, 255));
        off->FrameRect(&nub);
        // Over an overview the nub is copied at about half opacity, 128 of 255, so the drawing
        // beneath shows through. Full opacity is restored before the port is used again or
        // released.
        off->SetAlpha(overview ? 128 : 255);
        port->DrawPort(off, &nub, &nub, kXRasterSrcCopy);
        off->SetAlpha(255);
    }
    if (off) ReleaseOffscreenPort(off);
}

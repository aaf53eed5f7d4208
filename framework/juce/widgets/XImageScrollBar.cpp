// XImageScrollBar on JUCE: gestures, the wheel, the extent check and both looks.
#include "juce/widgets/XImageScrollBar.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "core/XMessage.h"
#include "models/XParamBinding.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"

// Scrolls a list of targets together and draws the bar for them. The scroll position is not kept
// here: Geometry() asks the first target for it at each use, and the other targets follow the same
// commands. A press opens a scroll on each target and becomes a nub drag, a repeating arrow or a
// jump; the release closes it. One pulse repeats a held arrow, another watches the first target's
// extent. Draw tries the targets' overviews first, then the pictures, then the look-and-feel.
inline namespace juce_edition {

namespace {

// The whole picture stretched over dst.
void StretchImage(XPixmapPort& port, const XImage* image, const XRect& dst) {
    // The picture is first drawn at its own size into a port, because the stretching comes from
    // CopyPort's differing source and destination rectangles. An empty destination is skipped,
    // which DrawWithPictures relies on for short nubs.
    if (!image || !image->Valid() || dst.right <= dst.left || dst.bottom <= dst.top) return;
    XPixmapPort source(image->Width(), image->Height());
    source.DrawImage(image, image->Bounds());
    source.Flush();
    port.CopyPort(&source, image->Bounds(), dst);
}

}  // namespace

XImageScrollBar::XImageScrollBar() = default;

XImageScrollBar::~XImageScrollBar() {
    StopPulse(kXImageScrollRepeatPulse);
    StopPulse(kXImageScrollCheckPulse);
}

// Null and repeated targets are ignored; a target listed twice would take two steps for one click.
// The bar does not own its targets, so each must be removed before it is destroyed.
void XImageScrollBar::AddTarget(XScrollTarget* target) {
    if (target && std::find(targets_.begin(), targets_.end(), target) == targets_.end()) targets_.push_back(target);
}

void XImageScrollBar::RemoveTarget(XScrollTarget* target) {
    targets_.erase(std::remove(targets_.begin(), targets_.end(), target), targets_.end());
}

void XImageScrollBar::ScrollToStart() {
    ForEachTarget([this](XScrollTarget* t) { t->SetPosition(0.0, horizontal_); });
}

void XImageScrollBar::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    bool flag = false;
    if (attrs.FindBool("horizontal", &flag) == kXOk) horizontal_ = flag;
    if (attrs.FindBool("buttons", &flag) == kXOk) buttons_ = flag;
    if (attrs.FindBool("hasOverview", &flag) == kXOk) hasOverview_ = flag;
    ForEachTemplateStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "useImages")) useImages_ = true;
    });
    // Comes last because it depends on both the direction and the picture setting read above.
    LoadPictures();
}

void XImageScrollBar::LoadPictures() {
    for (XImage*& p : pictures_) p = nullptr;
    if (!useImages_) return;
    XResourceManager& resources = XResourceManager::Global();
    for (int i = 0; i < kPictures; ++i) {
        XImage* picture = resources.ImageByName(kXImageBarPictures[horizontal_ ? 1 : 0][i]);
        // All or nothing: one missing picture turns the picture look off and clears those already
        // found. DrawWithPictures and Geometry can therefore use the pictures without null checks
        // while useImages_ is true.
        if (!picture || !picture->Valid()) {
            useImages_ = false;
            for (XImage*& p : pictures_) p = nullptr;
            return;
        }
        pictures_[i] = picture;
    }
    // The bar takes its thickness from the forward arrow and keeps its length and its top left
    // corner.
    const XRect f = Frame();
    if (horizontal_)
        SetFrame(XRect(f.left, f.top, f.right, f.top + pictures_[kForward]->Height()));
    else
        SetFrame(XRect(f.left, f.top, f.left + pictures_[kForward]->Width(), f.bottom));
}

XImageBarGeometry XImageScrollBar::Geometry() const {
    XImageBarGeometry g;
    g.bounds = XRect(0, 0, Width(), Height());
    g.horizontal = horizontal_;
    g.buttons = buttons_;
    if (useImages_) g.arrowPictureLength = horizontal_ ? pictures_[kForward]->Width() : pictures_[kForward]->Height();
    // Without targets the range keeps the defaults of XImageBarGeometry.
    if (!targets_.empty()) {
        XScrollTarget* first = targets_.front();
        g.start = first->Position(horizontal_);
        g.end = first->VisibleEnd(horizontal_);
        g.total = first->Extent(horizontal_);
    }
    return g;
}

// ---- attachment and pulses ----

void XImageScrollBar::Attached() {
    XControl::Attached();
    StartPulse(kXImageScrollCheckPulse, 1000, false);
}

void XImageScrollBar::HandlePulse(int32 code) {
    if (code == kXImageScrollCheckPulse) {
        // Polls the first target, so a bar whose content grew or shrank gets redrawn without any
        // call from the target. With no targets the extent counts as 1.0.
        const double extent = targets_.empty() ? 1.0 : targets_.front()->Extent(horizontal_);
        if (extent != lastExtent_) {
            lastExtent_ = extent;
            InvalidateBounds();
        }
        return;
    }
    if (code == kXImageScrollRepeatPulse) {
        // A pulse arriving with no arrow held must not scroll.
        if (!forwardHeld_ && !backwardHeld_) return;
        const bool backward = !forwardHeld_;
        ForEachTarget([&](XScrollTarget* t) { t->Step(backward, horizontal_); });
        InvalidateBounds();
        return;
    }
    XControl::HandlePulse(code);
}

// ---- the mouse ----

int32 XImageScrollBar::CursorAt(const XPoint& p) {
    bool resizable = false;
    // One resizable target is enough to make the nub's ends draggable.
    for (XScrollTarget* t : targets_) resizable = resizable || t->CanResize(horizontal_);
    switch (Geometry().HitTest(p, resizable)) {
        case kScrollPartNubStart:
        case kScrollPartNubEnd: return horizontal_ ? 7 : 8;
        case kScrollPartNub: return 5;
        default: return 0;
    }
}

bool XImageScrollBar::MouseDown(const XPoint& p, int32 button) {
    if (!IsEnabled()) return XControl::MouseDown(p, button);
    // Opens the scroll before any target is moved; MouseUp sends the matching EndScroll.
    ForEachTarget([this](XScrollTarget* t) { t->BeginScroll(horizontal_); });
    const XImageBarGeometry g = Geometry();
    bool resizable = false;
    for (XScrollTarget* t : targets_) resizable = resizable || t->CanResize(horizontal_);
    const int32 part = g.HitTest(p, resizable);
    press_ = p;
    mouseDown_ = true;
    forwardHeld_ = backwardHeld_ = false;
    // The nub is tested before the arrows. The press point is kept for MouseMoved, which measures
    // the drag from it.
    if (part != kScrollPartNone) {
        // Track-relative from here on.
        (horizontal_ ? press_.x : press_.y) -= g.StartArrowLength();
        dragMode_ = part;
        dragging_ = true;
    } else if (buttons_ && g.EndArrowRect().Contains(p.x, p.y)) {
        // The first step is taken at once, so a short click scrolls too; the pulse adds further
        // steps while the arrow is held.
        ForEachTarget([this](XScrollTarget* t) { t->Step(false, horizontal_); });
        forwardHeld_ = true;
        StartPulse(kXImageScrollRepeatPulse, 50, false);
    } else if (buttons_ && g.StartArrowRect().Contains(p.x, p.y)) {
        ForEachTarget([this](XScrollTarget* t) { t->Step(true, horizontal_); });
        backwardHeld_ = true;
        StartPulse(kXImageScrollRepeatPulse, 100, false);
    } else {
        // The nub's centre jumps to the pointer.
        const XRect nub = g.NubRect();
        const int32 nubLength = horizontal_ ? nub.right - nub.left : nub.bottom - nub.top;
        // With the pointer 120 along the bar, a start arrow of 16 and a nub of 40, the nub starts
        // at 120 - 16 - 20 = 84 pixels. At 2 units per pixel that is position 168. Near the start
        // the result is held at 0. No drag mode is set, so moving on after the jump does nothing.
        const int32 along = std::max(g.Along(p) - g.StartArrowLength() - nubLength / 2, 0);
        const double position = along * g.UnitsPerPixel();
        ForEachTarget([&](XScrollTarget* t) { t->SetPosition(position, horizontal_); });
    }
    InvalidateBounds();
    if (XView* parent = ParentView()) parent->SetFocus(true);
    return true;
}

bool XImageScrollBar::MouseMoved(const XPoint& point, int32 button) {
    if (!IsEnabled()) return XControl::MouseMoved(point, button);
    if (dragMode_ == kScrollPartNone || targets_.empty()) return true;
    const XImageBarGeometry g = Geometry();
    // Brought into the same track-relative coordinates as press_, or the two could not be
    // compared.
    XPoint p = point;
    (horizontal_ ? p.x : p.y) -= g.StartArrowLength();
    const double perPixel = g.UnitsPerPixel();
    double start = g.start;
    double end = g.end;
    if (dragMode_ == kScrollPartNub) {
        // Moving the nub shifts start and end alike, so the visible length is kept. Ten pixels
        // back at 2 units each is -20, but with start at 15 the limit below makes it -15.
        double moved = perPixel * (g.Along(p) - g.Along(press_));
        // The range stays within the content.
        moved = std::max(moved, -start);
        // With a total of 100 and the end at 90, at most 10 units are left. The inner maximum
        // keeps a range already past the total from being pushed back by a forward drag. A total
        // of 0 sets no upper limit.
        if (g.total > 0.0) moved = std::min(moved, std::max(0.0, g.total - end));
        start += moved;
        end += moved;
    } else if (dragMode_ == kScrollPartNubStart) {
        const double at = perPixel * g.Along(p);
        // An end dragged past the other one is ignored, so the range never turns inside out.
        // Unlike the nub, an end goes straight to the pointer's position.
        if (at > end) return true;
        start = at;
    } else {
        const double at = perPixel * g.Along(p);
        if (at < start) return true;
        end = at;
    }
    ForEachTarget([&](XScrollTarget* t) { t->SetRange(start, end, horizontal_); });
    // Each move is measured from the previous one, because start and end are read anew from the
    // target; keeping the first press point would count the same distance again.
    press_ = p;
    InvalidateBounds();
    return true;
}

// There is no enabled check, so a bar disabled during a press still stops repeating and closes the
// scroll.
bool XImageScrollBar::MouseUp(const XPoint&, int32) {
    dragMode_ = kScrollPartNone;
    dragging_ = mouseDown_ = false;
    forwardHeld_ = backwardHeld_ = false;
    StopPulse(kXImageScrollRepeatPulse);
    ForEachTarget([this](XScrollTarget* t) { t->EndScroll(horizontal_); });
    InvalidateBounds();
    return true;
}

bool XImageScrollBar::MouseWheel(const XPoint& p, int32 delta) {
    if (!IsEnabled()) return XControl::MouseWheel(p, delta);
    // The sign runs opposite ways: a delta of 1 scrolls a vertical bar backward and a horizontal
    // one forward.
    const bool backward = horizontal_ ? delta < 0 : delta > 0;
    ForEachTarget([&](XScrollTarget* t) {
        // A wheel turn has no release, so each step gets its own begin and end.
        t->BeginScroll(horizontal_);
        t->Step(backward, horizontal_);
        t->EndScroll(horizontal_);
    });
    InvalidateBounds();
    return true;
}

// ---- what the look-and-feel reads ----

bool XImageScrollBar::IsDisabled() const {
    return !const_cast<XImageScrollBar*>(this)->IsEnabled();
}

// Arrow 0 is the one at the start, any other number the one at the end; IsArrowPressed counts the
// same way.
XRect XImageScrollBar::ArrowRect(int32 arrow) const {
    const XImageBarGeometry g = Geometry();
    return arrow == 0 ? g.StartArrowRect() : g.EndArrowRect();
}

bool XImageScrollBar::IsArrowPressed(int32 arrow) const {
    return arrow == 0 ? backwardHeld_ : forwardHeld_;
}

// ---- drawing ----

void XImageScrollBar::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    SetupPort(port);
    if (hasOverview_) {
        const XImageBarGeometry g = Geometry();
        const XRect bounds(0, 0, Width(), Height());
        bool all = false;
        for (XScrollTarget* t : targets_) {
            if (!t->HasOverview(horizontal_)) continue;
            // Targets with an overview draw one after another until one answers false. Only if the
            // last one asked answers true is the bar finished; otherwise the normal look is drawn
            // as well.
            all = t->DrawOverview(port, bounds, g.NubRect(), g.TrackRect(), horizontal_);
            if (!all) break;
        }
        if (all) return;
    }
    if (useImages_) {
        DrawWithPictures(port);
        return;
    }
    if (XLookAndFeel* style = GuiStyle()) style->DrawScrollBar(this, XRect(0, 0, Width(), Height()), port, mouseDown_);
}

void XImageScrollBar::DrawWithPictures(XGraphicsPort* port) {
    const XImageBarGeometry g = Geometry();
    // Composed offscreen and put on the port in one go. The size is at least 1 by 1, even for a
    // bar without width or height.
    XPixmapPort offscreen(std::max(1, Width()), std::max(1, Height()));
    offscreen.DrawImage(pictures_[forwardHeld_ && mouseDown_ ? kForwardLit : kForward], g.EndArrowRect());
    offscreen.DrawImage(pictures_[backwardHeld_ && mouseDown_ ? kBackwardLit : kBackward], g.StartArrowRect());
    XImage* tile = pictures_[kTrack];
    StretchImage(offscreen, tile, g.TrackRect());
    const XRect nub = g.NubRect();
    XImage* first = pictures_[kNubStart];
    XImage* last = pictures_[kNubEnd];
    XImage* middle = pictures_[kNubTile];
    XRect a;
    XRect b;
    XRect between;
    // The nub's end pictures keep their own length and the middle is stretched between them: a nub
    // of 60 with ends of 8 leaves 44. If the ends do not fit, the middle's edges cross and
    // StretchImage skips it.
    if (horizontal_) {
        a = XRect(nub.left, nub.top, nub.left + first->Width(), nub.bottom);
        b = XRect(nub.right - last->Width(), nub.top, nub.right, nub.bottom);
        between = XRect(a.right, nub.top, b.left, nub.bottom);
    } else {
        a = XRect(nub.left, nub.top, nub.right, nub.top + first->Height());
        b = XRect(nub.left, nub.bottom - last->Height(), nub.right, nub.bottom);
        between = XRect(nub.left, a.bottom, nub.right, b.top);
    }
    offscreen.DrawImage(first, a);
    offscreen.DrawImage(last, b);
    StretchImage(offscreen, middle, between);
    // Pending drawing has to reach the pixmap before its image is taken.
    offscreen.Flush();
    const XImage composed(offscreen.Image());
    port->DrawImage(&composed, XRect(0, 0, Width(), Height()));
}

}  // namespace juce_edition

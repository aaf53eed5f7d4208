// XView: regions, invalidation, showing and hiding, and the paint of a subtree.
#include <algorithm>

#include "core/XLog.h"
#include "core/XPerfMonitor.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XRegion.h"
#include "qt/views/XView.h"

namespace {
// Nesting of SetVisible cascades: only the outermost call invalidates.
int32 gShowNesting = 0;

// A view that passes these tests covers its whole frame with its own paint, so its parent need not
// paint beneath it. Window views are left out because UpdateRegions cuts them by region, not by
// frame.
bool IsOpaqueChild(const XView* c) {
    return !c->IsWindow() && !c->IsHidden() && !c->IsTransparent() && !c->IsAlphaBlended();
}
}  // namespace

// Null regions make IsShowing false and turn UpdateRegion away, so the subtree cannot paint until
// UpdateRegions has built new ones.
void XView::FreeRegions() {
    delete visibleRegion_;
    delete clipRegion_;
    delete updateRegion_;
    visibleRegion_ = clipRegion_ = updateRegion_ = nullptr;
    for (XView* c = firstChild_; c; c = c->nextSibling_) c->FreeRegions();
}

void XView::MarkRegionsDirty(bool recurse) {
    regionsDirty_ = true;
    if (IViewContainer* c = Container()) c->RegionsChanged();
    // A subtree marked whole, with no view of it updated or added since, is walked no more:
    // marking the parent's tree for each view added to it took time in the square of the views.
    if (!recurse || subtreeDirty_) return;
    for (XView* c = lastChild_; c; c = c->prevSibling_)
        if (!c->subtreeDirty_) c->MarkRegionsDirty(true);
    subtreeDirty_ = true;
}

void XView::SubtreeNoLongerDirty() {
    // A view's flag is set only while its children's are, so the climb ends at the first
    // view whose flag is already clear.
    for (XView* v = this; v && v->subtreeDirty_; v = v->parent_) v->subtreeDirty_ = false;
}

// Builds two regions in the view's own coordinates: the clip region, which leaves out child
// windows, and the visible region, which also leaves out opaque children. Parents go before
// children, since a child's clip region is derived from its parent's. Without force, a child that
// is not dirty keeps its regions.
void XView::UpdateRegions(bool force) {
    if (IsHidden()) return;
    if (force) regionsDirty_ = true;
    if (regionsDirty_) {
        XPerfMonitor& monitor = ViewMonitor(1);
        monitor.StartMeasurement();
        delete clipRegion_;
        delete visibleRegion_;
        clipRegion_ = visibleRegion_ = nullptr;

        if (parent_ && parent_->clipRegion_)
            clipRegion_ = new XRegion(*parent_->clipRegion_, frame_, true);
        else
            clipRegion_ = new XRegion(Bounds(true));

        for (XView* c = firstChild_; c; c = c->nextSibling_) {
            if (!c->IsWindow() || c->IsHidden()) continue;
            c->UpdateRegions(true);
            if (!c->visibleRegion_ || !c->clipRegion_) continue;
            XRegion cut;
            // A see-through window still shows what lies beneath it, so just the part its own
            // opaque children cover, clip minus visible, is cut away.
            if (c->IsTransparent() || c->IsAlphaBlended()) {
                cut = *c->clipRegion_;
                cut.Exclude(*c->visibleRegion_);
            } else {
                cut = *c->visibleRegion_;
            }
            if (cut.IsEmpty()) continue;
            // The cut is in the child's coordinates: with the child's frame at (30, 20), its
            // corner (0, 0) moves to (30, 20) here.
            cut.Offset(c->frame_.left, c->frame_.top);
            clipRegion_->Exclude(cut);
        }
        clipRegion_->Coalesce();
        visibleRegion_ = new XRegion(*clipRegion_);

        if (!(flags_ & kViewKeepChildrenInVisible)) {
            bool cut = false;
            for (XView* c = lastChild_; c; c = c->prevSibling_) {
                if (!IsOpaqueChild(c)) continue;
                visibleRegion_->ExcludeRect(c->frame_);
                cut = true;
            }
            if (cut) visibleRegion_->Coalesce();
        }
        regionsDirty_ = false;
        SubtreeNoLongerDirty();
        monitor.EndMeasurement();
    }
    for (XView* c = lastChild_; c; c = c->prevSibling_)
        if (!c->IsWindow()) c->UpdateRegions(force);
}

// While Draw runs this is the part being repainted, otherwise all that is visible. The view keeps
// ownership, and the pointer dies with the next rebuild or update.
XRegion* XView::CurrentRegion() const {
    if (IsHidden()) return nullptr;
    return updateRegion_ ? updateRegion_ : visibleRegion_;
}

bool XView::IsShowing() const {
    return hiddenCount_ == 0 && visibleFlag_ && (updateRegion_ || visibleRegion_);
}

// Adds the scroll offset to r and cuts it to the bounding box of the clip region. With a scroll of
// 10, x from 0 to 50 becomes 10 to 60, and a clip box from 0 to 40 leaves 10 to 40. Until the
// regions are built the call does nothing.
void XView::InvalidateRect(const XRect& r) {
    if (!IsGuiThread()) return;
    if (IsHidden() || !window_ || r.top >= r.bottom || r.left >= r.right) return;
    XRect local = r;
    local.OffsetBy(scroll_.x, scroll_.y);
    IViewContainer* c = Container();
    if (!c || !visibleRegion_ || !clipRegion_) return;
    const XRect clip = clipRegion_->Bounds();
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    XRect area;
    if (!XRect::Intersection(local, clip, area)) return;
    LocalToWindowRect(area);
    c->InvalidateRect(area);
}

void XView::InvalidateRegion(const XRegion& region) {
    if (!IsGuiThread() || IsHidden() || !window_) return;
    IViewContainer* c = Container();
    if (!c) return;
    XRegion moved(region);
    const XPoint o = WindowOrigin();
    moved.Offset(o.x, o.y);
    c->InvalidateRegion(moved);
}

void XView::Invalidate() {
    InvalidateRect(Bounds(true));
}

void XView::Refresh() {
    if (IsShowing()) Invalidate();
}

void XView::IdleUpdate() {
    if (IsHidden() || !visibleFlag_ || !(updateRegion_ || visibleRegion_)) return;
    if (IViewContainer* w = Window()) w->FlushUpdate();
}

// Returns true just when the view goes between shown (0) and hidden (above 0). The count cannot
// fall below the parent's.
bool XView::ChangeHiddenCount(bool show) {
    const int32 old = hiddenCount_;
    int32 h = show ? old - 1 : old + 1;
    if (parent_) h = std::max(h, parent_->hiddenCount_);
    h = std::max(h, 0);
    hiddenCount_ = h;
    return (old == 0) != (h == 0);
}

void XView::SetVisible(bool show) {
    if (show && hiddenCount_ == 0) return;
    const int32 outer = gShowNesting++;
    if (ChangeHiddenCount(show)) {
        if (outer == 0 && window_) {
            // The parent's visible region depends on whether this child is there to cover it, so
            // it has to be rebuilt too.
            if (parent_) parent_->MarkRegionsDirty(false);
            MarkRegionsDirty(false);
            if (IViewContainer* c = Container()) {
                XRect area = frame_;
                bool meets = true;
                if (parent_) {
                    XRect cut;
                    meets = XRect::Intersection(area, parent_->Bounds(true), cut);
                    area = cut;
                    parent_->LocalToWindowRect(area);
                }
                if (meets) c->InvalidateRect(area);
            }
        }
        if (!show) FreeRegions();
    }
    // Children follow once this count is set, because theirs is held at or above it. A child also
    // hidden by itself stays hidden: with parent 1 and child 2, showing gives 0 and 1.
    for (XView* c = firstChild_; c; c = c->nextSibling_) c->SetVisible(show);
    --gShowNesting;
    MarkRegionsDirty(true);
}

// Takes area in this view's coordinates, paints the view and then its children over it, from last
// to first, so the first child ends on top. The region is shared: it is shifted for each child and
// shifted back after.
void XView::UpdateRegion(XRegion& area) {
    if (IsHidden() || !visibleFlag_ || (!visibleRegion_ && !updateRegion_)) return;
    if (!area.IntersectsRect(XRect(0, 0, Width(), Height()))) return;
    delete updateRegion_;
    updateRegion_ = nullptr;
    if (visibleRegion_ && !visibleRegion_->IsEmpty() && visibleRegion_->Intersects(area)) {
        drawing_ = true;
        updateRegion_ = XRegion::Intersection(*visibleRegion_, area);
        // An exception must not leave here, or updateRegion_ would stay set and drawing_ true
        // after the paint.
        try {
            Draw();
        } catch (...) {
            DebugPrintf("Exception occured in XView::UpdateRegion!");
        }
        delete updateRegion_;
        updateRegion_ = nullptr;
        drawing_ = false;
        ports_.SetCurrent(CreatePort());
    }
    for (XView* c = lastChild_; c; c = c->prevSibling_) {
        if (c->IsHidden()) continue;
        area.Offset(-c->frame_.left, -c->frame_.top);
        c->UpdateRegion(area);
        area.Offset(c->frame_.left, c->frame_.top);
    }
}

void XView::Draw() {
    if (IsHidden() || !visibleFlag_ || !CurrentRegion() || transparent_) return;
    XDrawSession session(this, false);
    ApplyColorsToPort();
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    if (alphaBlend_) {
        port->SetForeColor(backColor_);
        FillRectAlpha(b, alphaFactor_);
    } else {
        port->EraseRect(&b);
    }
}

void XView::ApplyColorsToPort() {
    XGraphicsPort* port = Port();
    if (!port) return;
    port->SetForeColor(foreColor_);
    port->SetBackColor(backColor_);
    portJustify_ = justify_;
    SetFont(font_);
}

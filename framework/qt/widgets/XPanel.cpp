// XPanel and XPanelContainer: adoption, layout, scrolling, dragging and dropping.
#include "qt/widgets/XPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/XMessage.h"
#include "models/XPanelRow.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XImageScrollBar.h"

// ---- XPanel ------------------------------------------------------------------------------------

XPanel::XPanel() : state_(std::make_unique<XNumericParam>(XPanelRow::StateParamDesc())) {}

XPanel::~XPanel() {
    // Members are destroyed after this body, so state_ is still alive while the panel withdraws as
    // its observer.
    if (state_) state_->RemoveObserver(this);
}

void XPanel::Attached() {
    // Read before the base call, so that a later re-attachment does not register the panel as an
    // observer a second time.
    const bool first = !WasAttached();
    XView::Attached();
    if (first) state_->AddObserver(this, 0, true);
}

void XPanel::Draw() {
    XView::Draw();
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    if (Port()) FillRectColor(Bounds(true), ForeColor());
}

bool XPanel::MouseDown(const XPoint& p, int button) {
    if (button != 1) return XView::MouseDown(p, button);
    // The zones go before dragging: a press inside one is consumed whatever its action, and
    // dragging_ stays false, so the following moves and release start or end no drag.
    for (const XPanelRow::HitBox& z : zones_) {
        if (z.box.Contains(p.x, p.y)) {
            if (z.action == XPanelRow::kToggleOpen) {
                open_ = !open_;
                Invalidate();
            }
            return true;
        }
    }
    dragging_ = true;
    if (container_) container_->BeginDrag(this, p.x);
    return true;
}

bool XPanel::MouseMoved(const XPoint& p, int buttons) {
    if (!dragging_ || !container_) return XView::MouseMoved(p, buttons);
    XPoint q = p;
    // The container compares this point with the panels' frames, which are in the parent's
    // coordinates, not the panel's own.
    LocalToParentPoint(q);
    container_->DragFeedback(q);
    return true;
}

bool XPanel::MouseUp(const XPoint& p, int button) {
    if (button != 1) return XView::MouseUp(p, button);
    if (container_ && dragging_) container_->EndDrag(this);
    dragging_ = false;
    return true;
}

void XPanel::ParamChanged(int32 code, XParam* source, int32) {
    // Other parameters and other codes are ignored, as is a change that comes before the panel has
    // a container.
    if (source == state_.get() && (code == kXParamChanged || code == kXParamChangedApproved) && container_)
        container_->PanelChanged(this);
}

// ---- XPanelContainer ---------------------------------------------------------------------------

XPanelContainer::XPanelContainer() = default;

XPanelContainer::~XPanelContainer() {
    panels_.MakeEmpty();
}

void XPanelContainer::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // Seeded with the current settings, so that a key ReadKeys leaves untouched keeps its value.
    XPanelRow::Keys keys{horizontal_, scalerImages_, hideMaxBar_};
    XPanelRow::ReadKeys(attrs, keys);
    horizontal_ = keys.horizontal;
    scalerImages_ = keys.useScalerImages;
    hideMaxBar_ = keys.hideMaxScrollbar;
}

int XPanelContainer::Extent(bool horizontal) const {
    const XRect b = Bounds(false);
    // The absolute difference keeps the length positive for a flipped rectangle too: top 300 and
    // bottom 100 give 200.
    return horizontal ? std::abs(b.right - b.left) : std::abs(b.bottom - b.top);
}

void XPanelContainer::Attached() {
    const bool first = !WasAttached();
    XView::Attached();
    if (!first) return;
    const XRect b = Bounds(false);
    XMessage m(0);
    // The bar takes a 20 pixel strip at the bottom or right edge. In bounds of 400 by 300 a
    // horizontal container asks for (0, 280, 400, 300).
    m.AddRect("frame", horizontal_ ? XRect(b.left, b.bottom - 20, b.right, b.bottom)
                                   : XRect(b.right - 20, b.top, b.right, b.bottom));
    m.AddString("label", horizontal_ ? "panelHScroll" : "panelVScroll");
    m.AddBool("horizontal", horizontal_);
    if (scalerImages_) {
        m.AddString("style", "useImages");
    } else {
        m.AddBool("buttons", true);
        m.AddColor("forecolor", XColor(220, 220, 220, 255));
        m.AddColor("backcolor", XColor(90, 90, 90, 255));
    }
    bar_ = new XImageScrollBar();
    bar_->Configure(m);
    // Read back from the configured bar, so the content view ends exactly where the bar really
    // begins.
    const XRect strip = bar_->Frame();
    content_ = new XFillView();
    content_->SetFrame(horizontal_ ? XRect(b.left, b.top, b.right, strip.top)
                                   : XRect(b.left, b.top, strip.left, b.bottom));
    content_->SetForeColor(BackColor());
    content_->SetResizeMask(15);
    bar_->SetResizeMask(15);
    AddChild(bar_);
    AddChild(content_);
    bar_->AddTarget(this);
    // Panels added before the first attachment found no content view to enter; they are adopted
    // here.
    for (int32 i = 0; i < panels_.CountItems(); ++i)
        if (!PanelAt(i)->Parent()) content_->AddChild(PanelAt(i));
    // Must follow the creation of bar_, since ApplyBarVisibility does nothing without a bar.
    RecalcTotalSize();
}

XPanel* XPanelContainer::PanelAt(int index) const {
    // Null outside the list is relied on: AddPanel asks for index -1 when the list is empty, and
    // DragFeedback asks for its first or last panel without checking the count.
    if (index < 0 || index >= panels_.CountItems()) return nullptr;
    return static_cast<XPanel*>(panels_.ItemAt(index));
}

std::vector<XRect> XPanelContainer::Frames() const {
    std::vector<XRect> frames;
    for (int32 i = 0; i < panels_.CountItems(); ++i) frames.push_back(PanelAt(i)->Frame());
    return frames;
}

void XPanelContainer::SetFrames(const std::vector<XRect>& frames) {
    for (int32 i = 0; i < panels_.CountItems() && i < static_cast<int32>(frames.size()); ++i)
        if (PanelAt(i)->Frame() != frames[static_cast<size_t>(i)]) PanelAt(i)->SetFrame(frames[static_cast<size_t>(i)]);
}

void XPanelContainer::RecalcTotalSize() {
    total_ = XPanelRow::TotalLength(Frames(), horizontal_);
    ApplyBarVisibility();
}

void XPanelContainer::ApplyBarVisibility() {
    // A hidden container leaves its bar alone; SetVisible applies the rule again once the
    // container is shown.
    if (!hideMaxBar_ || !bar_ || IsHidden()) return;
    const bool show = XPanelRow::BarNeeded(total_, Extent(horizontal_));
    // Equality means the bar is in the wrong state: show true with IsHidden true calls for a
    // change, show true with IsHidden false does not.
    if (show == bar_->IsHidden()) bar_->SetVisible(show);
}

void XPanelContainer::Relayout() {
    std::vector<XRect> frames = Frames();
    XPanelRow::LayOut(frames, horizontal_);
    SetFrames(frames);
}

void XPanelContainer::AddPanel(XPanel* panel, bool relayout) {
    if (!panel) return;
    panel->SetPanelContainer(this);
    if (!panel->Parent() && content_) content_->AddChild(panel);
    // The last panel must be looked up before AddItem, or the new panel would be placed after
    // itself.
    if (XPanel* last = PanelAt(panels_.CountItems() - 1))
        panel->SetFrame(XPanelRow::AddedFrame(panel->Frame(), last->Frame(), horizontal_));
    (void)panels_.AddItem(panel);  // a pointer list refuses only past its 2 GB limit
    // Without relayout, total_ keeps its old value until the next RecalcTotalSize, so a caller
    // adding several panels can leave the sum to the last one.
    if (relayout) RecalcTotalSize();
    if (!IsHidden()) {
        Invalidate();
        if (bar_) bar_->Invalidate();
    }
}

void XPanelContainer::PanelChanged(XPanel* panel) {
    // A panel already dropped from the list, or never added, is ignored.
    if (!panel || !panels_.HasItem(panel)) return;
    panel->Changed();
    RecalcTotalSize();
    Relayout();
    Invalidate();
    if (bar_) {
        // With panels shorter than the view, such as a total of 180 in an extent of 300, the bar
        // notifies its targets, this container among them.
        if (total_ < Extent(horizontal_)) bar_->NotifyTargets();
        bar_->Invalidate();
    }
}

void XPanelContainer::MovePanel(XPanel* panel, XPanel* after) {
    if (!panel || panel == after || !panels_.HasItem(panel)) return;
    // Both indexes are taken before the removal, which shifts the later panels down. Moving A
    // after C in A B C D gives from 0 and target 2, though C stands at 1 once A is out. A null
    // after gives target -1, the front of the list.
    const int32 from = panels_.IndexOf(panel);
    const int32 target = after ? panels_.IndexOf(after) : -1;
    (void)panels_.RemoveItem(panel);                                     // known to be there
    (void)panels_.AddItemAt(XPanelRow::MoveIndex(from, target), panel);  // an index within the list
    // This edition lines the panels up along x, in a vertical container too.
    std::vector<XRect> frames = Frames();
    XPanelRow::PlaceEndToEnd(frames, true, 0);
    SetFrames(frames);
}

void XPanelContainer::BeginDrag(XPanel* panel, int grabX) {
    dragged_ = panel;
    // The grab offset is measured from the panel's own left edge, so the ghost keeps its place
    // under the pointer.
    grabX_ = grabX;
    dragFrame_ = panel ? panel->Frame() : XRect(0, 0, 0, 0);
    // A left of -1 stands for "no marker" in DragFeedback and DropTarget.
    marker_ = XRect(-1, -1, -1, -1);
    ghost_ = XRect(0, 0, 0, 0);
}

void XPanelContainer::DragFeedback(const XPoint& p) {
    if (!dragged_ || !IsShowing()) return;
    // Rectangles in the panels' parent coordinates (the content view's frame) become the
    // container's own by the content view's place in it.
    const XPoint shift = content_ ? XPoint(content_->Frame().left, content_->Frame().top) : XPoint(0, 0);
    // Takes the rectangle by value, so the stored marker_ stays in the panels' coordinates.
    auto toOwn = [&shift](XRect r) {
        r.OffsetBy(shift.x, shift.y);
        return r;
    };

    // The ghost: the dragged panel's top strip, laid over the strip at the pointer less the
    // grab offset, never left of the container.
    const XRect pf = dragged_->Frame();
    const int w = pf.Width();
    // With the pointer at 150, a grab offset of 30 and no shift, the ghost starts at 120; at
    // pointer 20 it would start at -10 and is held at 0.
    const int left = std::max(p.x - grabX_ + shift.x, 0);
    const XRect ghost(left, pf.top + shift.y, left + w, pf.top + shift.y + kGhostHeight);
    // The old ghost is invalidated and IdleUpdate run before the new one is drawn, because
    // DrawGhost copies its picture from the port and could otherwise pick up the previous ghost.
    // The empty rectangle set by BeginDrag skips this on the first move.
    if (ghost_.right > ghost_.left) InvalidateRect(ghost_);
    IdleUpdate();
    DrawGhost(toOwn(XRect(pf.left, pf.top, pf.right, pf.top + kGhostHeight)), ghost);
    ghost_ = ghost;

    // The drop marker: a bar at the near or far edge of the panel under the pointer.
    XPanel* under = nullptr;
    for (int32 i = 0; i < panels_.CountItems() && !under; ++i) {
        const XRect f = PanelAt(i)->Frame();
        // Only x counts, and the right edge is exclusive: with panels at 0 to 100 and 100 to 200,
        // x = 100 belongs to the second.
        if (p.x >= f.left && p.x < f.right) under = PanelAt(i);
    }
    // A positive x that meets no panel, a gap between two included, counts as past the end and
    // selects the far edge of the last panel.
    const bool pastEnd = !under && p.x > 0;
    if (!under) under = p.x > 0 ? PanelAt(panels_.CountItems() - 1) : PanelAt(0);
    // Over the dragged panel itself the marker is withdrawn, which makes DropTarget answer that
    // panel and EndDrag move nothing.
    if (!under || under == dragged_) {
        if (marker_.left != -1) InvalidateRect(toOwn(marker_));
        marker_ = XRect(-1, -1, -1, -1);
        return;
    }
    const XRect f = under->Frame();
    // For a panel from 100 to 200 the middle is 150: x = 130 puts the marker at 100, x = 170 at
    // 200.
    const bool leftHalf = !pastEnd && (p.x <= 0 || p.x < f.left + f.Width() / 2);
    const int x = leftHalf ? f.left : f.right;
    const XRect m(x, f.top, x + 2, f.top + kGhostHeight);
    if (m != marker_) {
        if (marker_.left != -1) InvalidateRect(toOwn(marker_));
        marker_ = m;
    }
    // The marker is painted at once, over the panels and the ghost (which may just have
    // covered or uncovered it).
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XPoint o = HostOrigin();
    port->SetClip(ClipRegion(), o.x, o.y);
    const XRect own = toOwn(marker_);
    port->FillRectColor(&own, XColor(255, 255, 0, 255));
}

// Copies the source strip from the port into an off-screen pixmap and draws that back
// translucently at the ghost's place. Both rectangles are in the container's coordinates.
void XPanelContainer::DrawGhost(const XRect& source, const XRect& ghost) {
    const int w = ghost.Width();
    const int h = ghost.Height();
    if (w <= 0 || h <= 0) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port || !port->Pixmap()) return;
    // The whole area of the container, the panels included: the ghost lies over them.
    const XPoint o = HostOrigin();
    port->SetClip(ClipRegion(), o.x, o.y);
    // The detour through a buffer matters because source and ghost overlap on the same port after
    // a short move. The buffer belongs to this method and is deleted at its end.
    XPixmapPort* off = XPixmapPort::Create(w, h);
    if (!off) return;
    const XRect strip(0, 0, w, h);
    off->Begin();
    off->DrawPort(port, &source, &strip);
    off->End();
    off->SetAlpha(kGhostOpacity);
    port->DrawPort(off, &strip, &ghost);
    delete off;
}

XPanel* XPanelContainer::DropTarget() {
    // Three answers are possible: the dragged panel for no move, null for the front of the list,
    // or the panel to land behind.
    if (marker_.left == -1) return dragged_;
    const int32 at = XPanelRow::DropTarget(Frames(), panels_.IndexOf(dragged_), marker_.left, true);
    return at < 0 ? nullptr : PanelAt(at);
}

void XPanelContainer::EndDrag(XPanel* panel) {
    if (!panel || panel != dragged_) return;
    // Must run before the resets below, as it reads both dragged_ and marker_.
    XPanel* target = DropTarget();
    if (target != dragged_) MovePanel(panel, target);
    dragged_ = nullptr;
    marker_ = XRect(-1, -1, -1, -1);
    ghost_ = XRect(0, 0, 0, 0);
    Invalidate();
}

void XPanelContainer::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    if (Port()) FillRectColor(Bounds(true), ForeColor());
}

void XPanelContainer::FrameChanged(const XPoint& delta) {
    XView::FrameChanged(delta);
    // The extent has changed even if the panels have not, so the need for the bar is decided anew.
    RecalcTotalSize();
    if (bar_ && total_ < Extent(horizontal_)) bar_->NotifyTargets();
}

void XPanelContainer::SetVisible(bool show) {
    // The base call goes first, because ApplyBarVisibility returns early while the container still
    // counts as hidden.
    XView::SetVisible(show);
    ApplyBarVisibility();
}

bool XPanelContainer::MouseMoved(const XPoint& p, int buttons) {
    if (dragged_) {
        DragFeedback(p);
        return true;
    }
    return XView::MouseMoved(p, buttons);
}

// ---- scrolling ---------------------------------------------------------------------------------

double XPanelContainer::ScrollStart(bool) {
    if (!content_) return 0.0;
    const XPoint s = content_->ScrollOffset();
    // The content's offset runs against the scroll position: an offset of -120 is position 120.
    return -(horizontal_ ? s.x : s.y);
}

double XPanelContainer::ScrollEnd(bool h) {
    // The end lies one view length after the start, along the container's own axis whatever axis
    // is asked for.
    return ScrollStart(h) + Extent(horizontal_);
}

double XPanelContainer::ScrollTotal(bool) {
    return total_;
}

void XPanelContainer::ScrollToPosition(double position, bool horizontal) {
    if (!content_) return;
    // PositionFor turns the requested position into a whole one from the total and the visible
    // length; it is then negated into an offset, and the other axis keeps its own.
    const int to = XPanelRow::PositionFor(position, total_, Extent(horizontal));
    if (horizontal)
        content_->ScrollTo(-to, content_->ScrollOffset().y);
    else
        content_->ScrollTo(content_->ScrollOffset().x, -to);
}

void XPanelContainer::StepScroll(bool towardsStart, bool horizontal) {
    if (!content_) return;
    const XPoint s = content_->ScrollOffset();
    const int at = -(horizontal ? s.x : s.y);
    const int to = XPanelRow::Stepped(at, towardsStart, total_, Extent(horizontal));
    const int d = to - at;
    // A step that leads nowhere, as at either end, causes no scrolling.
    if (d == 0) return;
    if (horizontal)
        content_->ScrollBy(-d, 0);
    else
        content_->ScrollBy(0, -d);
}

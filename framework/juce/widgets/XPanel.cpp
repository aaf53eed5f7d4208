// XPanel and XPanelContainer on JUCE: the row's layout, its scroll bar, and dragging a panel
// to another place in the row.
#include "juce/widgets/XPanel.h"

#include <algorithm>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XScrollPaneRules.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/widgets/XImageScrollBar.h"
#include "juce/widgets/XTemplateColors.h"

// Keeps panels in one row, horizontal or vertical, inside a scrolled content view with a scroll
// bar at its edge. The order of panels_ is the order of the row; XPanelRow works out lengths,
// layouts and drop places from a copy of the frames, which SetFrames then writes back. Bar and
// content are made when the container is attached, so panels added earlier wait in the list. A
// panel sends its mouse events to BeginDrag, DragTo and EndDrag, and its state changes to
// PanelChanged. Panel and container point at each other, so each destructor breaks the link from
// its side.
inline namespace juce_edition {

namespace {

// JUCE looks the pointer up in the parent's child list by address, so a null part, or one that has
// left the list, gives false.
bool IsChildOf(juce::Component* parent, juce::Component* part) {
    return parent && part && parent->getIndexOfChildComponent(part) >= 0;
}

// The bar's thickness before it takes its own.
constexpr int32 kBarSize = 20;

}  // namespace

// ---- XPanel ----------------------------------------------------------------------------------

XPanel::XPanel() : state_(std::make_unique<XNumericParam>(XPanelRow::StateParamDesc())) {}

XPanel::~XPanel() {
    state_->RemoveObserver(this);
    // Without this the row would keep a dangling pointer in panels_ and, during a drag, in
    // dragged_.
    if (container_) container_->ForgetPanel(this);
}

void XPanel::Attached() {
    XView::Attached();
    // A view can be attached more than once; the flag keeps the panel registered as an observer a
    // single time.
    if (observing_) return;
    observing_ = true;
    state_->AddObserver(this, 0, true);
}

void XPanel::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    XView::Draw(port);
    SetupPort(port);
    port->FillRect(Bounds(true));
}

bool XPanel::MouseDown(const XPoint& p, int32 button) {
    if (button != 1) return XView::MouseDown(p, button);
    for (const XPanelRow::HitBox& hit : hitBoxes_) {
        if (!hit.box.Contains(p.x, p.y)) continue;
        if (hit.action == XPanelRow::kToggleOpen) {
            open_ = !open_;
            InvalidateBounds();
        }
        // A hit box takes the press whatever its action, so no drag starts from one.
        return true;
    }
    pressed_ = true;
    // The grab point is kept in the panel's own coordinates, along the row only; DragTo subtracts
    // it to find the panel's leading edge.
    if (container_) container_->BeginDrag(this, container_->IsHorizontal() ? p.x : p.y);
    return true;
}

bool XPanel::MouseMoved(const XPoint& p, int32 button) {
    if (!pressed_) return XView::MouseMoved(p, button);
    // The panel moves under the pointer during a drag, so its own coordinates shift with it. The
    // parent's stay put, and DragTo needs such a fixed system.
    XPoint q = p;
    LocalToParentPoint(q);
    if (container_) container_->DragTo(this, q);
    return true;
}

bool XPanel::MouseUp(const XPoint& p, int32 button) {
    if (button != 1) return XView::MouseUp(p, button);
    if (pressed_ && container_) container_->EndDrag(this);
    pressed_ = false;
    return true;
}

void XPanel::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source == state_.get()) {
        if ((code == kXParamChanged || code == kXParamChangedApproved) && container_) container_->PanelChanged(this);
        return;
    }
    XView::ParamChanged(code, source, userData);
}

// ---- XPanelContainer ---------------------------------------------------------------------------

XPanelContainer::~XPanelContainer() {
    // Listed panels are alive (a panel leaves the list when it goes): they forget the row.
    for (XPanel* panel : panels_) panel->SetPanelContainer(nullptr);
    panels_.clear();
    // Bar and content are deleted only while they are still children here; one that was taken out
    // is left alone.
    if (IsChildOf(this, bar_)) delete bar_;
    if (IsChildOf(this, content_)) delete content_;
}

void XPanelContainer::Configure(const XMessage& attrs) {
    XScrolledView::Configure(attrs);
    XPanelRow::ReadKeys(attrs, keys_);
}

void XPanelContainer::Attached() {
    XScrolledView::Attached();
    // A later attach keeps the existing bar and content and only measures the row again.
    if (!bar_) MakeBarAndContent();
    RecalcTotalSize();
}

void XPanelContainer::MakeBarAndContent() {
    const bool h = keys_.horizontal;
    const int32 w = Width();
    const int32 ht = Height();
    XMessage m(0);
    m.AddString("label", h ? "panelHScroll" : "panelVScroll");
    m.AddBool("horizontal", h);
    if (keys_.useScalerImages) {
        m.AddString("style", "useImages");
    } else {
        m.AddBool("buttons", true);
        m.AddColor("forecolor", XColor(220, 220, 220, 255));
        m.AddColor("backcolor", XColor(90, 90, 90, 255));
    }
    m.AddRect("frame", h ? XRect(0, ht - kBarSize, w, ht) : XRect(w - kBarSize, 0, w, ht));
    auto* bar = new XImageScrollBar();
    {
        XKeepTemplateColors keep;
        bar->Configure(m);
    }
    // The bar may change its thickness in Configure, so its edge is settled from the frame it has
    // now, and the content gets what is left. In a horizontal row the content ends at
    // barFrame.top, in a vertical one at barFrame.left.
    const XRect barFrame = ScrollBarOnEdge(bar->Frame(), w, ht, h);
    bar->SetFrame(barFrame);
    auto* content = new XScrolledView(h ? XRect(0, 0, w, barFrame.top) : XRect(0, 0, barFrame.left, ht));
    content->SetBackColor(BackColor());
    content->SetResizeMask(kXResizeLeft | kXResizeRight | kXResizeTop | kXResizeBottom);
    bar->SetResizeMask(h ? kXResizeLeft | kXResizeRight | kXResizeBottom
                         : kXResizeRight | kXResizeTop | kXResizeBottom);
    XScrolledView::AddChild(content);
    content_ = content;
    XScrolledView::AddChild(bar);
    bar_ = bar;
    bar_->AddTarget(this);
    // Panels listed before the content existed.
    for (XPanel* panel : panels_)
        if (!panel->ParentView()) content_->AddChild(panel);
}

// Panels are diverted into the row, and so into the content view, instead of becoming direct
// children; a panel already listed is ignored.
void XPanelContainer::AddChild(XView* child) {
    if (auto* panel = dynamic_cast<XPanel*>(child)) {
        if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) AddPanel(panel, true);
        return;
    }
    XScrolledView::AddChild(child);
}

void XPanelContainer::Show() {
    XScrolledView::Show();
    ApplyBarVisibility();
}

void XPanelContainer::SizeChanged(int32 dw, int32 dh) {
    XScrolledView::SizeChanged(dw, dh);
    RecalcTotalSize();
    if (total_ < Length()) RefreshBar();
}

void XPanelContainer::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    SetupPort(port);
    port->EraseRect(Bounds(true));
}

bool XPanelContainer::MouseMoved(const XPoint&, int32) {
    return false;
}

int32 XPanelContainer::Length() const {
    return keys_.horizontal ? Width() : Height();
}

XPanel* XPanelContainer::PanelAt(int32 index) const {
    return index >= 0 && index < CountPanels() ? panels_[size_t(index)] : nullptr;
}

std::vector<XRect> XPanelContainer::Frames() const {
    std::vector<XRect> frames;
    frames.reserve(panels_.size());
    for (XPanel* panel : panels_) frames.push_back(panel->Frame());
    return frames;
}

// Frames are matched to panels by index, so panels_ must keep its order between Frames and this
// call.
void XPanelContainer::SetFrames(const std::vector<XRect>& frames) {
    for (size_t i = 0; i < panels_.size() && i < frames.size(); ++i)
        if (panels_[i]->Frame() != frames[i]) panels_[i]->SetFrame(frames[i]);
}

// total_ is a stored sum that the bar and the scrolling read, so this has to run after panels are
// added or change length.
void XPanelContainer::RecalcTotalSize() {
    total_ = XPanelRow::TotalLength(Frames(), keys_.horizontal);
    ApplyBarVisibility();
}

void XPanelContainer::ApplyBarVisibility() {
    // Nothing is decided while the container is hidden; Show calls this again to catch up.
    if (!keys_.hideMaxScrollbar || !bar_ || !isVisible()) return;
    const bool show = XPanelRow::BarNeeded(total_, Length());
    if (show != bar_->isVisible()) {
        if (show)
            bar_->Show();
        else
            bar_->Hide();
    }
}

void XPanelContainer::RefreshBar() {
    if (!bar_) return;
    // Writing the current position back passes it through PositionFor with the present total and
    // length, which may have changed since it was set.
    SetPosition(Position(keys_.horizontal), keys_.horizontal);
    bar_->InvalidateBounds();
}

void XPanelContainer::LayOut() {
    std::vector<XRect> frames = Frames();
    XPanelRow::LayOut(frames, keys_.horizontal);
    SetFrames(frames);
}

void XPanelContainer::AddPanel(XPanel* panel, bool layOut) {
    if (!panel || std::find(panels_.begin(), panels_.end(), panel) != panels_.end()) return;
    panel->SetPanelContainer(this);
    // Before the content exists the panel is only listed; MakeBarAndContent gives it a parent
    // later.
    if (!panel->ParentView() && content_) content_->AddChild(panel);
    // Must come before push_back: panels_.back() is still the previous last panel, next to which
    // the new one is placed. The first panel keeps its own frame.
    if (!panels_.empty())
        panel->SetFrame(XPanelRow::AddedFrame(panel->Frame(), panels_.back()->Frame(), keys_.horizontal));
    panels_.push_back(panel);
    if (layOut) RecalcTotalSize();
    if (isVisible()) {
        InvalidateBounds();
        if (bar_) bar_->InvalidateBounds();
    }
}

void XPanelContainer::ForgetPanel(XPanel* panel) {
    panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
    if (dragged_ == panel) dragged_ = nullptr;
}

void XPanelContainer::PanelChanged(XPanel* panel) {
    if (!panel || std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) return;
    // Runs before the frames are read, so the total and the layout take in any new size it gives
    // the panel.
    panel->Update();
    RecalcTotalSize();
    LayOut();
    InvalidateBounds();
    if (!bar_) return;
    if (total_ < Length()) RefreshBar();
    bar_->InvalidateBounds();
}

void XPanelContainer::MovePanel(XPanel* panel, XPanel* target) {
    if (!panel || panel == target) return;
    const auto at = std::find(panels_.begin(), panels_.end(), panel);
    if (at == panels_.end()) return;
    const int32 from = int32(at - panels_.begin());
    const auto t = std::find(panels_.begin(), panels_.end(), target);
    // Both indices count in the list before the erase, while the insert works on a list one
    // shorter; -1 stands for a target that is not in the row.
    const int32 to = XPanelRow::MoveIndex(from, t == panels_.end() ? -1 : int32(t - panels_.begin()));
    panels_.erase(at);
    panels_.insert(panels_.begin() + to, panel);
    // From the row's start where the content is scrolled to, along the row.
    std::vector<XRect> frames = Frames();
    const XPoint offset = content_ ? content_->ScrollOffset() : XPoint(0, 0);
    XPanelRow::PlaceEndToEnd(frames, keys_.horizontal, keys_.horizontal ? offset.x : offset.y);
    SetFrames(frames);
}

void XPanelContainer::FitPanelToReference(XPanel* panel) {
    if (panel && panel->ReferenceView()) panel->SetFrame(panel->ReferenceView()->Frame());
}

void XPanelContainer::BeginDrag(XPanel* panel, int32 position) {
    dragged_ = panel;
    dragPosition_ = position;
    dragOffset_ = 0;
    dragStartFrame_ = panel ? panel->Frame() : XRect(0, 0, 0, 0);
    // False raises the panel above its siblings without giving it the keyboard focus.
    if (panel) panel->toFront(false);
}

void XPanelContainer::DragTo(XPanel* panel, const XPoint& p) {
    if (!panel || panel != dragged_) return;
    const bool h = keys_.horizontal;
    const int64 start = h ? dragStartFrame_.left : dragStartFrame_.top;
    // The panel's new leading edge, in 64 bits so that the subtraction cannot overflow. A panel at
    // left 100, grabbed at 30 and dragged to parent x 180, gets lead 150 and dragOffset_ 50.
    const int64 lead = int64{h ? p.x : p.y} - dragPosition_;
    dragOffset_ = XPanelRow::Held(lead - start);
    XRect f = dragStartFrame_;
    XPanelRow::MoveAlong(f, lead, h);
    panel->SetFrame(f);
    if (content_) content_->InvalidateBounds();
}

void XPanelContainer::EndDrag(XPanel* panel) {
    if (!panel || panel != dragged_) return;
    // The panel goes back first, so DropTarget judges the row as it stood before the drag, and a
    // drag that changes nothing leaves the panel in its old place.
    panel->SetFrame(dragStartFrame_);
    const auto at = std::find(panels_.begin(), panels_.end(), panel);
    if (at != panels_.end() && dragOffset_ != 0) {
        // The pointer's place along the row, and the panels' frames, from the row's start.
        const bool h = keys_.horizontal;
        const XPoint offset = content_ ? content_->ScrollOffset() : XPoint(0, 0);
        const int64 rowStart = h ? offset.x : offset.y;
        // Rebuilds the pointer's place from the drag: 100 + 30 + 50 is 180 again. With the row
        // scrolled by 40, rowStart is -40, so the pointer counts as 220 and each frame moves up by
        // 40 too.
        const int64 pointer = int64{h ? dragStartFrame_.left : dragStartFrame_.top} + dragPosition_ + dragOffset_;
        std::vector<XRect> frames = Frames();
        for (XRect& f : frames) XPanelRow::MoveAlong(f, int64{h ? f.left : f.top} - rowStart, h);
        const int32 index = int32(at - panels_.begin());
        const int32 target = XPanelRow::DropTarget(frames, index, XPanelRow::Held(pointer - rowStart), h);
        if (target != index) MovePanel(panel, PanelAt(target));
    }
    dragged_ = nullptr;
    dragOffset_ = 0;
    InvalidateBounds();
}

// ---- scrolling ---------------------------------------------------------------------------------

double XPanelContainer::Position(bool) {
    if (!content_) return 0.0;
    const XPoint offset = content_->ScrollOffset();
    // Offsets run opposite to positions: a row scrolled forward by 120 has offset -120 and
    // position 120. The axis argument is ignored, since the row scrolls only along its own
    // direction.
    return -double(keys_.horizontal ? offset.x : offset.y);
}

double XPanelContainer::VisibleEnd(bool horizontal) {
    return Position(horizontal) + Length();
}

double XPanelContainer::Extent(bool) {
    return total_;
}

void XPanelContainer::SetPosition(double position, bool) {
    if (!content_) return;
    // The wanted position is fitted to the total and the visible length first; the offset across
    // the row stays as it is.
    const int32 to = XPanelRow::PositionFor(position, total_, Length());
    const XPoint offset = content_->ScrollOffset();
    if (keys_.horizontal)
        content_->ScrollTo(-to, offset.y);
    else
        content_->ScrollTo(offset.x, -to);
}

void XPanelContainer::Step(bool backward, bool horizontal) {
    if (!content_) return;
    const int32 at = int32(Position(horizontal));
    const int32 to = XPanelRow::Stepped(at, backward, total_, Length());
    if (to != at) SetPosition(to, horizontal);
}

void RegisterPanelControls() {
    XControlRegistry::Register("panel", &XMakeView<XPanel>);
    XControlRegistry::Register("PanelContainer", &XMakeView<XPanelContainer>);
}

}  // namespace juce_edition

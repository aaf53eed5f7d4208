// XPanel ("panel") and XPanelContainer ("PanelContainer"): a strip of panels that scrolls
// in one direction and whose panels are reordered by dragging them by their bodies.
//
// The container lays its panels end to end on a content view, keeps their total length and
// drives an image scroll bar along its bottom (style "horizontal") or right side as that
// bar's scroll target ("useScalerImages" for the skinned bar, "hideMaxScrollbar" to hide it
// while everything fits). A panel owns a state parameter whose changes make the container lay
// the strip out again, and a toggle box at (10, 3)-(25, 18) that flips its open state.
//
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/XObjectList.h"
#include "models/XPanelRow.h"
#include "core/XRect.h"
#include "qt/views/XView.h"
#include "qt/widgets/IScrollTarget.h"

class XFillView;
class XImageScrollBar;
class XPanelContainer;

class XPanel : public XView {
public:
    XPanel();
    ~XPanel() override;

    bool IsEnabled() override { return true; }
    void Attached() override;
    void Draw() override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    // Called by the container when the panel changed.
    virtual void Changed() {}
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    XParam* StateParam() const { return state_.get(); }
    XPanelContainer* PanelContainer() const { return container_; }
    void SetPanelContainer(XPanelContainer* c) { container_ = c; }
    bool IsOpen() const { return open_; }
    bool IsDragging() const { return dragging_; }

private:
    std::unique_ptr<XParam> state_;
    XPanelContainer* container_ = nullptr;
    bool dragging_ = false;
    bool open_ = true;
    XPanelRow::HitBox zones_[1] = {XPanelRow::kDefaultHitBox};
};

class XPanelContainer : public XView, public IScrollTarget {
public:
    XPanelContainer();
    ~XPanelContainer() override;

    void Configure(const XMessage& attrs) override;
    bool IsEnabled() override { return true; }
    void Attached() override;
    void Draw() override;
    void FrameChanged(const XPoint& delta) override;
    void SetVisible(bool show) override;
    bool MouseMoved(const XPoint& p, int buttons) override;

    virtual void AddPanel(XPanel* panel, bool relayout);
    virtual void PanelChanged(XPanel* panel);
    virtual void MovePanel(XPanel* panel, XPanel* after);
    // Draws the dragged panel's ghost and the drop marker for a point in the panels' parent
    // coordinates.
    virtual void DragFeedback(const XPoint& p);
    virtual void BeginDrag(XPanel* panel, int grabX);
    virtual void EndDrag(XPanel* panel);

    XPanel* PanelAt(int index) const;
    int32 CountPanels() const { return panels_.CountItems(); }
    int TotalLength() const { return total_; }
    bool IsHorizontal() const { return horizontal_; }
    XImageScrollBar* ScrollBar() const { return bar_; }
    XFillView* Content() const { return content_; }
    XRect DropMarker() const { return marker_; }
    XPanel* DraggedPanel() const { return dragged_; }
    // The ghost last drawn during a drag, in the container's coordinates (empty when none).
    XRect DragGhost() const { return ghost_; }
    void RecalcTotalSize();
    void Relayout();

    // ---- IScrollTarget ----
    double ScrollStart(bool horizontal) override;
    double ScrollEnd(bool horizontal) override;
    double ScrollTotal(bool horizontal) override;
    void ScrollToPosition(double position, bool horizontal) override;
    void StepScroll(bool towardsStart, bool horizontal) override;

private:
    int Extent(bool horizontal) const;
    // The panels' frames in row order, and back.
    std::vector<XRect> Frames() const;
    void SetFrames(const std::vector<XRect>& frames);
    void ApplyBarVisibility();
    XPanel* DropTarget();
    // Copies source (the dragged panel's top strip, container coordinates) translucently
    // into the ghost rectangle.
    void DrawGhost(const XRect& source, const XRect& ghost);

    // The ghost strip and the drop marker are this tall; the ghost is laid on at this
    // opacity (of 255).
    static constexpr int kGhostHeight = 20;
    static constexpr uint8 kGhostOpacity = 200;

    XPanel* dragged_ = nullptr;
    XRect dragFrame_{0, 0, 0, 0};
    XRect marker_{-1, -1, -1, -1};
    XRect ghost_{0, 0, 0, 0};
    int grabX_ = 0;
    XObjectList panels_;
    int total_ = 0;
    bool horizontal_ = false;
    XImageScrollBar* bar_ = nullptr;
    XFillView* content_ = nullptr;
    bool scalerImages_ = true;
    bool hideMaxBar_ = false;
};

// XPanel ("panel") and XPanelContainer ("PanelContainer") on JUCE: a row of panels, side by
// side (style "horizontal") or one under another, on a scrolled content view with one
// image scroll bar along the row ("useScalerImages" for the skinned bar, "hideMaxScrollbar"
// to hide it while the row fits). The bar scrolls the row in 15-pixel steps.
//
// A panel added to the container (AddPanel, or as a template child of it) joins the end of
// the row. A panel observes a state parameter of its own whose changes lay the row out
// again; a left press in its hit box at (10, 3)-(25, 18) toggles its open state, any other
// left press drags it: it follows the pointer along the row and on release lands behind
// the panel whose far half holds the pointer (in front of all when none does); released
// before the row's start it goes back where it was. The panels then lie end to end again.
//
// Panels belong to the view tree (the container's content), not to the container's list;
// the container makes its bar and content and deletes those still its children. Panels and
// container forget each other when either goes. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "models/XPanelRow.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "juce/views/XScrolledView.h"
#include "juce/views/XView.h"
#include "juce/widgets/XScrollTarget.h"

class XParam;

inline namespace juce_edition {

class XImageScrollBar;
class XPanelContainer;

class XPanel : public XView {
public:
    XPanel();
    ~XPanel() override;

    // The first time: observes its own parameter (told at once).
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    // Called by the container when the panel changed; nothing here.
    virtual void Update() {}

    XParam* StateParam() const { return state_.get(); }
    XPanelContainer* PanelContainer() const { return container_; }
    void SetPanelContainer(XPanelContainer* container) { container_ = container; }
    // The view whose frame FitPanelToReference gives the panel (none by default).
    XView* ReferenceView() const { return reference_; }
    void SetReferenceView(XView* view) { reference_ = view; }
    bool IsPressed() const { return pressed_; }
    bool IsOpen() const { return open_; }
    const std::vector<XPanelRow::HitBox>& HitBoxes() const { return hitBoxes_; }

private:
    std::unique_ptr<XParam> state_;
    XPanelContainer* container_ = nullptr;
    XView* reference_ = nullptr;
    bool observing_ = false;
    bool pressed_ = false;
    bool open_ = true;
    std::vector<XPanelRow::HitBox> hitBoxes_{XPanelRow::kDefaultHitBox};
};

class XPanelContainer : public XScrolledView, public XScrollTarget {
public:
    XPanelContainer() = default;
    ~XPanelContainer() override;

    // ---- view operations ----
    // "style" word "horizontal", "useScalerImages", "hideMaxScrollbar".
    void Configure(const XMessage& attrs) override;
    // The first time: makes the bar and the content, then totals the row.
    void Attached() override;
    void Show() override;
    void SizeChanged(int32 dw, int32 dh) override;
    void Draw(XGraphicsPort* port) override;
    // A panel joins the row (AddPanel with lay out); other views are the container's own.
    void AddChild(XView* child) override;
    // Pointer moves over the container itself are ignored.
    bool MouseMoved(const XPoint& p, int32 button) override;

    // ---- the row ----
    virtual void AddPanel(XPanel* panel, bool layOut);
    virtual void PanelChanged(XPanel* panel);
    // Moves panel behind target (to the front for null) and lays the panels end to end
    // from the row's start.
    virtual void MovePanel(XPanel* panel, XPanel* target);
    // The panel takes its reference view's frame; nothing without one.
    virtual void FitPanelToReference(XPanel* panel);
    // A drag of panel grabbed at position (along the row, in the panel's coordinates).
    virtual void BeginDrag(XPanel* panel, int32 position);
    // The dragged panel follows the pointer at p (the content's coordinates).
    virtual void DragTo(XPanel* panel, const XPoint& p);
    virtual void EndDrag(XPanel* panel);
    // A panel going away leaves the row.
    void ForgetPanel(XPanel* panel);

    XPanel* PanelAt(int32 index) const;
    int32 CountPanels() const { return int32(panels_.size()); }
    int32 TotalSize() const { return total_; }
    bool IsHorizontal() const { return keys_.horizontal; }
    const XPanelRow::Keys& Keys() const { return keys_; }
    XImageScrollBar* ScrollBar() const { return bar_; }
    XScrolledView* Content() const { return content_; }
    XPanel* DraggedPanel() const { return dragged_; }
    // The sum of the panels' lengths along the row, then the bar's visibility rule.
    void RecalcTotalSize();
    // From the second panel on, each starts where the previous one ends.
    void LayOut();

    // ---- scroll target, along the row ----
    double Position(bool horizontal) override;
    double VisibleEnd(bool horizontal) override;
    double Extent(bool horizontal) override;
    void SetPosition(double position, bool horizontal) override;
    void Step(bool backward, bool horizontal) override;

private:
    void MakeBarAndContent();
    void ApplyBarVisibility();
    // The bar scrolls the row back within its ends and repaints.
    void RefreshBar();
    // The container's length along the row, which the content spans too (the bar lies
    // across the row), also while the content has not yet followed a resize.
    int32 Length() const;
    std::vector<XRect> Frames() const;
    void SetFrames(const std::vector<XRect>& frames);

    XPanelRow::Keys keys_;
    std::vector<XPanel*> panels_;
    XPanel* dragged_ = nullptr;
    XRect dragStartFrame_{0, 0, 0, 0};
    // The grab point along the row in the dragged panel, and how far it has been dragged.
    int32 dragPosition_ = 0;
    int32 dragOffset_ = 0;
    int32 total_ = 0;
    XImageScrollBar* bar_ = nullptr;
    XScrolledView* content_ = nullptr;
};

// Enters "panel" and "PanelContainer" in the control registry.
void RegisterPanelControls();

}  // namespace juce_edition

// XImageScrollBar on JUCE: the scroll bar that lists, scroll panes and panel containers
// build for themselves.
//
// It keeps no value of its own: it shows and changes the visible range of its scroll
// targets (XScrollTarget). The first target alone decides the nub's size and place; every
// target receives the scroll commands. Optional arrow buttons ("buttons") step while held
// (pulse 101: the forward arrow every 50 ms, the backward arrow every 100 ms); the nub can
// be dragged (and resized by its ends for targets that allow it); a click on the track
// centres the nub there; each wheel event steps once. Once attached it checks the first
// target's extent every second (pulse 100) and repaints when it changed.
//
// It draws from eight skin pictures ("style" "useImages"; all eight must load), else
// through its look-and-feel's DrawScrollBar; with "hasOverview", targets that draw an
// overview draw the bar instead.
//
// Template keys: "horizontal", "buttons", "style" (the word "useImages"), "hasOverview",
// besides the view and control keys. The bar does not own its targets. GUI thread only.
#pragma once

#include <vector>

#include "models/XScrollBarGeometry.h"
#include "juce/views/XControl.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/widgets/XScrollTarget.h"

inline namespace juce_edition {

class XImage;

class XImageScrollBar : public XControl, public XPaintedScrollBar {
public:
    XImageScrollBar();
    ~XImageScrollBar() override;

    // Appends the target unless it is in the list already.
    void AddTarget(XScrollTarget* target);
    void RemoveTarget(XScrollTarget* target);
    int32 CountTargets() const { return int32(targets_.size()); }

    bool IsVertical() const { return !horizontal_; }
    bool IsHorizontal() const override { return horizontal_; }
    // Every target to position 0.
    void ScrollToStart();
    bool HasButtons() const { return buttons_; }
    void SetHasOverview(bool on) { hasOverview_ = on; }
    bool HasOverview() const { return hasOverview_; }
    bool UsesImages() const { return useImages_; }

    // ---- view and control operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    int32 CursorAt(const XPoint& p) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    bool MouseWheel(const XPoint& p, int32 delta) override;
    void HandlePulse(int32 code) override;

    // ---- geometry and state ----
    XImageBarGeometry Geometry() const;
    int32 DragMode() const { return dragMode_; }
    bool IsForwardHeld() const { return forwardHeld_; }
    bool IsBackwardHeld() const { return backwardHeld_; }

    // ---- what the look-and-feel reads ----
    bool IsDisabled() const override;
    bool HasArrows() const override { return buttons_; }
    XRect ArrowRect(int32 arrow) const override;
    bool IsArrowPressed(int32 arrow) const override;
    XRect TroughRect() const override { return Geometry().TrackRect(); }
    XRect ThumbRect() const override { return Geometry().NubRect(); }

private:
    enum Picture { kForward, kForwardLit, kBackward, kBackwardLit, kTrack, kNubStart, kNubEnd, kNubTile, kPictures };

    // Looks the orientation's eight pictures up; any missing switches them off.
    void LoadPictures();
    void DrawWithPictures(XGraphicsPort* port);
    template <typename Fn>
    void ForEachTarget(Fn fn) {
        // A copy: a target may change the list while it is told.
        const std::vector<XScrollTarget*> targets = targets_;
        for (XScrollTarget* t : targets) fn(t);
    }

    int32 dragMode_ = kScrollPartNone;
    XPoint press_;
    bool horizontal_ = false;
    std::vector<XScrollTarget*> targets_;
    bool dragging_ = false;
    bool mouseDown_ = false;
    bool forwardHeld_ = false;
    bool backwardHeld_ = false;
    bool buttons_ = false;
    bool useImages_ = false;
    XImage* pictures_[kPictures] = {};
    bool hasOverview_ = false;
    double lastExtent_ = 0.0;
};

}  // namespace juce_edition

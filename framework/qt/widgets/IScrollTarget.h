// IScrollTarget: anything a scroll bar scrolls.
//
// Every operation takes the orientation (true = horizontal). Positions are in the
// target's own units (pixels for the framework's containers). The shared defaults: no
// overview, the range cannot be resized, tracking does nothing, and SetVisibleRange
// scrolls to the start (a negative start taken as 0; the end is not used).
#pragma once

#include "core/XRect.h"

class XImageScrollBar;

class IScrollTarget {
public:
    virtual ~IScrollTarget() = default;

    // Start of the visible range.
    virtual double ScrollStart(bool horizontal) = 0;
    // End of the visible range.
    virtual double ScrollEnd(bool horizontal) = 0;
    // Total extent.
    virtual double ScrollTotal(bool horizontal) = 0;
    // Whether the target draws an overview into the bar's track.
    virtual bool HasOverview(bool horizontal);
    virtual void DrawOverview(XImageScrollBar* bar, const XRect& track, bool horizontal);
    // Show the range start..end.
    virtual void SetVisibleRange(double start, double end, bool horizontal);
    // Scroll so that the visible range starts at position.
    virtual void ScrollToPosition(double position, bool horizontal) = 0;
    // Scroll by one step.
    virtual void StepScroll(bool towardsStart, bool horizontal) = 0;
    // Whether the nub's ends may be dragged to change the range's size.
    virtual bool CanResizeRange(bool horizontal);
    // A user gesture begins and ends.
    virtual void BeginScrollTracking(bool horizontal);
    virtual void EndScrollTracking(bool horizontal);
};

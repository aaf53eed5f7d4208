// XScrollTarget: what an XImageScrollBar scrolls on JUCE.
//
// Every operation takes the orientation (true = horizontal); a target answers only for the
// orientations it supports. Positions are in the target's own units (pixels for the lists
// and panes).
#pragma once

#include "core/XRect.h"

inline namespace juce_edition {

class XGraphicsPort;

class XScrollTarget {
public:
    virtual ~XScrollTarget() = default;

    virtual double Position(bool horizontal) = 0;
    // Position + the visible size.
    virtual double VisibleEnd(bool horizontal) = 0;
    // The whole content's size.
    virtual double Extent(bool horizontal) = 0;
    // Whether the target draws an overview into the bar; false here.
    virtual bool HasOverview(bool horizontal) {
        (void)horizontal;
        return false;
    }
    // Draws the overview into the bar's port: whether it did.
    virtual bool DrawOverview(XGraphicsPort* port, const XRect& bar, const XRect& nub, const XRect& track,
                              bool horizontal) {
        (void)port;
        (void)bar;
        (void)nub;
        (void)track;
        (void)horizontal;
        return false;
    }
    // Shows the content from start to end; here: scrolls to start, not below 0.
    virtual void SetRange(double start, double end, bool horizontal) {
        (void)end;
        SetPosition(start < 0.0 ? 0.0 : start, horizontal);
    }
    // Scrolls there, held to 0 .. extent - visible size.
    virtual void SetPosition(double position, bool horizontal) = 0;
    // One line forward, or backward.
    virtual void Step(bool backward, bool horizontal) = 0;
    // Whether the nub's ends may be dragged to change the visible range; false here.
    virtual bool CanResize(bool horizontal) {
        (void)horizontal;
        return false;
    }
    // Bracket a user's interaction; nothing here.
    virtual void BeginScroll(bool horizontal) { (void)horizontal; }
    virtual void EndScroll(bool horizontal) { (void)horizontal; }
};

}  // namespace juce_edition

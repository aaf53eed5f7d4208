// The scroll pane's rules, shared by both toolkit editions: the pane's and its content's
// template keys, the bars a content needs, and where a bar's position or a step scrolls the
// content to along one axis.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

// The pane's keys: "style" words "showVScroll" and "showHScroll", "drawFrame",
// "useScrollImages"; the scroll colours start at black and gray 180 and take
// "scrollForecolor" and "scrollBackcolor".
struct XScrollPaneKeys {
    bool showHScroll = false;
    bool showVScroll = false;
    bool drawFrame = false;
    bool useScrollImages = true;
    XColor scrollFore = XColor(0, 0, 0, 255);
    XColor scrollBack = XColor(0, 0, 0, 255);

    void Read(const XMessage& attrs);
};

// The content's keys: "style" word "marquee", "stepsize" and "marquee period" (each only
// when above 0).
struct XScrollContentKeys {
    bool marquee = false;
    int32 stepSize = 10;
    int32 marqueePeriod = 150;

    void Read(const XMessage& attrs);
};

// The bars a content needs in its pane: a horizontal one when it is wider than the pane,
// a vertical one when it is at least as tall, or when the style asks for them.
struct XScrollBarsWanted {
    bool horizontal = false;
    bool vertical = false;
};
XScrollBarsWanted ScrollBarsWanted(int32 contentWidth, int32 contentHeight, int32 paneWidth, int32 paneHeight,
                                   bool showHScroll, bool showVScroll);

// A bar's frame on the bottom (horizontal) or right edge of a view of width x height with
// the thickness the bar took (its frame now), its extent along the edge kept.
XRect ScrollBarOnEdge(const XRect& bar, int32 width, int32 height, bool horizontal);

// One axis of a content scrolled in its pane. Positions are how far the content is
// scrolled (0 at the start); the last position shows the content's end beside the other
// bar.
struct XScrollAxis {
    int64 length = 0;    // the content's
    int64 page = 0;      // the pane's
    int64 otherBar = 0;  // the other bar's thickness while it shows

    int64 Limit() const { return length + otherBar - page; }
    // A bar's position cut to the limit, then to at least 0 (NaN counts as 0).
    int64 PositionFor(double requested) const;
    // One step from at: backwards by step, or by what is left, never before 0; forwards
    // by step, or by what is left before the limit. At the limit a forward step stays,
    // or returns to 0 with wrap.
    int64 Stepped(int64 at, int64 step, bool backwards, bool wrap) const;
};

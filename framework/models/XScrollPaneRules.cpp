// The scroll pane's template keys and scrolling rules.
#include "models/XScrollPaneRules.h"

#include <strings.h>

#include <algorithm>

#include "core/XMessage.h"
#include "models/XParamBinding.h"

// Reads a scroll pane's template keys and decides which bars it shows, where they sit and how far
// it scrolls. Missing keys leave fields as they were, except the two scroll colours, which return
// to black and grey first. The axis methods keep positions between 0 and Limit().
void XScrollPaneKeys::Read(const XMessage& attrs) {
    ForEachTemplateStyleWord(attrs, [this](const char* word) {
        if (strcasecmp(word, "showVScroll") == 0) showVScroll = true;
        if (strcasecmp(word, "showHScroll") == 0) showHScroll = true;
    });
    bool flag = false;
    if (attrs.FindBool("drawFrame", &flag) == kXOk) drawFrame = flag;
    if (attrs.FindBool("useScrollImages", &flag) == kXOk) useScrollImages = flag;
    scrollFore = XColor(0, 0, 0, 255);
    scrollBack = XColor(180, 180, 180, 255);
    XColor c;
    if (attrs.FindColor("scrollForecolor", &c) == kXOk) scrollFore = c;
    if (attrs.FindColor("scrollBackcolor", &c) == kXOk) scrollBack = c;
}

void XScrollContentKeys::Read(const XMessage& attrs) {
    ForEachTemplateStyleWord(attrs, [this](const char* word) {
        if (strcasecmp(word, "marquee") == 0) marquee = true;
    });
    int32 v = 0;
    if (attrs.FindInt32("stepsize", &v) == kXOk && v > 0) stepSize = v;
    if (attrs.FindInt32("marquee period", &v) == kXOk && v > 0) marqueePeriod = v;
}

XScrollBarsWanted ScrollBarsWanted(int32 contentWidth, int32 contentHeight, int32 paneWidth, int32 paneHeight,
                                   bool showHScroll, bool showVScroll) {
    XScrollBarsWanted wanted;
    // The two tests differ at equality: content of 300 by 200 in a pane of the same size gets a
    // vertical bar but no horizontal one.
    wanted.horizontal = contentWidth > paneWidth || showHScroll;
    wanted.vertical = contentHeight >= paneHeight || showVScroll;
    return wanted;
}

XRect ScrollBarOnEdge(const XRect& bar, int32 width, int32 height, bool horizontal) {
    if (horizontal) return XRect(bar.left, height - bar.Height(), bar.right, height);
    return XRect(width - bar.Width(), bar.top, width, bar.bottom);
}

int64 XScrollAxis::PositionFor(double requested) const {
    // Held far inside the 64-bit range before the cut; NaN fails every comparison.
    const double held = requested == requested ? std::clamp(requested, -1.0e12, 1.0e12) : 0.0;
    int64 p = static_cast<int64>(held);
    // The upper limit is applied before zero, so a negative limit still gives position 0.
    if (p > Limit()) p = Limit();
    if (p < 0) p = 0;
    return p;
}

int64 XScrollAxis::Stepped(int64 at, int64 step, bool backwards, bool wrap) const {
    if (backwards) return std::max<int64>(at - step, 0);
    const int64 left = Limit() - at;
    // The last step is shortened to land on the limit: at 95 of 100, a step of 10 goes to 100.
    // Only the step after that wraps to 0 or stays.
    if (left > 0) return at + std::min(step, left);
    return wrap ? 0 : at;
}

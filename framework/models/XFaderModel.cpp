// The fader bar's keys and the geometry of its bar.
#include "models/XFaderModel.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/XMessage.h"
#include "models/XParamBinding.h"

// Keys that are absent leave their field as it was. The colours come last because they depend on
// the final mode and dashed, and simpleRender is only ever switched on here.
void XFaderStyle::Configure(const XMessage& attrs, const XColor& fore, const XColor& back, bool& simpleRender) {
    int32 size = 0;
    // The cap keeps the value inside int16: 40000 is stored as 32767 instead of wrapping to a
    // negative size.
    if (attrs.FindInt32("effectsize", &size) == kXOk && size >= 0)
        effectSize = static_cast<int16>(std::min(size, 32767));
    const char* word = nullptr;
    if (attrs.FindString("effect", &word) == kXOk && word && std::strcmp(word, "sunken") == 0) effect = 1;
    XColor c;
    if (attrs.FindColor("effectcolor", &c) == kXOk) effectColor = c;
    // Each mode word overwrites mode, so the last one visited wins; simpleRender stays set even
    // when a later word replaces panning.
    ForEachTemplateStyleWord(attrs, [this, &simpleRender](const char* w) {
        if (!strcasecmp(w, "posNegDraw")) mode = kFaderPosNeg;
        if (!strcasecmp(w, "growFromCenter")) mode = kFaderFromCenter;
        if (!strcasecmp(w, "inverted")) mode = kFaderInverted;
        if (!strcasecmp(w, "panning")) {
            mode = kFaderPanning;
            simpleRender = true;
        }
        if (!strcasecmp(w, "dashed")) dashed = true;
    });
    if (mode == kFaderPosNeg) hiliteColor = attrs.FindColor("hiliteforecolor", &c) == kXOk ? c : fore;
    if (dashed) dashColor = attrs.FindColor("color1", &c) == kXOk ? c : back;
}

XFaderTrack XFaderTrack::Of(const XRect& bounds, bool vertical, const XFaderStyle& style, bool simpleRender,
                            int32 nubWidth, int32 nubHeight) {
    XFaderTrack track;
    track.bounds = bounds;
    track.vertical = vertical;
    track.mode = style.mode;
    track.sunken = style.effect == 1;
    track.effectSize = style.effectSize;
    track.simpleRender = simpleRender;
    track.nubWidth = nubWidth;
    track.nubHeight = nubHeight;
    return track;
}

XRect XFaderTrack::BarRect() const {
    const XRect& b = bounds;
    if (!sunken) return b;
    XRect a(b.left + effectSize, b.top + effectSize, b.right - effectSize, b.bottom - effectSize);
    // A bevel wider than half the bounds makes the edges cross. With left 0, right 6 and effect
    // size 4 they would be 4 and 2, so both become 3.
    if (a.right < a.left) a.left = a.right = b.left + (b.right - b.left) / 2;
    if (a.bottom < a.top) a.top = a.bottom = b.top + (b.bottom - b.top) / 2;
    return a;
}

// For a sunken bar 100 long with effect size 4 this gives 92, or 90 with simpleRender. The last
// step stops a tiny simple bar from going negative.
int32 XFaderTrack::Travel() const {
    const XRect a = BarRect();
    int32 extent = vertical ? std::abs(a.bottom - a.top) : std::abs(a.right - a.left);
    if (simpleRender) extent -= 2;
    return std::max(0, extent);
}

int32 XFaderTrack::Middle() const {
    // Half the area's extent from the area's own start, so that the line stays in the
    // middle with the sunken effect too.
    const XRect a = BarRect();
    return vertical ? a.top + (a.bottom - a.top) / 2 : a.left + (a.right - a.left) / 2;
}

// v is used as it comes, so the caller keeps it within 0 to Travel().
XRect XFaderTrack::FilledRect(int32 v) const {
    const XRect a = BarRect();
    switch (mode) {
        case kFaderInverted:
            return vertical ? XRect(a.left, a.top, a.right, a.top + v) : XRect(a.right - v, a.top, a.right, a.bottom);
        case kFaderPosNeg: {
            // On a horizontal area from 0 to 100, v = 30 fills 30 to 50 and v = 70 fills 50 to 70;
            // at v = 50 the bar is empty.
            const int32 m = Middle();
            const int32 e = vertical ? a.top + v : a.left + v;
            return vertical ? XRect(a.left, std::min(m, e), a.right, std::max(m, e))
                            : XRect(std::min(m, e), a.top, std::max(m, e), a.bottom);
        }
        case kFaderFromCenter: {
            // The band narrows as v grows: over 0 to 100, v = 0 fills everything, v = 30 leaves 15
            // to 85 and v = 100 nothing.
            const int32 h = v / 2;
            return vertical ? XRect(a.left, a.top + h, a.right, a.top + std::abs(a.bottom - a.top) - h)
                            : XRect(a.left + h, a.top, a.left + std::abs(a.right - a.left) - h, a.bottom);
        }
        default:
            return vertical ? XRect(a.left, a.bottom - v, a.right, a.bottom)
                            : XRect(a.left, a.top, a.left + v, a.bottom);
    }
}

// Clamping keeps both parts inside the area when v overshoots: 120 on a length of 100 leaves the
// second part empty. std::clamp needs its limits in order, so bounds must not be inverted.
void XFaderTrack::Unfilled(int32 v, XRect& first, XRect& second) const {
    const XRect area = BarRect();
    const XRect bar = FilledRect(v);
    if (vertical) {
        first = XRect(area.left, area.top, area.right, std::clamp(bar.top, area.top, area.bottom));
        second = XRect(area.left, std::clamp(bar.bottom, area.top, area.bottom), area.right, area.bottom);
    } else {
        first = XRect(area.left, area.top, std::clamp(bar.left, area.left, area.right), area.bottom);
        second = XRect(std::clamp(bar.right, area.left, area.right), area.top, area.right, area.bottom);
    }
}

int32 XFaderTrack::BarEnd(int32 v) const {
    const XRect a = BarRect();
    switch (mode) {
        case kFaderInverted: return vertical ? a.top + v : a.right - v;
        case kFaderPosNeg: return vertical ? a.top + v : a.left + v;
        // growFromCenter lands here too, so its nub runs the full length with v instead of
        // following an edge of the band.
        default: return vertical ? a.bottom - v : a.left + v;
    }
}

XRect XFaderTrack::NubRect(int32 v) const {
    const int32 e = BarEnd(v);
    // Adding the full height back keeps odd sizes exact: height 7 at end 50 covers 47 to 54. The
    // horizontal case covers 46 to 53 for width 7.
    if (vertical) return XRect(bounds.left, e - nubHeight / 2, bounds.right, e - nubHeight / 2 + nubHeight);
    return XRect(e - nubWidth + nubWidth / 2, bounds.top, e + nubWidth / 2, bounds.bottom);
}

XRect XFaderTrack::PeakRect(int32 p) const {
    if (vertical) {
        const int32 y = std::max(0, bounds.bottom - p);
        return XRect(bounds.left, y, bounds.right, y + 1);
    }
    return XRect(bounds.left + p, bounds.top, bounds.left + p + 1, bounds.bottom);
}

XRect XFaderTrack::ChangedRect(int32 from, int32 to) const {
    // In these modes either edge of the filled part can move, or both, so a single strip would not
    // do.
    if (mode == kFaderPosNeg || mode == kFaderFromCenter) return bounds;
    const XRect a = FilledRect(from);
    const XRect b = FilledRect(to);
    // The bars share one edge and differ at the other.
    XRect s;
    s.Union(a, b);
    // From 30 to 50 in a normal horizontal bar the union 0 to 50 shrinks to 30 to 50. When no edge
    // differs, the union stays whole.
    if (a.top != b.top) {
        s.top = std::min(a.top, b.top);
        s.bottom = std::max(a.top, b.top);
    } else if (a.bottom != b.bottom) {
        s.top = std::min(a.bottom, b.bottom);
        s.bottom = std::max(a.bottom, b.bottom);
    }
    if (a.left != b.left) {
        s.left = std::min(a.left, b.left);
        s.right = std::max(a.left, b.left);
    } else if (a.right != b.right) {
        s.left = std::min(a.right, b.right);
        s.right = std::max(a.right, b.right);
    }
    return s;
}

// The panel container's layout, drop and scrolling rules.
#include "models/XPanelRow.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"

namespace XPanelRow {

namespace {

// Works out where the panels of a row lie, where a dragged one lands and how far the row scrolls,
// keeping no state between calls apart from one constant description. MoveAlong is the shared
// step: LayOut, AddedFrame and PlaceEndToEnd each hand it a start. Edges are computed in 64 bits
// and stored through Held, so huge sizes stop at the limit instead of overflowing. DropTarget
// answers in the row's present order, and MoveIndex turns such a target into an index for the row
// without the dragged panel.
int64 Along(const XRect& f, bool horizontal) {
    return horizontal ? std::abs(static_cast<int64>(f.right) - f.left) : std::abs(static_cast<int64>(f.bottom) - f.top);
}

}  // namespace

const XParamDesc* StateParamDesc() {
    // Built once on the first call, so the returned pointer is the same each time and stays valid.
    static const XParamDesc row = [] {
        XParamDesc r;
        std::snprintf(r.name, sizeof r.name, "%s", "state");
        r.min = 0.0;
        r.max = 1.0;
        r.steps = 2;
        return r;
    }();
    return &row;
}

int32 Held(int64 v) {
    return static_cast<int32>(std::clamp<int64>(v, INT32_MIN, INT32_MAX));
}

void MoveAlong(XRect& f, int64 start, bool horizontal) {
    int32& lead = horizontal ? f.left : f.top;
    int32& trail = horizontal ? f.right : f.bottom;
    // Read before lead is overwritten, since both are references into f. The sign is kept, so an
    // inverted frame stays inverted.
    const int64 length = int64{trail} - lead;
    lead = Held(start);
    trail = Held(int64{lead} + length);
}

void ReadKeys(const XMessage& attrs, Keys& keys) {
    ForEachTemplateStyleWord(attrs, [&keys](const char* word) {
        if (strcasecmp(word, "horizontal") == 0) keys.horizontal = true;
    });
    bool flag = false;
    if (attrs.FindBool("useScalerImages", &flag) == kXOk) keys.useScalerImages = flag;
    if (attrs.FindBool("hideMaxScrollbar", &flag) == kXOk) keys.hideMaxScrollbar = flag;
}

int32 TotalLength(const std::vector<XRect>& frames, bool horizontal) {
    int64 total = 0;
    // Capping at each step keeps the sum small enough for the final cast, however many panels
    // there are.
    for (const XRect& f : frames) total = std::min<int64>(total + Along(f, horizontal), int64{1} << 30);
    return static_cast<int32>(total);
}

void LayOut(std::vector<XRect>& frames, bool horizontal) {
    for (size_t i = 1; i < frames.size(); ++i)
        MoveAlong(frames[i], horizontal ? frames[i - 1].right : frames[i - 1].bottom, horizontal);
}

XRect AddedFrame(const XRect& panel, const XRect& last, bool horizontal) {
    XRect f = panel;
    if (horizontal)
        MoveAlong(f, int64{f.left} + last.right, true);
    else
        MoveAlong(f, int64{f.top} + last.bottom + 1, false);
    return f;
}

void PlaceEndToEnd(std::vector<XRect>& frames, bool horizontal, int32 origin) {
    int64 at = origin;
    for (XRect& f : frames) {
        MoveAlong(f, at, horizontal);
        at = horizontal ? f.right : f.bottom;
    }
}

int32 MoveIndex(int32 from, int32 target) {
    if (target < 0) return 0;
    // Taking the panel out shifts those behind it: moving 1 behind 3 gives 3, while moving 3
    // behind 1 gives 2.
    return target < from ? target + 1 : target;
}

int32 DropTarget(const std::vector<XRect>& frames, int32 dragged, int32 position, bool horizontal) {
    if (position < 0) return dragged;
    int32 target = -1;
    for (int32 i = 0; i < static_cast<int32>(frames.size()); ++i) {
        const XRect& f = frames[static_cast<size_t>(i)];
        const int32 start = horizontal ? f.left : f.top;
        const int32 end = horizontal ? f.right : f.bottom;
        // Relies on the frames being in row order.
        if (start > position) break;
        // For a frame from 100 to 200, position 150 does not count yet and 151 does.
        if (i != dragged && position > end - (end - start) / 2) target = i;
    }
    return target;
}

int32 PositionFor(double requested, int32 total, int32 length) {
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(requested >= 0.0)) requested = 0.0;
    if (total < length) return 0;
    return static_cast<int32>(std::min(requested, static_cast<double>(total - length)));
}

int32 Stepped(int32 at, bool backwards, int32 total, int32 length) {
    if (total < length) return at;
    const int64 to = static_cast<int64>(at) + (backwards ? -kStep : kStep);
    // With total 100 and length 40, a step on from 55 gives 70, held to 60.
    return static_cast<int32>(std::clamp<int64>(to, 0, static_cast<int64>(total) - length));
}

}  // namespace XPanelRow

// XListHeaderPress: a press in a list's header strip, to its release.
#include "models/XListHeaderPress.h"

#include <algorithm>
#include <climits>

#include "models/XListViewRules.h"

// Follows one press in the header strip through its moves to the release. Press sets either
// resizing or column and leaves the other as it was, so Reset has to come between presses.
// ResizeTo carries last and stop from move to move, DragLeft carries grab, and Release decides
// from column and dragged.
void XListHeaderPress::Press(const std::vector<XListColumnSpan>& spans, const XPoint& p, bool onDivider) {
    last = p;
    down = true;
    dragged = false;
    grab = -1;
    stop = XListResizeStop::kNone;
    if (onDivider)
        resizing = XListViewRules::ResizedPosition(spans, p.x);
    else
        column = XListViewRules::PositionAt(spans, p.x);
}

bool XListHeaderPress::ResizeTo(const XPoint& p, int32 left, int32 width, const XRect& header, int32& newWidth) {
    const int64 right = int64(left) + width;
    if (stop == XListResizeStop::kWidth) {
        const bool outside = p.x < header.left || p.x >= header.right || p.y < header.top || p.y >= header.bottom;
        const bool leftOfEdge = edition.widthStopHoldsOnTheEdge ? p.x <= right : p.x < right;
        if (leftOfEdge && (outside || !edition.widthStopHoldsOnlyOutside)) return false;
    } else if (stop == XListResizeStop::kRight) {
        if (p.x >= header.right) return false;
    }
    stop = XListResizeStop::kNone;
    // The width follows the move since the last accepted place: width 50, last x 100 and pointer
    // 104 give 54.
    int64 w = int64(width) + (int64(p.x) - last.x);
    if (w < kMinColumnWidth) {
        w = kMinColumnWidth;
        stop = XListResizeStop::kWidth;
    }
    const int64 wideRight = left + w;
    // The second test leaves a column at its narrowest to the width stop, even near the header's
    // right edge.
    if (wideRight > int64(header.right) - edition.rightStopInset && wideRight > int64(left) + kMinColumnWidth) {
        // With the header ending at 200 and the column at 150, the width becomes 47, ending at
        // 197.
        w = std::max<int64>(kMinColumnWidth, int64(header.right) - 3 - left);
        if (edition.holdAtRightStop) stop = XListResizeStop::kRight;
    }
    newWidth = static_cast<int32>(std::min<int64>(w, INT32_MAX));
    last = p;
    return true;
}

int XListHeaderPress::DragLeft(int x, int titleLeft) {
    // Taken on the first move alone, so the title keeps its place under the pointer: title at 40,
    // pointer at 55, grab 15; at 70 the title is at 55.
    if (!dragged) grab = std::max(0, x - titleLeft);
    dragged = true;
    return x - grab;
}

XListHeaderRelease XListHeaderPress::Release(const std::vector<XListColumnSpan>& spans, int x, int& to) const {
    to = -1;
    if (column < 0) return XListHeaderRelease::kNone;
    if (!dragged) return XListHeaderRelease::kSort;
    to = XListViewRules::DropPosition(spans, x);
    return XListHeaderRelease::kMove;
}

void XListHeaderPress::Reset() {
    column = grab = resizing = -1;
    down = dragged = false;
    stop = XListResizeStop::kNone;
    ghost = XRect();
}

// XLineView: straight lines.
#include "widgets/XLineView.h"

#include <algorithm>

#include "core/XMessage.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"

XLineView::XLineView() = default;
XLineView::~XLineView() = default;

// Draw works with view coordinates, so the end points are kept relative to the frame's corner.
// Points (30, 10) and (10, 40) give the frame 10, 10, 30, 40 with the start at (20, 0) and the end
// at (0, 30), which keeps the slope.
void XLineView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    XPoint first;
    XPoint second;
    const bool haveFirst = attrs.FindPoint("location", &first, 0) == kXOk;
    const bool haveSecond = attrs.FindPoint("location", &second, 1) == kXOk;
    XRect f = Frame();
    if (haveFirst || haveSecond) {
        // The box of the two points, whichever way the line runs.
        f.Set(std::min(first.x, second.x), std::min(first.y, second.y), std::max(first.x, second.x),
              std::max(first.y, second.y));
        start_ = XPoint(first.x - f.left, first.y - f.top);
        end_ = XPoint(second.x - f.left, second.y - f.top);
    } else {
        const XRect b = Bounds(false);
        start_ = XPoint(b.left, b.top);
        end_ = XPoint(b.right, b.bottom);
    }
    // Flatness is taken before the frame is widened. A level line has a box of height 0, and the
    // extra pixel gives it an area to draw in.
    const bool flatX = f.right == f.left;
    const bool flatY = f.bottom == f.top;
    if (flatX) f.right += 1;
    if (flatY) f.bottom += 1;
    SetFrame(f);
    SetColorKey(BackColor());
    SetTransparent(!flatX && !flatY);
}

void XLineView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    ApplyColorsToPort();
    XGraphicsPort* port = Port();
    if (!port) return;
    port->MoveTo(start_.x, start_.y);
    port->LineTo(end_.x, end_.y);
}

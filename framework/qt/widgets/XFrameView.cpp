// XFrameView: outlined rectangles.
#include "qt/widgets/XFrameView.h"

#include "core/XMessage.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"

XFrameView::XFrameView() = default;
XFrameView::~XFrameView() = default;

void XFrameView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    int32 width = 0;
    // Zero, negative or missing widths keep the current one.
    if (attrs.FindInt32("framewidth", &width) == kXOk && width > 0) frameWidth_ = width;
}

void XFrameView::Attached() {
    XView* parent = Parent();
    if (!parent) return;
    XGraphicsPort* own = Port();
    XGraphicsPort* theirs = parent->Port();
    // Takes over the parent's background colour, which needs both ports; with no parent or a port
    // missing, nothing changes.
    if (own && theirs) own->SetBackColor(theirs->BackColor());
}

void XFrameView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    // Must precede the erase and the fills, which draw with the port's colours.
    ApplyColorsToPort();
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    const int32 w = frameWidth_;
    if (!IsTransparent()) {
        const XRect inside(b.left + w, b.top + w, b.right - w, b.bottom - w);
        // A frame wider than half the view leaves no inside.
        if (inside.left < inside.right && inside.top < inside.bottom) port->EraseRect(&inside);
    }
    // From two pixels up the frame is four filled strips that overlap at the corners; thinner
    // frames use the port's own outline.
    if (w >= 2) {
        const XRect strips[4] = {
            XRect(b.left, b.top, b.right, b.top + w), XRect(b.left, b.bottom - w, b.right, b.bottom),
            XRect(b.left, b.top, b.left + w, b.bottom), XRect(b.right - w, b.top, b.right, b.bottom)};
        for (const XRect& s : strips) {
            XRect cut;
            // Cutting to the bounds matters for oversized frames: in a view 10 high with width 12,
            // the top strip would otherwise run 2 pixels past the bottom.
            if (XRect::Intersection(s, b, cut)) port->FillRect(&cut);
        }
    } else {
        port->FrameRect(&b);
    }
}

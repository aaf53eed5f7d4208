// XLineView: straight lines.
#include "qt/widgets/XLineView.h"

#include "core/XMessage.h"
#include "models/XShapeRules.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"

// Configure has LineSpan split the template's points into a frame and two end points relative to
// it, and Draw joins those points with one stroke.
XLineView::XLineView() = default;
XLineView::~XLineView() = default;

void XLineView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    const XLineSpan span = LineSpan(attrs, Frame(), Bounds(false));
    start_ = span.start;
    end_ = span.end;
    // Comes after LineSpan, which worked from the frame that XView::Configure left.
    SetFrame(span.frame);
    SetColorKey(BackColor());
    SetTransparent(!span.flat);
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

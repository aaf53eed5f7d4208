// XCircleView: filled circles and concentric outlines.
#include "qt/widgets/XCircleView.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/XBlockPool.h"
#include "core/XGlobalObjects.h"
#include "core/XMessage.h"
#include "models/XShapeRules.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"

namespace {
XBlockPool& CirclePool() {
    static XBlockPool* pool =
        NewGlobalObject<XBlockPool>("XCircleView pool", uint32(sizeof(XCircleView)), 16, 0, "XCircleView");
    return *pool;
}
// Made before main, ahead of every object that could own one of these views, so at exit the
// pool goes after them.
[[maybe_unused]] const bool gPoolReady = (CirclePool(), true);
}  // namespace

XBlockPool* XCircleView::Pool() {
    return &CirclePool();
}

XCircleView::XCircleView() = default;
XCircleView::~XCircleView() = default;

void XCircleView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    ReadCircleKeys(attrs, antialias_, lineWidth_);
    SetFrame(SquareFrame(Frame()));
}

void XCircleView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    port->SetForeColor(ForeColor());
    XRect r = Bounds(true);
    if (lineWidth_ <= 0) {
        port->FillCircleInRect(r, antialias_);
        return;
    }
    // One outline per pixel of width, each one pixel inside the last; once the square is
    // used up there is nothing left to draw.
    for (int32 i = 0; i < lineWidth_ && r.right - r.left > 0 && r.bottom - r.top > 0; ++i) {
        port->FrameCircleInRect(r, antialias_);
        r.Set(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
}

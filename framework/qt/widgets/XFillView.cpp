// XFillView: plain and sunken fills.
#include "qt/widgets/XFillView.h"

#include <new>

#include "core/XBlockPool.h"
#include "core/XGlobalObjects.h"
#include "core/XMessage.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"

namespace {
XBlockPool& FillPool() {
    static XBlockPool* pool =
        NewGlobalObject<XBlockPool>("XFillView pool", uint32(sizeof(XFillView)), 32, 0, "XFillView");
    return *pool;
}
// Made before main, ahead of every object that could own one of these views, so at exit the
// pool goes after them.
[[maybe_unused]] const bool gPoolReady = (FillPool(), true);
}  // namespace

XBlockPool* XFillView::Pool() {
    return &FillPool();
}

XFillView::XFillView() = default;
XFillView::~XFillView() = default;

void XFillView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    ReadFillEffect(attrs, effect_, effectSize_);
}

void XFillView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    port->SetForeColor(ForeColor());
    const XRect b = Bounds(true);
    if (effect_ == kFillSunken)
        DrawBevel(b, ForeColor(), BackColor(), effectSize_);
    else
        port->FillRect(&b);
}

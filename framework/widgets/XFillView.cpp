// XFillView: plain and sunken fills.
#include "widgets/XFillView.h"

#include <cstring>
#include <new>

#include "core/XBlockPool.h"
#include "core/XGlobalObjects.h"
#include "core/XMessage.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"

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
    int32 size = 0;
    if (attrs.FindInt32("effectsize", &size) == kXOk && size >= 0)
        effectSize_ = static_cast<int16>(size > 32767 ? 32767 : size);
    const char* effect = nullptr;
    if (attrs.FindString("effect", &effect) == kXOk && effect && std::strcmp(effect, "sunken") == 0)
        effect_ = kFillSunken;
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

// The shape views on JUCE.
#include "juce/widgets/XShapeViews.h"

#include "core/XGlobalObjects.h"
#include "core/XMessage.h"
#include "models/XShapeRules.h"
#include "juce/views/XGraphicsPort.h"

// Configures and paints passive rectangles, circles, frames and lines. Configure lets the base
// view read the message first, then takes the shape's own keys and, for circles and lines,
// replaces the frame; Draw later works from the members stored there. Rectangles and circles get
// their memory from two block pools built during static initialization.
inline namespace juce_edition {

namespace {

XBlockPool& FillPool() {
    static XBlockPool* pool = NewGlobalObject<XBlockPool>("XFillView pool", uint32(sizeof(XFillView)), 50, 0, "");
    return *pool;
}

XBlockPool& CirclePool() {
    static XBlockPool* pool = NewGlobalObject<XBlockPool>("XCircleView pool", uint32(sizeof(XCircleView)), 50, 0, "");
    return *pool;
}

// Made before main, ahead of every object that could own one of these views, so at exit
// the pools go after them.
[[maybe_unused]] const bool gPoolsReady = (FillPool(), CirclePool(), true);

}  // namespace

// ---- fill -------------------------------------------------------------------------------------

XBlockPool* XFillView::Pool() {
    return &FillPool();
}

void XFillView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    ReadFillEffect(attrs, effect_, effectSize_);
}

void XFillView::Draw(XGraphicsPort* port) {
    if (!port) return;
    port->SetForeColor(ForeColor());
    const XRect b = Bounds(true);
    // An effect that is neither plain nor sunken paints nothing; effectSize_ matters for the bevel
    // alone.
    if (effect_ == kFillPlain)
        port->FillRect(b);
    else if (effect_ == kFillSunken)
        port->DrawBevel(b, ForeColor(), BackColor(), effectSize_);
}

// ---- circle -----------------------------------------------------------------------------------

XBlockPool* XCircleView::Pool() {
    return &CirclePool();
}

void XCircleView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    ReadCircleKeys(attrs, antialias_, lineWidth_);
    // SquareFrame works on the frame as it stands after the base call, so this has to stay behind
    // it: a 30 by 20 frame becomes 20 by 20.
    SetFrame(SquareFrame(Frame()));
}

void XCircleView::Draw(XGraphicsPort* port) {
    if (!port) return;
    port->SetForeColor(ForeColor());
    XRect r = Bounds(true);
    if (lineWidth_ == 0) {
        port->FillCircleInRect(r, antialias_);
        return;
    }
    // Width 3 on 0,0,10,10 draws outlines at 0..10, 1..9 and 2..8. On a 3 by 3 rectangle the
    // second inset gives 2..1, so drawing stops after two rings.
    for (int32 i = 0; i < lineWidth_ && r.right > r.left && r.bottom > r.top; ++i) {
        port->FrameCircleInRect(r, antialias_);
        r = XRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
}

// ---- frame ------------------------------------------------------------------------------------

void XFrameView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    int32 width = 0;
    // A missing, zero or negative width keeps the earlier value, at first 1.
    if (attrs.FindInt32("framewidth", &width) == kXOk && width > 0) frameWidth_ = width;
}

void XFrameView::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    SetupPort(port);
    if (XLookAndFeel* style = GuiStyle()) style->DrawFrameView(this, Bounds(true), port, frameWidth_);
}

// ---- line -------------------------------------------------------------------------------------

void XLineView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // The span is worked out from the current frame and bounds, so it must come before SetFrame
    // changes them.
    const XLineSpan span = LineSpan(attrs, Frame(), Bounds(true));
    start_ = span.start;
    end_ = span.end;
    SetFrame(span.frame);
    SetColorKey(!span.flat, BackColor());
}

void XLineView::Draw(XGraphicsPort* port) {
    if (!port) return;
    port->SetForeColor(ForeColor());
    port->SetBackColor(BackColor());
    port->MoveTo(start_.x, start_.y);
    port->LineTo(end_.x, end_.y, 1);
}

}  // namespace juce_edition

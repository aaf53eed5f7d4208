/*
 * Derives a darker and a brighter shade from a view's back colour and draws a scroll bar's arrow
 * button with them. The helpers work on copies, so the view's own colours stay unchanged. The
 * button is erased first, then given its bevel if it is not pressed, and the arrow goes on top.
 */
#include "qt/widgets/XScrollArrow.h"

#include <algorithm>

#include "qt/views/XGraphicsPort.h"
#include "qt/views/XView.h"

XColor XScrollDarker(const XColor& c) {
    XColor out = c;
    out.AdjustBrightness(-50);
    return out;
}

XColor XScrollBrighter(const XColor& c, int amount) {
    XColor out = c;
    out.AdjustBrightness(amount);
    return out;
}

void XDrawScrollArrow(XView& view, const XRect& r, bool pressed, int direction) {
    XGraphicsPort* port = view.Port();
    view.ApplyColorsToPort();
    port->EraseRect(&r);
    if (!pressed) {
        port->SetForeColor(XScrollDarker(view.BackColor()));
        port->FrameRect(&r);
        view.DrawLineXY(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        view.DrawLineXY(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        port->SetForeColor(XScrollBrighter(view.BackColor(), 100));
        view.DrawLineXY(r.left + 1, r.top + 1, r.right - 2, r.top + 1);
        view.DrawLineXY(r.left + 1, r.top + 1, r.left + 1, r.bottom - 2);
    }
    port->SetForeColor(view.ForeColor());
    // Integer division by 3, so a button 16 by 20 gets an arrow of size 5.
    const int32 size = std::min(r.right - r.left, r.bottom - r.top) / 3;
    view.DrawArrow((r.left + r.right) / 2, (r.top + r.bottom) / 2, size, direction);
}

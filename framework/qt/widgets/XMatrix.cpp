// XMatrix: sizes, cell rectangles, clicks and the grid drawing.
#include "qt/widgets/XMatrix.h"

#include <algorithm>
#include <cstdlib>

#include "core/XMessage.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"

// Shows a grid of cells under two header bands, keeps the view's frame fitted to that grid and
// offers clicks to the shared grid code first. Configure fills grid_ and hands it Changed as its
// callback; Changed and Attached both end in Fit, so the frame follows the grid's settings. Draw
// then reads the same grid_ for the bands and lines, and adds texts only when a source is set.
XMatrix::XMatrix() = default;
XMatrix::~XMatrix() = default;

void XMatrix::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    grid_.Configure(attrs, [this] { Changed(); });
}

void XMatrix::Changed() {
    Fit();
    if (Parent())
        Parent()->InvalidateRect(Parent()->Bounds(true));
    else
        Invalidate();
}

void XMatrix::Fit() {
    const XRect f = Frame();
    const XRect fitted = grid_.FittedFrame(f, Bounds(true));
    // An unchanged frame stops here, so repeated calls cost no repaint.
    if (fitted == f) return;
    // Invalidated before SetFrame, and on the parent, because a shrinking matrix uncovers area
    // that its own new bounds no longer reach.
    if (Parent())
        Parent()->InvalidateRect(Parent()->Bounds(true));
    else
        Invalidate();
    SetFrame(fitted);
}

void XMatrix::Attached() {
    XView::Attached();
    SetTransparent(true);
    Fit();
}

XPoint XMatrix::ClickedPos(const XPoint& p) const {
    XPoint w = p;
    LocalToWindowPoint(w);
    return w;
}

bool XMatrix::MouseDown(const XPoint& p, int button) {
    if (HandleClick(p, 0)) return true;
    return XView::MouseDown(p, button);
}

XView* XMatrix::Click(const XPoint& p) {
    if (HandleClick(p, 1)) return this;
    return XView::Click(p);
}

void XMatrix::Draw() {
    XView::Draw();
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    const XRect b = Bounds(true);
    FillRectColor(b, BackColor());
    const int hw = grid_.rowHeaderWidth, hh = grid_.colHeaderHeight;
    int rh, cw;
    CellSize(rh, cw);

    // The column band starts at hw and the row band at hh, so the corner where they would meet
    // keeps the back colour.
    FillRectColor(XRect(hw, 0, b.right, hh), HeaderColor(true, BackColor()));
    FillRectColor(XRect(0, hh, hw, b.bottom), HeaderColor(false, BackColor()));

    ApplyColorsToPort();
    port->SetForeColor(ForeColor());
    port->FrameRect(&b);
    // A second frame one pixel further in makes the border two pixels thick; the grid lines are
    // then laid out within it.
    const XRect inner(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    port->FrameRect(&inner);
    grid_.ForEachGridLine(inner, rh, cw, [this](int x0, int y0, int x1, int y1) { DrawLineXY(x0, y0, x1, y1); });

    if (!source_) return;
    port->SetForeColor(ForeColor());
    ForEachText(Font() ? FontHeight() : 10,
                [this](const char* s, const XRect& r) { DrawTextInRect(QString::fromUtf8(s), r, 1); });
}

// XMatrix: sizes, cell rectangles, clicks and the grid drawing.
#include "widgets/XMatrix.h"

#include <algorithm>
#include <cstdlib>

#include "core/XMessage.h"
#include "qt/XDrawSession.h"
#include "qt/XFont.h"
#include "qt/XGraphicsPort.h"

XMatrix::XMatrix() = default;
XMatrix::~XMatrix() = default;

void XMatrix::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    if (grid_.Configure(attrs)) Changed();
}

// Fit repaints only when the frame changes, so the repaint here covers changes that keep the size.
// The view is transparent, so the parent has to paint what lies behind it.
void XMatrix::Changed() {
    Fit();
    if (Parent())
        Parent()->InvalidateRect(Parent()->Bounds(true));
    else
        Invalidate();
}

void XMatrix::CellSize(int& rh, int& cw) const {
    grid_.CellSize(Bounds(true), rh, cw);
}

XRect XMatrix::CellRect(int c, int r) const {
    return grid_.CellRect(Bounds(true), c, r);
}

// The repaint is requested before the frame is set, so that a shrinking grid also has its old area
// redrawn.
void XMatrix::Fit() {
    const XRect f = Frame();
    const XRect fitted = grid_.FittedFrame(f, Bounds(true));
    if (fitted == f) return;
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

// The kind is 0 for a press and 1 for a click. A false result, for a point outside the cells or
// without a source, lets the callers fall back to XView. The message lives on the stack, so the
// source must not keep its pointer after the call.
bool XMatrix::HandleClick(const XPoint& p, int kind) {
    int column = 0, row = 0;
    if (!source_ || !grid_.HitCell(Bounds(true), p, column, row)) return false;
    XPoint w = p;
    LocalToWindowPoint(w);
    XMessage m(0);
    m.AddPoint("clickedPos", w);
    source_->CellClicked(this, column, row, kind, &m);
    return true;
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

    auto band = [this](bool columns) {
        XColor c = BackColor();
        const bool set = source_ && (columns ? source_->ColumnHeaderColor(this, c) : source_->RowHeaderColor(this, c));
        if (!set) {
            // The source may have written to the colour before declining, so it is set again
            // before being scaled to 115 percent.
            c = BackColor();
            c.ScalePercent(115);
        }
        return c;
    };
    // The two bands leave out the corner above the row headers, which keeps the back colour.
    FillRectColor(XRect(hw, 0, b.right, hh), band(true));
    FillRectColor(XRect(0, hh, hw, b.bottom), band(false));

    ApplyColorsToPort();
    port->SetForeColor(ForeColor());
    port->FrameRect(&b);
    const XRect inner(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    port->FrameRect(&inner);
    // Each line marks the left edge of a column. With a header width of 40 and three columns of 30
    // the lines are at 40, 70 and 100.
    for (int i = 0; i < grid_.cols; ++i) DrawLineXY(hw + i * cw, inner.top, hw + i * cw, inner.bottom - 1);
    for (int j = 0; j < grid_.rows; ++j) DrawLineXY(inner.left, hh + j * rh, inner.right - 1, hh + j * rh);

    if (!source_) return;
    port->SetForeColor(ForeColor());
    const int f = Font() ? FontHeight() : 10;
    // The rectangle is a copy, so moving it does not affect the caller. A cell 20 high with a font
    // height of 12 moves down by 4; a cell no taller than the font stays where it is.
    auto text = [this, f](const char* s, XRect r) {
        if (!s) return;
        if (f < r.Height()) {
            const int d = (r.Height() - f) / 2;
            r.top += d;
            r.bottom += d;
        }
        DrawTextInRect(QString::fromUtf8(s), r, 1);
    };
    for (int c = 0; c < grid_.cols; ++c) {
        if (hh > 0) text(source_->ColumnHeaderText(this, c), CellRect(c, -1));
        for (int r = 0; r < grid_.rows; ++r) {
            if (hw > 0) text(source_->RowHeaderText(this, r), CellRect(-1, r));
            text(source_->CellText(this, c, r), CellRect(c, r));
        }
    }
}

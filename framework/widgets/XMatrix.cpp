// XMatrix: sizes, cell rectangles, clicks and the grid drawing.
#include "widgets/XMatrix.h"

#include <algorithm>
#include <cstdlib>

#include "core/XMessage.h"
#include "qt/XDrawSession.h"
#include "qt/XFont.h"
#include "qt/XGraphicsPort.h"

namespace {

// Counts and sizes from templates are held to this range: negative values mean none, and
// the frame never grows past what a 32-bit coordinate holds.
constexpr int kMaxSize = 100000;

int Held(int v) {
    return std::clamp(v, 0, kMaxSize);
}

}  // namespace

XMatrix::XMatrix() = default;
XMatrix::~XMatrix() = default;

void XMatrix::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    int32 v = 0;
    if (attrs.FindInt32("numRows", &v) == kXOk) SetNumRows(v);
    if (attrs.FindInt32("numCols", &v) == kXOk) SetNumCols(v);
    if (attrs.FindInt32("rowHeight", &v) == kXOk) SetRowHeight(v);
    if (attrs.FindInt32("colWidth", &v) == kXOk) SetColWidth(v);
    if (attrs.FindInt32("rowHeaderWidth", &v) == kXOk) SetRowHeaderWidth(v);
    if (attrs.FindInt32("colHeaderHeight", &v) == kXOk) SetColHeaderHeight(v);
}

void XMatrix::Changed() {
    Fit();
    if (Parent())
        Parent()->InvalidateRect(Parent()->Bounds(true));
    else
        Invalidate();
}

void XMatrix::SetNumRows(int n) {
    rows_ = Held(n);
    Changed();
}

void XMatrix::SetNumCols(int n) {
    cols_ = Held(n);
    Changed();
}

void XMatrix::SetRowHeight(int h) {
    rowHeight_ = std::min(h, kMaxSize);
    Changed();
}

void XMatrix::SetColWidth(int w) {
    colWidth_ = std::min(w, kMaxSize);
    Changed();
}

void XMatrix::SetRowHeaderWidth(int w) {
    rowHeaderWidth_ = Held(w);
    Changed();
}

void XMatrix::SetColHeaderHeight(int h) {
    colHeaderHeight_ = Held(h);
    Changed();
}

void XMatrix::CellSize(int& rh, int& cw) const {
    const XRect b = Bounds(true);
    rh = rowHeight_ > 0 ? rowHeight_ : 0;
    cw = colWidth_ > 0 ? colWidth_ : 0;
    if (rowHeight_ <= 0 && rows_ > 0) rh = std::abs(b.bottom - colHeaderHeight_ - b.top) / rows_;
    if (colWidth_ <= 0 && cols_ > 0) cw = std::abs(b.right - rowHeaderWidth_ - b.left) / cols_;
}

XRect XMatrix::CellRect(int c, int r) const {
    if ((c < 0 && r < 0) || c >= cols_ || r >= rows_) return XRect(0, 0, 0, 0);
    int rh, cw;
    CellSize(rh, cw);
    const int hw = rowHeaderWidth_, hh = colHeaderHeight_;
    if (c < 0) return XRect(1, r * rh + hh + 1, hw - 1, r * rh + hh + rh - 1);
    if (r < 0) return XRect(c * cw + hw + 1, 1, c * cw + hw + cw - 1, hh - 1);
    return XRect(c * cw + hw, r * rh + hh, c * cw + hw + cw, r * rh + hh + rh);
}

void XMatrix::Fit() {
    int rh, cw;
    CellSize(rh, cw);
    const XRect f = Frame();
    const long long w = static_cast<long long>(rowHeaderWidth_) + static_cast<long long>(cols_) * cw;
    const long long h = static_cast<long long>(colHeaderHeight_) + static_cast<long long>(rows_) * rh;
    const XRect fitted(f.left, f.top, f.left + int32(std::min<long long>(w, kMaxSize)),
                       f.top + int32(std::min<long long>(h, kMaxSize)));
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

bool XMatrix::HandleClick(const XPoint& p, int kind) {
    if (!source_) return false;
    int rh, cw;
    CellSize(rh, cw);
    // A derived size can be 0 (a matrix smaller than its headers): no cell to hit then.
    if (rh <= 0 || cw <= 0) return false;
    if (p.x < rowHeaderWidth_ || p.y < colHeaderHeight_) return false;
    const int row = (p.y - colHeaderHeight_) / rh;
    const int column = (p.x - rowHeaderWidth_) / cw;
    if (row >= rows_ || column >= cols_) return false;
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
    const int hw = rowHeaderWidth_, hh = colHeaderHeight_;
    int rh, cw;
    CellSize(rh, cw);

    auto band = [this](bool columns) {
        XColor c = BackColor();
        const bool set = source_ && (columns ? source_->ColumnHeaderColor(this, c) : source_->RowHeaderColor(this, c));
        if (!set) {
            c = BackColor();
            c.ScalePercent(115);
        }
        return c;
    };
    FillRectColor(XRect(hw, 0, b.right, hh), band(true));
    FillRectColor(XRect(0, hh, hw, b.bottom), band(false));

    ApplyColorsToPort();
    port->SetForeColor(ForeColor());
    port->FrameRect(&b);
    const XRect inner(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    port->FrameRect(&inner);
    for (int i = 0; i < cols_; ++i) DrawLineXY(hw + i * cw, inner.top, hw + i * cw, inner.bottom - 1);
    for (int j = 0; j < rows_; ++j) DrawLineXY(inner.left, hh + j * rh, inner.right - 1, hh + j * rh);

    if (!source_) return;
    port->SetForeColor(ForeColor());
    const int f = Font() ? FontHeight() : 10;
    auto text = [this, f](const char* s, XRect r) {
        if (!s) return;
        if (f < r.Height()) {
            const int d = (r.Height() - f) / 2;
            r.top += d;
            r.bottom += d;
        }
        DrawTextInRect(QString::fromUtf8(s), r, 1);
    };
    for (int c = 0; c < cols_; ++c) {
        if (hh > 0) text(source_->ColumnHeaderText(this, c), CellRect(c, -1));
        for (int r = 0; r < rows_; ++r) {
            if (hw > 0) text(source_->RowHeaderText(this, r), CellRect(-1, r));
            text(source_->CellText(this, c, r), CellRect(c, r));
        }
    }
}

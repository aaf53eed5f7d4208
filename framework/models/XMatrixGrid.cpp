// XMatrixGrid: the matrix's cell geometry.
#include "models/XMatrixGrid.h"

#include <cstdlib>
#include <functional>

#include "core/XMessage.h"

// Lays out the matrix from its counts, header sizes and cell sizes. Configure stores the template
// values; CellRect, FittedFrame and HitCell then take their row height and column width from
// CellSize, so they agree when given the same bounds. The order of the keys matters because
// afterEach runs between them, and a frame refitted there can change what a later derived size is
// computed from.
bool XMatrixGrid::Configure(const XMessage& attrs, const std::function<void()>& afterEach) {
    bool any = false;
    int32 v = 0;
    auto take = [&](const char* key, int& field, bool size) {
        if (attrs.FindInt32(key, &v) != kXOk) return;
        field = size ? HeldSize(v) : Held(v);
        any = true;
        if (afterEach) afterEach();
    };
    take("numRows", rows, false);
    take("numCols", cols, false);
    take("rowHeight", rowHeight, true);
    take("colWidth", colWidth, true);
    take("rowHeaderWidth", rowHeaderWidth, false);
    take("colHeaderHeight", colHeaderHeight, false);
    return any;
}

void XMatrixGrid::CellSize(const XRect& b, int& rh, int& cw) const {
    rh = rowHeight > 0 ? rowHeight : 0;
    cw = colWidth > 0 ? colWidth : 0;
    // Integer division drops the remainder: 200 pixels less a 20 pixel header over 7 rows gives 25
    // each, leaving 5 pixels uncovered.
    if (rowHeight <= 0 && rows > 0) rh = std::abs(b.bottom - colHeaderHeight - b.top) / rows;
    if (colWidth <= 0 && cols > 0) cw = std::abs(b.right - rowHeaderWidth - b.left) / cols;
}

XRect XMatrixGrid::CellRect(const XRect& bounds, int c, int r) const {
    if ((c < 0 && r < 0) || c >= cols || r >= rows) return XRect(0, 0, 0, 0);
    int rh, cw;
    CellSize(bounds, rh, cw);
    const int hw = rowHeaderWidth, hh = colHeaderHeight;
    if (c < 0) return XRect(1, r * rh + hh + 1, hw - 1, r * rh + hh + rh - 1);
    if (r < 0) return XRect(c * cw + hw + 1, 1, c * cw + hw + cw - 1, hh - 1);
    return XRect(c * cw + hw, r * rh + hh, c * cw + hw + cw, r * rh + hh + rh);
}

XRect XMatrixGrid::FittedFrame(const XRect& f, const XRect& bounds) const {
    int rh, cw;
    CellSize(bounds, rh, cw);
    // Widened first, since 100000 columns of 100000 pixels exceed 32 bits; the cap at kMaxSize
    // comes before narrowing.
    const long long w = static_cast<long long>(rowHeaderWidth) + static_cast<long long>(cols) * cw;
    const long long h = static_cast<long long>(colHeaderHeight) + static_cast<long long>(rows) * rh;
    return XRect(f.left, f.top, f.left + int32(std::min<long long>(w, kMaxSize)),
                 f.top + int32(std::min<long long>(h, kMaxSize)));
}

bool XMatrixGrid::HitCell(const XRect& bounds, const XPoint& p, int& column, int& row) const {
    int rh, cw;
    CellSize(bounds, rh, cw);
    if (rh <= 0 || cw <= 0) return false;
    // Must precede the divisions, which truncate toward zero: 5 pixels above the first row, -5 /
    // 20 would give row 0.
    if (p.x < rowHeaderWidth || p.y < colHeaderHeight) return false;
    row = (p.y - colHeaderHeight) / rh;
    column = (p.x - rowHeaderWidth) / cw;
    return row < rows && column < cols;
}

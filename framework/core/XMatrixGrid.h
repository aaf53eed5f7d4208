// XMatrixGrid: what the matrix of both toolkit editions shares and holds no toolkit type:
// its counts and sizes with their limits, the template keys, the cell size in use, the
// cell and header rectangles, the frame that fits the cells and the cell under a point.
#pragma once

#include <algorithm>

#include "core/XColor.h"
#include "core/XPoint.h"
#include "core/XTypes.h"
#include "core/XRect.h"

class XMessage;

struct XMatrixGrid {
    // Counts and sizes from templates are held to this range: negative values mean none,
    // and the frame never grows past what a 32-bit coordinate holds.
    static constexpr int kMaxSize = 100000;
    static int Held(int v) { return std::clamp(v, 0, kMaxSize); }
    // A row height or column width: 0 or less is derived from the bounds.
    static int HeldSize(int v) { return std::min(v, kMaxSize); }

    // Takes the template's keys (held as the setters hold them); true when it had any. The
    // matrix fits its frame once afterwards, so that sizes derived from the frame see every
    // key of the template.
    bool Configure(const XMessage& attrs);

    // The row height and column width in use within bounds: the given ones when positive,
    // else the bounds less the headers divided by the count (0 without rows or columns).
    void CellSize(const XRect& bounds, int& rowHeight, int& colWidth) const;
    // A cell, a row header (column -1, inset 1) or a column header (row -1, inset 1);
    // empty outside.
    XRect CellRect(const XRect& bounds, int column, int row) const;
    // frame resized to the headers and cells, its origin kept.
    XRect FittedFrame(const XRect& frame, const XRect& bounds) const;
    // The cell under p; false in the headers, outside the grid or while a derived size is
    // 0 (a matrix smaller than its headers).
    bool HitCell(const XRect& bounds, const XPoint& p, int& column, int& row) const;

    int rows = 0;
    int cols = 0;
    int rowHeaderWidth = 0;
    int colHeaderHeight = 0;
    int rowHeight = 0;
    int colWidth = 0;
};

// The source of a matrix's texts, header colours and cell clicks, which the matrix's owner
// implements; Matrix is the edition's matrix.
template <class Matrix>
class XMatrixSourceOf {
public:
    virtual ~XMatrixSourceOf() = default;
    virtual const char* CellText(Matrix* matrix, int column, int row) = 0;
    virtual const char* ColumnHeaderText(Matrix* matrix, int column) = 0;
    virtual const char* RowHeaderText(Matrix* matrix, int row) = 0;
    // True when the colour was set.
    virtual bool ColumnHeaderColor(Matrix* matrix, XColor& colour) = 0;
    virtual bool RowHeaderColor(Matrix* matrix, XColor& colour) = 0;
    // kind 0 for a mouse press, 1 for a view click; the message carries "clickedPos".
    virtual void CellClicked(Matrix* matrix, int column, int row, int kind, XMessage* message) = 0;
};

// The matrix's setters in both editions: each stores its value (held), then the matrix
// fits its frame to the cells and redraws (Matrix::Changed).
template <class Matrix>
class XMatrixSetters {
public:
    void SetNumRows(int n) { Set(grid_.rows, XMatrixGrid::Held(n)); }
    void SetNumCols(int n) { Set(grid_.cols, XMatrixGrid::Held(n)); }
    void SetRowHeight(int h) { Set(grid_.rowHeight, XMatrixGrid::HeldSize(h)); }
    void SetColWidth(int w) { Set(grid_.colWidth, XMatrixGrid::HeldSize(w)); }
    void SetRowHeaderWidth(int w) { Set(grid_.rowHeaderWidth, XMatrixGrid::Held(w)); }
    void SetColHeaderHeight(int h) { Set(grid_.colHeaderHeight, XMatrixGrid::Held(h)); }
    const XMatrixGrid& Grid() const { return grid_; }

protected:
    XMatrixGrid grid_;

private:
    void Set(int& field, int value) {
        field = value;
        static_cast<Matrix*>(this)->Changed();
    }
};

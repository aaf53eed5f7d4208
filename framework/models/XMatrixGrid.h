// XMatrixGrid: what the matrix of both toolkit editions shares and holds no toolkit type:
// its counts and sizes with their limits, the template keys, the cell size in use, the
// cell and header rectangles, the frame that fits the cells and the cell under a point.
#pragma once

#include <algorithm>
#include <functional>

#include "core/XColor.h"
#include "core/XMessage.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

struct XMatrixGrid {
    // Counts and sizes from templates are held to this range: negative values mean none,
    // and the frame never grows past what a 32-bit coordinate holds.
    static constexpr int kMaxSize = 100000;
    static int Held(int v) { return std::clamp(v, 0, kMaxSize); }
    // A row height or column width: 0 or less is derived from the bounds.
    static int HeldSize(int v) { return std::min(v, kMaxSize); }

    // Takes the template's keys in their order (held as the setters hold them), calling
    // afterEach after each key present, where the matrix fits its frame to the cells and
    // redraws as its setters do: a size derived from the frame sees the frame the keys
    // before it fitted. True when it had any.
    bool Configure(const XMessage& attrs, const std::function<void()>& afterEach);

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
    // Calls line(x0, y0, x1, y1) for the grid's column and row lines within inner (the
    // bounds less their one-pixel frame), cells of the given size.
    template <class Line>
    void ForEachGridLine(const XRect& inner, int rowHeight, int colWidth, Line line) const {
        for (int i = 0; i < cols; ++i)
            line(rowHeaderWidth + i * colWidth, inner.top, rowHeaderWidth + i * colWidth, inner.bottom - 1);
        for (int j = 0; j < rows; ++j)
            line(inner.left, colHeaderHeight + j * rowHeight, inner.right - 1, colHeaderHeight + j * rowHeight);
    }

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

// What the matrix of both editions shares through its base: the grid and its setters (each
// stores its value, held, then the matrix fits its frame to the cells and redraws:
// Matrix::Changed), the source, the cell size and rectangles in the matrix's bounds
// (Matrix::GridBounds), the click report (the point goes out as Matrix::ClickedPos makes
// it) and what its drawing takes from the source.
template <class Matrix>
class XMatrixBase {
public:
    void SetNumRows(int n) { Set(grid_.rows, XMatrixGrid::Held(n)); }
    void SetNumCols(int n) { Set(grid_.cols, XMatrixGrid::Held(n)); }
    void SetRowHeight(int h) { Set(grid_.rowHeight, XMatrixGrid::HeldSize(h)); }
    void SetColWidth(int w) { Set(grid_.colWidth, XMatrixGrid::HeldSize(w)); }
    void SetRowHeaderWidth(int w) { Set(grid_.rowHeaderWidth, XMatrixGrid::Held(w)); }
    void SetColHeaderHeight(int h) { Set(grid_.colHeaderHeight, XMatrixGrid::Held(h)); }
    const XMatrixGrid& Grid() const { return grid_; }

    // The source is not owned.
    void SetSource(XMatrixSourceOf<Matrix>* source) { source_ = source; }
    XMatrixSourceOf<Matrix>* Source() const { return source_; }

    // The row height and column width in use.
    void CellSize(int& rowHeight, int& colWidth) const { grid_.CellSize(GridRect(), rowHeight, colWidth); }
    // A cell, a row header (column -1) or a column header (row -1); empty outside.
    XRect CellRect(int column, int row) const { return grid_.CellRect(GridRect(), column, row); }
    // Reports the cell under p to the source; true when it was a cell.
    bool HandleClick(const XPoint& p, int kind) {
        int column = 0, row = 0;
        if (!source_ || !grid_.HitCell(GridRect(), p, column, row)) return false;
        XMessage m(0);
        m.AddPoint("clickedPos", Self()->ClickedPos(p));
        source_->CellClicked(Self(), column, row, kind, &m);
        return true;
    }

protected:
    // The colour of the column or row header band: the source's, else the background 15%
    // lighter.
    XColor HeaderColor(bool columns, const XColor& back) {
        XColor c = back;
        const bool set =
            source_ && (columns ? source_->ColumnHeaderColor(Self(), c) : source_->RowHeaderColor(Self(), c));
        if (!set) {
            c = back;
            c.ScalePercent(115);
        }
        return c;
    }
    // Calls text(s, r) for every header and cell text of the source, column by column, with
    // r moved down to centre a line of fontHeight in it.
    template <class Text>
    void ForEachText(int fontHeight, Text text) {
        if (!source_) return;
        auto centred = [&](const char* s, XRect r) {
            if (!s) return;
            if (fontHeight < r.Height()) {
                const int d = (r.Height() - fontHeight) / 2;
                r.top += d;
                r.bottom += d;
            }
            text(s, r);
        };
        for (int c = 0; c < grid_.cols; ++c) {
            if (grid_.colHeaderHeight > 0) centred(source_->ColumnHeaderText(Self(), c), CellRect(c, -1));
            for (int r = 0; r < grid_.rows; ++r) {
                if (grid_.rowHeaderWidth > 0) centred(source_->RowHeaderText(Self(), r), CellRect(-1, r));
                centred(source_->CellText(Self(), c, r), CellRect(c, r));
            }
        }
    }

    XMatrixGrid grid_;
    XMatrixSourceOf<Matrix>* source_ = nullptr;

private:
    Matrix* Self() { return static_cast<Matrix*>(this); }
    XRect GridRect() const { return static_cast<const Matrix*>(this)->GridBounds(); }
    void Set(int& field, int value) {
        field = value;
        Self()->Changed();
    }
};

// XMatrix: a grid of equal cells with row headers on its left and column headers on top.
//
// It sizes itself to its rows and columns ("numRows", "numCols", "rowHeight", "colWidth",
// "rowHeaderWidth", "colHeaderHeight"; a row height or column width of 0 or less is derived
// from the bounds), draws the grid and the header bands, and takes its texts, header colours
// and click handling from a data source that the owning code attaches (SetSource). Without a
// source it shows the empty grid and passes clicks on.
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "core/XMatrixGrid.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "qt/XView.h"

class XMatrix;

using XMatrixSource = XMatrixSourceOf<XMatrix>;

class XMatrix : public XView, public XMatrixSetters<XMatrix> {
public:
    XMatrix();
    ~XMatrix() override;

    void Configure(const XMessage& attrs) override;
    bool IsEnabled() override { return true; }
    void Attached() override;
    void Draw() override;
    bool MouseDown(const XPoint& p, int button) override;
    XView* Click(const XPoint& p) override;

    // The source is not owned.
    void SetSource(XMatrixSource* source) { source_ = source; }
    XMatrixSource* Source() const { return source_; }

    int NumRows() const { return grid_.rows; }
    int NumCols() const { return grid_.cols; }
    int RowHeaderWidth() const { return grid_.rowHeaderWidth; }
    int ColHeaderHeight() const { return grid_.colHeaderHeight; }

    // The row height and column width in use.
    void CellSize(int& rowHeight, int& colWidth) const;
    // A cell, a row header (column -1) or a column header (row -1); empty outside.
    XRect CellRect(int column, int row) const;
    // The frame takes the headers and cells' size, keeping its origin.
    void Fit();
    // Reports the cell under p to the source; true when it was a cell.
    bool HandleClick(const XPoint& p, int kind);

private:
    friend class XMatrixSetters<XMatrix>;
    void Changed();

    XMatrixSource* source_ = nullptr;
};

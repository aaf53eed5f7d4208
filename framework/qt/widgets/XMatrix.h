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
#include "models/XMatrixGrid.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "qt/views/XView.h"

class XMatrix;

using XMatrixSource = XMatrixSourceOf<XMatrix>;

class XMatrix : public XView, public XMatrixBase<XMatrix> {
public:
    XMatrix();
    ~XMatrix() override;

    void Configure(const XMessage& attrs) override;
    bool IsEnabled() override { return true; }
    void Attached() override;
    void Draw() override;
    bool MouseDown(const XPoint& p, int button) override;
    XView* Click(const XPoint& p) override;

    int NumRows() const { return grid_.rows; }
    int NumCols() const { return grid_.cols; }
    int RowHeaderWidth() const { return grid_.rowHeaderWidth; }
    int ColHeaderHeight() const { return grid_.colHeaderHeight; }

    // The frame takes the headers and cells' size, keeping its origin.
    void Fit();

private:
    friend class XMatrixBase<XMatrix>;
    void Changed();
    XRect GridBounds() const { return Bounds(true); }
    // A clicked cell's point goes out in window coordinates.
    XPoint ClickedPos(const XPoint& p) const;
};

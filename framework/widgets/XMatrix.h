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

class XMatrixSource {
public:
    virtual ~XMatrixSource() = default;
    virtual const char* CellText(XMatrix* matrix, int column, int row) = 0;
    virtual const char* ColumnHeaderText(XMatrix* matrix, int column) = 0;
    virtual const char* RowHeaderText(XMatrix* matrix, int row) = 0;
    // True when the colour was set.
    virtual bool ColumnHeaderColor(XMatrix* matrix, XColor& colour) = 0;
    virtual bool RowHeaderColor(XMatrix* matrix, XColor& colour) = 0;
    // kind 0 for a mouse press, 1 for a view click; the message carries "clickedPos", the
    // point in window coordinates.
    virtual void CellClicked(XMatrix* matrix, int column, int row, int kind, XMessage* message) = 0;
};

class XMatrix : public XView {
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

    void SetNumRows(int n);
    void SetNumCols(int n);
    void SetRowHeight(int h);
    void SetColWidth(int w);
    void SetRowHeaderWidth(int w);
    void SetColHeaderHeight(int h);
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
    void Changed();

    XMatrixSource* source_ = nullptr;
    XMatrixGrid grid_;
};

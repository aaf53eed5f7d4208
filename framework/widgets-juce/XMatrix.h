// XMatrix on JUCE (layout keyword "matrix"): a grid of equal cells with row headers on its
// left and column headers on top.
//
// It sizes itself to its rows and columns ("numRows", "numCols", "rowHeight", "colWidth",
// "rowHeaderWidth", "colHeaderHeight"; a row height or column width of 0 or less is derived
// from the bounds), draws the grid, the header bands and, when asked, the selected cell,
// and takes its texts, header colours and click handling from a source that the owning
// code attaches (SetSource). Without a source it shows the empty grid and passes clicks on.
// A cell click reaches the source with "clickedPos", the point in screen coordinates.
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "core/XMatrixGrid.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "juce/XView.h"

inline namespace juce_edition {

class XMatrix;

using XMatrixSource = XMatrixSourceOf<XMatrix>;

class XMatrix : public XView, public XMatrixSetters<XMatrix> {
public:
    XMatrix() = default;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool Click(const XPoint& p) override;

    // The source is not owned.
    void SetSource(XMatrixSource* source) { source_ = source; }
    XMatrixSource* Source() const { return source_; }
    void SetShowSelection(bool on);
    void SetSelectedCell(int column, int row);
    void SetSelectionColor(const XColor& colour) { selectionColor_ = colour; }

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
    bool showSelection_ = false;
    int selectedRow_ = 0;
    int selectedColumn_ = 0;
    XColor selectionColor_{255, 255, 0, 255};
};

}  // namespace juce_edition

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
#include "models/XMatrixGrid.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XMatrix;

using XMatrixSource = XMatrixSourceOf<XMatrix>;

class XMatrix : public XView, public XMatrixBase<XMatrix> {
public:
    XMatrix() = default;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool Click(const XPoint& p) override;

    void SetShowSelection(bool on);
    void SetSelectedCell(int column, int row);
    void SetSelectionColor(const XColor& colour) { selectionColor_ = colour; }

    // The frame takes the headers and cells' size, keeping its origin.
    void Fit();

private:
    friend class XMatrixBase<XMatrix>;
    void Changed();
    XRect GridBounds() const { return XRect(0, 0, Width(), Height()); }
    // A clicked cell's point goes out in screen coordinates.
    XPoint ClickedPos(const XPoint& p) const;

    bool showSelection_ = false;
    int selectedRow_ = 0;
    int selectedColumn_ = 0;
    XColor selectionColor_{255, 255, 0, 255};
};

}  // namespace juce_edition

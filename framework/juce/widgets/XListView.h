// XListView on JUCE: the multi-column list of the layout keyword "list".
//
// A header strip of column titles (XListHeaderView, which scrolls sideways) over a
// scrolling area of rows (XListScrollContainer, which scrolls up and down) whose columns
// are drawn by one XListColumnView each; the rows, their selection and their sorting are
// the shared XListModel. Rows and header cells are painted by the list's look-and-feel
// (DrawListRow, DrawListHeader). Scroll bars (XImageScrollBar) are made when the rows or
// columns first need them. Selection by mouse (Shift and Control) and keys (arrows and
// pages; Delete removes the current row), sorting by a title click, column resizing and
// reordering through the header, an in-place cell editor, the messages 20000014 and
// 20000015 through the list's invoker, and four broadcasters. What both editions decide
// alike is in the core: XListModel, XListViewCore, XListViewRules and XListHeaderPress.
//
// GUI thread only.
#pragma once

#include <vector>

#include "core/XInvoker.h"
#include "models/XListModel.h"
#include "models/XListHeaderPress.h"
#include "models/XListRow.h"
#include "models/XListViewCore.h"
#include "models/XListViewRules.h"
#include "juce/base/XBroadcaster.h"
#include "juce/views/XScrolledView.h"
#include "juce/widgets/XScrollTarget.h"

class XObjectList;
class XParam;

inline namespace juce_edition {

class XImageScrollBar;
class XListView;
class XListScrollContainer;

// The cell editor's end of edit, with "texteditview" naming the editor.

// One column of the rows: draws its cells of the rows in the area being painted.
class XListColumnView : public XView, public XListCellPainter {
public:
    XListColumnView(XListScrollContainer* owner, const char* title, int32 columnIndex, const XRect& frame);

    int32 ColumnIndex() const { return columnIndex_; }
    void SetColumnIndex(int32 index) { columnIndex_ = index; }
    // The JUCE justification of its cells and title: 1 left, 2 right, 4 centred.
    uint8 Alignment() const { return alignment_; }
    void SetAlignment(uint8 alignment) { alignment_ = alignment; }
    void paint(juce::Graphics& g) override;
    void Draw(XGraphicsPort* port) override;
    // The list's look-and-feel draws the cell (DrawListRow).
    void DrawCell(XListRow* row, const XRect& cell, int column, bool selected, bool lit, bool focus,
                  bool dividers) override;
    // The second press of a double click over a row: XListView::DoubleClickAt.
    bool MouseDown(const XPoint& p, int32 button) override;

private:
    XListScrollContainer* owner_;
    int32 columnIndex_;
    uint8 alignment_ = kXJustifyLeft;
    XRect paintArea_;
    XGraphicsPort* port_ = nullptr;
};

// The rows area: rows, selection and sorting (XListModel), and the column views.
class XListScrollContainer : public XScrolledView, public XScrollTarget, public XListModel {
public:
    explicit XListScrollContainer(XListView* list);

    XListView* List() const { return list_; }
    void Draw(XGraphicsPort* port) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    bool MouseWheel(const XPoint& p, int32 delta) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    void FocusChanged(bool focused) override;

    // ---- rows ----
    int AddRow(XListRow* row, bool redraw);
    // Deletes every row; the indices back to -1; RowSelected (null, false) and the
    // selection change (-1, -1).
    void RemoveAllRows();
    // Removes and deletes the row, then reports the selection change (current row,
    // remembered last row); whether there was such a row.
    bool RemoveRow(int index, bool redraw);
    // The band of row r in every column.
    void InvalidateRow(int r);
    // The row under y in the container's own coordinates; -1 outside the rows.
    int RowAtLocalY(int y) const { return RowIndexAtY(y - ScrollOffset().y); }

    // ---- columns ----
    // Appends (position -1) or inserts a column of that width and JUCE justification:
    // its index.
    int InsertColumn(const char* title, int width, uint8 justification, int position);
    // The column at a display position: its right edge becomes left + width (at least 3).
    void SetColumnWidth(int position, int width);
    int ColumnWidth(int position) const;
    void MoveColumn(int from, int to);
    // Each column in display order at (x, the vertical scroll offset), x the sum of the
    // widths before it; the sum (held to XListTemplate::kMaxTotalWidth) is the total width.
    void PlaceColumns();
    XListColumnView* ColumnViewAt(int position) const;
    // By creation position (the column index); null outside.
    XListColumnView* ColumnAt(int index) const;
    int CountColumns() const { return int(columns_.size()); }
    int TotalColumnsWidth() const { return totalWidth_; }
    // The columns' extents in display order, moved right by dx.
    std::vector<XListColumnSpan> ColumnSpans(int dx = 0) const;
    bool HasColumnIndex(int index) const;
    XColor AlternateRowColor() const { return altColor_; }
    void SetAlternateRowColor(const XColor& c) { altColor_ = c; }
    bool DrawDividers() const { return dividers_; }
    void SetDrawDividers(bool on) { dividers_ = on; }

    // ---- sorting ----
    // The column at the display position becomes the sort column; the same again toggles
    // the direction when asked.
    void SortByColumn(int position, bool toggle);
    // Only when sortable, with a valid sort column and rows; then redraws.
    void SortRows();

    // ---- scrolling (vertical) ----
    void ScrollToRow(int index, bool centre);
    double Position(bool horizontal) override;
    double VisibleEnd(bool horizontal) override;
    double Extent(bool horizontal) override;
    void SetPosition(double position, bool horizontal) override;
    void Step(bool backward, bool horizontal) override;

protected:
    void WillSelectRow(int index, XListRow* row, bool select) override;
    void DidSelectRow(int index, bool select) override;
    // Only a row in view has anything to redraw.
    void InvalidateRowBand(int index) override;

private:
    XListView* list_;
    std::vector<XListColumnView*> columns_;
    std::vector<int32> order_;
    XColor altColor_{0, 0, 0, 255};
    bool dividers_ = false;
    int32 totalWidth_ = 0;
    bool mouseDown_ = false;
};

// The title strip; it holds the rows container below the strip and scrolls sideways.
class XListHeaderView : public XScrolledView, public XScrollTarget {
public:
    explicit XListHeaderView(XListView* list);

    XListScrollContainer* Container() const { return container_; }
    int32 HeaderHeight() const { return headerHeight_; }
    void SetHeaderHeight(int32 h) { headerHeight_ = h; }
    // The container below the strip, as wide as the header or the columns when they are
    // wider, at the header's horizontal scroll offset.
    void PlaceContainer();

    void SizeChanged(int32 dw, int32 dh) override;
    void Draw(XGraphicsPort* port) override;
    int32 CursorAt(const XPoint& p) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;

    int32 ResizedColumn() const { return press_.resizing; }
    int32 PressedColumn() const { return press_.column; }

    // ---- scrolling (horizontal) ----
    double Position(bool horizontal) override;
    double VisibleEnd(bool horizontal) override;
    double Extent(bool horizontal) override;
    void SetPosition(double position, bool horizontal) override;
    void Step(bool backward, bool horizontal) override;

private:
    // A column's extent in the header's coordinates.
    XRect TitleCell(int position) const;

    XListView* list_;
    XListScrollContainer* container_;
    XListHeaderPress press_;
    int32 headerHeight_ = 20;
};

class XListView : public XView, public XListViewCore {
public:
    XListView();
    ~XListView() override;

    static XView* Create() { return new XListView(); }

    // ---- view overrides ----
    void Configure(const XMessage& attrs) override;
    // The base show, Refresh, then the rows sorted.
    void Show() override;
    void Draw(XGraphicsPort* port) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    void SizeChanged(int32 dw, int32 dh) override;
    // The cell editor's 1004000 ends the edit and gives the focus back to the rows.
    void MessageReceived(XMessage* message) override;

    // ---- own operations ----
    virtual const char* ClassName() { return "XListView"; }
    virtual void SelectionChanged(int first, int last);
    // When visible: lays the children out again and invalidates the list.
    virtual void Refresh();
    virtual void RemoveCurrentRow();
    virtual bool DoubleClickAt(XPoint point, int column);
    virtual void EditRow(XListRow* row, int column);
    // Opens the editor (SetCellEditor) over the cell, configured from a message with
    // "frame", "label", "text", the colours, "simpleframe", "style", "defaultFocus",
    // "font" and "timeformat"; nothing without an editor, row or column.
    virtual void EditCell(int row, int column);
    virtual int ColumnIndexForName(const char* name);
    virtual void ObserveParam(XParam* param);
    virtual void CreateScrollBars();
    virtual void FocusRows();

    // ---- shared operations ----
    int AddRow(XListRow* row, bool refresh);
    void RemoveAllRows();
    int IndexOfRow(XListRow* row) const;
    // y in row coordinates divided by the pitch; -1 outside the rows.
    int RowIndexAt(int y) const;
    // Appends every selected row: kXErrMissing without a list, kXErrFailed when appending
    // fails, else 0.
    XResult GetSelectedRows(XObjectList* out) const;
    // Nothing on an empty list; else selects first..last (exclusive: only those), makes
    // them the range and invalidates the list.
    void SelectRange(int first, int last, bool exclusive);
    void SelectRow(int index) { SelectRange(index, index, true); }
    void SortByColumn(int position, bool toggle);
    void SortRows();
    void ScrollToRow(int index, bool centre);
    void SetMultipleSelection(bool on);
    XListRow* CurrentRow() const;
    void InvalidateRow(int index);
    void SetColumnWidth(int position, int width);
    int ColumnWidth(int position) const;
    void LayoutChildren();

    // The editor EditCell opens (not owned until shown in the list).
    void SetCellEditor(XView* editor) { editor_ = editor; }
    XView* CellEditor() const { return editor_; }
    int EditedCell() const { return editedColumn_; }
    bool IsEditing() const { return editing_ != 0; }

    XListScrollContainer* RowsContainer() const { return container_; }
    XListHeaderView* Header() const { return header_; }
    XImageScrollBar* VerticalBar() const { return vBar_; }
    XImageScrollBar* HorizontalBar() const { return hBar_; }
    bool HasFrame() const { return drawFrame_; }
    bool HasHeader() const { return !noHeader_; }
    int32 ScrollBarThickness() const { return scrollBarThickness_; }

    XBroadcaster<XListRow*, int32> DoubleClicked;
    XBroadcaster<int32, int32> SelChanged;
    XBroadcaster<bool> WasActivated;
    XBroadcaster<XListRow*, bool> RowSelected;

private:
    // Creates the bar when needed (the horizontal one only when allowed) and shows it, or
    // scrolls its targets back to the start and hides it.
    XImageScrollBar* ShowScrollBar(XImageScrollBar* bar, bool needed, bool horizontal, bool mayCreate);

    XListScrollContainer* container_ = nullptr;
    XListHeaderView* header_ = nullptr;
    bool drawFrame_ = false;
    bool noHeader_ = false;
    bool attachBottomRight_ = false;
    bool toggleSelections_ = false;
    int32 editing_ = 0;
    int32 editedColumn_ = -1;
    XView* editor_ = nullptr;
    bool useScrollBarImages_ = true;
    bool forceHorizScrollBar_ = false;
    XImageScrollBar* vBar_ = nullptr;
    XImageScrollBar* hBar_ = nullptr;
    int32 scrollBarThickness_ = 20;
    int32 headerHeight_ = 20;
};

}  // namespace juce_edition

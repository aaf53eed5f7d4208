// XListView: the multi-column list. A header strip of column titles (XListHeaderView)
// over a scrolling area of rows (XListScrollContainer) whose columns are drawn by one
// XListColumnView each. Rows (XListRow) are owned by the list. Selection by mouse and
// keys, sorting by a column, a message and a signal for every selection change (20000014)
// and double click (20000015). What both editions decide alike is in the core: the rows and
// their selection (XListModel), the list's rows and messages (XListViewCore), and the
// template, layout and header rules (XListViewRules, XListHeaderPress).
//
// GUI thread only.
#pragma once

#include <QObject>

#include <algorithm>
#include <vector>

#include "core/XColor.h"
#include "core/XInvoker.h"
#include "models/XListModel.h"
#include "models/XListHeaderPress.h"
#include "models/XListRow.h"
#include "models/XListViewCore.h"
#include "models/XListViewRules.h"
#include "core/XObjectList.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "qt/views/XView.h"
#include "qt/widgets/IScrollTarget.h"

class XImageScrollBar;
class XListView;
class XListScrollContainer;
class XParam;
class XSorter;
class XTextEditView;

// One column of the rows: draws the cells of its column, row by row.
class XListColumnView : public XView, public XListCellPainter {
public:
    XListColumnView(XListScrollContainer* owner, const char* title, int columnIndex);
    void Draw() override;
    // Draws into this view's port (DrawListRowCell; lit rows as selected).
    void DrawCell(XListRow* row, const XRect& cell, int column, bool selected, bool lit, bool focus,
                  bool dividers) override;
    // Takes presses from the host (a double click on a cell), passing the rest to the rows.
    bool IsEnabled() override { return true; }
    bool MouseDown(const XPoint& p, int button) override;
    int ColumnIndex() const { return columnIndex_; }

private:
    XListScrollContainer* owner_;
    int32 columnIndex_;
};

// The rows area: the rows, their selection and the column views.
class XListScrollContainer : public XView, public IScrollTarget, public XListModel {
public:
    explicit XListScrollContainer(XListView* list);
    ~XListScrollContainer() override;

    void Draw() override;
    // The rows take the host's presses, moves and releases.
    bool IsEnabled() override { return true; }
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    bool KeyDown(int key, int* modifiers) override;
    void FocusChanged(bool focused) override;

    // ---- rows ----
    int AddRow(XListRow* row, bool redraw);
    void RemoveAllRows();
    // Takes the row out (not deleted); null outside.
    XListRow* RemoveRowAt(int index, bool redraw);
    // The band of row r in the container's coordinates.
    XRect RowBand(int r) const;
    void InvalidateRow(int r);

    // ---- columns ----
    int InsertColumn(const char* title, int width, int alignment, int index, int columnIndex);
    void MoveColumn(int from, int to);
    void LayoutColumns();
    XListColumnView* ColumnViewAt(int position) const;
    int ColumnIndexAt(int position) const;
    XListColumnView* ColumnViewByIndex(int index) const;
    int CountColumns() const { return columns_.CountItems(); }
    int TotalColumnWidth() const { return totalWidth_; }
    // The columns' extents in display order, moved right by dx.
    std::vector<XListColumnSpan> ColumnSpans(int dx = 0) const;
    const std::vector<int32>& DisplayOrder() const { return order_; }
    XColor AlternateColor() const { return altColor_; }
    void SetAlternateColor(const XColor& c) { altColor_ = c; }
    bool Dividers() const { return dividers_; }
    void SetDividers(bool on) { dividers_ = on; }

    // ---- sorting ----
    void SortByColumn(int column, bool toggle);
    void SortRows();

    // ---- scrolling (vertical) ----
    void ScrollToRow(int row, bool centred);
    int VisibleRowsHeight() const;
    double ScrollStart(bool horizontal) override;
    double ScrollEnd(bool horizontal) override;
    double ScrollTotal(bool horizontal) override;
    void SetVisibleRange(double start, double end, bool horizontal) override;
    void ScrollToPosition(double position, bool horizontal) override;
    void StepScroll(bool towardsStart, bool horizontal) override;

    XListView* List() const { return list_; }

protected:
    void WillSelectRow(int index, XListRow* row, bool select) override;
    void DidSelectRow(int index, bool select) override;
    void InvalidateRowBand(int index) override { InvalidateRow(index); }

private:
    XObjectList columns_;
    XListView* list_;
    int32 totalWidth_ = 0;
    std::vector<int32> order_;
    XColor altColor_{0, 0, 0, 255};
    bool dividers_ = false;
};

// Draws a row's cell of column into the view's current port, in the row's selection colours
// when selected.
void DrawListRowCell(XListRow* row, const XRect& cell, XView* view, int column, bool selected, bool dividers);

// The title strip over the rows; it also scrolls the list horizontally.
class XListHeaderView : public XView, public IScrollTarget {
public:
    explicit XListHeaderView(XListView* list);

    void Draw() override;
    int CursorAt(const XPoint& p) override;
    bool KeyDown(int key, int* modifiers) override;
    bool HasFocus() override;
    // The titles take the host's presses (sorting, resizing, reordering).
    bool IsEnabled() override { return true; }
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    void FrameChanged(const XPoint& delta) override;
    // Gives the rows container the area below the strip, as wide as the header or the
    // columns when they are wider, at the header's horizontal scroll offset.
    void FitContainer();

    // state: 0 plain, 1 pressed, 2 filler.
    void DrawTitleCell(const XRect& cell, const QString& title, int alignment, int state, bool arrow);
    void SetStripHeight(int h) { headerHeight_ = h; }
    int StripHeight() const { return headerHeight_; }
    XListScrollContainer* RowsContainer() const { return container_; }
    int ResizingColumn() const { return press_.resizing; }
    int PressedColumn() const { return press_.column; }

    double ScrollStart(bool horizontal) override;
    double ScrollEnd(bool horizontal) override;
    double ScrollTotal(bool horizontal) override;
    void ScrollToPosition(double position, bool horizontal) override;
    void StepScroll(bool towardsStart, bool horizontal) override;

private:
    XListView* list_;
    XListScrollContainer* container_;
    XListHeaderPress press_;
    int32 headerHeight_ = 20;
};

class XListView : public XView, public XListViewCore {
    Q_OBJECT

public:
    XListView();
    ~XListView() override;

    void Configure(const XMessage& attrs) override;
    void FrameChanged(const XPoint& delta) override;
    void Attached() override;
    void Draw() override;
    bool KeyDown(int key, int* modifiers) override;
    void SetFocus(bool focus) override;
    bool HasFocus() override;
    void SetVisible(bool show) override;
    bool MouseWheel(const XPoint& p, int delta) override;

    virtual const char* ClassName() { return "XListView"; }
    virtual void SelectionChanged(int first, int last);
    virtual void Refresh();
    virtual void RemoveSelectedRow();
    virtual bool DoubleClickAt(XPoint point, int column);
    virtual int ColumnIndexForKey(const char* key);
    virtual void SetParam(XParam* param);
    virtual void CreateScrollBars();
    virtual void FocusRows();
    // Opens the owner's editor over a cell; nothing without an editor or during an edit.
    virtual void EditCell(int row, int column);
    virtual void EditRowCell(XListRow* row, int column);
    virtual bool IsTimeColumn(int column, XListRow* row);
    // The editor's end of edit gives the focus back to the rows.
    void MessageReceived(XMessage* message) override;

    int AddRow(XListRow* row, bool refresh);
    void RemoveAllRows();
    int RowIndexOf(XListRow* row) const;
    int RowIndexAt(XPoint p) const;
    XListRow* RowAtPoint(XPoint p) const;
    XResult GetSelectedRows(XObjectList* out) const;
    void SelectRange(int first, int last, bool exclusive);
    void SelectRow(int row, bool exclusive) { SelectRange(row, row, exclusive); }
    void SortByColumn(int column, bool toggle);
    void ScrollToRow(int row, bool centred);
    void Layout();

    XListScrollContainer* RowsContainer() const { return container_; }
    XListHeaderView* Header() const { return header_; }
    XImageScrollBar* VerticalBar() const { return vBar_; }
    // The horizontal bar: only with the style "forceHorizScrollBar", while the columns are
    // wider than the list.
    XImageScrollBar* HorizontalBar() const { return hBar_; }
    // The in-place editor (not owned by the list until shown in it).
    void SetEditor(XTextEditView* editor) { editor_ = editor; }
    XTextEditView* Editor() const { return editor_; }
    int EditedColumn() const { return editedColumn_; }
    bool IsEditing() const { return editing_ != 0; }
    bool HasFrame() const { return drawFrame_; }
    bool HasHeader() const { return !noHeader_; }

    // Signal emitters for the container.
    void EmitRowSelected(XListRow* row, bool selected) { emit RowSelected(row, selected); }
    void EmitActivated(bool active) { emit WasActivated(active); }

signals:
    void DoubleClicked(XListRow* row, long column);
    void SelChanged(long first, long last);
    void WasActivated(bool active);
    void RowSelected(XListRow* row, bool selected);

private:
    XListScrollContainer* container_ = nullptr;
    XListHeaderView* header_ = nullptr;
    bool drawFrame_ = false;
    bool noHeader_ = false;
    int32 editing_ = 0;
    int32 editedColumn_ = -1;
    XTextEditView* editor_ = nullptr;
    bool useScrollBarImages_ = true;
    bool forceHorizScrollBar_ = false;
    XImageScrollBar* vBar_ = nullptr;
    XImageScrollBar* hBar_ = nullptr;

    // Creates the bar when needed and shows it, or scrolls its target back to the start and
    // hides it; answers the bar (null when never needed).
    XImageScrollBar* ShowScrollBar(XImageScrollBar* bar, bool needed, bool horizontal);
};

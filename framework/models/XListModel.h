// XListModel: the rows of a multi-column list and what both toolkit editions of the list
// view do with them: the owned rows, the row pitch, selection flags and ranges, the range
// movement of the arrow and page keys, and sorting by a column.
//
// Row indices run from 0. The selection state is four indices, each -1 when unset: the
// range start and range end (the ends of the keyboard's range), the current row (the row
// last selected) and the remembered last row; and the clicked column of a press. A view
// derives from the model and learns of every change of a row's selection through the hooks
// below, which redraw and notify.
//
// GUI thread only.
#pragma once

#include <algorithm>
#include <vector>

#include "core/XObjectList.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "models/XListRow.h"
#include "models/XListViewEdition.h"

class XMessage;
class XSorter;

// What a key press in the rows comes to (XListModel::KeyStep).
enum class XListKeyStep {
    // Not the rows' key (or no rows): it passes on.
    kNotTaken,
    // Delete: the list removes its current row and refreshes.
    kRemoveRow,
    // An arrow or page key moved the range: the list selects Anchor() .. Cursor(), brings
    // the cursor's row into view and redraws.
    kMoved,
};

// One column's horizontal extent in the list (left edge included, right edge not) and the
// index of the column shown there; a view lists them in display order.
struct XListColumnSpan {
    int32 left = 0;
    int32 right = 0;
    int32 column = 0;
};

// The list's template values, read the same way by both editions.
namespace XListTemplate {

// The widest column and the tallest row content a template may ask for; larger, negative
// or unreadable values are held to 0 .. these.
constexpr int32 kMaxColumnWidth = 100000;
constexpr int32 kMaxRowHeight = 100000;
// How far the columns may reach in all: columns past it are placed at its end.
constexpr int32 kMaxTotalWidth = 16000000;

// One "insertcolumn" value: title, width, alignment and name separated by commas.
struct Column {
    XString title;
    int32 width = 0;
    // 0 left (anything else, or nothing), 1 "center", 2 "right".
    int32 alignment = 0;
    // The name; the title when it is empty.
    XString name;
};
Column ReadColumn(const char* value);
// One "addrow" value: a text row (tag -1) with a cell for each comma-separated text, up to
// the first empty one.
XListStringRow* ReadRow(const char* value);
// "rowHeight": true with the height when it is above 0 and not above kMaxRowHeight.
bool ReadRowHeight(const XMessage& attrs, int32& height);
// One "headerfont" value: face, size (10 when absent or empty, held to 1 .. 500), bold,
// italic, underline.
struct Font {
    XString face;
    int32 size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
Font ReadFont(const char* value);

}  // namespace XListTemplate

class XListModel {
public:
    // The edition's range and key rules; the default is the unsigned ranges and keys from the
    // selection.
    explicit XListModel(const XListViewEdition& edition) : edition_(edition) {}
    // Deletes the rows.
    virtual ~XListModel();
    XListModel(const XListModel&) = delete;
    XListModel& operator=(const XListModel&) = delete;

    // ---- rows ----
    // Appends the row (the model owns it from then on): its index; -1 for null.
    int AddRow(XListRow* row);
    // Deletes every row (the selection indices stay).
    void DeleteRows();
    // Takes the row out without deleting it; null outside.
    XListRow* TakeRowAt(int index);
    int CountRows() const { return rows_.CountItems(); }
    // Null outside 0 .. count - 1.
    XListRow* RowAt(int index) const;
    // -1 for null or a foreign row.
    int IndexOfRow(XListRow* row) const;
    void SwapRows(int i, int j);
    // Puts row at an existing position (the row that was there is not deleted).
    void SetRowAt(int index, XListRow* row);

    // ---- row pitch ----
    int RowPitch() const { return rowGap_ + rowHeight_; }
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int h) { rowHeight_ = h; }
    void RaiseRowHeight(int h) { rowHeight_ = std::max(rowHeight_, h); }
    // The row under a y in row coordinates (y divided by the pitch); -1 outside the rows.
    int RowIndexAtY(int y) const;

    // ---- selection ----
    // Nothing outside the rows, for a separator or when the row has that state already;
    // else WillSelectRow, the flags, DidSelectRow and, with redraw, InvalidateRowBand.
    void SetRowSelected(int row, bool select, bool redraw);
    // Positions are swapped when reversed. They compare as unsigned numbers (-1, no current
    // row, lies past the last row), where the edition says so as signed ones (a range from
    // -1 to a row starts at the first row); -1 .. -1 holds no row either way.
    // Exclusive: every row gets first <= row <= last as its state; else the rows
    // first .. last (cut to the rows there are) are selected.
    void SelectRange(int first, int last, bool exclusive);
    void SelectAll(bool select);
    void DeselectAll() { SelectAll(false); }
    bool IsRowSelected(int index) const;
    bool AnyRowSelected() const;
    // Appends every selected row to out: kXErrMissing without a list, kXErrFailed when
    // appending fails, else 0.
    XResult AppendSelectedRows(XObjectList* out) const;
    // Single selection (bit 0 of the selection flags clear): a press selects one row.
    bool MultipleSelection() const { return (selectionFlags_ & 1) != 0; }
    void SetMultipleSelection(bool on) { selectionFlags_ = on ? (selectionFlags_ | 1) : (selectionFlags_ & ~1); }
    bool ToggleSelections() const { return toggle_; }
    void SetToggleSelections(bool on) { toggle_ = on; }
    // A press on a row that exists, with its cell hit, and the modifiers held: Shift
    // selects from the current row to this one, Control toggles it, toggle selections
    // toggles it, else it is selected alone; with single selection it is selected alone
    // unless it was selected (then no row is). Answers the first and last row of a Shift
    // range for the caller to select (both -1 otherwise).
    void PressRow(int row, bool shift, bool control, int& rangeFirst, int& rangeLast);
    // The display position of the column whose cell of row (rowTop .. rowTop + pitch, the
    // span's width) takes a press at p (XListRow::HitCell); -1 outside the rows or cells.
    int HitPosition(const std::vector<XListColumnSpan>& spans, int row, int rowTop, const XPoint& p) const;
    // A press in the rows: hitPosition becomes the clicked column; a hit cell of a row that
    // exists is pressed (PressRow, answering a Shift range), else every row is deselected
    // and the current and last rows are unset (the range -1 .. -1).
    void PressCell(int row, int hitPosition, bool shift, bool control, int& rangeFirst, int& rangeLast);
    // The arrow and page keys: moves the range end up or down by step rows (see the
    // lists' key handling); fromStart makes the range 0..0. Without extend the range start
    // follows the range end. The caller then selects the range's rows.
    void MoveRange(bool up, int step, bool extend, bool fromStart);
    // A key in the rows (framework key codes and modifier bits): nothing while there are
    // no rows; Delete asks for the current row's removal; Up and Down move the range by one
    // row, Page Up and Page Down by pageRows (at least 1), Shift extending it. The range
    // starts at the first row when no row is selected (where the edition says so: when
    // there is no current row).
    XListKeyStep KeyStep(int32 key, int32 modifiers, int pageRows);

    // The range start (anchor) and range end (cursor) of the keys.
    int Anchor() const { return anchor_; }
    int Cursor() const { return cursor_; }
    void SetAnchorCursor(int anchor, int cursor) {
        anchor_ = anchor;
        cursor_ = cursor;
    }
    // The current row and the remembered last row.
    int FirstSelected() const { return firstSelected_; }
    int LastSelected() const { return lastSelected_; }
    void SetSelectionBounds(int first, int last) {
        firstSelected_ = first;
        lastSelected_ = last;
    }
    int ClickedColumn() const { return clickedColumn_; }
    void SetClickedColumn(int column) { clickedColumn_ = column; }
    // Every index back to -1.
    void ResetSelectionState() { anchor_ = cursor_ = firstSelected_ = lastSelected_ = clickedColumn_ = -1; }

    // ---- sorting ----
    bool IsSortable() const { return sortable_; }
    void SetSortable(bool on) { sortable_ = on; }
    int SortColumn() const { return sortColumn_; }
    void SetSortColumn(int column) { sortColumn_ = column; }
    bool IsDescending() const { return descending_; }
    void SetDescending(bool on) { descending_ = on; }
    void SetSorter(XSorter* sorter) { sorter_ = sorter; }
    XSorter* Sorter() const { return sorter_; }
    // Sorts the rows by the column: through the sorter when one is set, else in the order
    // of the rows' Compare (reversed when descending). Rows of one kind that lend their
    // sort texts are ordered by those texts without calling Compare; rows with equal
    // texts keep their order.
    void SortRowsBy(int column, bool descending);

protected:
    // Before a row's selected flag changes.
    virtual void WillSelectRow(int index, XListRow* row, bool select) {
        (void)index;
        (void)row;
        (void)select;
    }
    // After it changed.
    virtual void DidSelectRow(int index, bool select) {
        (void)index;
        (void)select;
    }
    virtual void InvalidateRowBand(int index) { (void)index; }

private:
    const XListViewEdition edition_;
    // Walks over many rows ask for each row's memory this many rows ahead.
    static constexpr int kRowsAhead = 8;
    void PrefetchRow(int index) const;
    // A row of XListStringRow itself (not a subclass).
    static bool IsPlainTextRow(const XListRow* row);
    // A slot in keys_ for a plain text row about to be put in the list; -1 for other rows
    // and a row that has a slot already.
    int32 KeepKeysOf(XListRow* row);
    // Frees the slot of the row at an index, if it has one.
    void DropKeysAt(int index);

    XObjectList rows_;
    // The sort keys of the plain text rows' leading cells; slots_ gives, in the rows' order,
    // each row's slot there, -1 for a row without one.
    XListSortKeys keys_;
    std::vector<int32> slots_;
    // How many rows have a slot: when all do, a sort by a kept column reads no row.
    int32 keyedRows_ = 0;
    int32 selectionFlags_ = 5;
    int32 anchor_ = -1;
    int32 clickedColumn_ = -1;
    int32 cursor_ = -1;
    int32 firstSelected_ = -1;
    int32 lastSelected_ = -1;
    int32 rowGap_ = 3;
    int32 rowHeight_ = 0;
    bool descending_ = false;
    bool sortable_ = true;
    bool toggle_ = false;
    int32 sortColumn_ = 0;
    XSorter* sorter_ = nullptr;
};

// XListView, its rows container, column views and header.
#include "qt/widgets/XListView.h"

#include <QPixmap>
#include <QString>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/XApplication.h"
#include "core/XKeyCodes.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XSorter.h"
#include "core/XString.h"
#include "models/XColorTable.h"
#include "models/XInputState.h"
#include "models/XListViewRules.h"
#include "editions/XQtEdition.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"
#include "qt/views/XViewInput.h"
#include "qt/widgets/XImageScrollBar.h"
#include "qt/widgets/XTextEditView.h"

namespace {

// Shows rows in columns under a strip of titles, built as nested views: the list holds the header,
// the header holds the rows container, and the container holds one tall view per column. The rows
// live in the container's model part, and each column view paints its own slice of them. Vertical
// scrolling moves the container, horizontal scrolling moves the header, and the two scroll bars
// are targeted accordingly. Presses and keys in the rows become selection ranges that pass through
// the list, while presses on the strip resize, move or sort columns. A change of columns, rows or
// size takes effect through Layout, whose steps depend on their order.
const char kImageMarkup[] = ".image=";
// Must equal the length of the marker above: it is both the number of characters compared and the
// offset at which the picture's name starts, so ".image=logo" asks for "logo".
const int kImageMarkupLength = 7;

// The selection colours, read once per process from the colour table.
struct SelectionColors {
    XColor back{172, 156, 87, 255};
    XColor fore{0, 0, 0, 255};
};

// Each colour falls back on its own: a name the table lacks leaves that default in place, whatever
// the other lookup gives. The table must be filled before the first selected cell is drawn, since
// later changes to it are not picked up.
const SelectionColors& Selection() {
    static const SelectionColors colors = [] {
        SelectionColors c;
        XColor found;
        if (GlobalColorTable().GetColor("listSelectedRowBack", found) == kXOk) c.back = found;
        if (GlobalColorTable().GetColor("listSelectedRowFore", found) == kXOk) c.fore = found;
        return c;
    }();
    return colors;
}

// Tests the start of the text without regard to case, so ".IMAGE=logo" counts too. The marker with
// nothing after it also passes, and then an empty name is looked up.
bool HasImageMarkup(const XString& text) {
    return text.Length() >= static_cast<uint32>(kImageMarkupLength) &&
           text.CompareNoCaseN(kImageMarkup, kImageMarkupLength) == 0;
}

}  // namespace

// Paints one cell in the port's current colours, which the caller sets beforehand; that is how a
// column's alternate row shade gets here. The text picks the content: a picture, one of two drawn
// marks, or plain text. The port's colours are kept on entry and put back at the end, so a return
// added in between would leak the selection colours into the next cell.
void DrawListRowCell(XListRow* row, const XRect& cell, XView* view, int column, bool selected, bool dividers) {
    if (!row || !view) return;
    XGraphicsPort* port = view->Port();
    if (!port) return;
    const XColor keptBack = port->BackColor();
    const XColor keptFore = port->ForeColor();
    if (selected) {
        port->SetBackColor(Selection().back);
        port->SetForeColor(Selection().fore);
    }
    port->FillRectColor(&cell, port->BackColor());
    const int height = cell.bottom - cell.top;

    if (row->IsSeparator()) {
        // An etched line across the middle: a dark line with a light one above it.
        XColor dark = port->BackColor();
        dark.AdjustBrightness(-150);
        XColor light = dark;
        light.AdjustBrightness(100);
        const int y = cell.top + height / 2;
        const XColor fore = port->ForeColor();
        port->SetForeColor(dark);
        port->DrawLine(cell.left, y, cell.right, y);
        port->SetForeColor(light);
        port->DrawLine(cell.left, y - 1, cell.right, y - 1);
        port->SetForeColor(fore);
    } else {
        XString text;
        row->GetCellText(column, text);
        if (HasImageMarkup(text)) {
            QPixmap* picture = XResourceManager::Global().ImageByName(text.CStr() + kImageMarkupLength);
            if (picture && !picture->isNull()) {
                // A picture cell is filled a second time, now from the view's colours instead of
                // the port's. This replaces the alternate shade, and a selected picture cell shows
                // the view's fore colour as its ground rather than the selection colour.
                const XColor fill = selected ? view->ForeColor() : view->BackColor();
                const XColor other = selected ? view->BackColor() : view->ForeColor();
                port->FillRectColor(&cell, fill);
                port->SetBackColor(fill);
                port->SetForeColor(other);
                const int w = picture->width();
                const int h = picture->height();
                int x = cell.left;
                // Justification 1 centres the picture; other values leave it at the left edge. In
                // a cell from 100 to 200, a picture 40 wide starts at 100 + (100 - 40) / 2 = 130.
                if (view->Justification() == 1) x = cell.left + (cell.right - cell.left - w) / 2;
                const int y = cell.top + (height - h) / 2;
                // The picture clipped to the cell.
                XRect dst(std::max(x, cell.left), std::max(y, cell.top), std::min(x + w, cell.right),
                          std::min(y + h, cell.bottom));
                if (dst.right > dst.left && dst.bottom > dst.top) {
                    // The source is the clipped target moved back by the picture's origin, so the
                    // picture is cut, not scaled. A picture 40 high in a cell 20 high gets y = top
                    // - 10; the target is the full cell height and the source is the picture's
                    // rows 10 to 30.
                    XRect src(dst.left - x, dst.top - y, dst.right - x, dst.bottom - y);
                    port->DrawImage(picture, &src, &dst);
                }
                if (dividers) port->DrawLine(cell.left, cell.bottom, cell.right, cell.bottom);
            }
        } else if (text == ".renderCircle") {
            const XColor fore = port->ForeColor();
            port->SetForeColor(XColor(255, 0, 0, 255));
            // The circle's box is a quarter of the cell's height, in the top left corner: 6 by 6
            // pixels in a cell 24 high.
            port->FillCircleInRect(XRect(cell.left, cell.top, cell.left + height / 4, cell.top + height / 4), true);
            port->SetForeColor(fore);
        } else if (text == ".renderArrow") {
            const XRect inset(cell.left + 9, cell.top + 10, cell.right - 9, cell.bottom - 10);
            // The smaller side sets the size. A cell 60 by 40 leaves an inset of 42 by 20, hence
            // size 20; a cell 20 high leaves no height at all.
            const int size = std::min(inset.right - inset.left, inset.bottom - inset.top);
            const XColor fore = port->ForeColor();
            port->SetForeColor(XColor(255, 0, 0, 255));
            port->DrawArrow(inset.left + (inset.right - inset.left) / 2, inset.top + (inset.bottom - inset.top) / 2,
                            size, 2);
            port->SetForeColor(fore);
        } else {
            // Half the spare height moves the text box down. Top and bottom both shift, so the box
            // keeps the cell's height: with a cell 20 high and a font 14 high, both move by 3.
            const int d = (height - view->FontHeight()) / 2;
            view->DrawTextInRect(QString::fromUtf8(text.CStr()),
                                 XRect(cell.left + 5, cell.top + d, cell.right, cell.bottom + d));
        }
    }
    if (dividers) port->DrawLine(cell.left, cell.bottom - 1, cell.right, cell.bottom - 1);
    port->SetBackColor(keptBack);
    port->SetForeColor(keptFore);
}

// ---- XListColumnView ----

XListColumnView::XListColumnView(XListScrollContainer* owner, const char* title, int columnIndex)
    : owner_(owner), columnIndex_(columnIndex) {
    SetLabelTranslated(title ? title : "");
}

// Paints just the rows that meet the visible part, since the view itself is millions of pixels
// high. Each row is handed this column as its canvas, together with the flags that DrawCell
// receives; bands past the last row get the plain back colour.
void XListColumnView::Draw() {
    if (!IsShowing() || !owner_) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect v = VisibleBounds(true);
    const int p = owner_->RowPitch();
    if (p <= 0) {
        // Without a pitch there are no bands to compute, and the division below would be by zero.
        FillRectColor(v, BackColor());
        return;
    }
    XListView* list = owner_->List();
    const bool focus = list && list->HasFocus();
    const int first = std::max(0, v.top / p);
    // The height is rounded up to whole rows and counted from the first one, which covers a row
    // cut at either edge. With pitch 20 and 30 to 90 visible, first is 1 and last is 1 + 79 / 20 =
    // 4, the row from 80 to 100.
    const int last = first + (v.bottom - v.top + p - 1) / p;
    for (int r = first; r <= last; ++r) {
        const XRect band(v.left, r * p, v.right, (r + 1) * p);
        // Repeated for each row, because the line after it changes the back colour and drawing the
        // previous row may have changed others.
        ApplyColorsToPort();
        port->SetBackColor((r & 1) ? owner_->AlternateColor() : BackColor());
        if (XListRow* row = owner_->RowAt(r))
            row->Draw(band, *this, columnIndex_, row->selected, row->lit, focus, owner_->Dividers());
        else
            FillRectColor(band, BackColor());
    }
}

// A lit row looks the same as a selected one. The focus flag is accepted but has no effect on the
// drawing here.
void XListColumnView::DrawCell(XListRow* row, const XRect& cell, int column, bool selected, bool lit, bool,
                               bool dividers) {
    DrawListRowCell(row, cell, this, column, selected || lit, dividers);
}

// Catches the second press of a double click before the ordinary press handling. The point is
// first turned into the container's coordinates, where y divided by the pitch gives the row. The
// column passes its own data index, so the list hears the right column even after titles were
// moved.
bool XListColumnView::MouseDown(const XPoint& p, int button) {
    if (button == 1 && IsDoubleClickPending() && owner_ && owner_->List()) {
        XPoint c = p;
        LocalToParentPoint(c);
        if (owner_->List()->RowIndexAt(c) >= 0 && owner_->List()->DoubleClickAt(c, columnIndex_)) return true;
    }
    return XView::MouseDown(p, button);
}

// ---- XListScrollContainer ----

XListScrollContainer::XListScrollContainer(XListView* list) : XListModel(kQtListViewEdition), list_(list) {
    SetLabelTranslated("scrolling container");
}

XListScrollContainer::~XListScrollContainer() = default;

// Fills the ground that shows beside the columns; the rows themselves are painted by the column
// views.
void XListScrollContainer::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    FillRectColor(Bounds(true), BackColor());
}

XRect XListScrollContainer::RowBand(int r) const {
    const int p = RowPitch();
    return XRect(0, r * p, std::max(totalWidth_, Width()), (r + 1) * p);
}

// A row is painted in slices by the column views, so each of them has to be told. The x range is
// the column's own, starting at 0, while y is the same in each column.
void XListScrollContainer::InvalidateRow(int r) {
    const int p = RowPitch();
    for (int32 i = 0; i < columns_.CountItems(); ++i) {
        auto* c = static_cast<XListColumnView*>(columns_.ItemAt(i));
        c->InvalidateRect(XRect(0, r * p, c->Width(), (r + 1) * p));
    }
}

// Returns the new row's index, or -1 when the model refuses it. The row's height is reported
// before the band is worked out, because one pitch serves every row and the band is computed from
// it. A row outside the visible part causes no repaint.
int XListScrollContainer::AddRow(XListRow* row, bool redraw) {
    const int index = XListModel::AddRow(row);
    if (index < 0) return -1;
    RaiseRowHeight(row->Height(FontHeight()));
    if (redraw) {
        const XRect band = RowBand(index);
        const XRect b = Bounds(true);
        if (band.top < b.bottom && band.bottom > b.top) InvalidateRow(index);
    }
    return index;
}

// The list is told last, when rows and selection state are already gone. Listeners get a null row
// here, and -1 for both selection ends.
void XListScrollContainer::RemoveAllRows() {
    DeleteRows();
    ResetSelectionState();
    for (int32 i = 0; i < columns_.CountItems(); ++i) static_cast<XView*>(columns_.ItemAt(i))->Invalidate();
    if (list_) {
        list_->EmitRowSelected(nullptr, false);
        list_->SelectionChanged(-1, -1);
    }
}

// Hands the row over to the caller, who has to delete it, as RemoveSelectedRow does. The result is
// null when nothing was taken.
XListRow* XListScrollContainer::RemoveRowAt(int index, bool redraw) {
    XListRow* row = TakeRowAt(index);
    if (row && redraw) Invalidate();
    return row;
}

void XListScrollContainer::WillSelectRow(int, XListRow* row, bool select) {
    if (list_) list_->EmitRowSelected(row, select);
}

void XListScrollContainer::DidSelectRow(int index, bool select) {
    // A deselected row is reported as -1 for the first value, so listeners can tell it from a
    // selection; the second value is the last selected row in both cases.
    if (list_) list_->SelectionChanged(select ? index : -1, LastSelected());
}

// Anchor and cursor are set to the pressed row before PressCell works out the range to select. The
// second press of a double click stops early and leaves the selection alone. The selection itself
// goes through the list, whose SelectRange adds the repaint and stores the anchor and cursor
// again.
bool XListScrollContainer::MouseDown(const XPoint& p, int) {
    SetFocus(true);
    SetClickedColumn(-1);
    const int pitch = RowPitch();
    const int row = pitch > 0 ? p.y / pitch : -1;
    SetAnchorCursor(row, row);
    if (IsDoubleClickPending()) return true;
    // A press below the last row gives an index past the end: with pitch 20 and five rows, y = 130
    // yields row 6. This flag has to be tested before RowAt is dereferenced below.
    const bool inside = row >= 0 && row < CountRows();
    const int hit = HitPosition(ColumnSpans(), row, row * pitch, p);
    SetClickedColumn(hit);
    // A touch tap on a row already selected, without modifiers, opens it like a double click.
    IViewContainer* host = XView::Container();
    if (inside && host && host->IsTouching() && RowAt(row)->selected && !IsControlDown() && !IsShiftDown() &&
        !IsAltDown()) {
        // The clicked column is a display position, while the list expects a data index, hence the
        // translation. A tap beside the columns counts as column 0.
        if (list_) list_->DoubleClickAt(p, ClickedColumn() >= 0 ? ColumnIndexAt(ClickedColumn()) : 0);
        return true;
    }
    int first = -1;
    int last = -1;
    PressCell(row, hit, IsShiftDown(), IsControlDown(), first, last);
    if (last >= 0 && list_) list_->SelectRange(first, last, true);
    return true;
}

bool XListScrollContainer::MouseMoved(const XPoint&, int) {
    return true;
}

bool XListScrollContainer::MouseUp(const XPoint&, int) {
    // Drops the anchor but keeps the cursor on the row last reached.
    SetAnchorCursor(-1, Cursor());
    SetClickedColumn(-1);
    return true;
}

// KeyStep moves the anchor and cursor in the model and says what happened; this method then
// applies it to the selection and the scroll position. The result tells whether the key was used:
// true for a move or a row removal, false for the rest.
bool XListScrollContainer::KeyDown(int key, int* modifiers) {
    // At least 1, because the page size passed to KeyStep is the height divided by it.
    const int pitch = std::max(1, RowPitch());
    const bool up = key == kXKeyUp || key == kXKeyPageUp;
    const XListKeyStep step = KeyStep(key, modifiers ? *modifiers : 0, Height() / pitch);
    if (step == XListKeyStep::kRemoveRow && list_) {
        list_->RemoveSelectedRow();
        list_->Refresh();
    }
    if (step != XListKeyStep::kMoved) return step == XListKeyStep::kRemoveRow;
    if (list_) list_->SelectRange(Anchor(), Cursor(), true);
    const int start = static_cast<int>(ScrollStart(false));
    const int cursor = Cursor();
    // Scrolls when the cursor has left the view in the direction of travel. With pitch 20 and a
    // start of 60, moving up to row 2 gives 40 < 60, so the list scrolls to that row.
    if (up && cursor * pitch < start) ScrollToRow(cursor, false);
    if (!up && (cursor + 1) * pitch > start + VisibleRowsHeight()) ScrollToRow(cursor, false);
    if (list_) list_->Invalidate();
    return true;
}

void XListScrollContainer::FocusChanged(bool focused) {
    XView::FocusChanged(focused);
    if (list_) list_->EmitActivated(focused);
}

int XListScrollContainer::InsertColumn(const char* title, int width, int alignment, int index, int columnIndex) {
    auto* c = new XListColumnView(this, title, columnIndex);
    // The column is made so tall that adding rows needs no resizing: at pitch 20 it has room for
    // 800,000 rows. Draw limits itself to the visible part.
    c->SetFrame(XRect(0, 0, width - 1, 16000000));
    AddChild(c);
    c->SetJustification(static_cast<uint8>(alignment));
    c->SetBackColor(BackColor());
    c->SetForeColor(ForeColor());
    int position = index;
    // With -1, as Configure passes it, the column goes to the end, and its slot in the column list
    // becomes its entry in the display order.
    if (index < 0 || index >= columns_.CountItems()) {
        position = columns_.CountItems();
        (void)columns_.AddItem(c);  // a pointer list refuses only past its 2 GB limit
    } else {
        (void)columns_.AddItemAt(index, c);  // the index is in range
    }
    order_.push_back(position);
    LayoutColumns();
    return position;
}

// Changes the display order alone. The column views keep their slots and data indices, so the sort
// column and the cell texts stay right after a move.
void XListScrollContainer::MoveColumn(int from, int to) {
    XListViewRules::MoveInOrder(order_, from, to);
    LayoutColumns();
}

std::vector<XListColumnSpan> XListScrollContainer::ColumnSpans(int dx) const {
    return XListViewRules::SpansOf(
        static_cast<int>(order_.size()), [this](int p) { return ColumnViewAt(p); }, dx);
}

// Sets the columns edge to edge in display order: widths 100 and 60 give x = 0 and 100 and a total
// of 160. Their tops follow the scroll offset, so this has to run after a change of widths, order
// or vertical scroll. The total feeds FitContainer, the bars and the horizontal scroll range.
void XListScrollContainer::LayoutColumns() {
    int x = 0;
    for (size_t p = 0; p < order_.size(); ++p) {
        XListColumnView* c = ColumnViewAt(static_cast<int>(p));
        if (!c) continue;
        c->MoveTo(x, ScrollOffset().y);
        x += c->Width();
    }
    totalWidth_ = x;
}

// A position is looked up in two steps: the display order gives the slot, the slot gives the view.
// With the order 2, 0, 1 the leftmost column is the one in slot 2. A position out of range gives
// null.
XListColumnView* XListScrollContainer::ColumnViewAt(int position) const {
    if (position < 0 || position >= static_cast<int>(order_.size())) return nullptr;
    return static_cast<XListColumnView*>(columns_.ItemAt(order_[static_cast<size_t>(position)]));
}

int XListScrollContainer::ColumnIndexAt(int position) const {
    XListColumnView* c = ColumnViewAt(position);
    return c ? c->ColumnIndex() : 0;
}

// Searches by the data index given at insertion, which is independent of where the column is
// shown. With a duplicate index the first slot wins.
XListColumnView* XListScrollContainer::ColumnViewByIndex(int index) const {
    for (int32 i = 0; i < columns_.CountItems(); ++i) {
        auto* c = static_cast<XListColumnView*>(columns_.ItemAt(i));
        if (c->ColumnIndex() == index) return c;
    }
    return nullptr;
}

// Takes a display position, and stores the data index as the sort column so that a later move of
// titles does not change what is sorted.
void XListScrollContainer::SortByColumn(int column, bool toggle) {
    if (!IsSortable() || column < 0) return;
    XListColumnView* c = ColumnViewAt(column);
    // The direction flips when the same column is asked for again with toggle set. Any other
    // request starts ascending: a first click on a title sorts up, a second down, a third up
    // again.
    SetDescending(c && c->ColumnIndex() == SortColumn() && toggle ? !IsDescending() : false);
    if (!c) return;
    SetSortColumn(c->ColumnIndex());
    SortRows();
}

void XListScrollContainer::SortRows() {
    if (!IsSortable() || !ColumnViewByIndex(SortColumn()) || CountRows() == 0) return;
    // Shift held at this moment reverses the order for this one sort, without touching the stored
    // direction. This also applies when the sort comes from the list being shown.
    SortRowsBy(SortColumn(), IsDescending() != IsShiftDown());
    Invalidate();
    for (int32 i = 0; i < columns_.CountItems(); ++i) static_cast<XView*>(columns_.ItemAt(i))->Invalidate();
}

int XListScrollContainer::VisibleRowsHeight() const {
    return Height();
}

// Centred puts the middle of the row in the middle of the view; otherwise the list moves just far
// enough, or not at all. With pitch 20, 100 rows and h = 200, centring row 50 gives 1000 + 10 -
// 100 = 910. Uncentred from the top, row 12 ends at 260, past 200, so the list goes to 240 - 200 +
// 20 = 60.
void XListScrollContainer::ScrollToRow(int row, bool centred) {
    const int p = RowPitch();
    if (p <= 0) return;
    const int n = CountRows();
    const int y = row * p;
    const int h = Height() + 1;
    const int total = p * n;
    if (total <= h) {
        ScrollToPosition(0, false);
        return;
    }
    if (centred) {
        int t = y + p / 2 - h / 2;
        if (t < 0) t = 0;
        if (t >= (p - 1) * n) t = (p - 1) * n;
        t = std::min(t, total - h);
        ScrollToPosition(t, false);
        return;
    }
    const int s = static_cast<int>(ScrollStart(false));
    if (y < s)
        ScrollToPosition(y, false);
    else if (y + p > s + h)
        ScrollToPosition(y - h + p, false);
}

// The scroll offset is the negative of the start: a list scrolled down by 60 has offset -60. The
// container answers for the vertical direction and gives 0 for the horizontal one, which belongs
// to the header.
double XListScrollContainer::ScrollStart(bool horizontal) {
    return horizontal ? 0 : -ScrollOffset().y;
}

double XListScrollContainer::ScrollEnd(bool horizontal) {
    return horizontal ? 0 : ScrollStart(false) + VisibleRowsHeight();
}

double XListScrollContainer::ScrollTotal(bool horizontal) {
    return horizontal ? 0 : static_cast<double>(RowPitch()) * CountRows();
}

// The end of the range is ignored, since the visible amount follows from the view's height.
void XListScrollContainer::SetVisibleRange(double start, double, bool horizontal) {
    if (horizontal) return;
    ScrollToPosition(std::max(0.0, start), false);
}

void XListScrollContainer::ScrollToPosition(double position, bool horizontal) {
    if (horizontal) return;
    int pos = static_cast<int>(position);
    const int total = static_cast<int>(ScrollTotal(false));
    // The end is clamped before the zero. Rows 100 high in a view of 300 first give 100 - 300 =
    // -200, and the next line brings that back to 0; the other way round a short list would start
    // above its first row.
    if (pos + VisibleRowsHeight() > total) pos = total - VisibleRowsHeight();
    pos = std::max(0, pos);
    ScrollTo(ScrollOffset().x, -pos);
    // The column tops are set from the scroll offset, so they are placed again once it has
    // changed.
    LayoutColumns();
    Invalidate();
}

void XListScrollContainer::StepScroll(bool towardsStart, bool horizontal) {
    if (horizontal) return;
    const int p = RowPitch();
    const int s = static_cast<int>(ScrollStart(false));
    if (towardsStart)
        ScrollToPosition(std::max(0, s - p), false);
    else
        ScrollToPosition(std::min(s + p, static_cast<int>(ScrollTotal(false)) - VisibleRowsHeight()), false);
    // ScrollToPosition does not ask the bar to repaint, so a step from the wheel has to do it
    // here.
    if (list_ && list_->VerticalBar()) list_->VerticalBar()->Invalidate();
}

// ---- XListHeaderView ----

XListHeaderView::XListHeaderView(XListView* list) : list_(list), press_(kQtListHeaderEdition) {
    SetLabelTranslated("header_view");
    SetResizeMask(5);
    container_ = new XListScrollContainer(list);
    AddChild(container_);
}

void XListHeaderView::FrameChanged(const XPoint& delta) {
    XView::FrameChanged(delta);
    FitContainer();
    Invalidate();
}

void XListHeaderView::FitContainer() {
    // The rows span every column, so that the columns past the header's right edge come
    // into view when the header scrolls; the horizontal scroll offset carries over.
    const int sx = ScrollOffset().x;
    const int w = std::max(Width(), container_->TotalColumnWidth());
    // With a header 300 wide, columns totalling 500 and a scroll offset of -120, the frame runs
    // from -120 to 380. The bottom is held at the strip's lower edge, so a header shorter than its
    // strip gives an empty frame and not an inverted one.
    container_->SetFrame(XRect(sx, headerHeight_, sx + w, std::max(headerHeight_, Height())));
}

// Paints a title into whatever Port() currently answers, which lets Draw reuse it for the
// offscreen ghost. State 0 is a raised cell, 1 a pressed one with the light and dark edges
// swapped, and 2 the blank stretch after the last column.
void XListHeaderView::DrawTitleCell(const XRect& cell, const QString& title, int alignment, int state, bool arrow) {
    XGraphicsPort* port = Port();
    if (!port) return;
    const XColor b = BackColor();
    XColor light = b;
    light.AdjustBrightness(60);
    XColor dark = b;
    dark.AdjustBrightness(-30);
    XColor fill = b;
    if (state == 1) std::swap(light, dark);
    if (state == 2) {
        fill.AdjustBrightness(-20);
        // With dark equal to the fill, the lower and right edges disappear into the blank stretch.
        dark = fill;
    }
    port->FillRectColor(&cell, fill);
    port->SetForeColor(light);
    port->DrawLine(cell.right - 1, cell.top, cell.left - 1, cell.top);
    port->DrawLine(cell.right - 2, cell.bottom - 4, cell.right - 2, cell.top + 3);
    port->SetForeColor(dark);
    port->DrawLine(cell.right, cell.bottom - 1, cell.left - 1, cell.bottom - 1);
    port->DrawLine(cell.right - 1, cell.bottom - 4, cell.right - 1, cell.top + 3);
    if (state == 2 || title.isEmpty()) return;
    const int fh = Font() ? FontHeight() : 10;
    const int dx = alignment == 0 ? 7 : 2;
    const int dy = (cell.bottom - cell.top - fh) / 2 + 2;
    XRect t(cell.left + dx, cell.top + dy, cell.right - dx, cell.bottom - dy);
    port->SetForeColor(ForeColor());
    // The alignment is the column's, but the text is drawn with the header's own justification,
    // which is therefore borrowed and put back.
    const uint8 kept = Justification();
    SetJustification(static_cast<uint8>(alignment));
    ApplyColorsToPort();
    port->SetForeColor(ForeColor());
    DrawTextInRect(title, t);
    SetJustification(kept);
    if (arrow && list_ && container_->IsSortable()) {
        const int e = fh / 2 - 1;
        const int cx = t.right - 10 - e;
        const int cy = t.top + e;
        XRect textBox = t;
        TextBounds(title, textBox);
        // The arrow is dropped when it would crowd the title. With a font 14 high, e is 6 and the
        // arrow's centre lies 16 left of the text box's right edge; the text has to end more than
        // 10 pixels before that centre.
        if (cx + e < cell.right && cx > textBox.right + 10)
            port->DrawArrow(cx, cy, e, container_->IsDescending() ? 1 : 0);
    }
}

void XListHeaderView::Draw() {
    if (!IsShowing() || headerHeight_ <= 0) return;
    XDrawSession session(this, false);
    if (!Port()) return;
    ApplyColorsToPort();
    // The strip as shown, in the scrolled coordinates the titles are drawn in.
    const XRect shown = Bounds(true);
    FillRectColor(XRect(shown.left, 0, shown.right, headerHeight_), BackColor());
    int right = 0;
    const int n = static_cast<int>(container_->DisplayOrder().size());
    for (int p = 0; p < n; ++p) {
        XListColumnView* c = container_->ColumnViewAt(p);
        const XRect f = c->Frame();
        const XRect cell(f.left, 0, f.right, headerHeight_);
        const int state = (press_.down && p == press_.column) ? 1 : 0;
        DrawTitleCell(cell, c->Label(), c->Justification(), state, c->ColumnIndex() == container_->SortColumn());
        right = f.right;
    }
    // The blank stretch starts where the last column ends, or at 0 without columns.
    if (right < shown.right) DrawTitleCell(XRect(right, 0, shown.right, headerHeight_), QString(), 0, 2, false);
    // The dragged title's ghost: the pressed cell drawn offscreen and laid over the strip
    // at opacity 50 of 255.
    XListColumnView* dragged = press_.dragged ? container_->ColumnViewAt(press_.column) : nullptr;
    const int gw = press_.ghost.right - press_.ghost.left;
    const int gh = press_.ghost.bottom - press_.ghost.top;
    if (dragged && gw > 0 && gh > 0) {
        XPixmapPort* off = XPixmapPort::Create(gw, gh);
        if (off) {
            // Fetched before PushPort, because between push and pop Port() answers the offscreen
            // port. The ghost is then laid onto this one.
            XGraphicsPort* port = Port();
            off->SetFont(port->Font());
            PushPort(off);
            off->Begin();
            DrawTitleCell(XRect(0, 0, gw, gh), dragged->Label(), dragged->Justification(), 1, false);
            off->End();
            PopPort();
            off->SetAlpha(50);
            const XRect src(0, 0, gw, gh);
            port->DrawPort(off, &src, &press_.ghost);
            delete off;
        }
    }
}

// MouseDown asks this method too, so a press starts a resize exactly where the resize cursor is
// given.
int XListHeaderView::CursorAt(const XPoint& p) {
    if (XListViewRules::NearDivider(container_->ColumnSpans(), p.x)) return XListHeaderPress::kResizeCursor;
    return XView::CursorAt(p);
}

bool XListHeaderView::KeyDown(int key, int* modifiers) {
    return list_ ? list_->KeyDown(key, modifiers) : false;
}

// Clicks in the rows give the focus to the container, so it has to be counted along with the
// header's own.
bool XListHeaderView::HasFocus() {
    return XView::HasFocus() || container_->HasFocus();
}

// Takes presses on the strip alone; with no columns, or below the strip, the press goes to the
// base class. What the press means is settled in MouseMoved and MouseUp, which both read press_.
bool XListHeaderView::MouseDown(const XPoint& p, int button) {
    const int n = static_cast<int>(container_->DisplayOrder().size());
    if (n == 0 || p.y < 0 || p.y >= headerHeight_) return XView::MouseDown(p, button);
    SetFocus(true);
    press_.Press(container_->ColumnSpans(), p, CursorAt(p) == XListHeaderPress::kResizeCursor);
    Invalidate();
    return true;
}

bool XListHeaderView::MouseMoved(const XPoint& p, int buttons) {
    if (!press_.down) return XView::MouseMoved(p, buttons);
    if (press_.resizing >= 0) {
        XListColumnView* c = container_->ColumnViewAt(press_.resizing);
        if (!c) return true;
        XRect f = c->Frame();
        int32 width = 0;
        if (!press_.ResizeTo(p, f.left, f.right - f.left, Bounds(true), width)) return true;
        f.right = f.left + width;
        c->SetFrame(f);
        // Needed although Layout places the columns as well: Layout decides on the scroll bars
        // first, and that decision reads the total width updated here.
        container_->LayoutColumns();
        if (list_) {
            list_->Layout();
            list_->Invalidate();
        }
        Invalidate();
        return true;
    }
    if (press_.column >= 0) {
        XListColumnView* c = container_->ColumnViewAt(press_.column);
        if (!c) return true;
        const int w = c->Width();
        const XRect shown = Bounds(true);
        // Keeps the ghost inside the shown strip: with 0 to 300 shown and a column 80 wide, left
        // stays within 0 to 220. The inner max covers a column wider than the strip, where the
        // upper bound would fall below the lower one and std::clamp would be undefined.
        const int left =
            std::clamp(press_.DragLeft(p.x, c->Frame().left), shown.left, std::max(shown.left, shown.right - w));
        // The old place is repainted as well as the new one; otherwise the ghost would leave a
        // trail.
        if (press_.ghost.right > press_.ghost.left) InvalidateRect(press_.ghost);
        press_.ghost = XRect(left, 0, left + w, headerHeight_);
        InvalidateRect(press_.ghost);
        press_.last = p;
    }
    return true;
}

// Release decides between a move, a sort and nothing. The pressed column and the ghost's box are
// still read after that, so Reset has to come last.
bool XListHeaderView::MouseUp(const XPoint& p, int button) {
    int to = -1;
    const XListHeaderRelease release = press_.Release(container_->ColumnSpans(), p.x, to);
    if (release == XListHeaderRelease::kMove) {
        container_->MoveColumn(press_.column, to);
        if (list_) list_->Invalidate();
    } else if (release == XListHeaderRelease::kSort) {
        container_->SortByColumn(press_.column, true);
    }
    if (press_.ghost.right > press_.ghost.left) InvalidateRect(press_.ghost);
    press_.Reset();
    Invalidate();
    return XView::MouseUp(p, button);
}

double XListHeaderView::ScrollStart(bool horizontal) {
    return horizontal ? -ScrollOffset().x : 0;
}

double XListHeaderView::ScrollEnd(bool horizontal) {
    // The header's own width: the part of the list left of a vertical bar and inside the frame.
    return horizontal ? ScrollStart(true) + Width() : 0;
}

double XListHeaderView::ScrollTotal(bool horizontal) {
    // At least the header's width, so the total does not fall below the visible part.
    return horizontal ? std::max(container_->TotalColumnWidth(), Width()) : 0;
}

void XListHeaderView::ScrollToPosition(double position, bool horizontal) {
    if (!horizontal) return;
    // Never past the point where the last column's right edge meets the header's.
    const int last = std::max(0, static_cast<int>(ScrollTotal(true)) - Width());
    // The position is capped at 1e9 before the conversion, since a double too large for int has no
    // defined result. Negative values become 0. With a total of 500 and a width of 300, last is
    // 200.
    const int pos = position > 0 ? std::min(static_cast<int>(std::min(position, 1e9)), last) : 0;
    if (pos == -ScrollOffset().x) return;
    ScrollTo(-pos, ScrollOffset().y);
    Invalidate();
    if (list_ && list_->HorizontalBar()) list_->HorizontalBar()->Invalidate();
}

void XListHeaderView::StepScroll(bool towardsStart, bool horizontal) {
    if (!horizontal) return;
    const int s = static_cast<int>(ScrollStart(true));
    if (towardsStart)
        ScrollToPosition(std::max(0, s - 10), true);
    else
        ScrollToPosition(std::min(s + 10, std::max(0, static_cast<int>(ScrollTotal(true)) - Width())), true);
}

// ---- XListView ----

XListView::XListView() {
    if (XApplication* app = GetApplication()) (void)SetTarget(nullptr, app);  // the application's port is always open
    header_ = new XListHeaderView(this);
    // The header created the container and holds it as a child; the list keeps a plain pointer to
    // it, and SetRows passes the same object to the base part.
    container_ = header_->RowsContainer();
    SetRows(container_);
    AddChild(header_);
}

XListView::~XListView() {
    // Counterpart of ObserveWith in SetParam.
    StopObserving(this);
}

// Columns are made before the rows are read, and colours and fonts are handed down at the end.
// Style words switch their options one way, so configuring again without a word does not undo it.
void XListView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // Each "style" value is one word here.
    const XListViewRules::Style style = XListViewRules::ReadStyle(attrs, kQtListViewEdition);
    if (style.noHeader) noHeader_ = true;
    if (style.attachBottomRight) SetResizeMask(15);
    if (style.drawDividers) container_->SetDividers(true);
    if (style.noSort) container_->SetSortable(false);
    if (style.drawFrame) drawFrame_ = true;
    if (style.toggleSelections) container_->SetToggleSelections(true);
    if (style.noScrollBarImages) useScrollBarImages_ = false;
    if (style.forceHorizScrollBar) forceHorizScrollBar_ = true;
    const char* s = nullptr;
    for (int32 i = 0; attrs.FindString("insertcolumn", &s, i) == kXOk; ++i) {
        const XListTemplate::Column column = XListTemplate::ReadColumn(s);
        int index = ColumnIndexForKey(column.name.CStr());
        // A name without a known index takes the next number, so with the lookup in this class the
        // columns are numbered 0, 1, 2 in template order.
        if (index < 0) index = container_->CountColumns();
        container_->InsertColumn(column.title.CStr(), column.width, column.alignment, -1, index);
        Layout();
        Invalidate();
    }
    XListViewRules::ReadRows(attrs, *container_, [this](XListRow* row) { container_->AddRow(row, false); });
    const XListViewRules::Colors colors = XListViewRules::ReadColors(attrs, BackColor());
    header_->SetBackColor(colors.headerBack);
    header_->SetForeColor(colors.headerFore);
    container_->SetAlternateColor(colors.alternateRows);
    XFont* headerFont = nullptr;
    XListTemplate::Font f;
    if (XListViewRules::ReadHeaderFont(attrs, kQtListViewEdition, f))
        headerFont = XFontRegistry::GetFont(f.face.CStr(), f.size, f.bold, f.italic, f.underline);
    header_->SetFont(headerFont ? headerFont : Font());
    container_->SetBackColor(BackColor());
    container_->SetForeColor(ForeColor());
    container_->SetFont(Font());
    // InsertColumn copied the container's colours before the lines above set the final ones, so
    // the columns are brought up to date here.
    for (int i = 0; i < container_->CountColumns(); ++i) {
        XListColumnView* col = container_->ColumnViewAt(i);
        col->SetBackColor(BackColor());
        col->SetForeColor(ForeColor());
        col->SetFont(Font());
    }
}

// The order matters: strip height and row pitch decide which bars are needed, the bars decide the
// room left for the header, and the column total has to be known before FitContainer uses it. A
// strip height of 0 hides the titles and turns off presses on them.
void XListView::Layout() {
    header_->SetStripHeight(noHeader_ ? 0 : 20);
    container_->RaiseRowHeight(Font() ? FontHeight() : 10);
    CreateScrollBars();
    const bool vertical = vBar_ && !vBar_->IsHidden();
    const bool horizontal = hBar_ && !hBar_->IsHidden();
    const XListViewRules::Parts parts =
        XListViewRules::PlaceParts(Bounds(false), drawFrame_, vertical, vertical ? vBar_->Width() : 0, horizontal,
                                   horizontal ? hBar_->Height() : 0);
    if (vertical) vBar_->SetFrame(parts.vBar);
    if (horizontal) hBar_->SetFrame(parts.hBar);
    header_->SetFrame(parts.header);
    container_->LayoutColumns();
    header_->FitContainer();
    // A narrower total or a wider header may leave the header scrolled past the last column.
    if (horizontal) header_->ScrollToPosition(header_->ScrollStart(true), true);
}

// Makes the bar when it is first needed and afterwards shows or hides the same one. The caller has
// to store the result, since it may be new.
XImageScrollBar* XListView::ShowScrollBar(XImageScrollBar* bar, bool needed, bool horizontal) {
    if (!needed) {
        // Not needed: back to the start and out of sight (kept for later).
        if (bar && !bar->IsHidden()) {
            bar->NotifyTargets();
            bar->SetVisible(false);
        }
        return bar;
    }
    if (!bar) {
        bar = new XImageScrollBar();
        XMessage m(0);
        m.AddRect("frame",
                  horizontal ? XRect(0, 0, std::max(16, Width()), 16) : XRect(0, 0, 16, std::max(16, Height())));
        m.AddBool("horizontal", horizontal);
        if (useScrollBarImages_) {
            m.AddString("style", "useImages");
        } else {
            m.AddBool("buttons", true);
            m.AddColor("forecolor", XColor(220, 220, 220, 255));
            m.AddColor("backcolor", XColor(90, 90, 90, 255));
        }
        bar->Configure(m);
        AddChild(bar);
        if (horizontal)
            bar->AddTarget(header_);
        else
            bar->AddTarget(container_);
    }
    if (bar->IsHidden()) bar->SetVisible(true);
    return bar;
}

// Each bar takes room from the other, so the vertical one may be decided twice. In a list 200 high
// with a strip of 20, nine rows of 20 fit exactly into 180; a horizontal bar 16 high leaves 164,
// and the vertical bar is then shown. The horizontal bar needs no second look, because less width
// cannot make it unnecessary.
void XListView::CreateScrollBars() {
    if (!header_ || !container_) return;
    const int rows = container_->RowPitch() * container_->CountRows();
    const int available = Height() - header_->StripHeight();
    vBar_ = ShowScrollBar(vBar_, rows > available, false);
    // The columns are shown in the list's width less the frame and a vertical bar.
    const int besideRows = (drawFrame_ ? 4 : 0) + ((vBar_ && !vBar_->IsHidden()) ? vBar_->Width() : 0);
    const bool wide = forceHorizScrollBar_ && container_->TotalColumnWidth() > Width() - besideRows;
    hBar_ = ShowScrollBar(hBar_, wide, true);
    // The horizontal bar takes its height from the rows: they may need the vertical bar now.
    if (hBar_ && !hBar_->IsHidden() && (!vBar_ || vBar_->IsHidden()))
        vBar_ = ShowScrollBar(vBar_, rows > available - hBar_->Height(), false);
}

void XListView::FrameChanged(const XPoint& delta) {
    XView::FrameChanged(delta);
    Layout();
    Invalidate();
}

void XListView::Attached() {
    XView::Attached();
    Layout();
}

void XListView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    FillRectColor(Bounds(true), BackColor());
    DrawFrame3D(Bounds(true), drawFrame_ ? 0x10028 : 0x20);
}

bool XListView::KeyDown(int key, int* modifiers) {
    return container_->KeyDown(key, modifiers);
}

void XListView::SetFocus(bool focus) {
    XView::SetFocus(focus);
}

// True while the focus is anywhere in the list. The columns pass this on to their rows when
// drawing.
bool XListView::HasFocus() {
    return XView::HasFocus() || header_->HasFocus();
}

// Refresh does nothing while the list is hidden, so the layout and the sorting are caught up when
// it is shown.
void XListView::SetVisible(bool show) {
    XView::SetVisible(show);
    if (show) {
        Refresh();
        container_->SortRows();
    }
}

bool XListView::MouseWheel(const XPoint&, int delta) {
    // One row per wheel event, whatever the size of delta; a positive delta goes towards the
    // start.
    container_->StepScroll(delta > 0, false);
    return true;
}

void XListView::SelectionChanged(int first, int last) {
    NoteSelection(first, last);
    emit SelChanged(first, last);
}

void XListView::Refresh() {
    if (IsHidden()) return;
    Layout();
    Invalidate();
}

// Removes the first selected row and stops there, even if more are selected. Refresh then lays out
// again, as the vertical bar may no longer be needed.
void XListView::RemoveSelectedRow() {
    for (int i = 0; i < container_->CountRows(); ++i) {
        if (container_->RowAt(i)->selected) {
            delete container_->RemoveRowAt(i, true);
            break;
        }
    }
    Refresh();
}

// The point is in the rows' coordinates, as RowIndexAt expects. It returns true in every case,
// which makes the column view treat the press as used up.
bool XListView::DoubleClickAt(XPoint point, int column) {
    const int row = RowIndexAt(point);
    SendDoubleClick(row, column);
    emit DoubleClicked(RowAt(row), column);
    return true;
}

int XListView::ColumnIndexForKey(const char*) {
    return -1;
}

void XListView::SetParam(XParam* param) {
    ObserveWith(this, param);
}

void XListView::FocusRows() {
    container_->SetFocus(true);
}

// Pass false for refresh when adding many rows and call Refresh once afterwards, which spares a
// layout per row.
int XListView::AddRow(XListRow* row, bool refresh) {
    const int index = container_->AddRow(row, false);
    if (refresh) Refresh();
    return index;
}

void XListView::RemoveAllRows() {
    container_->RemoveAllRows();
    Refresh();
}

int XListView::RowIndexOf(XListRow* row) const {
    return container_->IndexOfRow(row);
}

int XListView::RowIndexAt(XPoint p) const {
    const int pitch = container_->RowPitch();
    // A negative y needs its own test: -5 / 20 truncates to 0 and would name the first row.
    if (pitch <= 0 || p.y < 0) return -1;
    const int r = p.y / pitch;
    return r < container_->CountRows() ? r : -1;
}

XListRow* XListView::RowAtPoint(XPoint p) const {
    return RowAt(RowIndexAt(p));
}

XResult XListView::GetSelectedRows(XObjectList* out) const {
    if (!out) return kXErrMissing;
    out->MakeEmpty();
    return container_->AppendSelectedRows(out);
}

// The visible flag is off while the rows change and is then put back to its earlier value,
// followed by a single repaint. First becomes the anchor and last the cursor, so a later range can
// start from them. An empty list is left untouched.
void XListView::SelectRange(int first, int last, bool exclusive) {
    if (container_->CountRows() == 0) return;
    const bool was = SetVisibleFlag(false);
    container_->SelectRange(first, last, exclusive);
    SetVisibleFlag(was);
    container_->SetAnchorCursor(first, last);
    Invalidate();
}

void XListView::SortByColumn(int column, bool toggle) {
    container_->SortByColumn(column, toggle);
}
void XListView::ScrollToRow(int row, bool centred) {
    container_->ScrollToRow(row, centred);
}

bool XListView::IsTimeColumn(int, XListRow*) {
    return false;
}

void XListView::EditRowCell(XListRow* row, int column) {
    EditCell(RowIndexOf(row), column);
}

// Places the shared editor over a cell, in the list's coordinates. It does nothing without the
// row, the column or an editor, or while another edit is open; editing_ stays 1 until
// MessageReceived hears that the edit has finished.
void XListView::EditCell(int row, int column) {
    XListRow* r = RowAt(row);
    XListColumnView* c = container_->ColumnViewByIndex(column);
    if (!r || !c || !editor_ || editing_ != 0) return;
    const int p = container_->RowPitch();
    XRect cf = c->Frame();
    XPoint origin(cf.left, 0);
    // Two conversions, since the column's frame is in the container's coordinates: the first leads
    // to the header's, the second to the list's.
    c->Parent()->LocalToParentPoint(origin);
    header_->LocalToParentPoint(origin);
    const XRect cr = container_->Frame();
    // The vertical place is summed by hand. With the header at 0, the container at 20, pitch 20,
    // row 5 and a scroll offset of -40, the top is 0 + 20 + 100 - 40 = 80.
    const int top = header_->Frame().top + cr.top + row * p + container_->ScrollOffset().y;
    XRect cell(origin.x, top, origin.x + c->Width(), top + p);
    const int limit = (vBar_ && !vBar_->IsHidden()) ? vBar_->Frame().left : Width();
    // Stops the editor at the vertical bar, or at the list's edge, when the column runs on beyond
    // it.
    cell.right = std::min(cell.right, limit);
    editedColumn_ = column;
    editing_ = 1;
    XString text;
    r->GetCellText(column, text);
    XMessage m = XListViewRules::CellEditorMessage(cell, text.CStr(), text.CStr(), XColor(255, 255, 255, 255),
                                                   XColor(50, 50, 50, 255), IsTimeColumn(column, r));
    m.AddColor("hilitebackcolor", XColor(80, 80, 80, 255));
    m.AddColor("hiliteforecolor", XColor(80, 80, 80, 255));
    editor_->Configure(m);
    if (Font()) editor_->SetFont(Font());
    (void)editor_->SetTarget(this, nullptr);  // editing happens attached: the looper is there
    editor_->SelectAll();
    AddChild(editor_);
    editor_->SetVisible(true);
    IdleUpdate();
    editor_->SetFocus(true);
}

void XListView::MessageReceived(XMessage* message) {
    if (message && message->what == kXMsgEditFinished) {
        void* view = nullptr;
        // Reacts to the list's own editor alone; the same message from another view goes to the
        // base class. Clearing editing_ lets EditCell start again, and the focus returns to the
        // rows so that keys move the selection.
        if (message->FindPointer("texteditview", &view) == kXOk && view && view == editor_) {
            editing_ = 0;
            FocusRows();
            return;
        }
    }
    XView::MessageReceived(message);
}

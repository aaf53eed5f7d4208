// XListView on JUCE: the list, its rows container, column views and header.
#include "juce/widgets/XListView.h"

#include <algorithm>
#include <cmath>

#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XParam.h"
#include "models/XInputState.h"
#include "models/XListViewRules.h"
#include "editions/XJuceEdition.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/widgets/XImageScrollBar.h"

// Builds a multi-column list from nested views: the list holds a header view, the header view
// holds the rows container, and the container holds one tall view per column. Rows and selection
// live in the container's model, and the column views paint them. A vertical scroll shifts the
// column views inside the container, while a horizontal scroll shifts the container inside the
// header view, so titles and cells move together. LayoutChildren settles the scroll bars first and
// then places header, container and columns. Presses and keys change the model through the
// container, and the list reports the result through its signals.
inline namespace juce_edition {

namespace {

// The text flags of a cell: vertically centred, with the column's justification.
constexpr int32 kCellTextFlags = 160;

// A row as the look-and-feel reads it.
class PaintedRow : public XPaintedListRow {
public:
    // Borrows the row for one drawing call; it neither copies nor deletes it.
    explicit PaintedRow(XListRow* row) : row_(row) {}
    bool IsSeparator() const override { return row_->IsSeparator(); }
    XString CellText(int32 column) const override {
        XString text;
        row_->GetCellText(column, text);
        return text;
    }

private:
    XListRow* row_;
};

// Gives -1 when there is no view or no font; callers hand that value on to the row height
// functions unchanged.
int32 FontHeightOf(XView* view) {
    XFont* font = view ? view->Font() : nullptr;
    return font ? static_cast<int32>(std::lround(font->Height())) : -1;
}

// JUCE justification of a template alignment: 0 left, 1 centre, 2 right.
uint8 JustificationOf(int32 alignment) {
    // Every value other than 1 and 2 falls back to left.
    return alignment == 1 ? kXJustifyCentre : alignment == 2 ? kXJustifyRight : kXJustifyLeft;
}

}  // namespace

// ---- XListColumnView ----

XListColumnView::XListColumnView(XListScrollContainer* owner, const char* title, int32 columnIndex, const XRect& frame)
    : XView(frame), owner_(owner), columnIndex_(columnIndex) {
    // A null title becomes an empty label, so the header has a string to draw.
    SetLabelText(XString(title ? title : ""));
}

// Draw receives only a port, so the clip is kept in paintArea_ while the base paints. It is
// emptied afterwards, which makes a Draw from outside paint() fall back to the visible bounds.
void XListColumnView::paint(juce::Graphics& g) {
    const juce::Rectangle<int> clip = g.getClipBounds().getIntersection(getLocalBounds());
    paintArea_ = XRect(clip.getX(), clip.getY(), clip.getRight(), clip.getBottom());
    XView::paint(g);
    paintArea_ = XRect(0, 0, 0, 0);
}

// Paints just the bands that touch the area. With a pitch of 20 and an area from 50 to 150, first
// is 50 / 20 = 2 and last is 2 + 119 / 20 = 7, so the bands cover 40 to 160. The extra band makes
// up for a first row that is partly cut off.
void XListColumnView::Draw(XGraphicsPort* port) {
    if (!port || !isVisible() || !owner_) return;
    SetupPort(port);
    XRect area = paintArea_.Width() > 0 && paintArea_.Height() > 0 ? paintArea_ : VisibleBounds();
    const int p = owner_->RowPitch();
    // Without a positive pitch the divisions below have no meaning, so the area is filled plainly.
    if (p <= 0) {
        port->FillRectColor(area, BackColor());
        return;
    }
    XListView* list = owner_->List();
    const bool focus = list && list->HasFocus();
    const int first = std::max(0, area.top / p);
    const int last = first + (area.Height() + p - 1) / p;
    // Set for the length of the loop, because DrawCell takes its port from here when it is called
    // for a row.
    port_ = port;
    for (int r = first; r <= last; ++r) {
        const XRect band(0, r * p, Width(), (r + 1) * p);
        SetupPort(port);
        // The stripe follows the row index, so it moves with the rows while scrolling and goes on
        // through the empty bands after the last row.
        port->SetBackColor((r & 1) ? owner_->AlternateRowColor() : BackColor());
        port->SetTextFlags(kCellTextFlags | alignment_);
        if (XListRow* row = owner_->RowAt(r))
            row->Draw(band, *this, columnIndex_, row->selected, row->lit, focus, owner_->DrawDividers());
        else
            port->FillRectColor(band, port->BackColor());
    }
    port_ = nullptr;
}

// Works only while Draw runs, since port_ is null at other times. The wrapper around the row lives
// on the stack, so the look-and-feel must not keep its address.
void XListColumnView::DrawCell(XListRow* row, const XRect& cell, int column, bool selected, bool lit, bool focus,
                               bool dividers) {
    XLookAndFeel* style = GuiStyle();
    if (!row || !port_ || !style) return;
    PaintedRow painted(row);
    style->DrawListRow(&painted, cell, port_, column, selected, lit, focus, dividers);
}

// The scroll offset moves the whole column view, so p.y already counts from the top of row 0 and
// needs no correction. The second press of a double click goes to the list if it hits a row; other
// presses take the base view's path.
bool XListColumnView::MouseDown(const XPoint& p, int32 button) {
    if (button == 1 && IsDoubleClickPending() && owner_ && owner_->List() && owner_->RowIndexAtY(p.y) >= 0)
        return owner_->List()->DoubleClickAt(p, columnIndex_);
    return XView::MouseDown(p, button);
}

// ---- XListScrollContainer ----

XListScrollContainer::XListScrollContainer(XListView* list) : XListModel(kJuceListViewEdition), list_(list) {
    SetName("scrolling container");
    SetLabelText(XString("scrolling container"));
    setWantsKeyboardFocus(true);
}

void XListScrollContainer::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    SetupPort(port);
    port->FillRectColor(XRect(0, 0, Width(), Height()), BackColor());
}

// Returns the new index, or -1 if the model refuses the row. The row's height is handed in before
// RowPitch() is read, because it can change the pitch. With pitch 20, offset -100 and height 200,
// row 4 ends at 0 and is not repainted, while rows 5 to 14 are.
int XListScrollContainer::AddRow(XListRow* row, bool redraw) {
    const int index = XListModel::AddRow(row);
    if (index < 0) return -1;
    RaiseRowHeight(row->Height(FontHeightOf(this)));
    if (redraw) {
        const int p = RowPitch();
        const int top = index * p + ScrollOffset().y;
        if (top < Height() && top + p > 0) InvalidateRow(index);
    }
    return index;
}

// The rows are deleted before the signals go out, so a listener must not touch row pointers it has
// kept. A null row with false tells listeners that the whole selection is gone. The scroll offset
// stays as it is until LayoutChildren pulls it back into range.
void XListScrollContainer::RemoveAllRows() {
    DeleteRows();
    ResetSelectionState();
    for (XListColumnView* c : columns_) c->InvalidateBounds();
    if (list_) {
        list_->RowSelected.Emit(nullptr, false);
        list_->SelectionChanged(-1, -1);
    }
}

// The container owns its rows: the one taken out of the model is deleted here. If there is none at
// the index, nothing is signalled. Otherwise the list is told what remains of the selection, even
// if the removed row was not part of it.
bool XListScrollContainer::RemoveRow(int index, bool redraw) {
    XListRow* row = TakeRowAt(index);
    if (!row) return false;
    delete row;
    if (redraw) InvalidateBounds();
    if (list_) list_->SelectionChanged(FirstSelected(), LastSelected());
    return true;
}

// The rectangles are in column coordinates, where row r starts at r * pitch whatever the scroll
// offset is.
void XListScrollContainer::InvalidateRow(int r) {
    const int p = RowPitch();
    for (XListColumnView* c : columns_) c->InvalidateRect(XRect(0, r * p, c->Width(), (r + 1) * p));
}

// Skips rows outside the visible height. The product is taken in 64 bits, since index 150,000,000
// at pitch 20 gives 3,000,000,000, which is too large for int32.
void XListScrollContainer::InvalidateRowBand(int index) {
    const int64 p = RowPitch();
    const int64 top = index * p + ScrollOffset().y;
    if (top < Height() && top + p > 0) InvalidateRow(index);
}

void XListScrollContainer::WillSelectRow(int, XListRow* row, bool select) {
    if (list_) list_->RowSelected.Emit(row, select);
}

// Deselecting a row sends no SelectionChanged from here; the RowSelected signal still carries
// false for it.
void XListScrollContainer::DidSelectRow(int index, bool select) {
    if (select && list_) list_->SelectionChanged(index, LastSelected());
}

// ---- columns ----

int XListScrollContainer::InsertColumn(const char* title, int width, uint8 justification, int position) {
    // A new column may have width 0; the minimum column width applies in SetColumnWidth, not here.
    width = std::clamp(width, 0, XListTemplate::kMaxColumnWidth);
    // Index 0 is provisional and is replaced by the renumbering below. The view is made far taller
    // than the container, so that a vertical scroll is just a move of this view.
    auto* c = new XListColumnView(this, title, 0, XRect(0, 0, width, 16000000));
    AddChild(c);
    c->SetBackColor(BackColor());
    c->SetForeColor(ForeColor());
    c->SetFont(FontPointer());
    c->SetGuiStyle(list_ ? list_->GuiStyle() : nullptr);
    // A position outside the existing columns, such as -1, appends.
    int index = int(columns_.size());
    if (position >= 0 && position < index) index = position;
    columns_.insert(columns_.begin() + index, c);
    for (size_t i = 0; i < columns_.size(); ++i) columns_[i]->SetColumnIndex(int32(i));
    // Indices are creation positions: the ones after an insertion move up by one.
    for (int32& o : order_)
        if (o >= index) ++o;
    // The new column is shown at the right end, whatever its index. With order {2, 0, 1} and an
    // insertion at index 1, the loop gives {3, 0, 2} and this line makes it {3, 0, 2, 1}.
    order_.push_back(index);
    c->SetAlignment(justification);
    PlaceColumns();
    return index;
}

// Looks up by creation index. ColumnViewAt takes a display position and goes through order_; the
// two differ once a column was moved or inserted before others.
XListColumnView* XListScrollContainer::ColumnAt(int index) const {
    return index >= 0 && index < int(columns_.size()) ? columns_[size_t(index)] : nullptr;
}

XListColumnView* XListScrollContainer::ColumnViewAt(int position) const {
    if (position < 0 || position >= int(order_.size())) return nullptr;
    const int32 index = order_[size_t(position)];
    return index >= 0 && index < int(columns_.size()) ? columns_[size_t(index)] : nullptr;
}

// Lets SortRows check that the sort column is a column that exists.
bool XListScrollContainer::HasColumnIndex(int index) const {
    for (const XListColumnView* c : columns_)
        if (c->ColumnIndex() == index) return true;
    return false;
}

// Takes a display position. The columns are placed again afterwards because those to the right
// must shift by the change in width.
void XListScrollContainer::SetColumnWidth(int position, int width) {
    XListColumnView* c = ColumnViewAt(position);
    if (!c) return;
    const XRect f = c->Frame();
    c->SetFrame(XRect(f.left, f.top,
                      f.left + std::clamp(width, XListHeaderPress::kMinColumnWidth, XListTemplate::kMaxColumnWidth),
                      f.bottom));
    PlaceColumns();
}

int XListScrollContainer::ColumnWidth(int position) const {
    const XListColumnView* c = ColumnViewAt(position);
    return c ? c->Width() : 0;
}

// Only the display order changes. Each column keeps its index, so cell texts and the sort column
// still refer to the same data.
void XListScrollContainer::MoveColumn(int from, int to) {
    XListViewRules::MoveInOrder(order_, from, to);
    PlaceColumns();
}

// The result is in display order. The header passes the container's left edge as dx to get spans
// in its own coordinates; the container's own mouse code leaves it out.
std::vector<XListColumnSpan> XListScrollContainer::ColumnSpans(int dx) const {
    return XListViewRules::SpansOf(
        int(order_.size()), [this](int p) { return ColumnViewAt(p); }, dx);
}

// Lays the columns side by side in display order: widths 100, 50 and 80 start at 0, 100 and 150
// and give a total of 230. The sum runs in 64 bits and is capped, so that many wide columns can't
// overflow a coordinate. The scroll offset goes into the places but not into totalWidth_, which
// decides on the horizontal bar.
void XListScrollContainer::PlaceColumns() {
    int64 x = 0;
    for (size_t p = 0; p < order_.size(); ++p) {
        XListColumnView* c = ColumnViewAt(int(p));
        if (!c) continue;
        const int32 left = int32(std::min<int64>(x, XListTemplate::kMaxTotalWidth));
        c->MoveTo(left + ScrollOffset().x, ScrollOffset().y);
        x += c->Width();
    }
    totalWidth_ = int32(std::min<int64>(x, XListTemplate::kMaxTotalWidth));
}

// ---- sorting ----

void XListScrollContainer::SortByColumn(int position, bool toggle) {
    if (!IsSortable() || position < 0) return;
    XListColumnView* c = ColumnViewAt(position);
    if (!c) return;
    // Must come before SetSortColumn, because it compares with the previous sort column. The same
    // column with toggle flips the direction; any other case starts ascending.
    SetDescending(c->ColumnIndex() == SortColumn() && toggle ? !IsDescending() : false);
    SetSortColumn(c->ColumnIndex());
    SortRows();
}

void XListScrollContainer::SortRows() {
    // A sort column that matches no column view leaves the rows in their present order.
    if (!IsSortable() || !HasColumnIndex(SortColumn()) || CountRows() == 0) return;
    SortRowsBy(SortColumn(), IsDescending());
    InvalidateBounds();
    for (XListColumnView* c : columns_) c->InvalidateBounds();
}

// ---- the mouse ----

bool XListScrollContainer::MouseDown(const XPoint& p, int32 button) {
    if (button != 1) return XScrolledView::MouseDown(p, button);
    SetFocus(true);
    const int pitch = RowPitch();
    // p is in container coordinates, so the offset is taken out first: y 50 with offset -100 and
    // pitch 20 gives 150 / 20 = row 7. The result may lie past the last row.
    const int row = pitch > 0 ? (p.y - ScrollOffset().y) / pitch : -1;
    SetAnchorCursor(row, row);
    mouseDown_ = true;
    SetClickedColumn(-1);
    // The second press of a double click still takes the focus and sets the anchor, but leaves the
    // selection alone.
    if (IsDoubleClickPending()) return true;
    // The fourth argument's neighbour, row * pitch plus the offset, is the top of the pressed band
    // in container coordinates.
    const int hit = HitPosition(ColumnSpans(), row, row * pitch + ScrollOffset().y, p);
    int first = -1;
    int last = -1;
    // Both ends start at -1, and a last that is still negative means there is no range to select.
    PressCell(row, hit, IsShiftDown(), IsControlDown(), first, last);
    if (last >= 0 && list_) list_->SelectRange(first, last, true);
    return true;
}

// Moves are taken and ignored, so dragging over the rows does not extend the selection.
bool XListScrollContainer::MouseMoved(const XPoint&, int32) {
    return true;
}

bool XListScrollContainer::MouseUp(const XPoint&, int32) {
    mouseDown_ = false;
    return true;
}

// One event moves one row, however large delta is; a positive delta goes towards the first row.
bool XListScrollContainer::MouseWheel(const XPoint&, int32 delta) {
    if (delta == 0) return false;
    Step(delta > 0, false);
    return true;
}

// The page size handed to KeyStep is the number of whole rows that fit: height 210 at pitch 20
// gives 10. The divisor is at least 1, so a zero pitch can't divide by zero.
bool XListScrollContainer::KeyDown(int32 key, int32 modifiers) {
    // Enter's activation holds nothing here: like every key the rows do not take, it passes on.
    const XListKeyStep step = KeyStep(key, modifiers, Height() / std::max(1, RowPitch()));
    if (step == XListKeyStep::kRemoveRow && list_) {
        list_->RemoveCurrentRow();
        list_->Refresh();
    }
    // Of the steps that moved nothing, only a removal counts as handled; other keys return false
    // so that they can pass on.
    if (step != XListKeyStep::kMoved) return step == XListKeyStep::kRemoveRow;
    // The list's SelectRange stores the same pair as anchor and cursor again, so Cursor() below
    // still names the row that the key moved to.
    if (list_) list_->SelectRange(Anchor(), Cursor(), true);
    ScrollToRow(Cursor(), false);
    if (list_) list_->InvalidateBounds();
    return true;
}

void XListScrollContainer::FocusChanged(bool focused) {
    XScrolledView::FocusChanged(focused);
    if (list_) list_->WasActivated.Emit(focused);
}

// ---- scrolling ----

void XListScrollContainer::ScrollToRow(int index, bool centre) {
    // Without centre the view moves as little as possible. With pitch 20, height 200 and position
    // 100, row 3 lies above and gives position 60, row 15 ends at 320 and gives 120, and row 10
    // needs no move.
    const int p = RowPitch();
    if (p <= 0) return;
    const int64 total = int64(p) * CountRows();
    const int h = Height();
    // When all rows fit, the only valid position is the start.
    if (total <= h) {
        SetPosition(0, false);
        return;
    }
    const int64 y = int64(index) * p;
    if (centre) {
        // Puts the middle of the row at the middle of the view: row 15 gives 300 + 10 - 100 = 210.
        // SetPosition corrects values beyond either end.
        SetPosition(double(y + p / 2 - h / 2), false);
        return;
    }
    const double s = Position(false);
    if (y < s)
        SetPosition(double(y), false);
    else if (y + p > s + h)
        SetPosition(double(p > h ? y : y + p - h), false);
}

// The offset is zero or negative as the rows move up, so the position is its negation. The
// container answers 0 for horizontal questions, because the header view does the sideways
// scrolling.
double XListScrollContainer::Position(bool horizontal) {
    return horizontal ? 0.0 : -double(ScrollOffset().y);
}

double XListScrollContainer::VisibleEnd(bool horizontal) {
    return horizontal ? 0.0 : Position(false) + Height();
}

// Multiplied as double, so a long list does not overflow an int.
double XListScrollContainer::Extent(bool horizontal) {
    return horizontal ? 0.0 : double(RowPitch()) * CountRows();
}

// Keeps the position between 0 and the point where the last row touches the bottom. The cap of
// 2.0e9 keeps the conversion within int32, whose largest value is 2,147,483,647. Asking for the
// present position does nothing, so no repaint follows.
void XListScrollContainer::SetPosition(double position, bool horizontal) {
    if (horizontal) return;
    const double last = std::max(0.0, Extent(false) - Height());
    const int32 to = int32(std::clamp(position, 0.0, std::min(last, 2.0e9)));
    if (to == -ScrollOffset().y) return;
    ScrollTo(ScrollOffset().x, -to);
}

void XListScrollContainer::Step(bool backward, bool horizontal) {
    if (horizontal) return;
    const double s = Position(false);
    SetPosition(backward ? s - RowPitch() : s + RowPitch(), false);
    // SetPosition does not repaint the vertical bar, so a step does it here. The bar is null until
    // the list first needs one.
    if (list_ && list_->VerticalBar()) list_->VerticalBar()->InvalidateBounds();
}

// ---- XListHeaderView ----

XListHeaderView::XListHeaderView(XListView* list)
    : XScrolledView(XRect(0, 0, 1, 1)), list_(list), press_(kJuceListHeaderEdition) {
    SetName("header_view");
    SetLabelText(XString("header_view"));
    SetResizeMask(5);
    // The container is made here but deleted by the list's destructor, which takes the tree apart
    // from the columns outwards.
    container_ = new XListScrollContainer(list);
    AddChild(container_);
}

// The container is at least as wide as this view, and wider when the columns need it. For a 300 by
// 200 view with 500 of columns, a title strip of 20 and a scroll of 50, its frame runs from (-50,
// 20) to (450, 200). The lower limit on the bottom edge prevents a negative height in a very low
// view.
void XListHeaderView::PlaceContainer() {
    const int32 x = ScrollOffset().x;
    const int32 w = std::max(Width(), container_->TotalColumnsWidth());
    container_->SetFrame(XRect(x, headerHeight_, x + w, std::max(headerHeight_, Height())));
    container_->PlaceColumns();
    InvalidateBounds();
}

void XListHeaderView::SizeChanged(int32 dw, int32 dh) {
    XScrolledView::SizeChanged(dw, dh);
    PlaceContainer();
}

// The column's frame is relative to the container, so adding the container's left edge gives
// header coordinates with the horizontal scroll included. An unknown position gives an empty
// rectangle.
XRect XListHeaderView::TitleCell(int position) const {
    const XListColumnView* c = container_->ColumnViewAt(position);
    if (!c) return XRect(0, 0, 0, 0);
    const XRect f = c->Frame();
    const int32 left = container_->Frame().left + f.left;
    return XRect(left, 0, left + f.Width(), headerHeight_);
}

void XListHeaderView::Draw(XGraphicsPort* port) {
    if (!port || !isVisible() || headerHeight_ < 1) return;
    XLookAndFeel* style = GuiStyle();
    SetupPort(port);
    if (!port->Font() || !style) return;
    port->FillRectColor(XRect(0, 0, Width(), Height()), XColor(0, 0, 0, 255));
    const bool sortable = container_->IsSortable();
    // Stays 0 when there are no columns, so the filler below then covers the full width.
    int32 right = 0;
    for (int p = 0; p < container_->CountColumns(); ++p) {
        XListColumnView* c = container_->ColumnViewAt(p);
        const XRect cell = TitleCell(p);
        SetupPort(port);
        port->SetTextFlags(kCellTextFlags | c->Alignment());
        // The title being pressed is drawn in state 2, the others in state 0; the filler after the
        // last column uses state 3.
        const int32 state = (press_.down && p == press_.column) ? 2 : 0;
        style->DrawListHeader(port, c->Label().CStr(), cell, sortable && c->ColumnIndex() == container_->SortColumn(),
                              state, container_->IsDescending());
        right = cell.right;
    }
    if (right < Width()) {
        SetupPort(port);
        style->DrawListHeader(port, "", XRect(right, 0, Width(), headerHeight_), false, 3, false);
    }
    // The dragged title, drawn again at the drag position at alpha 150.
    XListColumnView* dragged = press_.dragged ? container_->ColumnViewAt(press_.column) : nullptr;
    if (dragged && press_.ghost.Width() > 0 && press_.ghost.Height() > 0) {
        XPixmapPort ghost(press_.ghost.Width(), press_.ghost.Height());
        SetupPort(&ghost);
        ghost.SetTextFlags(kCellTextFlags | dragged->Alignment());
        style->DrawListHeader(&ghost, dragged->Label().CStr(), XRect(0, 0, press_.ghost.Width(), press_.ghost.Height()),
                              false, 2, false);
        ghost.Flush();
        // The pixels are copied and converted to ARGB because multiplyAllAlphas needs an alpha
        // channel. Copying a juce::Image object alone shares its pixels, so the fading below works
        // on this copy and not on the port's image.
        const XImage image(ghost.Image().createCopy().convertedToFormat(juce::Image::ARGB));
        juce::Image faded = image.JuceImage();
        faded.multiplyAllAlphas(150.0f / 255.0f);
        const XImage shown(faded);
        port->DrawImage(&shown, press_.ghost);
    }
}

// MouseDown uses the same test, so a press starts a resize exactly where the resize cursor shows.
int32 XListHeaderView::CursorAt(const XPoint& p) {
    if (p.y < 0 || p.y >= headerHeight_) return 0;
    return XListViewRules::NearDivider(container_->ColumnSpans(container_->Frame().left), p.x)
               ? XListHeaderPress::kResizeCursor
               : 0;
}

// A press on a title moves the focus to this view, so keys are handed to the rows from here.
bool XListHeaderView::KeyDown(int32 key, int32 modifiers) {
    return container_->KeyDown(key, modifiers);
}

bool XListHeaderView::MouseDown(const XPoint& p, int32 button) {
    const int n = container_->CountColumns();
    // Presses below the title strip, with another button or without columns take the base view's
    // path and start no title press.
    if (button != 1 || n == 0 || p.y < 0 || p.y >= headerHeight_) return XScrolledView::MouseDown(p, button);
    press_.Press(container_->ColumnSpans(container_->Frame().left), p, CursorAt(p) == XListHeaderPress::kResizeCursor);
    SetFocus(true);
    InvalidateBounds();
    return true;
}

bool XListHeaderView::MouseMoved(const XPoint& p, int32 button) {
    if (!press_.down) return XScrolledView::MouseMoved(p, button);
    // A resize takes precedence over dragging a title.
    if (press_.resizing >= 0) {
        XListColumnView* c = container_->ColumnViewAt(press_.resizing);
        if (!c) return true;
        const XRect cell = TitleCell(press_.resizing);
        int32 width = 0;
        // If the press does not yield a new width, nothing changes and the move is reported as not
        // handled.
        if (!press_.ResizeTo(p, cell.left, c->Width(), XRect(0, 0, Width(), Height()), width)) return false;
        container_->SetColumnWidth(press_.resizing, width);
        PlaceContainer();
        if (list_) {
            // The new total may make the horizontal bar necessary or needless, so the whole list
            // is laid out again.
            list_->LayoutChildren();
            list_->InvalidateBounds();
        }
        InvalidateBounds();
        return true;
    }
    if (press_.column >= 0) {
        const XRect cell = TitleCell(press_.column);
        const int32 w = cell.Width();
        // The ghost is cut at both edges of the view. In a view 300 wide, an 80 wide title dragged
        // to 250 gets a ghost from 250 to 300. Beyond the right edge its width becomes 0, not
        // negative.
        const int32 left = std::max(0, press_.DragLeft(p.x, cell.left));
        const int32 right = std::min(left + w, Width());
        // The old ghost's area must be repainted before its rectangle is overwritten, or its
        // picture would stay on screen.
        if (press_.ghost.Width() > 0) InvalidateRect(press_.ghost);
        press_.ghost = XRect(left, 0, std::max(left, right), headerHeight_);
        InvalidateRect(press_.ghost);
        press_.last = p;
    }
    return true;
}

bool XListHeaderView::MouseUp(const XPoint& p, int32 button) {
    if (!press_.down) return XScrolledView::MouseUp(p, button);
    int to = -1;
    // Release reads the end of the press as a move, a sort or neither. Both branches still need
    // press_.column, so Reset must come after them.
    const XListHeaderRelease release = press_.Release(container_->ColumnSpans(container_->Frame().left), p.x, to);
    if (release == XListHeaderRelease::kMove) {
        container_->MoveColumn(press_.column, to);
        if (list_) list_->InvalidateBounds();
    } else if (release == XListHeaderRelease::kSort) {
        container_->SortByColumn(press_.column, true);
    }
    press_.Reset();
    InvalidateBounds();
    return true;
}

double XListHeaderView::Position(bool horizontal) {
    return horizontal ? -double(ScrollOffset().x) : 0.0;
}

double XListHeaderView::VisibleEnd(bool horizontal) {
    return horizontal ? Position(true) + Width() : 0.0;
}

// At least the view's own width, so a list with narrow columns has nowhere to scroll and its last
// position is 0.
double XListHeaderView::Extent(bool horizontal) {
    return horizontal ? double(std::max(Width(), container_->TotalColumnsWidth())) : 0.0;
}

void XListHeaderView::SetPosition(double position, bool horizontal) {
    if (!horizontal) return;
    const double last = std::max(0.0, Extent(true) - Width());
    const int32 to = int32(std::clamp(position, 0.0, last));
    if (to == -ScrollOffset().x) return;
    ScrollTo(-to, ScrollOffset().y);
    // The bar is repainted here and not in Step, so scrolls that come from a layout show on it
    // too.
    if (list_ && list_->HorizontalBar()) list_->HorizontalBar()->InvalidateBounds();
}

void XListHeaderView::Step(bool backward, bool horizontal) {
    if (!horizontal) return;
    SetPosition(Position(true) + (backward ? -10 : 10), true);
}

// ---- XListView ----

XListView::XListView() {
    if (XApplication* app = GetApplication()) (void)SetTarget(nullptr, app);  // the application's port is always open
    // The header view builds the container in its constructor, so it must exist before container_
    // can be read. The scroll bars are made later, when a layout finds them necessary.
    header_ = new XListHeaderView(this);
    container_ = header_->Container();
    SetRows(container_);
    AddChild(header_);
}

XListView::~XListView() {
    // Observers and signals are cut off first, so that taking the views apart can't call back into
    // a half-destroyed list.
    StopObserving(this);
    RowSelected.DisconnectAll();
    WasActivated.DisconnectAll();
    SelChanged.DisconnectAll();
    DoubleClicked.DisconnectAll();
    // The parts the list made, unless whoever built the tree deleted them first (a view
    // deleted leaves its parent, so only parts still attached are compared, never read).
    auto attached = [](juce::Component* parent, juce::Component* part) {
        return parent->getIndexOfChildComponent(part) >= 0;
    };
    // Outermost first: an inner part is looked at only while its parent is attached.
    if (editor_ && attached(this, header_) && attached(header_, container_) && attached(container_, editor_))
        container_->RemoveChild(editor_);
    // Either bar may be null, since they are made on demand. The editor above is merely detached,
    // while the bars belong to the list and are deleted.
    for (XImageScrollBar* bar : {vBar_, hBar_})
        if (bar && attached(this, bar)) delete bar;
    // Without the header view still in place, nothing can be said about the parts inside it, so
    // none of them is read.
    if (!attached(this, header_)) return;
    if (attached(header_, container_)) {
        // Columns go before their container, and the container before the header, because each
        // attachment test needs a living parent.
        for (int p = container_->CountColumns() - 1; p >= 0; --p) {
            XListColumnView* c = container_->ColumnAt(p);
            if (attached(container_, c)) delete c;
        }
        delete container_;
    }
    delete header_;
}

void XListView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // A "style" value here is a list of words separated by commas.
    const XListViewRules::Style style = XListViewRules::ReadStyle(attrs, kJuceListViewEdition);
    // Style words only switch things on or off from their defaults; a later Configure without the
    // word does not undo it.
    if (style.noHeader) noHeader_ = true;
    if (style.attachBottomRight) {
        attachBottomRight_ = true;
        SetResizeMask(15);
    }
    if (style.drawDividers) container_->SetDrawDividers(true);
    if (style.noSort) container_->SetSortable(false);
    if (style.drawFrame) drawFrame_ = true;
    if (style.toggleSelections) {
        toggleSelections_ = true;
        container_->SetToggleSelections(true);
    }
    if (style.noScrollBarImages) useScrollBarImages_ = false;
    if (style.forceHorizScrollBar) forceHorizScrollBar_ = true;
    const char* s = nullptr;
    // Reads every "insertcolumn" value in turn until the lookup fails.
    for (int32 i = 0; attrs.FindString("insertcolumn", &s, i) == kXOk; ++i) {
        const XListTemplate::Column column = XListTemplate::ReadColumn(s);
        container_->InsertColumn(column.title.CStr(), column.width, JustificationOf(column.alignment),
                                 ColumnIndexForName(column.name.CStr()));
        LayoutChildren();
        InvalidateBounds();
    }
    // Rows are added without redrawing one by one; the layout at the end takes account of them
    // together.
    XListViewRules::ReadRows(attrs, *container_, [this](XListRow* row) { container_->AddRow(row, false); });
    const XListViewRules::Colors colors = XListViewRules::ReadColors(attrs, BackColor());
    header_->SetBackColor(colors.headerBack);
    header_->SetForeColor(colors.headerFore);
    container_->SetAlternateRowColor(colors.alternateRows);
    XFont* headerFont = nullptr;
    XListTemplate::Font f;
    if (XListViewRules::ReadHeaderFont(attrs, kJuceListViewEdition, f))
        headerFont = XFontRegistry::GetFont(f.face.CStr(), f.size, f.bold, f.italic, f.underline);
    // Without a font of its own the header takes the list's.
    header_->SetFont(headerFont ? headerFont : FontPointer());
    int32 h = 0;
    // A missing key keeps the present height.
    if (attrs.FindInt32("headerHeight", &h) == kXOk) headerHeight_ = std::clamp(h, 0, XListTemplate::kMaxRowHeight);
    container_->SetBackColor(BackColor());
    container_->SetForeColor(ForeColor());
    container_->SetFont(FontPointer());
    // Columns copy the container's colours and font when they are inserted, which was before the
    // lines above set them. They must therefore be given the final values here.
    for (int p = 0; p < container_->CountColumns(); ++p) {
        XListColumnView* col = container_->ColumnViewAt(p);
        col->SetBackColor(BackColor());
        col->SetForeColor(ForeColor());
        col->SetFont(FontPointer());
    }
    LayoutChildren();
}

// The base call comes first because Refresh does nothing while the list is hidden. Sorting then
// brings in order the rows that were added before the list was shown.
void XListView::Show() {
    XView::Show();
    Refresh();
    container_->SortRows();
}

void XListView::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    SetupPort(port);
    const XRect b(0, 0, Width(), Height());
    port->FillRectColor(b, BackColor());
    port->Draw3DFrame(b, drawFrame_ ? 0x10028 : 0x20);
}

bool XListView::KeyDown(int32 key, int32 modifiers) {
    return container_->KeyDown(key, modifiers);
}

void XListView::SizeChanged(int32 dw, int32 dh) {
    XView::SizeChanged(dw, dh);
    LayoutChildren();
}

void XListView::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgEditFinished && editor_) {
        void* from = nullptr;
        // The cast to XView* comes before the comparison because the message carries a bare
        // address, and a base class part may lie at a different address than the whole object.
        // Messages from other editors pass on to the base.
        if (message->FindPointer("texteditview", &from) == kXOk && from == static_cast<XView*>(editor_)) {
            // Clearing this lets EditCell open the editor again.
            editing_ = 0;
            editedColumn_ = -1;
            editor_->Hide();
            FocusRows();
            return;
        }
    }
    XView::MessageReceived(message);
}

void XListView::LayoutChildren() {
    if (!header_ || !container_) return;
    header_->SetHeaderHeight(noHeader_ ? 0 : headerHeight_);
    // The bars are settled before the parts are placed, because a visible bar takes its thickness
    // from the space for header and rows. A hidden bar counts as no bar.
    CreateScrollBars();
    const bool vertical = vBar_ && vBar_->isVisible();
    const bool horizontal = hBar_ && hBar_->isVisible();
    const XListViewRules::Parts parts =
        XListViewRules::PlaceParts(XRect(0, 0, Width(), Height()), drawFrame_, vertical, vertical ? vBar_->Width() : 0,
                                   horizontal, horizontal ? hBar_->Height() : 0);
    if (vertical) vBar_->SetFrame(parts.vBar);
    if (horizontal) hBar_->SetFrame(parts.hBar);
    container_->RaiseRowHeight(FontHeightOf(this));
    header_->SetFrame(parts.header);
    header_->PlaceContainer();
    // A narrower total or a wider header may leave the rows scrolled past their end.
    header_->SetPosition(header_->Position(true), true);
    // Setting a position to itself makes SetPosition clamp it: with 400 of rows in a height of
    // 200, a position of 300 becomes 200.
    container_->SetPosition(container_->Position(false), false);
}

XImageScrollBar* XListView::ShowScrollBar(XImageScrollBar* bar, bool needed, bool horizontal, bool mayCreate) {
    if (!needed) {
        if (bar && bar->isVisible()) {
            // The content returns to its start before the bar goes, or it would stay shifted with
            // no bar to bring it back. The hidden bar is kept for the next time it is needed.
            bar->ScrollToStart();
            bar->Hide();
        }
        return bar;
    }
    if (!bar) {
        if (!mayCreate) return nullptr;
        bar = new XImageScrollBar();
        XMessage m(0);
        if (useScrollBarImages_)
            m.AddString("style", "useImages");
        else
            m.AddBool("buttons", true);
        const int32 t = scrollBarThickness_;
        // A provisional place in the bottom right corner; LayoutChildren sets the real frame once
        // the bar is visible.
        m.AddRect("frame", XRect(Width() - t, Height() - t, Width(), Height()));
        m.AddColor("forecolor", XColor(220, 220, 220, 255));
        m.AddColor("backcolor", XColor(90, 90, 90, 255));
        m.AddBool("horizontal", horizontal);
        bar->Configure(m);
        bar->SetGuiStyle(GuiStyle());
        AddChild(bar);
        // The header view scrolls sideways and the container up and down, so each bar gets the one
        // that answers for its direction.
        if (horizontal)
            bar->AddTarget(header_);
        else
            bar->AddTarget(container_);
    }
    if (!bar->isVisible()) bar->Show();
    return bar;
}

// Also hides bars that are no longer needed. With 12 rows of 20 in a list 250 high and a title
// strip of 20, 240 exceeds 230 and the vertical bar shows. The horizontal bar is created only if
// forceHorizScrollBar_ is set.
void XListView::CreateScrollBars() {
    if (!header_ || !container_) return;
    const int64 rows = int64(container_->RowPitch()) * container_->CountRows();
    const int32 strip = noHeader_ ? 0 : headerHeight_;
    vBar_ = ShowScrollBar(vBar_, rows > Height() - strip, false, true);
    hBar_ = ShowScrollBar(hBar_, Width() < container_->TotalColumnsWidth(), true, forceHorizScrollBar_);
}

void XListView::SelectionChanged(int first, int last) {
    // Noted before the signal goes out, so listeners run after the list has taken in the change.
    NoteSelection(first, last);
    SelChanged.Emit(first, last);
}

// A hidden list skips the work, and Show catches up on it.
void XListView::Refresh() {
    if (!isVisible()) return;
    LayoutChildren();
    InvalidateBounds();
}

// Removes the first selected row alone, even when several are selected.
void XListView::RemoveCurrentRow() {
    container_->RemoveRow(container_->FirstSelected(), true);
    Refresh();
}

// The point is in the column view's coordinates, and only its y is used. Returning true keeps the
// press from going on to the base view.
bool XListView::DoubleClickAt(XPoint point, int column) {
    const int row = RowIndexAt(point.y);
    SendDoubleClick(row, column);
    DoubleClicked.Emit(RowAt(row), column);
    return true;
}

void XListView::EditRow(XListRow* row, int column) {
    EditCell(IndexOfRow(row), column);
}

void XListView::EditCell(int row, int column) {
    XListRow* r = RowAt(row);
    XListColumnView* col = nullptr;
    // The column argument is a column index, not a display position, so the positions are searched
    // for the view that carries it.
    for (int p = 0; p < container_->CountColumns() && !col; ++p)
        if (container_->ColumnViewAt(p)->ColumnIndex() == column) col = container_->ColumnViewAt(p);
    // One edit at a time: a call during an open edit changes nothing.
    if (!editor_ || !r || !col || editing_) return;
    const int pitch = container_->RowPitch();
    const XRect f = col->Frame();
    // The cell's place in the container: row 7 at pitch 20 with offset -100 runs from 40 to 60.
    const int32 top = row * pitch + container_->ScrollOffset().y;
    XString text;
    r->GetCellText(column, text);
    XMessage m = XListViewRules::CellEditorMessage(XRect(f.left, top, f.right, top + pitch), "", text.CStr(),
                                                   ForeColor(), BackColor(), XListViewRules::IsTimeCodeText(text));
    if (XFont* font = Font()) m.AddPointer("font", font);
    editor_->Configure(m);
    // The frame above is in container coordinates, so the editor has to be a child of the
    // container.
    if (editor_->ParentView() != container_) container_->AddChild(editor_);
    editor_->Show();
    editor_->SetFocus(true);
    editing_ = 1;
    editedColumn_ = column;
}

// Names no position, so Configure appends its columns in the order of the template.
int XListView::ColumnIndexForName(const char*) {
    return -1;
}

void XListView::ObserveParam(XParam* param) {
    ObserveWith(this, param);
}

void XListView::FocusRows() {
    container_->SetFocus(true);
}

// With refresh false there is no repaint and no new layout, so many rows can be added cheaply and
// followed by one Refresh().
int XListView::AddRow(XListRow* row, bool refresh) {
    const int index = container_->AddRow(row, refresh);
    if (refresh) Refresh();
    return index;
}

void XListView::RemoveAllRows() {
    container_->RemoveAllRows();
    Refresh();
}

int XListView::IndexOfRow(XListRow* row) const {
    return container_->IndexOfRow(row);
}

// No scroll offset is taken out here; y must count from the top of row 0, as it does in a column
// view.
int XListView::RowIndexAt(int y) const {
    return container_->RowIndexAtY(y);
}

XResult XListView::GetSelectedRows(XObjectList* out) const {
    return container_->AppendSelectedRows(out);
}

// An empty list keeps its anchor and cursor. Otherwise they are set to the ends of the range, so
// the next key step goes on from there.
void XListView::SelectRange(int first, int last, bool exclusive) {
    if (container_->CountRows() == 0) return;
    container_->SelectRange(first, last, exclusive);
    container_->SetAnchorCursor(first, last);
    InvalidateBounds();
}

void XListView::SortByColumn(int position, bool toggle) {
    container_->SortByColumn(position, toggle);
}

void XListView::SortRows() {
    container_->SortRows();
}

void XListView::ScrollToRow(int index, bool centre) {
    container_->ScrollToRow(index, centre);
}

void XListView::SetMultipleSelection(bool on) {
    container_->SetMultipleSelection(on);
}

// With several rows selected this is the first of them.
XListRow* XListView::CurrentRow() const {
    return container_->RowAt(container_->FirstSelected());
}

void XListView::InvalidateRow(int index) {
    container_->InvalidateRow(index);
    InvalidateBounds();
}

void XListView::SetColumnWidth(int position, int width) {
    // An unknown position changes nothing. A valid one needs a new layout, because the changed
    // total may show or hide the horizontal bar.
    if (!container_->ColumnViewAt(position)) return;
    container_->SetColumnWidth(position, width);
    LayoutChildren();
    InvalidateBounds();
}

int XListView::ColumnWidth(int position) const {
    return container_->ColumnWidth(position);
}

}  // namespace juce_edition

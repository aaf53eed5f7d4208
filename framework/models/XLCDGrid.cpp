// XLCDGrid: the character LCD grid's store, keys, messages and lighting.
#include "models/XLCDGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/XMessage.h"

// Keeps the grid's characters in one row-major string and brings the hooks' offscreen port in line
// with it. Text from messages or callers goes through PutText or SetRowText to PutChar, which
// stores the cell, lights its field when asked and draws it. Lighting redraws the whole field
// through PutChar again and starts a pulse; when that comes back, HandleLitPulse redraws the field
// dark. Storing needs both a sized store and a port, so GridAttached has to run before any text is
// written. Redrawing after a new size reads the text back from the store.
char XLCDPrintable(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return (c >= 0x20 && c <= 0x7E) ? ch : ' ';
}

// ---- geometry ---------------------------------------------------------------------------------

int32 XLCDGrid::ColumnLeft(unsigned col) const {
    // The product is floored, not the width, so rounding doesn't add up along the row: at
    // textWidth 7.5 and no indent the columns start at 0, 7, 15 and 22.
    return static_cast<int32>(std::floor(static_cast<double>(col) * textWidth)) + leftIndent;
}

int32 XLCDGrid::RowTop(unsigned row) const {
    return topIndent + static_cast<int32>(row) * (lineSpacing + CellHeight());
}

unsigned XLCDGrid::ColsPerField() const {
    return numFields ? numCols / numFields : 0;
}

// Fields are numbered along a row and then on to the next: with 16 columns and 4 fields a field
// has 4 columns, so column 9 of row 1 is in field 1 * 4 + 9 / 4 = 6.
unsigned XLCDGrid::FieldOf(unsigned col, unsigned row) const {
    const unsigned per = ColsPerField();
    if (numFields == 0 || per == 0) return 0;
    return row * numFields + col / per;
}

bool XLCDGrid::IsFieldLit(unsigned field) const {
    return field < lit_.size() && lit_[field] != 0;
}

char XLCDGrid::CharAt(unsigned col, unsigned row) const {
    const uint64 index = uint64(row) * numCols + col;
    return index < chars_.size() ? chars_[index] : '\0';
}

std::string XLCDGrid::RowText(unsigned row) const {
    std::string out;
    for (unsigned c = 0; c < numCols; ++c) {
        const uint64 index = uint64(row) * numCols + c;
        // NUL marks a cell not written since the store grew. A cleared cell holds a space, so a
        // cleared row comes back as numCols spaces, not as an empty string.
        if (index >= chars_.size() || chars_[index] == '\0') break;
        out += chars_[index];
    }
    return out;
}

void XLCDGrid::UpdateTextWidth() {
    if (!HasPort() || !autoTextWidth) return;
    const int32 avail = PortWidth() - leftIndent;
    // The width stays fractional so that the columns together fill the port: 150 pixels over 20
    // columns give 7.5.
    textWidth = avail > 0 && numCols > 0 ? static_cast<float>(avail) / static_cast<float>(numCols) : 0.0f;
}

// ---- store ------------------------------------------------------------------------------------

void XLCDGrid::EnsureStore() {
    const size_t need = size_t(numRows) * numCols;
    // The store grows but isn't cut here, and characters keep their index. Once numCols changes,
    // the same index therefore belongs to another cell, which is why the column message clears the
    // rows afterwards.
    if (chars_.size() < need) chars_.resize(need, '\0');
}

bool XLCDGrid::StoreChar(char ch, unsigned col, unsigned row) {
    // The column must be checked by itself: an index made from a column past the end would still
    // fall in the store, in the next row.
    if (row >= numRows || col >= numCols || !HasPort()) return false;
    const uint64 index = uint64(row) * numCols + col;
    if (index >= chars_.size()) return false;
    chars_[index] = XLCDPrintable(ch);
    return true;
}

void XLCDGrid::SetNumRows(unsigned n) {
    numRows = std::min<unsigned>(n, kLCDMaxRows);
    lit_.clear();
    // With no characters and no port yet, sizing is left to PrepareGrid at attachment.
    if (!chars_.empty() || HasPort()) EnsureStore();
}

void XLCDGrid::SetNumFields(unsigned n) {
    numFields = n ? n : 1;
    // Field numbers depend on numFields, so old flags would point at other cells. An empty vector
    // means all fields are dark; BrightenField grows it as needed.
    lit_.clear();
}

void XLCDGrid::SetNumCols(unsigned n) {
    numCols = std::min<unsigned>(n, kLCDMaxCols);
    if (!chars_.empty() || HasPort()) EnsureStore();
}

// The counts are public fields that code can set without the setters, so their limits are applied
// again here before the store is sized.
void XLCDGrid::PrepareGrid() {
    numCols = std::min<uint32>(numCols, kLCDMaxCols);
    numRows = std::min<uint32>(numRows, kLCDMaxRows);
    if (numFields == 0) numFields = 1;
    EnsureStore();
}

void XLCDGrid::GridAttached() {
    PrepareGrid();
    MakePort();
    RedrawAllRows();
}

void XLCDGrid::GridResized() {
    if (!HasPort()) return;
    MakePort();
    RedrawAllRows();
}

void XLCDGrid::GridFontChanged() {
    if (HasPort()) UpdateTextWidth();
}

// ---- writers ----------------------------------------------------------------------------------

void XLCDGrid::PutChar(char ch, unsigned col, unsigned row, bool invalidate, bool bright) {
    // The character has to be stored before the field is lit, because BrightenField redraws this
    // cell from the store.
    if (!StoreChar(ch, col, row)) return;
    SyncPortStyle();
    int32 left = ColumnLeft(col);
    const int32 top = RowTop(row);
    const int32 bottom = top + CellHeight();
    // Taken before left moves back a pixel, so the cell still ends where the next column starts.
    // The extra pixel on the left makes up for DrawCell placing the character one pixel inside the
    // cell.
    const int32 right = static_cast<int32>(static_cast<float>(left) + textWidth);
    const bool lit = bright && brighten;
    if (lit) BrightenField(col, row);
    if (left > 0) --left;
    DrawCell(XRect(left, top, right, bottom), CharAt(col, row), col, row, lit);
    if (invalidate) InvalidateCells(XRect(left, top, right + 1, bottom));
}

void XLCDGrid::PutText(const char* text, unsigned row, unsigned col) {
    if (row >= numRows || col >= numCols) return;
    std::string copy = text ? text : "";
    // Five characters written at column 18 of 20 are cut to two; without the cut the repainted
    // span would run past the row.
    if (uint64(col) + copy.size() > numCols) copy.resize(numCols - col);
    BeginCells();
    for (size_t i = 0; i < copy.size(); ++i) PutChar(copy[i], col + unsigned(i), row, false, true);
    EndCells();
    int32 left = ColumnLeft(col);
    if (left > 0) --left;
    // Rounded up so that a part pixel is repainted too: 3 characters at 7.5 take 22.5, so 23, plus
    // one for the pixel left was moved back.
    const int32 right = left + static_cast<int32>(std::ceil(double(copy.size()) * textWidth)) + 1;
    const int32 top = RowTop(row);
    InvalidateCells(XRect(left, top, right, top + CellHeight()));
}

void XLCDGrid::InvalidateRowRect(unsigned row) {
    int32 left = leftIndent;
    if (left > 0) --left;
    const int32 top = RowTop(row);
    InvalidateCells(XRect(left, top, RightEdge() + 1, top + CellHeight()));
}

void XLCDGrid::SetRowText(const char* text, unsigned row) {
    if (row >= numRows) return;
    const size_t length = text ? std::strlen(text) : 0;
    // Shorter text would leave the old row's tail standing. Text that fills the row overwrites
    // each cell, so it needs no clearing. Null counts as empty and leaves the row blank.
    if (length < numCols) ClearRow(row);
    PutText(text, row, 0);
    InvalidateRowRect(row);
}

void XLCDGrid::ClearRow(unsigned row) {
    BeginCells();
    for (unsigned c = 0; c < numCols; ++c) PutChar(' ', c, row, false, true);
    EndCells();
    InvalidateRowRect(row);
}

void XLCDGrid::RedrawAllRows() {
    if (!HasPort()) return;
    BeginCells();
    ErasePort();
    // Must come before the rows are drawn, since PutChar places and sizes each cell by textWidth.
    UpdateTextWidth();
    for (unsigned r = 0; r < numRows; ++r) {
        // Copied out first, because SetRowText may clear this row in the store before it writes
        // the text back.
        const std::string text = RowText(r);
        SetRowText(text.c_str(), r);
    }
    EndCells();
}

// ---- lighting ---------------------------------------------------------------------------------

void XLCDGrid::BrightenField(unsigned col, unsigned row) {
    if (!brighten) return;
    const unsigned f = FieldOf(col, row);
    // Ends the recursion through PutChar. It also means that more characters in a lit field don't
    // restart its pulse: the timeout runs from the one that lit it.
    if (IsFieldLit(f)) return;
    if (lit_.size() <= f) lit_.resize(f + 1, 0);
    // Set before the redraw below; otherwise each PutChar would find the field dark and light it
    // again without end.
    lit_[f] = 1;
    const unsigned per = ColsPerField();
    if (numFields > 0 && per > 0) {
        // Undoes FieldOf: with 4 fields of 4 columns, field 6 is row 1, starting at column (6 % 4)
        // * 4 = 8.
        const unsigned fieldRow = f / numFields;
        const unsigned first = (f % numFields) * per;
        BeginCells();
        for (unsigned c = first; c < first + per; ++c) PutChar(CharAt(c, fieldRow), c, fieldRow, true, true);
        EndCells();
    }
    RestartLitPulse(kLCDLitPulse + static_cast<int32>(f), brightTimeout);
}

void XLCDGrid::DimField(unsigned f) {
    if (f < lit_.size()) lit_[f] = 0;
    const unsigned per = ColsPerField();
    if (!brighten || numFields == 0 || per == 0) return;
    const unsigned fieldRow = f / numFields;
    const unsigned first = (f % numFields) * per;
    BeginCells();
    // Drawn with bright false, so that PutChar doesn't light the field again.
    for (unsigned c = first; c < first + per; ++c) PutChar(CharAt(c, fieldRow), c, fieldRow, true, false);
    EndCells();
}

bool XLCDGrid::HandleLitPulse(int32 code) {
    if (code < kLCDLitPulse || int64(code) > int64(kLCDLitPulse) + int64(lit_.size())) return false;
    DimField(static_cast<unsigned>(code - kLCDLitPulse));
    return true;
}

// ---- template and messages --------------------------------------------------------------------

void XLCDGrid::ConfigureGrid(const XMessage& attrs) {
    int32 v = 0;
    if (attrs.FindInt32("numRows", &v) == kXOk) {
        // Negative values become 0 before the cast, which would otherwise turn -1 into a huge
        // count that the limit then takes as the full 64 rows.
        SetNumRows(static_cast<unsigned>(std::max(v, 0)));
        lit_.assign(size_t(numFields) * numRows, 0);
    }
    if (attrs.FindInt32("numCols", &v) == kXOk) SetNumCols(static_cast<unsigned>(std::max(v, 0)));
    if (attrs.FindInt32("leftIndent", &v) == kXOk) leftIndent = v;
    if (attrs.FindInt32("topIndent", &v) == kXOk) topIndent = v;
    if (attrs.FindInt32("lineSpacing", &v) == kXOk) lineSpacing = v;
    if (attrs.FindInt32("textWidth", &v) == kXOk) {
        textWidth = static_cast<float>(v);
        // A width given by the template is kept: UpdateTextWidth then leaves it alone on
        // attachment, resize and font change.
        autoTextWidth = false;
    }
    if (attrs.FindInt32("numFields", &v) == kXOk) numFields = v > 0 ? static_cast<uint32>(v) : 1;
    bool b = false;
    if (attrs.FindBool("brighten", &b) == kXOk) brighten = b;
    if (attrs.FindInt32("brightTimeout", &v) == kXOk) brightTimeout = static_cast<uint32>(std::max(v, 0));
    XColor c;
    if (attrs.FindColor("litColor", &c) == kXOk) litColor = c;
}

bool XLCDGrid::HandleGridMessage(XMessage* m) {
    switch (m->What()) {
        case kXMsgLCDChar: {
            const int32 col = m->GetInt32("col");
            const int32 row = m->GetInt32("row");
            if (col >= 0 && row >= 0)
                PutChar(static_cast<char>(m->GetInt8("lcd_char")), unsigned(col), unsigned(row), true, true);
            return true;
        }
        case kXMsgLCDRowText: {
            const int32 row = m->GetInt32("row");
            if (row >= 0) SetRowText(m->GetString("lcd_text"), unsigned(row));
            return true;
        }
        case kXMsgLCDText: {
            const int32 col = m->GetInt32("col");
            const int32 row = m->GetInt32("row");
            if (col >= 0 && row >= 0) PutText(m->GetString("lcd_text"), unsigned(row), unsigned(col));
            return true;
        }
        case kXMsgLCDClear:
            for (unsigned r = 0; r < numRows; ++r) ClearRow(r);
            return false;
        case kXMsgLCDCols: {
            const int32 n = m->GetInt32("numLCDCols");
            SetNumCols(static_cast<unsigned>(std::clamp<int32>(n, 1, int32(kLCDMaxCols))));
            // The characters still lie by the old column count, so the rows are blanked before the
            // redraw, which also fits an automatic cell width to the new count.
            for (unsigned r = 0; r < numRows; ++r) ClearRow(r);
            RedrawAllRows();
            InvalidateGrid();
            return false;
        }
        case kXMsgLCDTextWidth:
            textWidth = static_cast<float>(m->GetInt32("textWidth"));
            for (unsigned r = 0; r < numRows; ++r) ClearRow(r);
            RedrawAllRows();
            InvalidateGrid();
            return false;
        default: return false;
    }
}

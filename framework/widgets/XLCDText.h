// XLCDView: a character LCD shown as a grid of text cells.
//
// The grid keeps its characters in a row-major store (cell (col, row) is at row * numCols
// + col) and draws each written cell into an offscreen pixmap port of its own; painting the
// view is one copy of that port. Only the printable range 0x20..0x7E is stored; any other
// byte becomes a space.
//
// A row is split into numFields fields. With brightening on, the field that receives a new
// character is drawn in the lit colour and falls back to the fore colour brightTimeout ms
// later (a one-shot pulse 'lit' + field on the application looper).
//
// Messages: 1004007 one character ("lcd_char", "col", "row"), 1004008 a whole row
// ("lcd_text", "row"), 1004009 a text from a column on ("lcd_text", "row", "col"), 1004010
// clears every row, 'cols' sets the column count ("numLCDCols"), 'texW' the cell width
// ("textWidth").
//
// Cells written together (a text, a cleared row, a field lit or dimmed) reach the port as
// runs: one erase and one glyph call for consecutive cells of one colour, split only where
// a glyph's ink reaches into the next cell, whose erase would cut it. The pixels are those
// of drawing the cells one after the other.
//
// Limits: the column count is held to 1..kLCDMaxCols for messages and to at most
// kLCDMaxCols otherwise, the row count to kLCDMaxRows; the store grows whenever the grid
// needs more cells than it holds, so a wider column count never drops text. Negative
// columns and rows from messages are ignored.
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "core/XTypes.h"
#include "qt/XView.h"

#include <string>
#include <vector>

class XGraphicsPort;
class XMessage;

// Message codes of the grid.
constexpr int32 kXMsgLCDChar = 1004007;
constexpr int32 kXMsgLCDRowText = 1004008;
constexpr int32 kXMsgLCDText = 1004009;
constexpr int32 kXMsgLCDClear = 1004010;
constexpr int32 kXMsgLCDCols = 0x636F6C73;       // 'cols'
constexpr int32 kXMsgLCDTextWidth = 0x74657857;  // 'texW'
// The pulse code of field 0; field f uses kLCDLitPulse + f.
constexpr int32 kLCDLitPulse = 0x006C6974;  // 'lit'

constexpr uint32 kLCDMaxCols = 256;
constexpr uint32 kLCDMaxRows = 64;

// With on, every grid draws one character at a time through the toolkit's text drawing,
// as grids did before they drew runs; for tests and benchmarks that compare the two. Off
// by default.
void SetLCDDrawsCharByChar(bool on);

class XLCDView : public XView {
public:
    XLCDView();
    ~XLCDView() override;

    // ---- cell writers (virtual, in this order) ----
    virtual void PutChar(char ch, unsigned col, unsigned row, bool invalidate, bool brighten);
    virtual void SetRowText(const char* text, unsigned row);
    virtual void PutText(const char* text, unsigned row, unsigned col);

    void ClearRow(unsigned row);
    // Clears the lit flags; the store grows to the new size when needed.
    void SetNumRows(unsigned n);
    // 0 is taken as 1; clears the lit flags.
    void SetNumFields(unsigned n);
    // Sets the column count (held to kLCDMaxCols) and grows the store when needed.
    void SetNumCols(unsigned n);
    // Repaints the whole offscreen port from the store.
    void RedrawAllRows();

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    void FrameChanged(const XPoint& delta) override;
    void FontChanged() override;

    // ---- handler ----
    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;

    // ---- queries ----
    // The stored character of a cell, 0 outside the store.
    char CharAt(unsigned col, unsigned row) const;
    // The stored characters of a row up to its first NUL.
    std::string RowText(unsigned row) const;
    const std::string& Characters() const { return chars_; }
    XGraphicsPort* OffscreenPort() const { return port_; }
    bool IsFieldLit(unsigned field) const;
    // The field of a cell (0 when the grid has no fields or a field has no columns).
    unsigned FieldOf(unsigned col, unsigned row) const;
    // Column start in pixels (floor(col * textWidth) + leftIndent).
    int32 ColumnLeft(unsigned col) const;
    int32 RowTop(unsigned row) const;
    // The port font's height, 10 without a port font.
    int32 CellHeight() const;
    uint32 LitFieldCount() const { return static_cast<uint32>(lit_.size()); }

    // ---- public fields (set by code before the first attachment) ----
    uint32 numCols = 0;
    uint32 numRows = 0;
    uint32 numFields = 1;
    int32 leftIndent = 0;
    int32 topIndent = 0;
    int32 lineSpacing = 5;
    float textWidth = 15.0f;
    bool autoTextWidth = true;
    uint32 brightTimeout = 1000;
    bool brighten = false;
    XColor litColor = XColor(0, 0, 0, 255);

private:
    void SyncPortStyle();
    void BrightenField(unsigned col, unsigned row);
    void DimField(unsigned field);
    void UpdateTextWidth();
    void EnsureStore();
    void MakePort();
    void InvalidateRowRect(unsigned row);
    unsigned ColsPerField() const;

    XGraphicsPort* port_ = nullptr;
    std::string chars_;
    std::vector<uint8> lit_;
};

// XLCDGrid: what the character LCD grid of both toolkit editions shares and holds no
// toolkit type: the row-major character store (cell (col, row) at row * numCols + col), the
// template keys, the messages, the cell geometry, and the lighting of fields.
//
// A row is split into numFields fields. With brightening on, the field that receives a new
// character is drawn in the lit colour and falls back to the fore colour brightTimeout ms
// later (a one-shot pulse kLCDLitPulse + field).
//
// The editions draw: each one writes a cell into its offscreen port (PutChar), and answers
// the hooks below for the port, repainting and pulses.
//
// Limits: the column count is held to 1..kLCDMaxCols for messages and to at most
// kLCDMaxCols otherwise, the row count to kLCDMaxRows; the store grows whenever the grid
// needs more cells than it holds, so a wider column count never drops text. Negative
// columns and rows from messages are ignored. Only the printable range 0x20..0x7E is
// stored; any other byte becomes a space.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "core/XColor.h"
#include "core/XMessageCodes.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

constexpr uint32 kLCDMaxCols = 256;
constexpr uint32 kLCDMaxRows = 64;

// The character a cell stores for ch: ch when printable, else a space.
char XLCDPrintable(char ch);

class XLCDGrid {
public:
    XLCDGrid() = default;
    virtual ~XLCDGrid() = default;
    XLCDGrid(const XLCDGrid&) = delete;
    XLCDGrid& operator=(const XLCDGrid&) = delete;

    // ---- cell writers (virtual, in this order) ----
    // Stores one cell (see StoreChar), lights its field when brighten is asked and set, and
    // draws it into the port; invalidate repaints it on screen.
    virtual void PutChar(char ch, unsigned col, unsigned row, bool invalidate, bool brighten);
    // A text shorter than the row clears the row first; the whole row is repainted.
    virtual void SetRowText(const char* text, unsigned row);
    // The text from col on, cut at the last column; the written span is repainted.
    virtual void PutText(const char* text, unsigned row, unsigned col);

    void ClearRow(unsigned row);
    // Clears the lit flags; the store grows to the new size when needed.
    void SetNumRows(unsigned n);
    // 0 is taken as 1; clears the lit flags.
    void SetNumFields(unsigned n);
    // Sets the column count (held to kLCDMaxCols) and grows the store when needed.
    void SetNumCols(unsigned n);
    // Fills the port with the back colour, works the automatic cell width out again and
    // draws every row from the store.
    void RedrawAllRows();

    // ---- queries ----
    // The stored character of a cell, 0 outside the store.
    char CharAt(unsigned col, unsigned row) const;
    // The stored characters of a row up to its first NUL.
    std::string RowText(unsigned row) const;
    const std::string& Characters() const { return chars_; }
    bool IsFieldLit(unsigned field) const;
    // The field of a cell (0 when the grid has no fields or a field has no columns).
    unsigned FieldOf(unsigned col, unsigned row) const;
    // Column start in pixels (floor(col * textWidth) + leftIndent).
    int32 ColumnLeft(unsigned col) const;
    int32 RowTop(unsigned row) const;
    // The port font's height, 10 without a port font.
    virtual int32 CellHeight() const = 0;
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

protected:
    // ---- what the editions answer ----
    virtual bool HasPort() const = 0;
    // (Re)makes the offscreen port as large as the view.
    virtual void MakePort() = 0;
    // The port's width in pixels.
    virtual int32 PortWidth() const = 0;
    // The port takes the view's font and colours.
    virtual void SyncPortStyle() = 0;
    // The port takes the view's style, then is filled with the back colour.
    virtual void ErasePort() = 0;
    // Fills cell with the back colour and draws ch (a space draws nothing) with its left one
    // pixel right of the cell's and its top at the cell's, in the lit colour when lit.
    virtual void DrawCell(const XRect& cell, char ch, unsigned col, unsigned row, bool lit) = 0;
    // Cells written between these two reach the port together (calls nest).
    virtual void BeginCells() {}
    virtual void EndCells() {}
    virtual void InvalidateCells(const XRect& r) = 0;
    virtual void InvalidateGrid() = 0;
    // The view's right edge, where a repainted row ends.
    virtual int32 RightEdge() const = 0;
    // (Re)starts the one-shot pulse code after ms.
    virtual void RestartLitPulse(int32 code, uint32 ms) = 0;
    // While the automatic flag is set and there is a port: (port width - left indent) /
    // columns; 0 when that is not positive or there are no columns.
    virtual void UpdateTextWidth();

    // ---- shared steps of the editions ----
    // The template keys.
    void ConfigureGrid(const XMessage& attrs);
    // Holds the counts to their limits and sizes the store (first attachment).
    void PrepareGrid();
    // The view's attachment: the grid prepared, a new port, every row drawn.
    void GridAttached();
    // The view's new size: with a port, a new one with every row drawn.
    void GridResized();
    // The view's new font: with a port, the automatic cell width again.
    void GridFontChanged();
    // The grid's messages; false when the view's own handling should also run.
    bool HandleGridMessage(XMessage* m);
    // A lit field's pulse: the field goes dark; false for other pulses.
    bool HandleLitPulse(int32 code);
    // Stores ch (as XLCDPrintable) in the cell; false outside the grid or without a port.
    bool StoreChar(char ch, unsigned col, unsigned row);
    // Lights the field of the cell and redraws its cells in the lit colour.
    void BrightenField(unsigned col, unsigned row);
    void EnsureStore();

private:
    void DimField(unsigned field);
    void InvalidateRowRect(unsigned row);
    unsigned ColsPerField() const;

    std::string chars_;
    std::vector<uint8> lit_;
};

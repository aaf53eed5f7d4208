// XLCDView: a character LCD shown as a grid of text cells.
//
// The grid's store, keys, messages and lighting are XLCDGrid's; this edition draws each
// written cell into an offscreen pixmap port of its own, and painting the view is one copy
// of that port.
//
// Cells written together (a text, a cleared row, a field lit or dimmed) reach the port as
// runs: one erase and one glyph call for consecutive cells of one colour, split only where
// a glyph's ink reaches into the next cell, whose erase would cut it. The pixels are those
// of drawing the cells one after the other.
//
// GUI thread only.
#pragma once

#include "models/XLCDGrid.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"

class XGraphicsPort;
class XMessage;

// With on, every grid draws one character at a time through the toolkit's text drawing,
// as grids did before they drew runs; for tests and benchmarks that compare the two. Off
// by default.
void SetLCDDrawsCharByChar(bool on);

class XLCDView : public XView, public XLCDGrid {
public:
    XLCDView();
    ~XLCDView() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    void FrameChanged(const XPoint& delta) override;
    void FontChanged() override;

    // ---- handler ----
    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;

    XGraphicsPort* OffscreenPort() const { return port_; }
    int32 CellHeight() const override;

protected:
    bool HasPort() const override { return port_ != nullptr; }
    void MakePort() override;
    int32 PortWidth() const override;
    void SyncPortStyle() override;
    void ErasePort() override;
    void DrawCell(const XRect& cell, char ch, unsigned col, unsigned row, bool lit) override;
    void BeginCells() override;
    void EndCells() override;
    void InvalidateCells(const XRect& r) override { InvalidateRect(r); }
    void InvalidateGrid() override { Invalidate(); }
    int32 RightEdge() const override { return Frame().right; }
    void RestartLitPulse(int32 code, uint32 ms) override;
    // The font's widest character when the port has a font.
    void UpdateTextWidth() override;

private:
    XGraphicsPort* port_ = nullptr;
};

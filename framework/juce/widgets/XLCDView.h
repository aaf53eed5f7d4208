// XLCDView on JUCE (layout keyword "lcdview"): a character LCD shown as a grid of text
// cells.
//
// The grid's store, keys, messages and lighting are XLCDGrid's; this edition draws each
// written cell into an offscreen pixmap port as large as the view (made at the attachment
// and again at every size change) and paints the view by copying that port in one
// operation. Without a port the view paints red.
//
// GUI thread only.
#pragma once

#include <memory>

#include "models/XLCDGrid.h"
#include "core/XTypes.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XPixmapPort;

class XLCDView : public XView, public XLCDGrid {
public:
    XLCDView();
    ~XLCDView() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void SizeChanged(int32 dw, int32 dh) override;
    void FontChanged() override;
    void Draw(XGraphicsPort* port) override;

    // ---- handler ----
    void HandlePulse(int32 code) override;
    void MessageReceived(XMessage* message) override;

    XPixmapPort* OffscreenPort() const { return port_.get(); }
    int32 CellHeight() const override;

protected:
    bool HasPort() const override { return port_ != nullptr; }
    void MakePort() override;
    int32 PortWidth() const override;
    void SyncPortStyle() override;
    void ErasePort() override;
    void DrawCell(const XRect& cell, char ch, unsigned col, unsigned row, bool lit) override;
    void InvalidateCells(const XRect& r) override { InvalidateRect(r); }
    void InvalidateGrid() override { InvalidateBounds(); }
    int32 RightEdge() const override { return Width(); }
    void RestartLitPulse(int32 code, uint32 ms) override;

private:
    std::unique_ptr<XPixmapPort> port_;
};

}  // namespace juce_edition

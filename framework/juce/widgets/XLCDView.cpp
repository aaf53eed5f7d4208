// XLCDView on JUCE: the offscreen port, the cell drawing and the view's painting.
#include "juce/widgets/XLCDView.h"

#include <algorithm>
#include <cmath>

#include "core/XMessage.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"

// Joins the shared text grid to a JUCE view. Configuration, attachment, size and font changes go
// to the view base first and then to the grid, while pulses and messages reach the grid first. The
// grid in turn calls back here to make, style, erase and fill the offscreen port, and Draw copies
// the finished pixels.
inline namespace juce_edition {

XLCDView::XLCDView() = default;

XLCDView::~XLCDView() = default;

// ---- port -------------------------------------------------------------------------------------

int32 XLCDView::CellHeight() const {
    // Before the port exists, or while it has no font, a height of 10 stands in. A fractional font
    // height is cut, not rounded.
    if (!port_ || !port_->Font()) return 10;
    return static_cast<int32>(port_->Font()->Height());
}

// Reads the port without a check, so it may run only while HasPort() is true.
int32 XLCDView::PortWidth() const {
    return port_->Bounds().Width();
}

void XLCDView::MakePort() {
    // The old pixmap is freed before the new one is made, so two never exist together. If creation
    // fails, port_ stays null and Draw takes its fallback.
    port_.reset();
    port_.reset(XPixmapPort::Create(std::max<int32>(Width(), 0), std::max<int32>(Height(), 0), false));
    if (port_) port_->Reset();
}

void XLCDView::SyncPortStyle() {
    port_->SetFont(Font());
    port_->SetForeColor(ForeColor());
    port_->SetBackColor(BackColor());
}

void XLCDView::ErasePort() {
    SyncPortStyle();
    port_->EraseRect(port_->Bounds());
}

// Adding a pulse replaces the one of the same code (stopping it first would post a removal
// that lands after the new pulse was added).
void XLCDView::RestartLitPulse(int32 code, uint32 ms) {
    StartPulse(code, ms, true);
}

// ---- writers ----------------------------------------------------------------------------------

void XLCDView::DrawCell(const XRect& cell, char ch, unsigned, unsigned, bool lit) {
    // The lit colour stays on the port after this call, until SyncPortStyle sets the view's own
    // colour again.
    if (lit) port_->SetForeColor(litColor);
    port_->EraseRect(cell);
    if (ch == ' ') return;
    if (XFont* font = port_->Font()) {
        // DrawText takes a baseline, not a top edge: a cell top of 20 and an ascent of 11.6 give
        // 20 + 12 = 32.
        const int32 baseline = cell.top + static_cast<int32>(std::lround(font->JuceFont().getAscent()));
        const char text[2] = {ch, '\0'};
        port_->DrawText(font, cell.left + 1, baseline, text);
    }
}

// ---- view operations --------------------------------------------------------------------------

void XLCDView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    ConfigureGrid(attrs);
}

void XLCDView::Attached() {
    XView::Attached();
    GridAttached();
}

void XLCDView::SizeChanged(int32 dw, int32 dh) {
    XView::SizeChanged(dw, dh);
    GridResized();
}

void XLCDView::FontChanged() {
    XView::FontChanged();
    GridFontChanged();
}

void XLCDView::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    const XRect bounds = Bounds(true);
    if (port_)
        port->CopyPort(port_.get(), port_->Bounds(), bounds, kXRasterSrcCopy);
    else
        port->FillRectColor(bounds, XColor(255, 0, 0, 255));
}

// ---- handler ----------------------------------------------------------------------------------

void XLCDView::HandlePulse(int32 code) {
    HandleLitPulse(code);
    XView::HandlePulse(code);
}

void XLCDView::MessageReceived(XMessage* m) {
    if (!m || HandleGridMessage(m)) return;
    XView::MessageReceived(m);
}

}  // namespace juce_edition

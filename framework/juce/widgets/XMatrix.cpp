// XMatrix on JUCE: sizes, clicks and the grid drawing.
#include "juce/widgets/XMatrix.h"

#include "core/XMessage.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"

// Ties the shared grid rules in grid_ to a JUCE view. A change of attributes runs through Changed
// to Fit, which gives the view the frame the grid works out, and then to a repaint. Presses and
// clicks are offered to HandleClick first and reach XView only when it returns false. Draw works
// in layers, so the order of its steps decides what lies on top: background, header bands, frames
// and lines, texts, selection.
inline namespace juce_edition {

void XMatrix::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    grid_.Configure(attrs, [this] { Changed(); });
}

void XMatrix::Changed() {
    Fit();
    InvalidateBounds();
}

void XMatrix::SetShowSelection(bool on) {
    showSelection_ = on;
    InvalidateBounds();
}

void XMatrix::SetSelectedCell(int column, int row) {
    selectedColumn_ = column;
    selectedRow_ = row;
    InvalidateBounds();
}

void XMatrix::Fit() {
    const XRect f = Frame();
    const XRect fitted = grid_.FittedFrame(f, GridBounds());
    // An equal frame stops here, so the repeated calls from Changed and Attached cause no needless
    // resize.
    if (fitted == f) return;
    // The old area is redrawn: the parent's when there is one.
    if (XView* parent = ParentView())
        parent->InvalidateRect(f);
    else
        InvalidateBounds();
    SetFrame(fitted);
}

void XMatrix::Attached() {
    XView::Attached();
    Fit();
}

XPoint XMatrix::ClickedPos(const XPoint& p) const {
    XPoint screen = p;
    LocalToScreenPoint(screen);
    return screen;
}

bool XMatrix::MouseDown(const XPoint& p, int32 button) {
    if (HandleClick(p, 0)) return true;
    return XView::MouseDown(p, button);
}

bool XMatrix::Click(const XPoint& p) {
    return HandleClick(p, 1) || XView::Click(p);
}

void XMatrix::Draw(XGraphicsPort* port) {
    XView::Draw(port);
    if (!port || !isVisible()) return;
    SetupPort(port);
    const XRect b = Bounds(true);
    port->EraseRect(b);
    const int hw = grid_.rowHeaderWidth, hh = grid_.colHeaderHeight;
    int rh, cw;
    CellSize(rh, cw);

    port->FillRectColor(XRect(hw, 0, b.right, hh), HeaderColor(true, BackColor()));
    port->FillRectColor(XRect(0, hh, hw, b.bottom), HeaderColor(false, BackColor()));

    port->SetForeColor(ForeColor());
    port->FrameRect(b);
    // The grid lines get this smaller rect, one pixel in on each side, not the full bounds.
    const XRect inner(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    port->FrameRect(inner);
    grid_.ForEachGridLine(inner, rh, cw, [port](int x0, int y0, int x1, int y1) { port->DrawLine(x0, y0, x1, y1); });

    if (source_) {
        port->SetForeColor(TextColor());
        // Without a font on the port, 10 serves as the text height.
        ForEachText(port->Font() ? static_cast<int>(port->Font()->Height()) : 10,
                    [port](const char* s, const XRect& r) { port->DrawTextInRect(r, s, -1); });
    }
    if (showSelection_) {
        const XRect selected = CellRect(selectedColumn_, selectedRow_);
        // A cell rect without width or height gets no selection frame.
        if (selected.Width() > 0 && selected.Height() > 0) {
            port->SetForeColor(selectionColor_);
            port->FrameRect(selected);
        }
    }
}

}  // namespace juce_edition

// XMatrix on JUCE: sizes, clicks and the grid drawing.
#include "widgets-juce/XMatrix.h"

#include "core/XMessage.h"
#include "juce/XFont.h"
#include "juce/XGraphicsPort.h"

inline namespace juce_edition {

void XMatrix::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // The grid reports whether the attributes call for an update; only then is the frame fitted
    // again and redrawn.
    if (grid_.Configure(attrs)) Changed();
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
    // The cell is not checked against the grid here. One outside it gives an empty rectangle in
    // CellRect, which Draw skips.
    selectedColumn_ = column;
    selectedRow_ = row;
    InvalidateBounds();
}

void XMatrix::CellSize(int& rh, int& cw) const {
    grid_.CellSize(XRect(0, 0, Width(), Height()), rh, cw);
}

XRect XMatrix::CellRect(int c, int r) const {
    return grid_.CellRect(XRect(0, 0, Width(), Height()), c, r);
}

void XMatrix::Fit() {
    const XRect f = Frame();
    const XRect fitted = grid_.FittedFrame(f, XRect(0, 0, Width(), Height()));
    // Nothing is redrawn or resized when the frame already fits. Otherwise the old area is
    // invalidated before SetFrame, while it is still known, so that a shrinking grid leaves no
    // remains in its parent.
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

bool XMatrix::HandleClick(const XPoint& p, int kind) {
    int column = 0, row = 0;
    // Returning false without a source or outside the cells lets both callers pass the event on to
    // XView.
    if (!source_ || !grid_.HitCell(XRect(0, 0, Width(), Height()), p, column, row)) return false;
    XPoint screen = p;
    LocalToScreenPoint(screen);
    // The message lives on the stack, so the source may use its pointer only during the call.
    XMessage m(0);
    m.AddPoint("clickedPos", screen);
    source_->CellClicked(this, column, row, kind, &m);
    return true;
}

bool XMatrix::MouseDown(const XPoint& p, int32 button) {
    // The source tells a press from a click by the kind: 0 here and 1 in Click. It can receive
    // both for the same cell.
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

    auto band = [this](bool columns) {
        XColor c = BackColor();
        const bool set = source_ && (columns ? source_->ColumnHeaderColor(this, c) : source_->RowHeaderColor(this, c));
        if (!set) {
            // The colour is set again because the source was given c by reference and may have
            // changed it before it declined.
            c = BackColor();
            c.ScalePercent(115);
        }
        return c;
    };
    // The two bands leave out the corner where they would meet, which keeps the erased background.
    port->FillRectColor(XRect(hw, 0, b.right, hh), band(true));
    port->FillRectColor(XRect(0, hh, hw, b.bottom), band(false));

    port->SetForeColor(ForeColor());
    port->FrameRect(b);
    const XRect inner(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    port->FrameRect(inner);
    // Lines mark the left edge of each column. With a header of 40 and three columns of 20 they
    // stand at x 40, 60 and 80; the frame closes the right side.
    for (int i = 0; i < grid_.cols; ++i) port->DrawLine(hw + i * cw, inner.top, hw + i * cw, inner.bottom - 1);
    for (int j = 0; j < grid_.rows; ++j) port->DrawLine(inner.left, hh + j * rh, inner.right - 1, hh + j * rh);

    if (source_) {
        port->SetForeColor(TextColor());
        const int f = port->Font() ? static_cast<int>(port->Font()->Height()) : 10;
        auto text = [port, f](const char* s, XRect r) {
            if (!s) return;
            if (f < r.Height()) {
                // The whole rectangle is shifted to centre the text: a font height of 12 in a row
                // of 20 moves it down by 4. Taller text starts at the top.
                const int d = (r.Height() - f) / 2;
                r.top += d;
                r.bottom += d;
            }
            port->DrawTextInRect(r, s, -1);
        };
        for (int c = 0; c < grid_.cols; ++c) {
            // Row -1 asks CellRect for the column's header, as column -1 does for the row's header
            // below.
            if (hh > 0) text(source_->ColumnHeaderText(this, c), CellRect(c, -1));
            for (int r = 0; r < grid_.rows; ++r) {
                if (hw > 0) text(source_->RowHeaderText(this, r), CellRect(-1, r));
                text(source_->CellText(this, c, r), CellRect(c, r));
            }
        }
    }
    if (showSelection_) {
        const XRect selected = CellRect(selectedColumn_, selectedRow_);
        if (selected.Width() > 0 && selected.Height() > 0) {
            port->SetForeColor(selectionColor_);
            port->FrameRect(selected);
        }
    }
}

}  // namespace juce_edition

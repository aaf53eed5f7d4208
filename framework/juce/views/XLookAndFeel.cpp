// The installer's look-and-feel: the GUI style registry and the painters.
#include "juce/views/XLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/XColorTable.h"
#include "models/XGuiStyleRegistry.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"

inline namespace juce_edition {

namespace {

const XColor kBlack(0, 0, 0, 255);
// How far list cell texts and header titles stand in from the cell's left edge.
constexpr int32 kListTextInset = 5;

// The framework's default GUI style, and the look-and-feel SetDefaultGuiStyle last made
// JUCE's default.
XLookAndFeel* gDefaultStyle = nullptr;
XLookAndFeel* gJuceDefault = nullptr;

// Restores the port's fore colour when the painter is done.
class ForeColorKeeper {
public:
    explicit ForeColorKeeper(XGraphicsPort* port) : port_(port), colour_(port->ForeColor()) {}
    ~ForeColorKeeper() { port_->SetForeColor(colour_); }
    // A copy would set the port's colour a second time when it is destroyed.
    ForeColorKeeper(const ForeColorKeeper&) = delete;
    ForeColorKeeper& operator=(const ForeColorKeeper&) = delete;
    // The colour the port had on entry, which painters also use as the base for disabled shades
    // after they have changed the port's own.
    const XColor& Colour() const { return colour_; }

private:
    XGraphicsPort* port_;
    XColor colour_;
};

// An inset of more than half a side makes the edges cross; loops that keep insetting must test
// IsEmpty.
XRect Inset(const XRect& r, int32 by) {
    return XRect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

// Counts crossed edges as empty too, not just a zero width or height.
bool IsEmpty(const XRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Without a font on the port, 10 keeps the layouts that are built on the text height working.
int32 FontHeight(const XGraphicsPort* port) {
    return port->Font() ? int32(port->Font()->Height()) : 10;
}

// The colour of the table, else the fallback.
XColor TableColor(const char* name, const XColor& fallback) {
    XColor colour;
    return GlobalColorTable().GetColor(name, colour) == kXOk ? colour : fallback;
}

bool StartsWith(const XString& text, const char* prefix) {
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// JUCE's popup menus take their colours from the look-and-feel by these ids. The background's
// alpha of 238 lets a little of what lies behind show through.
XLookAndFeel::XLookAndFeel() {
    setColour(juce::PopupMenu::textColourId, juce::Colour::fromRGBA(220, 220, 220, 255));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour::fromRGBA(72, 72, 72, 238));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour::fromRGBA(255, 255, 255, 255));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour::fromRGBA(130, 130, 180, 255));
}

XLookAndFeel::~XLookAndFeel() {
    // Clears the default and the registry entry first, so that neither DefaultGuiStyle nor
    // FindGuiStyle can hand out a deleted object.
    if (gDefaultStyle == this) gDefaultStyle = nullptr;
    XGuiStyleRegistry::Forget(this);
    if (gJuceDefault == this) {
        gJuceDefault = nullptr;
        // Once JUCE has shut down its desktop is gone, and with it every reference to this
        // object; asking for the desktop then would make a new one.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
            &juce::LookAndFeel::getDefaultLookAndFeel() == this) {
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        }
    }
}

juce::Typeface::Ptr XLookAndFeel::getTypefaceForFont(const juce::Font& font) {
    // Typefaces the framework has loaded win over installed ones of the same name; JUCE's own
    // lookup serves the names not found here.
    if (juce::Typeface::Ptr loaded = FindLoadedTypeface(font.getTypefaceName(), font.isBold(), font.isItalic()))
        return loaded;
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

void XLookAndFeel::StyleView(XView*) {}

void XLookAndFeel::LoadGlobalFonts() {
    // The namespace must be spelled out: a plain LoadGlobalFonts() would find this member and call
    // itself forever.
    juce_edition::LoadGlobalFonts();
}

// The normal picture alone decides the style: a button with only a lit or down picture is drawn as
// a generic one. Mind the last two arguments, which DrawGenericButton takes in the opposite order,
// down before lit.
void XLookAndFeel::DrawButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit, bool down) {
    if (!button || !port) return;
    if (button->NormalImage()) {
        DrawImageButton(button, rect, port, lit, down);
    } else {
        DrawGenericButton(button, rect, port, down, lit);
    }
}

void XLookAndFeel::DrawImageButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit,
                                   bool down) {
    if (!button || !port) return;
    const XImage* picture = nullptr;
    // Each state falls back to a plainer picture: a pressed button without a down picture shows
    // the lit one if it is also lit, else the normal one.
    if (down) picture = button->DownImage();
    if (!picture && lit) picture = button->LitImage();
    if (!picture) picture = button->NormalImage();
    if (picture) port->DrawImage(picture, rect);
    if (button->IsDisabled()) {
        // The dark veil goes over the picture but under the label, which is drawn afterwards. The
        // keeper's scope ends with this block, so the veil's colour does not reach later drawing.
        ForeColorKeeper keep(port);
        port->SetForeColor(XColor(50, 50, 50, 255));
        port->FillRectAlpha(rect, 180);
    }
    const bool highlighted = lit || down;
    DrawButtonLabel(button, button->LabelRect(rect, highlighted), port, highlighted);
}

void XLookAndFeel::DrawGenericButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool down,
                                     bool lit) {
    if (!button || !port) return;
    if (!button->IsTransparent()) port->EraseRect(rect);
    const XColor face = down || lit ? button->LitColor() : button->NormalColor();
    // The button is built from filled rectangles, each covering the middle of the one before, so
    // that only a one-pixel border of each stays visible.
    port->FillRectColor(rect, kBlack);
    XRect r = Inset(rect, 1);
    // Small buttons go without the ring. At 21 by 21 there is a black border, a ring and a 17 by
    // 17 face; at 20 by 20 a black border and an 18 by 18 face.
    if (rect.Width() > 20 && rect.Height() > 20) {
        XColor ring;
        port->FillRectColor(r, BlendColor(ring, kBlack, face, 0.6f));
        r = Inset(r, 1);
    }
    port->FillRectColor(r, face);
    const bool highlighted = down || lit;
    DrawButtonLabel(button, button->LabelRect(rect, highlighted), port, highlighted);
}

void XLookAndFeel::DrawButtonLabel(XPaintedButton* button, const XRect& labelRect, XGraphicsPort* port,
                                   bool highlighted) {
    if (!button || !port) return;
    const XString text = button->LabelFor(highlighted);
    if (text.IsEmpty()) return;
    XColor colour = highlighted ? button->TextLitColor() : button->TextColor();
    // Disabled black text gets a fixed grey, while other colours are taken at 50 percent.
    if (button->IsDisabled()) colour = colour == kBlack ? XColor(80, 80, 80, 255) : AtPercent(colour, 50);
    XRect r = labelRect;
    // Highlighted text moves one pixel right and down, on top of whatever LabelRect already did
    // for the highlighted state.
    if (highlighted) r.OffsetBy(1, 1);
    ForeColorKeeper keep(port);
    port->SetForeColor(colour);
    port->DrawTextInRect(r, text.CStr(), kXTextCentred);
}

void XLookAndFeel::DrawCloseBox(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit, bool down) {
    if (!button || !port) return;
    DrawButton(button, rect, port, lit, down);
    const int32 l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // Draws both diagonals, moved down by dy. In a box from 0,0 to 16,16 with dy 0 they run from
    // 3,4 to 13,13 and from 3,12 to 13,3.
    auto cross = [&](int32 dy) {
        port->DrawLine(l + 3, t + 4 + dy, r - 3, b - 3 + dy);
        port->DrawLine(l + 3, b - 4 + dy, r - 3, t + 3 + dy);
    };
    // The black cross comes first; the grey copies one pixel below and above are laid over it.
    port->SetForeColor(kBlack);
    cross(0);
    port->SetForeColor(XColor(80, 83, 85, 255));
    cross(1);
    cross(-1);
}

void XLookAndFeel::DrawCheckBox(XPaintedButton* box, const XRect& rect, XGraphicsPort* port, bool lit, bool checked) {
    if (!box || !port) return;
    ForeColorKeeper keep(port);
    if (box->IsDisabled()) {
        // Set before anything is drawn, so the dimmed colour holds for the drawn circle as well as
        // for the label.
        port->SetForeColor(keep.Colour() == kBlack ? XColor(80, 80, 80, 255) : AtPercent(keep.Colour(), 50));
    }
    XRect square;
    if (const XImage* normal = box->NormalImage()) {
        // The picture keeps its own size at the top left of the rectangle; it is neither stretched
        // nor centred.
        square = XRect(rect.left, rect.top, rect.left + normal->Width(), rect.top + normal->Height());
        const XImage* picture = nullptr;
        // A checked box without a checked picture borrows the lit one, and the normal picture
        // covers what is still missing.
        if (checked) {
            picture = box->CheckedImage();
            if (!picture) picture = box->LitImage();
        } else if (lit) {
            picture = box->LitImage();
        }
        port->DrawImage(picture ? picture : normal, square, kXRasterMergeCopy);
    } else {
        // The circle is sized by the height alone: in a rectangle 16 high it is 14 across, and the
        // dot inside it 8.
        const int32 side = rect.Height() - 2;
        square = XRect(rect.left + 1, rect.top + 1, rect.left + 1 + side, rect.top + 1 + side);
        port->FrameCircleInRect(square, true);
        // The dot also appears while an unchecked box is lit, so here lit and checked look the
        // same.
        if (checked || lit) port->FillCircleInRect(Inset(square, 3), true);
    }
    const XString label = box->Label();
    if (!label.IsEmpty()) {
        // Starts 4 pixels right of the mark, be it a picture or a circle, and takes the rest of
        // the width.
        port->DrawTextInRect(XRect(square.right + 4, rect.top, rect.right, rect.bottom), label.CStr(),
                             kXTextLeftCentred);
    }
}

void XLookAndFeel::DrawPopupButton(XPaintedPopupButton* button, const XRect& rect, XGraphicsPort* port, bool pressed,
                                   bool disabled) {
    if (!button || !port) return;
    port->EraseRect(rect);
    // The arrow gets a square at the right end and the text what is left. For a button of 100 by
    // 20 the arrow spans 83 to 97 across and the text ends at 81.
    const XRect inner = Inset(rect, 3);
    const int32 side = inner.Height();
    const XRect arrow(inner.right - side, inner.top, inner.right, inner.bottom);
    const int32 fontHeight = port->Font() ? int32(port->Font()->Height()) : 10;
    XGraphicsPort::DrawArrowTriangle(port, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2,
                                     fontHeight - 6, 1);
    XRect text(rect.left, rect.top, arrow.left - 2, rect.bottom);
    // Only the text moves when pressed; the arrow's place is already fixed.
    if (pressed) text.OffsetBy(1, 1);
    if (button->ShowsText()) {
        ForeColorKeeper keep(port);
        if (disabled) port->SetForeColor(AtPercent(keep.Colour(), 50));
        port->DrawTextInRect(text, button->SelectedText().CStr(), kXTextCentred);
    }
    // Drawn last, over the text's edges, and in the port's own fore colour, since the keeper above
    // has already put it back.
    port->FrameRect(rect);
}

void XLookAndFeel::DrawKnob(XPaintedView* knob, float fraction, const XRect& rect, XGraphicsPort* port) {
    if (!knob || !port) return;
    // Values outside 0 to 1 would turn the pointer past its end stops.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const XColor fore = port->ForeColor();
    XColor half, most;
    BlendColor(half, kBlack, fore, 0.5f);
    BlendColor(most, kBlack, fore, 0.8f);
    // Five filled circles, each one pixel smaller all round, leave four thin rings from the back
    // colour through black to lighter shades, and a face in the fore colour.
    const XColor rings[5] = {port->BackColor(), kBlack, half, most, fore};
    for (int32 i = 0; i < 5; ++i) {
        port->SetForeColor(rings[i]);
        port->FillCircleInRect(Inset(rect, i), true);
    }
    port->SetForeColor(knob->TextColor());
    const int32 r = std::min(rect.Width(), rect.Height()) / 2;
    const int32 length = r - 4;
    // The angle starts at straight down and grows clockwise, leaving a gap at the bottom: fraction
    // 0 gives 22 degrees, just left of it, 0.5 gives 180, straight up, and 1 gives 338, just right
    // of it.
    const int32 degrees = int32(fraction * 316 + 22);
    const double angle = degrees * 0.01745329252111111;
    const int32 dx = int32(length * std::sin(angle));
    const int32 dy = int32(length * std::cos(angle));
    port->DrawLine(r, r, r - dx, r + dy);
    // The same line one pixel to the right makes the pointer two pixels wide.
    port->DrawLine(r + 1, r, r - dx + 1, r + dy);
}

void XLookAndFeel::DrawWindowFrame(XPaintedView* view, const XRect& rect, XGraphicsPort* port) {
    if (!view || !port) return;
    if (!view->IsTransparent()) port->EraseRect(rect);
    // The title strip grows with the font: at a text height of 12 it runs from 3 to 20 pixels
    // below the top.
    const XRect strip(rect.left, rect.top + 3, rect.right, rect.top + 3 + FontHeight(port) + 5);
    port->FillRectColor(strip, AtPercent(port->BackColor(), 85));
    port->SetForeColor(AtPercent(view->TextColor(), 80));
    port->DrawLine(rect.left + 5, strip.bottom, rect.right - 5, strip.bottom);
    const XString label = view->Label();
    if (!label.IsEmpty()) {
        port->SetForeColor(view->TextColor());
        port->DrawTextInRect(strip, label.CStr(), kXTextCentred);
    }
    // The frame comes last because the strip spans the full width and would otherwise cover its
    // sides.
    port->SetForeColor(kBlack);
    port->FrameRect(rect);
}

// The port is used unchecked, so callers must pass a real one, as DrawScrollBar does after its own
// test.
void XLookAndFeel::DrawArrowButton(const XRect& r, XGraphicsPort* port, int32 direction, bool pressed, bool disabled) {
    const XColor back = port->BackColor();
    ForeColorKeeper keep(port);
    port->FillRectColor(r, back);
    // Dark lines right and below with light ones left and above make the button look raised; a
    // pressed one is left flat.
    if (!pressed) {
        port->SetForeColor(DarkerBy(back, 50));
        port->FrameRect(r);
        port->DrawLine(r.right - 2, r.top + 1, r.right - 2, r.bottom - 2);
        port->DrawLine(r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2);
        port->SetForeColor(LighterBy(back, 100));
        port->DrawLine(r.left + 1, r.top + 1, r.right - 3, r.top + 1);
        port->DrawLine(r.left + 1, r.top + 1, r.left + 1, r.bottom - 3);
    }
    // The bevel has changed the port's colour by now, so the arrow takes its colour from the
    // keeper.
    port->SetForeColor(disabled ? AtPercent(keep.Colour(), 50) : keep.Colour());
    XGraphicsPort::DrawArrowTriangle(port, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                     std::min(r.Width(), r.Height()) / 2, direction);
}

void XLookAndFeel::DrawScrollBar(XPaintedScrollBar* bar, const XRect&, XGraphicsPort* port, bool) {
    if (!bar || !port) return;
    if (bar->HasArrows()) {
        const bool horizontal = bar->IsHorizontal();
        // Arrow 0 is the one at the start of the bar, with direction 3 when horizontal and 0 when
        // vertical; arrow 1 uses 2 and 1.
        DrawArrowButton(bar->ArrowRect(0), port, horizontal ? 3 : 0, bar->IsArrowPressed(0), bar->IsDisabled());
        DrawArrowButton(bar->ArrowRect(1), port, horizontal ? 2 : 1, bar->IsArrowPressed(1), bar->IsDisabled());
        bar->DrawBackground(port);
    }
    const XColor back = port->BackColor();
    // The trough is painted first and in full; the thumb then covers its part of it.
    port->FillRectColor(bar->TroughRect(), DarkerBy(back, 50));
    const XRect thumb = bar->ThumbRect();
    port->FillRectColor(thumb, back);
    ForeColorKeeper keep(port);
    port->SetForeColor(LighterBy(back, 50));
    port->DrawLine(thumb.left + 1, thumb.top + 1, thumb.right - 2, thumb.top + 1);
    port->DrawLine(thumb.left + 1, thumb.top + 1, thumb.left + 1, thumb.bottom - 2);
    port->SetForeColor(kBlack);
    port->FrameRect(thumb);
}

void XLookAndFeel::DrawTextEditBackground(XPaintedView*, const XRect&, XGraphicsPort*) {}

// Fills the cached list colours and font, which DrawListRow asks for before the first cell so that
// not every cell needs the lookups.
void XLookAndFeel::ReadListLook() {
    list_.back = TableColor("listBackColor", kBlack);
    list_.fore = TableColor("listForeColor", kBlack);
    // Without entries of their own, selected rows swap the normal colours, so back and fore must
    // be read before these two.
    list_.selectedBack = TableColor("listSelectedRowBack", list_.fore);
    list_.selectedFore = TableColor("listSelectedRowFore", list_.back);
    list_.arrow = TableColor("ListArrowColor", kBlack);
    list_.shade = AtPercent(list_.selectedBack, 95);
    list_.font = FontByAlias("listText", true);
    list_.lineHeight = list_.font ? int32(list_.font->Height()) : 10;
    list_.read = true;
}

void XLookAndFeel::DrawListRow(XPaintedListRow* row, const XRect& cell, XGraphicsPort* port, int32 column,
                               bool selected, bool lit, bool, bool gridline) {
    if (!row || !port) return;
    if (!list_.read) ReadListLook();
    port->SetFont(list_.font);
    const XColor keepBack = port->BackColor();
    ForeColorKeeper keepFore(port);
    if (selected || lit) {
        port->SetBackColor(list_.selectedBack);
        port->SetForeColor(list_.selectedFore);
        // Two gradients meet at the middle, where the selected colour is strongest. In an odd
        // height the lower one gets the extra row: 15 splits into 7 and 8.
        const int32 middle = cell.top + cell.Height() / 2;
        port->FillGradient(XRect(cell.left, cell.top, cell.right, middle), list_.shade, list_.selectedBack, true);
        port->FillGradient(XRect(cell.left, middle, cell.right, cell.bottom), list_.selectedBack, list_.shade, true);
    } else {
        port->SetBackColor(list_.back);
        port->SetForeColor(list_.fore);
        port->EraseRect(cell);
    }
    // A separator is just a line across the middle: its text is not asked for and it gets no
    // gridline.
    if (row->IsSeparator()) {
        const int32 middle = cell.top + cell.Height() / 2;
        port->SetForeColor(XColor(60, 60, 60, 255));
        port->DrawLine(cell.left, middle, cell.right - 1, middle);
    } else {
        const XString text = row->CellText(column);
        if (StartsWith(text, ".image=")) {
            // Skips the 7 characters of the prefix: ".image=lock" looks up "lock". When no picture
            // has that name, the cell shows only its background.
            if (const XImage* picture = XResourceManager::Global().ImageByName(text.CStr() + 7)) {
                XRect placed = picture->Bounds();
                XRect::CenterIn(placed, cell);
                port->DrawImage(picture, placed);
            }
        } else if (StartsWith(text, ".renderCircle")) {
            // A quarter of the cell's height, in the top left corner: 5 pixels in a cell 20 high.
            const int32 side = cell.Height() / 4;
            port->SetForeColor(list_.arrow);
            port->FillCircleInRect(XRect(cell.left, cell.top, cell.left + side, cell.top + side), true);
        } else if (StartsWith(text, ".renderArrow")) {
            port->SetForeColor(list_.arrow);
            XGraphicsPort::DrawArrowTriangle(port, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, 8, 2);
        } else {
            // Centres one line of text: 14 in a cell of 20 starts 3 pixels down, and 14 in a cell
            // of 10 starts 2 pixels above it.
            const int32 top = cell.top + (cell.Height() - list_.lineHeight) / 2;
            port->DrawTextInRect(XRect(cell.left + kListTextInset, top, cell.right, top + list_.lineHeight),
                                 text.CStr());
        }
        // In the fore colour the cell left: a marker's colour under a circle or an arrow.
        if (gridline) port->DrawLine(cell.left, cell.bottom - 1, cell.right - 1, cell.bottom - 1);
    }
    // ForeColorKeeper looks after the fore colour only, so the back colour is put back by hand.
    port->SetBackColor(keepBack);
}

void XLookAndFeel::DrawListHeader(XGraphicsPort* port, const char* text, const XRect& rect, bool sorted, int32 state,
                                  bool descending) {
    if (!port) return;
    const XColor base = port->BackColor();
    XColor fill = base;
    XColor light = LighterBy(base, 60);
    XColor dark = DarkerBy(base, 30);
    // State 2 swaps the light and dark edges, which makes the header look sunken; state 3 gives
    // fill and edges one colour, so it looks flat.
    if (state == 2) std::swap(light, dark);
    if (state == 3) fill = light = dark = DarkerBy(base, 20);
    port->SetBackColor(fill);
    port->EraseRect(rect);
    ForeColorKeeper keep(port);
    // Right and bottom are moved in by one so that the edge lines fall on the last pixels inside
    // the rectangle.
    const int32 l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    port->SetForeColor(light);
    port->DrawLine(l, t, r, t);
    port->DrawLine(l, t, l, b);
    port->SetForeColor(dark);
    port->DrawLine(l, b, r, b);
    port->DrawLine(r, t, r, b);
    port->SetForeColor(keep.Colour());
    port->DrawTextInRect(rect, text);
    if (!sorted) return;
    const int32 fontHeight = FontHeight(port);
    // The sort arrow is placed by the text height: at 14 its size is 6 and its centre lies 16
    // pixels left of the right edge and 6 below the top.
    const int32 size = fontHeight / 2 - 1;
    const int32 x = rect.right - fontHeight / 2 - 9;
    const int32 y = rect.top + fontHeight / 2 - 1;
    // Where the text ends as the port's text flags place it.
    const int32 textWidth = port->Font() && text ? int32(std::ceil(port->Font()->TextWidth(text))) : 0;
    int32 textRight = rect.left + textWidth;
    if (port->TextFlags() & juce::Justification::horizontallyCentred) {
        textRight = rect.left + (rect.Width() - textWidth) / 2 + textWidth;
    } else if (port->TextFlags() & juce::Justification::right) {
        textRight = rect.right;
    }
    // The arrow gives way to the text when fewer than 10 pixels would lie between them. With the
    // right edge at 100 and a text height of 14, the text may end at 71 at most.
    if (textRight + 10 > x - size / 2) return;
    XGraphicsPort::DrawArrowTriangle(port, x, y, size, descending ? 1 : 0);
}

void XLookAndFeel::DrawFrameView(XPaintedView* view, const XRect& rect, XGraphicsPort* port, int32 lineCount) {
    if (!view || !port) return;
    if (!view->IsTransparent()) port->EraseRect(rect);
    const XString label = view->Label();
    // Each outline is inset by 1 from the previous one; the count comes from a template,
    // so the outlines end where the rectangle is used up.
    if (label.IsEmpty()) {
        XRect r = rect;
        for (int32 i = 0; i < lineCount && !IsEmpty(r); ++i, r = Inset(r, 1)) port->FrameRect(r);
        return;
    }
    const int32 fontHeight = FontHeight(port);
    // Rounded up so that a fraction of a pixel does not make the caption narrower than its text.
    const int32 textWidth = port->Font() ? int32(std::ceil(port->Font()->TextWidth(label.CStr()))) : 0;
    const XRect caption(rect.left + 20, rect.top, rect.left + 20 + textWidth, rect.top + fontHeight);
    {
        ForeColorKeeper keep(port);
        port->SetForeColor(view->TextColor());
        port->DrawTextInRect(caption, label.CStr(), kXTextCentred);
    }
    // The outline starts half a text height down, so its top edge runs level with the middle of
    // the caption.
    XRect r(rect.left, rect.top + fontHeight / 2, rect.right, rect.bottom);
    for (int32 i = 0; i < lineCount && !IsEmpty(r); ++i, r = Inset(r, 1)) {
        const int32 right = r.right - 1, bottom = r.bottom - 1;
        // The top edge leaves 10 pixels free on both sides of the caption: with the caption from
        // 20 to 60 in a frame 200 wide, the pieces run from 0 to 10 and from 70 to 199. A piece is
        // left out once insetting or a long caption has used up its room.
        if (caption.left - 10 >= r.left) port->DrawLine(r.left, r.top, caption.left - 10, r.top);
        if (caption.right + 10 <= right) port->DrawLine(caption.right + 10, r.top, right, r.top);
        port->DrawLine(right, r.top, right, bottom);
        port->DrawLine(r.left, bottom, right, bottom);
        port->DrawLine(r.left, r.top, r.left, bottom);
    }
}

void XLookAndFeel::DrawSlider(XPaintedSlider* slider, const XRect& track, const XRect& thumb, XGraphicsPort* port,
                              bool horizontal, bool lit, bool pressed) {
    if (!slider || !port) return;
    if (const XImage* picture = slider->TrackImage()) {
        port->DrawImage(picture, track);
    } else {
        if (!slider->IsTransparent()) port->EraseRect(track);
        const XColor back = port->BackColor();
        const XColor dark = AtPercent(back, 30);
        if (horizontal) {
            // The groove stops a fifth of the thumb's size short of each end. Its two strips, each
            // 2 pixels thick, are darkest where they meet.
            const int32 inset = thumb.Width() / 5;
            const int32 middle = (track.top + track.bottom) / 2;
            const int32 left = track.left + inset, right = track.right - inset;
            port->FillGradient(XRect(left, middle - 2, right, middle), back, dark, true);
            port->FillGradient(XRect(left, middle, right, middle + 2), dark, back, true);
        } else {
            const int32 inset = thumb.Height() / 5;
            const int32 middle = (track.left + track.right) / 2;
            const int32 top = track.top + inset, bottom = track.bottom - inset;
            port->FillGradient(XRect(middle - 2, top, middle, bottom), back, dark, true);
            port->FillGradient(XRect(middle, top, middle + 2, bottom), dark, back, true);
        }
    }
    // A slider without a lit thumb picture keeps its normal one; only when that is missing too is
    // the thumb drawn by hand below.
    const XImage* picture = (lit || pressed) ? slider->LitThumbImage() : nullptr;
    if (!picture) picture = slider->ThumbImage();
    if (picture) {
        port->DrawImage(picture, thumb);
        return;
    }
    ForeColorKeeper keep(port);
    const XColor fore = keep.Colour();
    port->FillRect(thumb);
    XColor edge = DarkerBy(fore, 100);
    // A fore colour that cannot get any darker, such as black, would hide the outline, so a
    // lighter edge is used instead.
    if (edge == fore) edge = LighterBy(fore, 150);
    port->SetForeColor(edge);
    port->FrameRect(thumb);
    // A brighter line right beside the edge-coloured one makes the grip look like a groove.
    const XColor grip = AtPercent(edge, 200);
    if (horizontal) {
        const int32 x = (thumb.left + thumb.right) / 2;
        port->DrawLine(x, thumb.top + 2, x, thumb.bottom - 2);
        port->SetForeColor(grip);
        port->DrawLine(x + 1, thumb.top + 3, x + 1, thumb.bottom - 3);
    } else {
        const int32 y = (thumb.top + thumb.bottom) / 2;
        port->DrawLine(thumb.left + 2, y, thumb.right - 2, y);
        port->SetForeColor(grip);
        port->DrawLine(thumb.left + 3, y + 1, thumb.right - 3, y + 1);
    }
}

// Sets the default for the framework and for JUCE together. JUCE does not take ownership: the
// caller keeps the object, and its destructor withdraws it from both. Null makes JUCE return to
// its built-in look.
void SetDefaultGuiStyle(XLookAndFeel* lookAndFeel) {
    gDefaultStyle = lookAndFeel;
    // Fonts are loaded before JUCE gets the object, so that its first typeface lookups can already
    // find them.
    if (lookAndFeel) lookAndFeel->LoadGlobalFonts();
    gJuceDefault = lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel);
}

XLookAndFeel* DefaultGuiStyle() {
    return gDefaultStyle;
}

void RegisterGuiStyle(XLookAndFeel* lookAndFeel, const char* name) {
    // A style without a name could not be looked up again, so the call does nothing, not even load
    // the fonts.
    if (!name || !*name) return;
    if (lookAndFeel) lookAndFeel->LoadGlobalFonts();
    XGuiStyleRegistry::Register(lookAndFeel, name);
}

XLookAndFeel* FindGuiStyle(const char* name) {
    // The cast holds only while everything in the registry is an XLookAndFeel, as RegisterGuiStyle
    // ensures by its parameter type; registering another type directly would break it.
    return static_cast<XLookAndFeel*>(XGuiStyleRegistry::Find(name));
}

}  // namespace juce_edition

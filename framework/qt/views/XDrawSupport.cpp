// XView's drawing helpers: colour and font setters, fills (also translucent), pictures,
// lines, text placement and measuring, bevels and three-dimensional frames. Everything
// draws through the view's current port, in the port's coordinates.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "qt/views/XDrawSupport.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XView.h"

namespace {

// Clamps before the cast, because converting a double outside the range of uint8 is undefined.
uint8 FloorChannel(double v) {
    v = std::floor(v);
    if (v <= 0.0) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8>(v);
}

// Line k of n of a gradient from a to b.
XColor GradientStep(const XColor& a, const XColor& b, int k, int n) {
    // Step 0 is exactly a, and b itself is not reached: from 0 to 240 in 4 steps a channel takes
    // 0, 60, 120 and 180. n must not be 0; the callers loop with k below n, which ensures it.
    const double f = static_cast<double>(k) / n;
    return XColor(FloorChannel(a.red + f * (double(b.red) - a.red)),
                  FloorChannel(a.green + f * (double(b.green) - a.green)),
                  FloorChannel(a.blue + f * (double(b.blue) - a.blue)), 255);
}

}  // namespace

// ---- colours and fonts ------------------------------------------------------------------------

void XView::SetForeColor(uint8 r, uint8 g, uint8 b, uint8 a) {
    // Changes only the view's stored colour. The port keeps its own colour until one of the
    // SetPort operations sets it.
    foreColor_ = XColor(r, g, b, a);
}

void XView::SetBackColor(uint8 r, uint8 g, uint8 b, uint8 a) {
    backColor_ = XColor(r, g, b, a);
}

void XView::SetPortForeColorRGBA(uint8 r, uint8 g, uint8 b, uint8 a) {
    if (XGraphicsPort* port = Port()) port->SetForeColor(XColor(r, g, b, a));
}

void XView::SetPortBackColorRGBA(uint8 r, uint8 g, uint8 b, uint8 a) {
    if (XGraphicsPort* port = Port()) port->SetBackColor(XColor(r, g, b, a));
}

void XView::SetPortForeColor(uint32 packed) {
    if (XGraphicsPort* port = Port()) port->SetForeColor(packed);
}

void XView::SetFont(XFont* font) {
    XGraphicsPort* port = Port();
    // Done before the early return below, because the port can carry another font even when the
    // view's own font stays the same.
    if (port && port->Font() != font) port->SetFont(font);
    if (font == font_) return;
    // Stored before FontChanged, so that whatever reacts to the change already sees the new font.
    font_ = font;
    FontChanged();
}

// ---- fills, pictures, lines -------------------------------------------------------------------

void XView::FillRect(const XRect& r) {
    if (XGraphicsPort* port = Port()) port->FillRect(&r);
}

void XView::FillRectColor(const XRect& r, const XColor& colour) {
    if (XGraphicsPort* port = Port()) port->FillRectColor(&r, colour);
}

void XView::CopyPortRect(XGraphicsPort* sourcePort, const XRect& source, const XRect& destination, int rasterOp) {
    if (XGraphicsPort* port = Port()) port->DrawPort(sourcePort, &source, &destination, rasterOp);
}

XColor XView::PortForeColor() const {
    XGraphicsPort* port = Port();
    return port ? port->ForeColor() : XColor(0, 0, 0, 255);
}

// Blends the fore colour by filling an offscreen port once and copying it at the given alpha, as
// many times as the visible area needs. Draws nothing when no offscreen port is free.
void XView::FillRectAlpha(const XRect& r, uint8 alpha) {
    XGraphicsPort* port = Port();
    if (!port) return;
    // An opaque fill needs no blending, so it avoids the offscreen port and works even when none
    // is free.
    if (alpha == 255) {
        port->FillRect(&r);
        return;
    }
    XPixmapPort* off = AcquireOffscreenPort();
    if (!off) return;
    XPortState state;
    port->SaveState(state);
    off->RestoreState(state);
    off->SetForeColor(port->ForeColor());

    // The colour is filled once at the offscreen port's own top-left, unclipped, and copied
    // from there onto the view's port piece by piece; the view's port clips the copies.
    XRect whole(r);
    // An inverted rectangle is put in order first; otherwise left < right would fail below and
    // nothing would be drawn.
    if (whole.left > whole.right) std::swap(whole.left, whole.right);
    if (whole.top > whole.bottom) std::swap(whole.top, whole.bottom);
    // The copies are of one colour, so only the part on the port's pixmap needs them (a
    // port without one draws nothing): a frame from a template can be billions of pixels
    // wide.
    const QPixmap* pixmap = port->Pixmap();
    // The pixmap's edges in port coordinates: with an origin of 40 and a pixmap 300 wide, the
    // drawable range is -40 to 260. The sums are 64-bit because origin and rectangle can be near
    // the ends of int32.
    const int64 deviceLeft = -int64(port->OriginX());
    const int64 deviceTop = -int64(port->OriginY());
    const int64 left = std::max<int64>(whole.left, deviceLeft);
    const int64 top = std::max<int64>(whole.top, deviceTop);
    // Without a pixmap the right limit equals the left one, so the range is empty and the loops
    // are skipped.
    const int64 right = std::min<int64>(whole.right, pixmap ? deviceLeft + pixmap->width() : deviceLeft);
    const int64 bottom = std::min<int64>(whole.bottom, pixmap ? deviceTop + pixmap->height() : deviceTop);
    // The pieces are at most what the offscreen port holds (its pixmap may be smaller than
    // its bounds).
    const XRect ob = off->Bounds();
    const QPixmap* offPixmap = off->Pixmap();
    const int32 ow = offPixmap ? std::min(ob.Width(), offPixmap->width()) : 0;
    const int32 oh = offPixmap ? std::min(ob.Height(), offPixmap->height()) : 0;
    if (ow > 0 && oh > 0 && left < right && top < bottom) {
        // RestoreState above may have brought along the view's clip and origin; both are cleared
        // so that the fill starts at the offscreen port's own corner.
        off->SetClip(nullptr, 0, 0);
        off->SetOrigin(0, 0);
        // The size of the largest piece, so every copy below reads only filled pixels. An area 700
        // wide with an offscreen width of 300 fills 300 and is copied as 300, 300 and 100.
        const XRect filled(0, 0, int32(std::min<int64>(right - left, ow)), int32(std::min<int64>(bottom - top, oh)));
        off->FillRect(&filled);
        // Set after the fill, so the alpha takes effect in the copies.
        off->SetAlpha(alpha);
        for (int64 y = top; y < bottom; y += oh) {
            for (int64 x = left; x < right; x += ow) {
                const XRect piece(int32(x), int32(y), int32(std::min<int64>(x + ow, right)),
                                  int32(std::min<int64>(y + oh, bottom)));
                const XRect source(0, 0, piece.Width(), piece.Height());
                port->DrawPort(off, &source, &piece, kXRasterSrcCopy);
            }
        }
    }
    // Reached also when nothing was drawn, so the port goes back to the pool opaque and is
    // released on every path from here.
    off->SetAlpha(255);
    ReleaseOffscreenPort(off);
}

void XView::DrawImage(QPixmap* picture, const XRect& destination, int rasterOp) {
    XGraphicsPort* port = Port();
    if (!port) return;
    // The source takes the destination's size and starts at the picture's top-left corner, so the
    // picture is cropped rather than scaled. DrawImageRect takes a source of its own.
    const XRect source(0, 0, destination.Width(), destination.Height());
    port->DrawImage(picture, &source, &destination, rasterOp);
}

void XView::DrawImageRect(QPixmap* picture, const XRect& source, const XRect& destination, int rasterOp) {
    if (XGraphicsPort* port = Port()) port->DrawImage(picture, &source, &destination, rasterOp);
}

void XView::DrawLine(const XPoint& from, const XPoint& to, int width) {
    XGraphicsPort* port = Port();
    if (!port) return;
    port->MoveTo(from.x, from.y);
    port->LineTo(to.x, to.y, width);
}

void XView::DrawLineXY(int x1, int y1, int x2, int y2, int width) {
    DrawLine(XPoint(x1, y1), XPoint(x2, y2), width);
}

void XView::DrawArrow(int x, int y, int size, int direction) {
    if (XGraphicsPort* port = Port()) port->DrawArrow(x, y, size, direction);
}

// ---- text -------------------------------------------------------------------------------------

void XView::DrawText(const XPoint& p, const QString& text, int, int) {
    // The two unnamed arguments are ignored; the text is placed by its point alone.
    if (XGraphicsPort* port = Port()) port->DrawText(font_, p.x, p.y, text);
}

void XView::DrawTextInRect(const QString& text, const XRect& r, int, int, int) {
    XGraphicsPort* port = Port();
    if (!port) return;
    // Needed before TextBounds, which measures with the port's font and not with the view's.
    port->SetFont(font_);
    // A copy, as TextBounds overwrites its rectangle. Only the top-left corner of the result is
    // used: the text is neither wrapped nor clipped to r.
    XRect box = r;
    TextBounds(text, box);
    port->DrawText(font_, box.left, box.top, text);
}

int XView::TextWidth(const char* text) {
    XGraphicsPort* port = Port();
    // Without a port there is nothing to measure with, and a fixed 20 is answered, even for empty
    // text.
    if (!port) return 20;
    port->SetFont(font_);
    return port->StringWidth(text ? text : "");
}

int XView::TextWidthN(const char* text, int n) {
    XGraphicsPort* port = Port();
    if (!port) return 20;
    port->SetFont(font_);
    if (!text) return port->StringWidth("");
    const size_t len = std::strlen(text);
    // n counts bytes, not characters. A negative n measures the empty string and an n beyond the
    // end measures the whole text.
    const size_t count = n < 0 ? 0 : std::min(len, static_cast<size_t>(n));
    const std::string part(text, count);
    return port->StringWidth(part.c_str());
}

// Shrinks r to the box the text takes up, using the view's justification: 1 centres, 2 aligns
// right, other values keep the left edge. The top edge stays. Without a port or a font the text
// counts as 10 high and 1 wide.
void XView::TextBounds(const QString& text, XRect& r) {
    XGraphicsPort* port = Port();
    XFont* font = port ? port->Font() : nullptr;
    const int32 h = font ? font->Height() : 10;
    const int32 c = font ? font->TextWidth(text) : 1;
    if (!text.isEmpty()) {
        const int32 width = r.right - r.left;
        // Text wider than the rectangle is not justified: it starts at the left edge and the box
        // grows past the right one. In a rectangle from 0 to 100, text 31 wide gets the box 34 to
        // 66 when centred (50 - 16) and 68 to 100 when aligned right.
        if (width >= c) {
            if (portJustify_ == 1)
                r.left += (width + 1) / 2 - (c + 1) / 2;
            else if (portJustify_ == 2)
                r.left = r.right - c - 1;
        }
        r.right = r.left + c + 1;
        r.bottom = r.top + h;
        return;
    }
    // Empty text still gets a box, one pixel wide and one line high, at the place where text would
    // start: 50 to 51 when centred in 0 to 100.
    r.bottom = r.top + h;
    if (portJustify_ == 1) {
        r.left = r.left + (r.right - r.left + 1) / 2;
        r.right = r.left + 1;
    } else if (portJustify_ == 2) {
        r.left = r.right - 1;
    } else {
        r.right = r.left + 1;
    }
}

// ---- frames -----------------------------------------------------------------------------------

void XView::DrawBevel(const XRect& r, XColor inner, XColor outer, int w) {
    XGraphicsPort* port = Port();
    if (!port) return;
    const int32 l = r.left, t = r.top, R = r.right, B = r.bottom;
    // Filled first, with the fore colour the caller set on the port, because each edge line below
    // replaces that colour. It is not put back at the end.
    const XRect inside(l + w, t + w, R - w + 1, B - w + 1);
    port->FillRect(&inside);

    auto line = [port](const XColor& c, int32 x1, int32 y1, int32 x2, int32 y2) {
        // One-pixel line from (x1, y1) to (x2, y2) inclusive, horizontal or vertical.
        port->SetForeColor(c);
        const XRect px(x1, y1, x2 + 1, y2 + 1);
        port->FillRect(&px);
    };
    // Top and left edges: outer line first.
    for (int k = 0; k < w; ++k) line(GradientStep(outer, inner, k, w), l + k, t + k, R - k, t + k);
    // The bottom and right edges have one line fewer than the top and left. With w of 3 and
    // channels of 0 outside and 90 inside, the top lines are 0, 30, 60 and the bottom lines, from
    // the inside out, 90, 45. With w of 1 these two loops do not run, which also keeps
    // GradientStep from dividing by 0.
    const int nb = w - 1;
    for (int k = 0; k < nb; ++k)
        line(GradientStep(inner, outer, k, nb), l + nb - k, B - w + 1 + k, R - nb + k, B - w + 1 + k);
    for (int k = 0; k < w; ++k) line(GradientStep(outer, inner, k, w), l + k, t + k, l + k, B - k);
    for (int k = 0; k < nb; ++k)
        line(GradientStep(inner, outer, k, nb), R - w + 1 + k, t + nb - k, R - w + 1 + k, B - nb + k);
}

void XView::DrawFrame3D(const XRect& r, uint32 flags) {
    XGraphicsPort* port = Port();
    if (!port) return;
    // When both flags are given, kFrameNotPressed wins.
    const bool pressed = (flags & kFramePressed) && !(flags & kFrameNotPressed);
    const bool thin = flags & kFrameThin;
    XColor L = kFrameLight;
    XColor D = kFrameDark;
    if (flags & kFrameDisabled) {
        L = XColor::TowardGrey(L, 0.6f);
        D = XColor::TowardGrey(D, 0.4f);
    }
    // Softer shades for the raised look; a pressed or thin frame uses L and D at full strength.
    const XColor Lg = XColor::TowardGrey(L, 0.6f);
    const XColor Dg = XColor::TowardGrey(D, 0.5f);
    const XColor savedFore = port->ForeColor();
    const XColor savedBack = port->BackColor();
    const int32 l = r.left, t = r.top, R = r.right, B = r.bottom;

    if (flags & kFrameFlat) {
        port->SetForeColor(D);
        port->FrameRect(&r);
    } else {
        // The light seems to come from the top left: a raised frame is light there and dark at the
        // bottom right, and a pressed one swaps the two.
        port->SetForeColor(pressed ? D : thin ? L : Lg);
        port->MoveTo(l, B - 1);
        port->LineTo(l, t);
        port->LineTo(R - 1, t);
        port->SetForeColor(pressed ? L : thin ? D : Dg);
        // Goes on from the pen position the top edge left at (R - 1, t), so nothing may move the
        // pen between the two colours.
        port->LineTo(R - 1, B - 1);
        port->LineTo(l, B - 1);
        if (!thin) {
            // The second ring, one pixel further in and drawn in the same order. kFramePlainInner
            // gives it the full L and D instead of the softened shades, and has no effect on a
            // pressed frame.
            port->SetForeColor(pressed ? D : (flags & kFramePlainInner) ? L : Lg);
            port->MoveTo(l + 1, B - 2);
            port->LineTo(l + 1, t + 1);
            port->LineTo(R - 2, t + 1);
            port->SetForeColor(pressed ? L : (flags & kFramePlainInner) ? D : Dg);
            port->LineTo(R - 2, B - 2);
            port->LineTo(l + 1, B - 2);
        }
    }
    if (!(flags & kFrameNoFill)) {
        // The inset matches the rings: for (0, 0, 50, 20) the inside is (2, 2, 48, 18), or (1, 1,
        // 49, 19) when thin.
        const int32 in = thin ? 1 : 2;
        const XRect inside(l + in, t + in, R - in, B - in);
        port->EraseRect(&inside);
    }
    // The caller gets its port colours back, but not the pen position, which the edge lines have
    // moved.
    port->SetForeColor(savedFore);
    port->SetBackColor(savedBack);
}

int32 XView::FontHeight() const {
    // Answers 10 without a port even if the view has a font, the same height TextBounds assumes in
    // that case.
    if (!Port()) return 10;
    return font_ ? font_->Height() : 10;
}

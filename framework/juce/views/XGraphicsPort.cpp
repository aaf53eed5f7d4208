// XGraphicsPort, XPixmapPort and the offscreen pool.
#include "juce/views/XGraphicsPort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "juce/views/XFont.h"
#include "juce/views/XImage.h"

inline namespace juce_edition {

namespace {

// Rounds down and limits to 0..255: 254.9 gives 254 and -0.5 gives 0. The limit has to come before
// the cast, since converting a double outside the byte's range is undefined.
uint8 ClampByte(double v) {
    const double f = std::floor(v);
    return static_cast<uint8>(f < 0.0 ? 0.0 : f > 255.0 ? 255.0 : f);
}

// The colour at step i of n from one colour towards the other; alpha given.
XColor Step(const XColor& from, const XColor& to, int32 i, int32 n, uint8 alpha) {
    // n must be above 0; both callers loop with i below n. Step 0 is exactly the first colour and
    // the second is approached but not reached: red 0 towards 100 in 4 steps gives 0, 25, 50 and
    // 75. The alphas of the two colours are ignored.
    const double t = static_cast<double>(i);
    return XColor(ClampByte(from.red + (to.red - from.red) / double(n) * t),
                  ClampByte(from.green + (to.green - from.green) / double(n) * t),
                  ClampByte(from.blue + (to.blue - from.blue) / double(n) * t), alpha);
}

}  // namespace

// Derived from the total area of the displays, task bars included, and asked for anew on each
// call, so a picture made after the displays change gets the new limit.
juce::Point<int32> XBackingSizeLimit() {
    const juce::Rectangle<int> displays = juce::Desktop::getInstance().getDisplays().getTotalBounds(false);
    const XPoint limit = XBackingLimit(displays.getWidth(), displays.getHeight(), kJuceBackingEdition);
    return {limit.x, limit.y};
}

// ---- XGraphicsPort --------------------------------------------------------------------

void XGraphicsPort::SetClip(uint32 clip, int32 dx, int32 dy) {
    clip_ = clip;
    clipX_ = dx;
    clipY_ = dy;
    // The bounds keep their size and move to (0, 0): 20..120 becomes 0..100. Right and bottom are
    // reduced while left and top still hold the old corner; zeroing the corner first would lose
    // the size.
    bounds_.right -= bounds_.left;
    bounds_.bottom -= bounds_.top;
    bounds_.left = 0;
    bounds_.top = 0;
    ApplyClip();
}

void XGraphicsPort::FillPie(const XRect& r, float start, float end, int32 flag) {
    FillPie(r.left, r.top, r.Width(), r.Height(), start, end, flag);
}

void XGraphicsPort::FramePie(const XRect& r, float start, float end, int32 flag) {
    FramePie(r.left, r.top, r.Width(), r.Height(), start, end, flag);
}

void XGraphicsPort::Shape(const XRect& r, int32 a, int32 b) {
    Shape(r.left, r.top, r.Width(), r.Height(), a, b);
}

void XGraphicsPort::Reset() {
    BeginPaint();
    ResetAttributes();
    EndPaint();
}

// The source area starts at the image's top-left and has the destination's size, so nothing is
// stretched: a larger image is cut and a smaller one leaves the rest of dst untouched.
void XGraphicsPort::DrawImage(const XImage* image, const XRect& dst, int32 rop) {
    DrawImage(image, XRect(0, 0, dst.Width(), dst.Height()), dst, rop);
}

void XGraphicsPort::DrawImageRect(const XImage* image, const XRect& src, const XRect& dst, int32 rop) {
    DrawImage(image, src, dst, rop);
}

// Cuts r to the context's clip, in the port's own coordinates. The clip is in context coordinates,
// so the origin is subtracted: with origin 10 and clip 0..200, a span of -50..1000 becomes
// -10..190. A port without a context, or no overlap, gives an empty rectangle at r's corner. The
// sums are 64-bit because r may lie near the ends of the int32 range.
XRect XGraphicsPort::DrawableArea(const XRect& r) {
    auto* pixmap = dynamic_cast<XPixmapPort*>(this);
    juce::Graphics* context = pixmap ? pixmap->Context() : nullptr;
    if (!context) return XRect(r.left, r.top, r.left, r.top);
    const juce::Rectangle<int> clip = context->getClipBounds();
    const int64 left = std::max<int64>(r.left, int64(clip.getX()) - originX_);
    const int64 top = std::max<int64>(r.top, int64(clip.getY()) - originY_);
    const int64 right = std::min<int64>(r.right, int64(clip.getRight()) - originX_);
    const int64 bottom = std::min<int64>(r.bottom, int64(clip.getBottom()) - originY_);
    if (left >= right || top >= bottom) return XRect(r.left, r.top, r.left, r.top);
    return XRect(int32(left), int32(top), int32(right), int32(bottom));
}

// Paints the fore colour into a scratch port and copies that here at the given opacity, so the
// colour's own alpha and the alpha passed in multiply. At 255 the copy would change nothing, and
// the rectangle is filled directly.
void XGraphicsPort::FillRectAlpha(const XRect& r, uint8 alpha) {
    if (alpha == 255) {
        FillRect(r);
        return;
    }
    if (r.right <= r.left || r.bottom <= r.top) return;
    // The pieces are of one colour: only the part the port can draw on needs them (a frame
    // from a template can be billions of pixels wide).
    const XRect area = DrawableArea(r);
    const int32 width = area.right - area.left;
    const int32 height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    XPixmapPort* scratch = AcquireOffscreenPort();
    if (!scratch) {
        // Every scratch port is in use (a list or LCD view fills its rows): blend directly.
        const XColor keep = fore_;
        // The two alphas are combined by hand, as no layer is there to do it: a colour alpha of
        // 200 with alpha 128 gives 200 * 128 / 255 = 100.
        FillRectColor(r, XColor(fore_.red, fore_.green, fore_.blue, uint8(fore_.alpha * alpha / 255)));
        fore_ = keep;
        return;
    }
    XPortState state;
    GetState(state);
    scratch->SetClip(state.clip, state.clipX, state.clipY);
    scratch->SetFont(state.font);
    scratch->SetForeColor(fore_);
    // CopyPort blends with the opacity of its source port, so the alpha has to be set on the
    // scratch port, not on this one.
    scratch->SetOpacity(alpha);
    // One piece of at most the scratch port's size, filled at its top-left and copied
    // across the rectangle row by row.
    const int32 pieceWidth = std::min(width, kXOffscreenWidth);
    const int32 pieceHeight = std::min(height, kXOffscreenHeight);
    juce::Image pixels = scratch->Image();
    // Copies of a juce::Image share their pixels, so this clears what the scratch port draws on.
    // Without it a translucent colour would blend with whatever an earlier use left there.
    pixels.clear(juce::Rectangle<int>(0, 0, pieceWidth, pieceHeight));
    scratch->FillRectColor(XRect(0, 0, pieceWidth, pieceHeight), fore_);
    // The counters are 64-bit so that adding a whole piece near the end of the int32 range cannot
    // overflow. The last row and column are cut to what remains: an area 250 wide with pieces of
    // 100 is copied as 100, 100 and 50.
    for (int64 y = area.top; y < area.bottom; y += pieceHeight) {
        const int32 h = int32(std::min<int64>(pieceHeight, area.bottom - y));
        for (int64 x = area.left; x < area.right; x += pieceWidth) {
            const int32 w = int32(std::min<int64>(pieceWidth, area.right - x));
            CopyPort(scratch, XRect(0, 0, w, h), XRect(int32(x), int32(y), int32(x) + w, int32(y) + h));
        }
    }
    scratch->SetOpacity(255);
    ReleaseOffscreenPort(scratch);
}

void XGraphicsPort::FillGradient(const XRect& r, const XColor& colour1, const XColor& colour2, bool vertical) {
    const int32 extent = vertical ? r.Height() : r.Width();
    if (extent <= 0) return;
    // Only the lines inside the context's clip are drawn (a frame from a template can be
    // billions of pixels wide); each keeps its step of the whole gradient.
    auto* pixmap = dynamic_cast<XPixmapPort*>(this);
    if (!pixmap || !pixmap->Context()) return;
    const juce::Rectangle<int> clip = pixmap->Context()->getClipBounds();
    const int64 low = vertical ? int64(clip.getY()) - originY_ : int64(clip.getX()) - originX_;
    const int64 high = vertical ? int64(clip.getBottom()) - originY_ : int64(clip.getRight()) - originX_;
    const int64 start = vertical ? r.top : r.left;
    // The range of steps that can show, counted from the rectangle's start. With r.top 0, a height
    // of 1000 and a clip of 100..150, i runs from 100 to 149. Using first as the lower bound of
    // last leaves an empty loop when the clip misses the rectangle.
    const int32 first = int32(std::clamp<int64>(low - start, 0, extent));
    const int32 last = int32(std::clamp<int64>(high - start, first, extent));
    const XColor keep = fore_;
    for (int32 i = first; i < last; ++i) {
        // DrawLine paints in fore_, so each step's colour goes there and the caller's colour is
        // put back after the loop. The port's opacity becomes the alpha of the line.
        fore_ = Step(colour1, colour2, i, extent, opacity_);
        if (vertical) {
            DrawLine(r.left, r.top + i, r.right - 1, r.top + i);
        } else {
            DrawLine(r.left + i, r.top, r.left + i, r.bottom - 1);
        }
    }
    fore_ = keep;
}

void XGraphicsPort::DrawBevel(const XRect& r, const XColor& colour1, const XColor& colour2, int32 edge) {
    // Fills the inside in the fore colour, then draws edge nested rings, from colour2 outermost
    // towards colour1. The fill reaches under the innermost right and bottom lines: with edge 3
    // and a span of 0..10 it covers columns 3 to 7, and the right-hand lines lie at 9, 8 and 7. An
    // edge of 0 or less only fills.
    edge = std::max(edge, 0);
    const int32 farInset = std::max(edge - 1, 0);
    FillRect(XRect(r.left + edge, r.top + edge, r.right - farInset, r.bottom - farInset));
    const XColor keep = fore_;
    for (int32 i = 0; i < edge; ++i) {
        fore_ = Step(colour2, colour1, i, edge, opacity_);
        const int32 left = r.left + i, top = r.top + i, right = r.right - 1 - i, bottom = r.bottom - 1 - i;
        DrawLine(left, top, right, top);
        DrawLine(left, bottom, right, bottom);
        DrawLine(left, top, left, bottom);
        DrawLine(right, top, right, bottom);
    }
    fore_ = keep;
}

void XGraphicsPort::Draw3DFrame(const XRect& r, int32 flags) {
    XColor light(245, 245, 245, 255);
    XColor dark(16, 16, 16, 255);
    if (flags & kXFrameToned) {
        light = XColor::TowardGrey(light, 0.6f);
        dark = XColor::TowardGrey(dark, 0.4f);
    }
    const XColor halfLight = XColor::TowardGrey(light, 0.6f);
    const XColor halfDark = XColor::TowardGrey(dark, 0.5f);
    const XColor clear(0, 0, 0, 0);
    const XColor keepFore = fore_;
    const XColor keepBack = back_;
    const bool twoLines = !(flags & kXFrameSingle);

    // One ring of one-pixel lines: top and left in one colour, bottom and right in another.
    auto ring = [this](const XRect& a, const XColor& topLeft, const XColor& bottomRight) {
        // An alpha of 0 marks a pair of sides that is left undrawn. The far ends are one less than
        // right and bottom because DrawLine includes both end points.
        if (topLeft.alpha != 0) {
            fore_ = topLeft;
            DrawLine(a.left, a.top, a.right - 1, a.top);
            DrawLine(a.left, a.top, a.left, a.bottom - 1);
        }
        if (bottomRight.alpha != 0) {
            fore_ = bottomRight;
            DrawLine(a.left, a.bottom - 1, a.right - 1, a.bottom - 1);
            DrawLine(a.right - 1, a.top, a.right - 1, a.bottom - 1);
        }
    };

    if (flags & kXFrameFlat) {
        fore_ = dark;
        FrameRect(r);
    } else {
        // Raised wins when both flags are set. A sunken frame draws only its bottom and right
        // sides, in the light colour; a raised single line draws only its top and left.
        const bool sunken = (flags & kXFrameSunken) && !(flags & kXFrameRaised);
        ring(r, sunken ? clear : twoLines ? halfLight : light, sunken ? light : twoLines ? halfDark : clear);
        if (twoLines) {
            const bool strong = flags & kXFrameStrong;
            ring(XRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1),
                 sunken   ? clear
                 : strong ? light
                          : halfLight,
                 sunken   ? light
                 : strong ? dark
                          : halfDark);
        }
    }
    // A hollow frame leaves the inside as it was; otherwise the inside is filled with the back
    // colour, inset past the lines so that they stay visible.
    if (!(flags & kXFrameHollow)) {
        const int32 inset = twoLines ? 2 : 1;
        FillRectColor(XRect(r.left + inset, r.top + inset, r.right - inset, r.bottom - inset), back_);
    }
    fore_ = keepFore;
    back_ = keepBack;
}

void XGraphicsPort::FrameCircleInRect(const XRect& r, bool) {
    int32 cx, cy, radius;
    r.InscribedCircle(cx, cy, radius);
    FrameCircle(cx, cy, radius);
}

void XGraphicsPort::FillCircleInRect(const XRect& r, bool) {
    int32 cx, cy, radius;
    r.InscribedCircle(cx, cy, radius);
    FillCircle(cx, cy, radius);
}

// Answers 1 without a font. The width is rounded up so that the last partly covered pixel counts,
// and limited to 32767 because a larger value does not fit the int16 result.
int16 XGraphicsPort::StringWidth(const char* text) const {
    if (!font_) return 1;
    const float width = std::ceil(font_->TextWidth(text));
    return int16(std::min(width, 32767.0f));
}

void XGraphicsPort::DrawArrowTriangle(XGraphicsPort* port, int32 x, int32 y, int32 size, int32 direction) {
    if (!port) return;
    const int32 h = std::abs(size) / 2;
    // The arrow is built from nested outlines around (x, y), shrinking by one each time: size 8
    // gives h = 4 and outlines with d = 4, 3, 2 and 1. The sign of size does not matter, and sizes
    // 0 and 1 draw nothing.
    for (int32 k = 0; k < h; ++k) {
        const int32 d = h - k;
        int32 ax, ay, bx, by, cx, cy;
        switch (direction) {
            case 1:  // down
                ax = x, ay = y + d, bx = x - d, by = y - d, cx = x + d, cy = y - d;
                break;
            case 2:  // right
                ax = x + d, ay = y, bx = x - d, by = y - d, cx = x - d, cy = y + d;
                break;
            case 3:  // left
                ax = x - d, ay = y, bx = x + d, by = y - d, cx = x + d, cy = y + d;
                break;
            default:  // up
                ax = x, ay = y - d, bx = x - d, by = y + d, cx = x + d, cy = y + d;
                break;
        }
        port->DrawLine(ax, ay, bx, by);
        port->DrawLine(bx, by, cx, cy);
        port->DrawLine(cx, cy, ax, ay);
    }
}

// ---- XPixmapPort ----------------------------------------------------------------------

XPixmapPort::XPixmapPort(int32 width, int32 height, bool native) {
    MakeImage(width, height, native);
}

// Draws into a context that belongs to the caller and must outlive the port. ownContext_ and
// image_ stay empty, so such a port can be drawn on but CopyPort cannot read from it. The bounds
// take the clip's size, not its position.
XPixmapPort::XPixmapPort(juce::Graphics& context) : context_(&context) {
    const juce::Rectangle<int> clip = context.getClipBounds();
    bounds_ = XRect(0, 0, clip.getWidth(), clip.getHeight());
}

XPixmapPort::~XPixmapPort() {
    // The context goes first: it draws into the image.
    ownContext_.reset();
}

XPixmapPort* XPixmapPort::Create(int32 width, int32 height, bool native) {
    // The caller owns the new port.
    return new XPixmapPort(width, height, native);
}

void XPixmapPort::MakeImage(int32 width, int32 height, bool native) {
    // The old context is dropped before the image it draws into. From here until a new image is
    // ready context_ is null, which the drawing methods take as nothing to draw on; a zero size or
    // a failed image leaves the port in that state.
    ownContext_.reset();
    context_ = nullptr;
    image_ = juce::Image();
    const juce::Point<int32> limit = XBackingSizeLimit();
    const XPoint size = XBackingPictureSize(width, height, XPoint(limit.x, limit.y), kJuceBackingEdition);
    const int32 w = size.x, h = size.y;
    bounds_ = XRect(0, 0, std::max(width, 0), std::max(height, 0));
    if (w == 0 || h == 0) return;
    if (native) image_ = juce::Image(juce::Image::ARGB, w, h, true, juce::NativeImageType());
    // Used both when a software image was asked for and when the native one could not be made.
    if (!image_.isValid()) image_ = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    if (!image_.isValid()) return;
    ownContext_ = std::make_unique<juce::Graphics>(image_);
    context_ = ownContext_.get();
}

void XPixmapPort::Resize(int32 width, int32 height) {
    // The bounds hold the size asked for; the image may be cut to XBackingSizeLimit.
    if (image_.isValid() && bounds_.Width() == width && bounds_.Height() == height) return;
    // A change of size starts with a new, cleared software image, even when the port was made with
    // a native one. The old pixels are not carried over, and a context passed in by the caller is
    // replaced by the port's own.
    MakeImage(width, height, false);
}

void XPixmapPort::SetColour(const XColor& c) {
    // Does not test the context: callers must have done so before they come here.
    context_->setColour(juce::Colour(c.red, c.green, c.blue, c.alpha));
}

void XPixmapPort::LineTo(int32 x, int32 y, int32 width) {
    // The pen is kept in port coordinates, since DrawLine adds the origin itself. DrawLine ignores
    // the width, so the line is one pixel thick.
    DrawLine(penX_, penY_, x, y, width, 0);
    MoveTo(x, y);
}

void XPixmapPort::DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32, int32) {
    if (!context_) return;
    SetColour(fore_);
    x1 += originX_, x2 += originX_, y1 += originY_, y2 += originY_;
    // The extra pixel counts the far end: (2, 5) to (6, 5) fills 5 pixels from x = 2, and equal
    // end points fill a single pixel. The smaller coordinate is taken as the start so that lines
    // may be given in either direction.
    if (x1 == x2 || y1 == y2) {
        // Straight lines cover whole pixels, both end points included.
        context_->fillRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
        return;
    }
    // JUCE's coordinates name pixel corners; half a pixel more runs the line through the pixels'
    // centres.
    context_->drawLine(x1 + 0.5f, y1 + 0.5f, x2 + 0.5f, y2 + 0.5f, 1.0f);
}

void XPixmapPort::FrameRect(const XRect& r) {
    if (!context_) return;
    SetColour(fore_);
    context_->drawRect(juce::Rectangle<int>(r.left + originX_, r.top + originY_, r.right - r.left, r.bottom - r.top),
                       1);
}

void XPixmapPort::FillRect(const XRect& r) {
    FillRectColor(r, fore_);
}

void XPixmapPort::FillRectColor(const XRect& r, const XColor& colour) {
    // An empty or reversed rectangle draws nothing. The colour is used with its own alpha; the
    // port's opacity is not applied here.
    if (!context_ || r.right <= r.left || r.bottom <= r.top) return;
    SetColour(colour);
    context_->fillRect(juce::Rectangle<int>(r.left + originX_, r.top + originY_, r.right - r.left, r.bottom - r.top));
}

void XPixmapPort::FillRoundRect(const XRect& r) {
    if (!context_) return;
    SetColour(fore_);
    context_->fillRoundedRectangle(float(r.left + originX_), float(r.top + originY_), float(r.right - r.left),
                                   float(r.bottom - r.top), 1.0f);
}

void XPixmapPort::EraseRect(const XRect& r) {
    FillRectColor(r, back_);
}

void XPixmapPort::FrameCircle(int32 cx, int32 cy, int32 radius) {
    if (!context_) return;
    SetColour(fore_);
    context_->drawEllipse(float(cx - radius + originX_), float(cy - radius + originY_), 2.0f * radius, 2.0f * radius,
                          1.0f);
}

void XPixmapPort::FillCircle(int32 cx, int32 cy, int32 radius) {
    if (!context_) return;
    SetColour(fore_);
    context_->fillEllipse(float(cx - radius + originX_), float(cy - radius + originY_), 2.0f * radius, 2.0f * radius);
}

namespace {

// Draws the image's area (cut to the image) unscaled with its top-left at (x, y).
void DrawUnscaled(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, int32 x, int32 y,
                  uint8 opacity) {
    // Cutting the area moves its corner, and the drawing position moves with it: for an area
    // starting at -3, drawn at x = 50, the image's column 0 lands at 50 + 0 + 3 = 53.
    const juce::Rectangle<int> inside = area.getIntersection(image.getBounds());
    if (inside.isEmpty()) return;
    g.setOpacity(opacity / 255.0f);
    g.drawImageAt(image.getClippedImage(inside), x + inside.getX() - area.getX(), y + inside.getY() - area.getY());
    // The opacity stays set in the context, so it is put back to full for the drawing that
    // follows.
    g.setOpacity(1.0f);
}

}  // namespace

void XPixmapPort::DrawImage(const XImage* image, const XRect& src, const XRect& dst, int32) {
    if (!context_ || !image || !image->Valid()) return;
    if (dst.right < dst.left || dst.bottom < dst.top) return;
    // The smallest of destination, source area and image decides the size, because this method
    // cuts and never scales. A 30 pixel image in a 50 pixel destination covers 30 pixels.
    const int32 width = std::min({dst.right - dst.left, src.right - src.left, image->Width()});
    const int32 height = std::min({dst.bottom - dst.top, src.bottom - src.top, image->Height()});
    if (width <= 0 || height <= 0) return;
    DrawUnscaled(*context_, image->JuceImage(), juce::Rectangle<int>(src.left, src.top, width, height),
                 dst.left + originX_, dst.top + originY_, opacity_);
}

void XPixmapPort::CopyPort(XGraphicsPort* port, const XRect& src, const XRect& dst, int32) {
    // Only a pixmap port that owns an image can be a source; for others nothing is drawn. The
    // opacity applied is the source port's, not this one's.
    auto* source = dynamic_cast<XPixmapPort*>(port);
    if (!context_ || !source || !source->image_.isValid()) return;
    if (dst.right < dst.left || dst.bottom < dst.top) return;
    const int32 srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    const int32 dstWidth = dst.right - dst.left, dstHeight = dst.bottom - dst.top;
    const int32 x = dst.left + originX_, y = dst.top + originY_;
    // Equal sizes are copied without scaling, so the pixels arrive unfiltered. This path also
    // copes with empty and partly outside areas, as DrawUnscaled cuts them; the scaled path below
    // needs positive sizes.
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        DrawUnscaled(*context_, source->image_, juce::Rectangle<int>(src.left, src.top, srcWidth, srcHeight), x, y,
                     source->Opacity());
        return;
    }
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    context_->setOpacity(source->Opacity() / 255.0f);
    context_->drawImage(source->image_, x, y, dstWidth, dstHeight, src.left, src.top, srcWidth, srcHeight);
    context_->setOpacity(1.0f);
}

void XPixmapPort::DrawImageTiled(const XImage* image, const XRect& src, const XRect& dst, int32) {
    if (!context_ || !image || !image->Valid()) return;
    const int32 srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    const int64 dstWidth = int64(dst.right) - dst.left, dstHeight = int64(dst.bottom) - dst.top;
    // A source without area has nothing to repeat.
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return;
    const juce::Image& pixels = image->JuceImage();
    const int32 y = dst.top + originY_;
    context_->setOpacity(opacity_ / 255.0f);
    // The whole-number quotient chooses between one stretched picture and repeated pieces. A
    // source 10 wide is stretched once over 89 pixels (quotient 8) and repeated over 90 (quotient
    // 9). The height is stretched to the destination either way.
    if (dstWidth / srcWidth < 9) {
        context_->drawImage(pixels, dst.left + originX_, y, int32(dstWidth), int32(dstHeight), src.left, src.top,
                            srcWidth, srcHeight);
    } else {
        DrawPieces(pixels, src, dst);
    }
    context_->setOpacity(1.0f);
}

// Expects what DrawImageTiled has tested: a context, and a source and destination with positive
// sizes.
void XPixmapPort::DrawPieces(const juce::Image& pixels, const XRect& src, const XRect& dst) {
    // Only the part of the destination inside the clip is covered: a destination from a
    // template can be billions of pixels wide or high.
    const juce::Rectangle<int> clip = context_->getClipBounds();
    const int64 left = std::max<int64>(dst.left, int64(clip.getX()) - originX_);
    const int64 right = std::min<int64>(dst.right, int64(clip.getRight()) - originX_);
    const int64 top = std::max<int64>(dst.top, int64(clip.getY()) - originY_);
    const int64 bottom = std::min<int64>(dst.bottom, int64(clip.getBottom()) - originY_);
    if (left >= right || top >= bottom) return;
    const int32 srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    const int32 rows = int32(bottom - top);

    // One piece, the source area stretched to the destination's height (the visible rows of
    // it), is laid by a tiled fill, so that every piece lands pixel for pixel. The piece's
    // image has a spare column and row: JUCE's renderer blends the last pixels of a scaled
    // image that reaches the edge of what it draws into.
    juce::Image piece(juce::Image::ARGB, srcWidth + 1, rows + 1, true);
    // The source area may reach past the picture. The part outside stays transparent in the piece,
    // while the piece keeps the full source width, so the spacing of the repeats does not change.
    const juce::Rectangle<int> area =
        juce::Rectangle<int>(src.left, src.top, srcWidth, srcHeight).getIntersection(pixels.getBounds());
    if (area.isEmpty()) return;
    {
        // The block ends this context before the piece is used as a fill, so that its drawing is
        // complete by then.
        juce::Graphics g(piece);
        const double scale = double(int64(dst.bottom) - dst.top) / srcHeight;
        // The source rows that land on the visible rows, one more either side for the filter.
        const int64 first = std::max<int64>(area.getY(), src.top + int64(std::floor((top - dst.top) / scale)) - 1);
        const int64 last =
            std::min<int64>(area.getBottom(), src.top + int64(std::ceil((bottom - dst.top) / scale)) + 1);
        // Where the first chosen source row lands, counted from the first visible row. A source of
        // 10 rows over 40 has scale 4; with rows 20..30 visible, source rows 4 to 8 are taken, y0
        // is -20 + 16 = -4 and y1 is 16, which covers the 10 visible rows.
        const double y0 = double(int64(dst.top) - top) + double(first - src.top) * scale;
        const double y1 = y0 + double(last - first) * scale;
        // JUCE's renderer holds coordinates in 24.8 fixed point.
        constexpr double kRendererRange = 1 << 22;
        // Within the range the rows are scaled in one drawing; beyond it the coordinates would no
        // longer fit the renderer, and the rows are picked one at a time below.
        if (y0 > -kRendererRange && y1 < kRendererRange) {
            g.drawImageTransformed(
                pixels.getClippedImage({area.getX(), int32(first), area.getWidth(), int32(last - first)}),
                juce::AffineTransform::scale(1.0f, float(scale)).translated(float(area.getX() - src.left), float(y0)));
        } else {
            // Each source row spans millions of rows: every visible row shows the row it lies in.
            for (int32 i = 0; i < rows; ++i) {
                // The half samples the middle of the visible row. Rows of the source area that lie
                // outside the picture are skipped and stay transparent.
                const int64 row = src.top + int64(std::floor((top + i - dst.top + 0.5) / scale));
                if (row < area.getY() || row >= area.getBottom()) continue;
                g.drawImageAt(pixels.getClippedImage({area.getX(), int32(row), area.getWidth(), 1}),
                              area.getX() - src.left, i);
            }
        }
    }
    // The first piece that shows starts a whole number of source widths from dst's left.
    const int64 anchor = left - (left - dst.left) % srcWidth;
    // Puts the context's former fill back at the end, so the tiled fill does not reach later
    // drawing.
    juce::Graphics::ScopedSaveState keep(*context_);
    // The spare column and row are cut off again, so the pieces repeat every srcWidth pixels. With
    // dst.left 0, a source 10 wide and the clip starting at 37, the anchor is 37 - 7 = 30, and the
    // pattern stays in step with the destination's left edge, not with the clip.
    context_->setTiledImageFill(piece.getClippedImage({0, 0, srcWidth, rows}), int32(anchor + originX_),
                                int32(top + originY_), opacity_ / 255.0f);
    context_->fillRect(int32(left + originX_), int32(top + originY_), int32(right - left), rows);
}

// Angles are in radians, clockwise from twelve o'clock: sine moves x and minus cosine moves y, so
// 0 is the top and a quarter turn points right. The path starts at the centre, follows the ellipse
// that fits the box, and closes back to the centre.
juce::Path XPixmapPort::PiePath(int32 x, int32 y, int32 w, int32 h, float start, float end) const {
    const float rx = w / 2.0f, ry = h / 2.0f;
    const float cx = x + originX_ + rx, cy = y + originY_ + ry;
    juce::Path path;
    path.startNewSubPath(cx, cy);
    // Points every 0.05 radian; a sweep of more than a few turns adds nothing visible.
    const int32 steps = static_cast<int32>(std::clamp((end - start) / 0.05f, 0.0f, 1000.0f));
    for (int32 i = 0; i < steps; ++i) {
        const float a = start + 0.05f * i;
        path.lineTo(cx + rx * std::sin(a), cy - ry * std::cos(a));
    }
    // The steps seldom hit the end angle, so it gets a point of its own: a sweep from 0 to 1.57
    // has 31 points up to 1.5, then this one. With end before start there are no steps, and the
    // path is a line without area.
    path.lineTo(cx + rx * std::sin(end), cy - ry * std::cos(end));
    path.closeSubPath();
    return path;
}

void XPixmapPort::FillPie(int32 x, int32 y, int32 w, int32 h, float start, float end, int32) {
    if (!context_) return;
    SetColour(fore_);
    context_->fillPath(PiePath(x, y, w, h, start, end));
}

void XPixmapPort::FramePie(int32 x, int32 y, int32 w, int32 h, float start, float end, int32) {
    if (!context_) return;
    SetColour(fore_);
    // The path is closed through the centre, so the two radii are stroked along with the arc.
    context_->strokePath(PiePath(x, y, w, h, start, end), juce::PathStrokeType(1.0f));
}

void XPixmapPort::StrokePath(const juce::Path& path, const juce::PathStrokeType& stroke,
                             const juce::AffineTransform& transform) {
    if (!context_) return;
    SetColour(fore_);
    // The origin is added after the caller's transform, so a scale or rotation in it does not
    // affect the port's offset.
    context_->strokePath(path, stroke, transform.translated(float(originX_), float(originY_)));
}

void XPixmapPort::FillPath(const juce::Path& path, const juce::FillType* brush,
                           const juce::AffineTransform& transform) {
    if (!context_) return;
    if (brush) {
        // The brush is used as given, with its own colours and coordinates; the transform and the
        // origin move only the path.
        context_->setFillType(*brush);
    } else {
        SetColour(fore_);
    }
    context_->fillPath(path, transform.translated(float(originX_), float(originY_)));
}

void XPixmapPort::DrawText(XFont* font, int32 x, int32 y, const char* text, int32 length) {
    if (!context_ || !font || !text || !*text) return;
    juce::String line = ToJuceText(text);
    // The length counts characters of the converted text, not bytes of the UTF-8 input. A negative
    // length, or one above 100000, draws the whole text.
    if (length >= 0 && length <= 100000) line = line.substring(0, length);
    context_->setFont(font->JuceFont());
    SetColour(fore_);
    // y is the baseline of the text, not its top.
    context_->drawSingleLineText(line, x + originX_, y + originY_);
}

void XPixmapPort::DrawTextInRect(const XRect& r, const char* text, int32 flags, int32) {
    if (!context_ || !font_) return;
    context_->setFont(font_->JuceFont());
    SetColour(fore_);
    // -1 asks for the port's own text flags, of which the low byte is used.
    if (flags == -1) flags = textFlags_ & 0xFF;
    const bool multiLine = flags >= 0 && (flags & kXTextMultiLine);
    int32 justification = flags & ~kXTextMultiLine;
    // The bits left without the multi-line flag are JUCE justification flags. When none of them
    // gives a vertical place, the text is centred in the rectangle's height.
    if (!(justification &
          (juce::Justification::top | juce::Justification::bottom | juce::Justification::verticallyCentred))) {
        justification |= juce::Justification::verticallyCentred;
    }
    const int32 x = r.left + originX_, y = r.top + originY_, width = r.right - r.left;
    if (!multiLine) {
        // Text too long for the rectangle is shortened with an ellipsis.
        context_->drawText(ToJuceText(text), juce::Rectangle<int>(x, y, width, r.bottom - r.top),
                           juce::Justification(justification), true);
        return;
    }
    // Line breaks are single LFs, a space after a break is dropped, and one break in front
    // puts the first line one line below the top.
    const std::string given = text ? text : "";
    std::string lines = "\r\n";
    for (size_t i = 0; i < given.size(); ++i) {
        // A CR goes only when an LF follows, and only the first space after a break is dropped:
        // "a", CR, LF, space, "b" becomes "a", LF, "b".
        if (given[i] == '\r' && i + 1 < given.size() && given[i + 1] == '\n') continue;
        if (given[i] == ' ' && i > 0 && given[i - 1] == '\n') continue;
        lines += given[i];
    }
    // JUCE takes y as the baseline of the first line, which is the empty one put in front. Lines
    // wrap at the width; the justification and the rectangle's bottom play no part here.
    context_->drawMultiLineText(ToJuceText(lines.c_str()), x, y, width);
}

// ---- The offscreen pool ---------------------------------------------------------------

namespace {

// busy[i] tells whether ports[i] is lent out; the pool keeps ownership of the ports throughout.
// Nothing is locked, so the pool belongs to one thread.
struct Pool {
    std::array<std::unique_ptr<XPixmapPort>, 3> ports;
    std::array<bool, 3> busy{};
};

Pool& OffscreenPool() {
    static Pool pool;
    return pool;
}

void ResetPooled(XPixmapPort& port) {
    port.BeginPaint();
    port.BeginPaint();
    port.SetClip(0, 0, 0);
    port.SetOrigin(0, 0);
    port.SetOpacity(255);
    port.EndPaint();
}

}  // namespace

// Lends the first free port, or gives null when the three are in use, which callers must handle.
// The borrower must hand it back with ReleaseOffscreenPort and must not delete it.
XPixmapPort* AcquireOffscreenPort() {
    Pool& pool = OffscreenPool();
    // The first request makes all three ports together, so testing the first is enough.
    if (!pool.ports[0]) {
        for (auto& port : pool.ports) port = std::make_unique<XPixmapPort>(kXOffscreenWidth, kXOffscreenHeight, true);
    }
    for (size_t i = 0; i < pool.ports.size(); ++i) {
        if (pool.busy[i]) continue;
        pool.busy[i] = true;
        ResetPooled(*pool.ports[i]);
        return pool.ports[i].get();
    }
    return nullptr;
}

void ReleaseOffscreenPort(XGraphicsPort* port) {
    Pool& pool = OffscreenPool();
    for (size_t i = 0; i < pool.ports.size(); ++i) {
        // A null pointer or a port that is not from the pool matches no entry and is ignored.
        if (!port || pool.ports[i].get() != port) continue;
        ResetPooled(*pool.ports[i]);
        pool.ports[i]->EndPaint();
        pool.busy[i] = false;
        return;
    }
}

}  // namespace juce_edition

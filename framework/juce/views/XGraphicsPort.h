// Drawing ports of the installer: XGraphicsPort, the framework's abstract drawing surface,
// and XPixmapPort, which draws with a JUCE graphics context onto a JUCE image it owns or
// onto the context of a component's paint call.
//
// A port keeps the drawing state (colours, font, text flags, origin, pen, clip, opacity)
// and adds its origin to every coordinate an operation receives. Rectangles are XRects
// with exclusive right and bottom. Raster operation arguments are accepted and ignored:
// every blit is a plain copy with alpha. Operations of a port without a context draw
// nothing.
//
// Three 1600 x 1200 offscreen ports are pooled for scratch drawing (AcquireOffscreenPort).
// Ports and the pool belong to the GUI thread; nothing is locked.
#pragma once

#include <memory>

#include <juce_graphics/juce_graphics.h>

#include "core/XColor.h"
#include "core/XRasterOps.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "models/XBackingSize.h"
#include "models/XPortAttributes.h"
#include "editions/XJuceEdition.h"

inline namespace juce_edition {

class XFont;
class XImage;

// Text flags: JUCE justification (1 left, 2 right, 4 centred, 8 top, 16 bottom, 32
// vertically centred) and multi-line text.
constexpr int32 kXTextMultiLine = 0x100;
// Draw3DFrame flags.
enum : int32 {
    kXFrameSunken = 0x08,
    kXFrameRaised = 0x10,
    kXFrameSingle = 0x20,
    kXFrameStrong = 0x80,
    kXFrameFlat = 0x100,
    kXFrameToned = 0x200,
    kXFrameHollow = 0x10000,
};
// The largest side of a port's image; larger and negative sizes are cut (and logged).
constexpr int32 kXMaxPortSide = kJuceBackingEdition.maxSide;
// The size of the pooled offscreen ports.
constexpr int32 kXOffscreenWidth = 1600;
constexpr int32 kXOffscreenHeight = 1200;
// Within that, a port's image is never larger than the displays together (what can be
// shown), but it may be twice a pooled port's size, so that a window somewhat larger than
// a small display still draws whole (without a display, that size). A port keeps its size
// beyond its image and draws into the part it has.
constexpr int32 kXMinBackingWidth = kJuceBackingEdition.minWidth;
constexpr int32 kXMinBackingHeight = kJuceBackingEdition.minHeight;
static_assert(kXMinBackingWidth == 2 * kXOffscreenWidth && kXMinBackingHeight == 2 * kXOffscreenHeight);
juce::Point<int32> XBackingSizeLimit();

// The state that GetState copies out and SetState puts back; the clip is a region handle
// (0: none).
using XPortState = XPortAttributes<XFont, uint32>::State;

class XGraphicsPort : public XPortAttributes<XFont, uint32> {
public:
    XGraphicsPort() = default;
    virtual ~XGraphicsPort() = default;
    XGraphicsPort(const XGraphicsPort&) = delete;
    XGraphicsPort& operator=(const XGraphicsPort&) = delete;

    virtual bool IsWidget() const = 0;
    // DrawLine from the pen position to (x, y); the pen moves there.
    virtual void LineTo(int32 x, int32 y, int32 width = 1) = 0;
    virtual bool QueryArea(int32, int32, int32, int32) { return false; }
    virtual bool QueryPoint(int32, int32) { return false; }
    // Stores the clip and its offset, moves the bounds to 0, 0 and applies the clip.
    void SetClip(uint32 clip, int32 dx, int32 dy) override;
    virtual uint8 Opacity() const { return opacity_; }
    virtual void* NativeContext() = 0;
    virtual int32 Control(int32, int32) = 0;
    virtual int32 Query(int32) = 0;
    // A one-pixel outline inside the rectangle in the fore colour.
    virtual void FrameRect(const XRect& r) = 0;
    virtual void FillRect(const XRect& r) = 0;
    virtual void FillRectColor(const XRect& r, const XColor& colour) = 0;
    virtual void FrameRectAgain(const XRect& r) = 0;
    virtual void FillRoundRect(const XRect& r) = 0;
    // Fills the rectangle with the back colour.
    virtual void EraseRect(const XRect& r) = 0;
    virtual void Resize(int32 width, int32 height) = 0;
    virtual void FrameCircle(int32 cx, int32 cy, int32 radius) = 0;
    virtual void FillCircle(int32 cx, int32 cy, int32 radius) = 0;
    // The image's area at src's top-left, of the smaller of both sizes, drawn unscaled at
    // dst's top-left.
    virtual void DrawImage(const XImage* image, const XRect& src, const XRect& dst, int32 rop = kXRasterSrcCopy) = 0;
    // Another port's image area: unscaled when src and dst have the same size, else
    // stretched; blended by the source port's opacity.
    virtual void CopyPort(XGraphicsPort* port, const XRect& src, const XRect& dst, int32 rop = kXRasterSrcCopy) = 0;
    // The source area stretched into dst, or once dst is nine or more source widths wide,
    // repeated across it in source-wide pieces.
    virtual void DrawImageTiled(const XImage* image, const XRect& src, const XRect& dst,
                                int32 rop = kXRasterSrcCopy) = 0;
    virtual void CopyPortAgain(XGraphicsPort* port, const XRect& src, const XRect& dst,
                               int32 rop = kXRasterSrcCopy) = 0;
    virtual void Command(int32) = 0;
    // A one-pixel line in the fore colour, both end points included; width and cap ignored.
    virtual void DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 width = 1, int32 cap = 0) = 0;
    // Pie segments of the ellipse in the rectangle; angles in radians, 0 at twelve o'clock,
    // growing clockwise. The rectangle forms use left, top and the absolute width and height.
    virtual void FillPie(const XRect& r, float start, float end, int32 flag);
    virtual void FillPie(int32 x, int32 y, int32 w, int32 h, float start, float end, int32 flag) = 0;
    virtual void FramePie(const XRect& r, float start, float end, int32 flag);
    virtual void FramePie(int32 x, int32 y, int32 w, int32 h, float start, float end, int32 flag) = 0;
    virtual void Shape(const XRect& r, int32 a, int32 b);
    virtual void Shape(int32 x, int32 y, int32 w, int32 h, int32 a, int32 b) = 0;
    virtual void StrokePath(const juce::Path&, const juce::PathStrokeType&, const juce::AffineTransform&) {}
    virtual void FillPath(const juce::Path&, const juce::FillType*, const juce::AffineTransform&) {}
    virtual void Flush() = 0;
    virtual void BeginPaint() = 0;
    virtual void EndPaint() = 0;
    // The text in the port's font and the fore colour inside the rectangle; flags -1: the
    // port's text flags. Without a vertical flag the text is centred vertically.
    virtual void DrawTextInRect(const XRect& r, const char* text, int32 flags = -1, int32 reserved = -1) = 0;
    // One line of text whose baseline starts at (x, y); length characters (above 100000,
    // such as -1: all).
    virtual void DrawText(XFont* font, int32 x, int32 y, const char* text, int32 length = -1) = 0;
    virtual void ApplyClip() = 0;

    void SetTextFlags(int32 flags) { textFlags_ = flags; }
    int32 TextFlags() const { return textFlags_; }
    void SetOpacity(uint8 opacity) { opacity_ = opacity; }
    void SetDrawingMode(int32 mode) { drawingMode_ = mode; }
    int32 DrawingMode() const { return drawingMode_; }
    const XColor& ColorKey() const { return colorKey_; }
    uint32 Clip() const { return clip_; }

    void GetState(XPortState& out) const { SaveAttributes(out); }
    // Goes through SetClip.
    void SetState(const XPortState& state) { RestoreAttributes(state); }
    // BeginPaint; no clip; origin 0, 0; opacity 255; EndPaint.
    void Reset();
    // The image's top-left part of the destination's size, unscaled.
    void DrawImage(const XImage* image, const XRect& dst, int32 rop = kXRasterSrcCopy);
    void DrawImageRect(const XImage* image, const XRect& src, const XRect& dst, int32 rop = kXRasterSrcCopy);
    // The fore colour at that alpha over the rectangle, blended through an offscreen port.
    void FillRectAlpha(const XRect& r, uint8 alpha);
    // Lines stepping from colour1 towards colour2, alpha the port's opacity.
    void FillGradient(const XRect& r, const XColor& colour1, const XColor& colour2, bool vertical);
    // The inside in the fore colour, edges edge pixels thick running from colour2 outside
    // to colour1 inside, with mitred corners.
    void DrawBevel(const XRect& r, const XColor& colour1, const XColor& colour2, int32 edge);
    // A flat, single or double 3-D border (kXFrame... flags) and the inside in the back
    // colour; the fore and back colours are kept.
    void Draw3DFrame(const XRect& r, int32 flags);
    void FrameCircleInRect(const XRect& r, bool antialias);
    void FillCircleInRect(const XRect& r, bool antialias);
    // The width of the text in the port's font in whole pixels (a part pixel counts as one,
    // so a rectangle that wide holds the text); 1 when the port has no font.
    int16 StringWidth(const char* text) const;
    // A solid triangle centred on (x, y) about |size| wide and high in the fore colour:
    // direction 0 up, 1 down, 2 right, 3 left.
    static void DrawArrowTriangle(XGraphicsPort* port, int32 x, int32 y, int32 size, int32 direction);

protected:
    // The part of r (port coordinates) that this port can draw on: inside its context's
    // clip; empty for a port without a context.
    XRect DrawableArea(const XRect& r);

    int32 textFlags_ = 1;
    int32 drawingMode_ = 0;
    XColor colorKey_{255, 0, 255, 255};
};

class XPixmapPort : public XGraphicsPort {
public:
    // A port with an image of that size (sides cut to 0..kXMaxPortSide); native asks for
    // the toolkit's native image kind first.
    XPixmapPort(int32 width, int32 height, bool native = true);
    // A port over a paint call's context, for that call only; its bounds are the context's
    // clip size.
    explicit XPixmapPort(juce::Graphics& context);
    ~XPixmapPort() override;
    static XPixmapPort* Create(int32 width, int32 height, bool native);

    bool IsWidget() const override { return false; }
    void LineTo(int32 x, int32 y, int32 width = 1) override;
    void* NativeContext() override { return nullptr; }
    int32 Control(int32, int32) override { return 0; }
    int32 Query(int32) override { return 0; }
    void FrameRect(const XRect& r) override;
    void FillRect(const XRect& r) override;
    void FillRectColor(const XRect& r, const XColor& colour) override;
    void FrameRectAgain(const XRect& r) override { FrameRect(r); }
    void FillRoundRect(const XRect& r) override;
    void EraseRect(const XRect& r) override;
    void Resize(int32 width, int32 height) override;
    void FrameCircle(int32 cx, int32 cy, int32 radius) override;
    void FillCircle(int32 cx, int32 cy, int32 radius) override;
    using XGraphicsPort::DrawImage;
    void DrawImage(const XImage* image, const XRect& src, const XRect& dst, int32 rop = kXRasterSrcCopy) override;
    void CopyPort(XGraphicsPort* port, const XRect& src, const XRect& dst, int32 rop = kXRasterSrcCopy) override;
    void DrawImageTiled(const XImage* image, const XRect& src, const XRect& dst, int32 rop = kXRasterSrcCopy) override;
    void CopyPortAgain(XGraphicsPort* port, const XRect& src, const XRect& dst, int32 rop = kXRasterSrcCopy) override {
        CopyPort(port, src, dst, rop);
    }
    void Command(int32) override {}
    void DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 width = 1, int32 cap = 0) override;
    using XGraphicsPort::FillPie;
    void FillPie(int32 x, int32 y, int32 w, int32 h, float start, float end, int32 flag) override;
    using XGraphicsPort::FramePie;
    void FramePie(int32 x, int32 y, int32 w, int32 h, float start, float end, int32 flag) override;
    using XGraphicsPort::Shape;
    void Shape(int32, int32, int32, int32, int32, int32) override {}
    void StrokePath(const juce::Path& path, const juce::PathStrokeType& stroke,
                    const juce::AffineTransform& transform) override;
    void FillPath(const juce::Path& path, const juce::FillType* brush, const juce::AffineTransform& transform) override;
    void Flush() override {}
    void BeginPaint() override {}
    void EndPaint() override {}
    void DrawTextInRect(const XRect& r, const char* text, int32 flags = -1, int32 reserved = -1) override;
    void DrawText(XFont* font, int32 x, int32 y, const char* text, int32 length = -1) override;
    void ApplyClip() override {}

    // The image the port owns (invalid for a port over a paint context).
    const juce::Image& Image() const { return image_; }
    juce::Graphics* Context() const { return context_; }

private:
    void MakeImage(int32 width, int32 height, bool native);
    void SetColour(const XColor& colour);
    juce::Path PiePath(int32 x, int32 y, int32 w, int32 h, float start, float end) const;
    // The tiled form of DrawImageTiled: source-wide pieces, dst high, over the clip.
    void DrawPieces(const juce::Image& pixels, const XRect& src, const XRect& dst);

    juce::Image image_;
    std::unique_ptr<juce::Graphics> ownContext_;
    juce::Graphics* context_ = nullptr;
};

// A free pooled 1600 x 1200 port, reset; null when all three are busy.
XPixmapPort* AcquireOffscreenPort();
// Returns a pooled port (reset); a port that is not from the pool is left alone.
void ReleaseOffscreenPort(XGraphicsPort* port);

}  // namespace juce_edition

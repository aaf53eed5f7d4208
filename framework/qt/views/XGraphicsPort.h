// Graphics ports: the drawing surfaces that every view draws through.
//
// A port keeps the drawing state (colours, font, origin, clip region, pen position,
// opacity), adds its origin to every coordinate it is given and turns the framework's
// calls into painter calls. XPixmapPort draws into a pixmap of its own; XWidgetPort draws
// for a widget. Rectangles are XRects with exclusive right and bottom; drawing operations
// normalise inverted rectangles and draw nothing for empty ones. Only the red, green and
// blue bytes of a colour are drawn.
//
// Painting nests: Begin and End count, and the painter runs only between the outermost
// pair. Drawing operations draw only while painting; FillPie, DrawArrow, DrawText and
// DrawTextInRect wrap themselves in Begin/End and so also work outside a paint.
//
// Three screen-sized pixmap ports are pooled for offscreen drawing (AcquireOffscreenPort).
// Ports, the pool and draw sessions belong to the GUI thread; nothing is locked.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include "core/XColor.h"
#include "core/XRasterOps.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "models/XPortAttributes.h"
#include "editions/XQtEdition.h"

class QRawFont;
class XFont;
class XRegion;

// Ports accept and ignore raster operations (core/XRasterOps.h). The scroll bar's name for a
// plain copy:
// DrawTextInRect's flags -1: left-aligned, vertically centred, one line, not clipped,
// '&' marks a mnemonic.
constexpr int kDefaultTextFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic;

// The state that SaveState copies out and RestoreState puts back; the clip region is
// borrowed (null: none).
using XPortState = XPortAttributes<XFont, XRegion*>::State;

class XGraphicsPort : public XPortAttributes<XFont, XRegion*> {
public:
    XGraphicsPort();
    virtual ~XGraphicsPort();
    XGraphicsPort(const XGraphicsPort&) = delete;
    XGraphicsPort& operator=(const XGraphicsPort&) = delete;

    virtual bool IsWidgetPort() const { return false; }
    // DrawLine from the pen position to (x, y); the pen moves there.
    virtual void LineTo(int x, int y, int width = 1);
    // Records the clip region (borrowed; null for none) and its offset, and applies them.
    // The pixmap and widget ports only do this while painting and ignore it otherwise.
    void SetClip(XRegion* region, int dx, int dy) override;
    virtual uint8 Alpha() const { return opacity_; }
    // A one-pixel outline inside r in the fore colour.
    virtual void FrameRect(const XRect* r) = 0;
    // Fills r with the fore colour (FillRectColor).
    virtual void FillRect(const XRect* r);
    virtual void FillRectColor(const XRect* r, XColor colour) = 0;
    // Fills r with the back colour.
    virtual void EraseRect(const XRect* r);
    virtual void Resize(int width, int height) = 0;
    // The circle's one-pixel outline in the fore colour (the last argument is not used).
    virtual void FrameCircle(int cx, int cy, int radius, int unused = 0) = 0;
    virtual void FillCircle(int cx, int cy, int radius, int unused = 0) = 0;
    // The circle inscribed in r: side the smaller of |width| and |height|, radius half the
    // side (rounded down), centre (left + radius, top + radius); FrameCircle or FillCircle
    // with antialias as their last argument.
    void FrameCircleInRect(const XRect& r, bool antialias);
    void FillCircleInRect(const XRect& r, bool antialias);
    // Copies source of the picture to destination, scaled when the sizes differ.
    virtual void DrawImage(QPixmap* picture, const XRect* source, const XRect* destination,
                           int rasterOp = kXRasterSrcCopy) = 0;
    // Copies source of another port (moved by that port's clip offset) to destination,
    // blended by the source port's alpha.
    virtual void DrawPort(XGraphicsPort* sourcePort, const XRect* source, const XRect* destination,
                          int rasterOp = kXRasterSrcCopy) = 0;
    // A one-pixel line in the fore colour including both end points.
    virtual void DrawLine(int x1, int y1, int x2, int y2, int unused1 = 0, int unused2 = 0) = 0;
    // An arc of the ellipse in the box (x, y, w, h); angles in degrees.
    virtual void DrawArc(int x, int y, int w, int h, double startDegrees, double spanDegrees) = 0;
    // FillPie on (r.left, r.top, |width|, |height|).
    virtual void FillPieRect(const XRect* r, int start, int span);
    // A filled pie in the fore colour; angles in sixteenths of a degree.
    virtual void FillPie(int x, int y, int w, int h, int start, int span) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Hands the clip region to the painter.
    virtual void ApplyClip() = 0;

    // The pixmap this port draws into, null when it has none.
    virtual QPixmap* Pixmap() { return nullptr; }
    // Painting: between the outermost Begin and its End.
    virtual bool IsPainting() const { return false; }

    // Packed colour: the low byte red, then green, blue, alpha.
    void SetForeColor(uint32 packed);
    using XPortAttributes::SetForeColor;
    void SetAlpha(uint8 alpha) { opacity_ = alpha; }
    XRegion* ClipRegion() const { return clip_; }

    // The pixel width of the text in the port's font; 1 without a font.
    int StringWidth(const char* text) const;
    void SaveState(XPortState& out) const { SaveAttributes(out); }
    // Goes through SetClip, so the clip is only put back while painting.
    void RestoreState(const XPortState& state) { RestoreAttributes(state); }
    // Begin; no clip; origin 0, 0; alpha 255; End.
    void Reset();
    // n = |width| (horizontal) or |height| (vertical) lines stepping from one colour towards
    // the other; the fore colour is kept.
    void FillGradient(const XRect* r, const XColor* from, const XColor* to, bool vertical);
    // A filled triangle of half-size floor(|size| / 2): direction 0 up, 1 down, 2 right,
    // 3 left, other values up.
    void DrawArrow(int x, int y, int size, int direction);
    // The text in the font and the fore colour with (x, y) the top-left of its line; count
    // characters when 0 < count < length, else all.
    void DrawText(XFont* font, int x, int y, const QString& text, int count = -1, int unused1 = 0, int unused2 = 0);
    // The text in the port's font inside r with the toolkit's text flags (-1: the default
    // flags); count characters when 0 <= count < length, else all.
    void DrawTextInRect(const XRect* r, const QString& text, int flags = -1, int count = -1);
    // Glyphs of a raw font at baseline positions (moved by the origin) in the fore colour,
    // all through one painter call: for text laid out once and drawn many times.
    void DrawGlyphs(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions);

protected:
    // The active painter while painting, else null.
    virtual QPainter* ActivePainter() { return nullptr; }
    // Records that pixels were drawn under the current clip.
    virtual void Drew() {}
    // The toolkit colour of the red, green and blue bytes.
    static QColor ToQColor(const XColor& c) { return QColor(c.red, c.green, c.blue); }
    // Normalised and moved by the origin; false when empty.
    bool PrepareRect(const XRect* r, XRect& out) const;
};

// The largest pixmap a port keeps: the desktop's size (all screens together), at least
// kXMinBackingWidth x kXMinBackingHeight, so that a window somewhat larger than a small
// screen still paints whole as it is dragged across it. A port may be larger (a frame read
// from a template can hold any size); beyond this it draws into the part it has.
constexpr int kXMinBackingWidth = kQtBackingEdition.minWidth;
constexpr int kXMinBackingHeight = kQtBackingEdition.minHeight;
QSize XBackingSizeLimit();
// The size a top-level window of that size gets: Qt's backing store of a window is as large
// as the window, so a window is cut to XBackingSizeLimit, with a line in the log naming it.
// The views inside keep their frames.
QSize XWindowSize(const char* name, int width, int height);

// A port that draws into a pixmap of its own (made only when both sizes are non-zero). The
// pixmap is made when it is first drawn into or asked for, so that ports of windows never
// shown cost nothing.
class XPixmapPort : public XGraphicsPort {
public:
    static XPixmapPort* Create(int width, int height);
    XPixmapPort(int width, int height);
    ~XPixmapPort() override;

    void SetClip(XRegion* region, int dx, int dy) override;
    void FrameRect(const XRect* r) override;
    void FillRectColor(const XRect* r, XColor colour) override;
    void Resize(int width, int height) override;
    void FrameCircle(int cx, int cy, int radius, int unused = 0) override;
    void FillCircle(int cx, int cy, int radius, int unused = 0) override;
    void DrawImage(QPixmap* picture, const XRect* source, const XRect* destination,
                   int rasterOp = kXRasterSrcCopy) override;
    void DrawPort(XGraphicsPort* sourcePort, const XRect* source, const XRect* destination,
                  int rasterOp = kXRasterSrcCopy) override;
    void DrawLine(int x1, int y1, int x2, int y2, int unused1 = 0, int unused2 = 0) override;
    void DrawArc(int x, int y, int w, int h, double startDegrees, double spanDegrees) override;
    void FillPie(int x, int y, int w, int h, int start, int span) override;
    void Begin() override;
    void End() override;
    void ApplyClip() override;
    QPixmap* Pixmap() override {
        MakeDuePixmap();
        return pixmap_;
    }
    bool IsPainting() const override { return count_ > 0; }

    int32 NestingCount() const { return count_; }

protected:
    QPainter* ActivePainter() override;
    // Starts the painter on the device the port draws into (the pixmap here).
    virtual void StartPainter();
    // Replaces the pixmap by one of the new size holding the old pixels; the rest is
    // filled with fill. The painter is restarted when it was running.
    void ReplacePixmap(int width, int height, const QColor& fill);
    // Notes that the pixmap must be remade at the bounds' size, filled with fill where the
    // old pixels do not reach, before it is next used.
    void MarkPixmapDue(const QColor& fill);
    // Makes the pixmap that is due (ReplacePixmap at the bounds' size).
    void MakeDuePixmap();
    void SetPen(const XColor& colour, bool brush);

    QPainter painter_;
    QPixmap* pixmap_;
    int32 count_;
    bool pixmapDue_;
    QColor dueFill_;
};

// The port of a widget. A widget is painted only inside its paint event, so the port draws
// into the widget's backing pixmap (sized by Resize) and, at the end of each outermost
// paint that drew anything, asks the widget to repaint the area drawn; the widget's paint
// event copies the backing pixmap out with PaintTo.
class XWidgetPort : public XPixmapPort {
public:
    static XWidgetPort* Create(QWidget* widget);
    explicit XWidgetPort(QWidget* widget);
    ~XWidgetPort() override;

    bool IsWidgetPort() const override { return true; }
    // Records the bounds and sizes the backing pixmap (keeping its pixels).
    void Resize(int width, int height) override;
    void SetClip(XRegion* region, int dx, int dy) override;
    void End() override;

    QWidget* Widget() const { return widget_; }
    // Copies the backing pixmap onto the widget's painter, clipped to area (the paint
    // event's region).
    void PaintTo(QPainter& painter, const QRegion& area);
    // The area drawn since the last repaint request (device coordinates).
    const QRegion& PendingArea() const { return drawnArea_; }

protected:
    void Drew() override;

private:
    // Adds the current clip area (the whole port without a clip) to the drawn area.
    void CollectDrawn();

    QPointer<QWidget> widget_;
    QRegion drawnArea_;
    bool drewUnderClip_;
};

// The offscreen pool: three pixmap ports of the primary screen's size (1024 x 768 without
// a screen), made on the first acquire and kept for the process.
// The first free port, begun (until its release) and reset; null when all are taken.
XPixmapPort* AcquireOffscreenPort();
// Resets the port and ends the acquire's level; ports not from the pool are ignored.
void ReleaseOffscreenPort(XGraphicsPort* port);
// Resizes every pool port narrower than width or lower than height to the larger sizes.
void GrowOffscreenPorts(int width, int height);

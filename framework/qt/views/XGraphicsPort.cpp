/*
 * Carries out drawing calls on pixmaps and brings the result to widgets. The base port works out
 * geometry, text and gradients and leaves the primitive shapes to XPixmapPort, which paints on its
 * own pixmap between the outermost Begin and End. The pixmap is made late: size changes may only
 * mark it due, and StartPainter or Pixmap makes it. XWidgetPort also gathers the clip areas that
 * were drawn under, asks the widget to repaint them and copies the pixels out in PaintTo. A small
 * pool lends begun ports for offscreen work, and each one must be released to end its painting.
 */
#include "qt/views/XGraphicsPort.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPolygon>
#include <QRawFont>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "models/XBackingSize.h"
#include "qt/views/XFont.h"
#include "qt/views/XRegion.h"

// ---- XGraphicsPort ------------------------------------------------------------------------

XGraphicsPort::XGraphicsPort() = default;

XGraphicsPort::~XGraphicsPort() = default;

void XGraphicsPort::LineTo(int x, int y, int width) {
    // The pen position is kept without the origin, which DrawLine adds. The pen moves even when
    // nothing can be drawn.
    DrawLine(penX_, penY_, x, y, width, 0);
    penX_ = x;
    penY_ = y;
}

void XGraphicsPort::SetClip(XRegion* region, int dx, int dy) {
    clip_ = region;
    clipX_ = dx;
    clipY_ = dy;
    ApplyClip();
}

void XGraphicsPort::FillRect(const XRect* r) {
    FillRectColor(r, fore_);
}

void XGraphicsPort::EraseRect(const XRect* r) {
    FillRectColor(r, back_);
}

void XGraphicsPort::FillPieRect(const XRect* r, int start, int span) {
    if (!r) return;
    FillPie(r->left, r->top, std::abs(r->right - r->left), std::abs(r->bottom - r->top), start, span);
}

void XGraphicsPort::FrameCircleInRect(const XRect& r, bool antialias) {
    int32 cx, cy, radius;
    // For a rectangle from 10, 10 to 31, 40 the shorter side is 21, so the radius is 10 and the
    // centre 20, 20.
    r.InscribedCircle(cx, cy, radius);
    FrameCircle(cx, cy, radius, antialias ? 1 : 0);
}

void XGraphicsPort::FillCircleInRect(const XRect& r, bool antialias) {
    int32 cx, cy, radius;
    r.InscribedCircle(cx, cy, radius);
    FillCircle(cx, cy, radius, antialias ? 1 : 0);
}

void XGraphicsPort::SetForeColor(uint32 packed) {
    // The packed value 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF and alpha 0.
    fore_ = XColor(uint8(packed & 0xFF), uint8((packed >> 8) & 0xFF), uint8((packed >> 16) & 0xFF),
                   uint8((packed >> 24) & 0xFF));
}

int XGraphicsPort::StringWidth(const char* text) const {
    if (!font_) return 1;
    return font_->TextWidth(QString::fromUtf8(text ? text : ""));
}

void XGraphicsPort::Reset() {
    // The pixmap ports ignore a clip change outside a paint, so the reset opens one itself to make
    // sure the old clip is dropped.
    Begin();
    ResetAttributes();
    End();
}

bool XGraphicsPort::PrepareRect(const XRect* r, XRect& out) const {
    if (!r) return false;
    // A rectangle from 30, 5 to 10, 25 becomes 10, 5 to 30, 25. The origin is added last, and out
    // is already overwritten when an empty rectangle returns false.
    out.Set(std::min(r->left, r->right), std::min(r->top, r->bottom), std::max(r->left, r->right),
            std::max(r->top, r->bottom));
    if (out.left == out.right || out.top == out.bottom) return false;
    out.OffsetBy(originX_, originY_);
    return true;
}

// Draws one line per step through DrawLine, so unlike DrawArrow it needs a paint that is already
// open.
void XGraphicsPort::FillGradient(const XRect* r, const XColor* from, const XColor* to, bool vertical) {
    if (!r || !from || !to) return;
    const int n = vertical ? r->Height() : r->Width();
    if (n == 0) return;
    // Only the lines on the pixmap are drawn (a frame from a template can be billions of
    // pixels wide); a port without a pixmap draws none.
    const QPixmap* pixmap = Pixmap();
    if (!pixmap) return;
    // The sums are done in 64 bits because a huge frame plus the origin could overflow an int.
    const int64 start = int64(vertical ? r->top : r->left) + (vertical ? originY_ : originX_);
    const int64 size = vertical ? pixmap->height() : pixmap->width();
    // The lines from first up to, but not including, last fall on the pixmap. With start -20, n
    // 100 and a pixmap 50 wide, first is 20 and last is 70; a gradient wholly outside gives first
    // equal to last and the loop does not run.
    const int first = int(std::clamp<int64>(-start, 0, n));
    const int last = int(std::clamp<int64>(size - start, first, n));
    const double dr = (double(to->red) - from->red) / n;
    const double dg = (double(to->green) - from->green) / n;
    const double db = (double(to->blue) - from->blue) / n;
    double red = from->red, green = from->green, blue = from->blue;
    // The skipped lines still advance the colour, so the visible lines look the same as if all had
    // been drawn.
    if (first > 0) {
        red += dr * first;
        green += dg * first;
        blue += db * first;
    }
    // DrawLine takes its colour from fore_, so the gradient borrows that field and puts it back
    // after the loop.
    const XColor saved = fore_;
    auto channel = [](double v) { return uint8(std::clamp(std::floor(v), 0.0, 255.0)); };
    for (int step = first; step < last; ++step) {
        // The step is the difference divided by n, so the end colour itself is not reached: from 0
        // to 200 over 4 lines the values are 0, 50, 100 and 150.
        fore_ = XColor(channel(red), channel(green), channel(blue), 255);
        if (vertical)
            DrawLine(r->left, r->top + step, r->right, r->top + step, 0, 0);
        else
            DrawLine(r->left + step, r->top, r->left + step, r->bottom, 0, 0);
        red += dr;
        green += dg;
        blue += db;
    }
    fore_ = saved;
}

void XGraphicsPort::DrawArrow(int x, int y, int size, int direction) {
    if (size == 0) return;
    // The triangle is centred on x, y and reaches e pixels each way: sizes 8 and 9 both give 4,
    // and size 1 shrinks it to a single point.
    const int e = std::abs(size) / 2;
    QPolygon triangle(3);
    switch (direction) {
        case 1: triangle.setPoints(3, x - e, y - e, x, y + e, x + e, y - e); break;
        case 2: triangle.setPoints(3, x - e, y - e, x + e, y, x - e, y + e); break;
        case 3: triangle.setPoints(3, x + e, y - e, x - e, y, x + e, y + e); break;
        default: triangle.setPoints(3, x - e, y + e, x, y - e, x + e, y + e); break;
    }
    triangle.translate(originX_, originY_);
    Begin();
    if (QPainter* p = ActivePainter()) {
        const QColor c = ToQColor(fore_);
        p->setPen(QPen(c, 0));
        p->setBrush(c);
        p->drawPolygon(triangle, Qt::OddEvenFill);
        Drew();
    }
    End();
}

void XGraphicsPort::DrawText(XFont* font, int x, int y, const QString& text, int count, int, int) {
    if (!font || text.isEmpty()) return;
    // A count of 0 or less means the whole text here, while DrawTextInRect takes 0 as no
    // characters.
    const QString shown = (count > 0 && count < text.length()) ? text.left(count) : text;
    Begin();
    if (QPainter* p = ActivePainter()) {
        const QColor c = ToQColor(fore_);
        p->setFont(font->QtFont());
        p->setPen(QPen(c, 0));
        p->setBrush(c);
        // Qt places text by its baseline, so the ascent is added to turn the top of the line into
        // one: y 10 with ascent 12 draws at 22.
        p->drawText(QPoint(x + originX_, y + originY_ + font->Ascent()), shown);
        Drew();
    }
    End();
}

void XGraphicsPort::DrawTextInRect(const XRect* r, const QString& text, int flags, int count) {
    if (!font_ || !r) return;
    if (flags == -1) flags = kDefaultTextFlags;
    const QString shown = (count >= 0 && count < text.length()) ? text.left(count) : text;
    XRect moved = *r;
    moved.OffsetBy(originX_, originY_);
    Begin();
    if (QPainter* p = ActivePainter()) {
        const QColor c = ToQColor(fore_);
        p->setFont(font_->QtFont());
        p->setPen(QPen(c, 0));
        p->setBrush(c);
        p->drawText(moved.ToQRect(), flags, shown);
        Drew();
    }
    End();
}

void XGraphicsPort::DrawGlyphs(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions) {
    // Each glyph index needs its own position, so lists of different lengths draw nothing.
    if (glyphs.isEmpty() || glyphs.size() != positions.size()) return;
    Begin();
    if (QPainter* p = ActivePainter()) {
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p->setPen(QPen(ToQColor(fore_), 0));
        // The origin is passed as the run's position, which leaves the caller's list of positions
        // unchanged for reuse.
        p->drawGlyphRun(QPointF(originX_, originY_), run);
        Drew();
    }
    End();
}

// ---- XPixmapPort --------------------------------------------------------------------------

namespace {

XPoint LimitPoint(const QSize& limit) {
    return XPoint(limit.width(), limit.height());
}

}  // namespace

QSize XBackingSizeLimit() {
    QRect desktop;
    // The union of all screens is taken: two screens of 1920 x 1080 side by side give 3840 x 1080.
    // Without an application object the desktop stays empty and XBackingLimit works from 0 x 0.
    if (qGuiApp)
        for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
    const XPoint limit = XBackingLimit(desktop.width(), desktop.height(), kQtBackingEdition);
    return QSize(limit.x, limit.y);
}

QSize XWindowSize(const char* name, int width, int height) {
    (void)XCutWindowSize(name, width, height, LimitPoint(XBackingSizeLimit()), kQtBackingEdition);
    return QSize(width, height);
}

XPixmapPort* XPixmapPort::Create(int width, int height) {
    return new XPixmapPort(width, height);
}

XPixmapPort::XPixmapPort(int width, int height) : pixmap_(nullptr), count_(0), pixmapDue_(false) {
    bounds_.Set(0, 0, width, height);
    // No pixmap is allocated here; the size is only marked due, and a size of zero marks nothing.
    if (width > 0 && height > 0) MarkPixmapDue(ToQColor(back_));
}

XPixmapPort::~XPixmapPort() {
    // A painter must be ended before the pixmap it paints on is deleted.
    if (painter_.isActive()) painter_.end();
    delete pixmap_;
}

QPainter* XPixmapPort::ActivePainter() {
    // Both conditions matter: a port without a pixmap still counts its Begins but has no running
    // painter, so drawing operations get null and return.
    return count_ > 0 && painter_.isActive() ? &painter_ : nullptr;
}

void XPixmapPort::StartPainter() {
    // A due pixmap has to be made first, because the painter is bound to the pixmap it begins on.
    MakeDuePixmap();
    if (pixmap_ && !pixmap_->isNull()) painter_.begin(pixmap_);
}

void XPixmapPort::Begin() {
    if (++count_ == 1) {
        StartPainter();
        // A newly begun painter has no clip, so the recorded one is applied again. The borrowed
        // region must therefore outlive its use as the port's clip, even between paints.
        ApplyClip();
    }
}

void XPixmapPort::End() {
    // An End without a Begin is absorbed and the count stays at 0, so the next Begin still starts
    // the painter.
    if (count_ <= 0) {
        count_ = 0;
        return;
    }
    if (--count_ == 0 && painter_.isActive()) painter_.end();
}

void XPixmapPort::SetClip(XRegion* region, int dx, int dy) {
    // Outside a paint the call is dropped entirely and the earlier clip stays recorded.
    if (count_ <= 0) return;
    XGraphicsPort::SetClip(region, dx, dy);
}

void XPixmapPort::ApplyClip() {
    if (!painter_.isActive()) return;
    // No clip drops the painter's clip outright: a clip switched off (setClipping(false))
    // stays behind in Qt 6.4's raster engine, which then ignores the next clip region of
    // several rectangles, and every view with children painted its whole bounds.
    if (clip_)
        painter_.setClipRegion(clip_->ToQRegion(clipX_, clipY_));
    else
        painter_.setClipRegion(QRegion(), Qt::NoClip);
}

void XPixmapPort::SetPen(const XColor& colour, bool brush) {
    const QColor c = ToQColor(colour);
    // A pen of width 0 is Qt's cosmetic pen, always one pixel wide.
    painter_.setPen(QPen(c, 0));
    if (brush)
        painter_.setBrush(c);
    else
        painter_.setBrush(Qt::NoBrush);
}

void XPixmapPort::FrameRect(const XRect* r) {
    XRect n;
    QPainter* p = ActivePainter();
    if (!p || !PrepareRect(r, n)) return;
    const int w = n.right - n.left;
    const int h = n.bottom - n.top;
    const QColor c = ToQColor(fore_);
    // Four filled strips make the outline. For 10, 10 to 20, 15 they are rows 10 and 14 and
    // columns 10 and 19, which keeps the exclusive right and bottom edges outside.
    p->fillRect(QRect(n.left, n.top, w, 1), c);
    p->fillRect(QRect(n.left, n.bottom - 1, w, 1), c);
    p->fillRect(QRect(n.left, n.top, 1, h), c);
    p->fillRect(QRect(n.right - 1, n.top, 1, h), c);
    Drew();
}

void XPixmapPort::FillRectColor(const XRect* r, XColor colour) {
    XRect n;
    QPainter* p = ActivePainter();
    if (!p || !PrepareRect(r, n)) return;
    const QColor c = ToQColor(colour);
    p->setBrush(c);
    p->fillRect(QRect(n.left, n.top, n.right - n.left, n.bottom - n.top), c);
    Drew();
}

// A stroked shape covers its box's pixels exactly (the pen adds one pixel to the size).
static QRect StrokeBox(int left, int top, int width, int height) {
    return QRect(left, top, width - 1, height - 1);
}

void XPixmapPort::FrameCircle(int cx, int cy, int radius, int) {
    const int r = std::abs(radius);
    QPainter* p = ActivePainter();
    if (!p || r == 0) return;
    SetPen(fore_, false);
    // With centre 50 and radius 10 the box starts at 40 and is 19 wide, and the stroke then covers
    // pixels 40 to 59.
    p->drawEllipse(StrokeBox(cx - r + originX_, cy - r + originY_, 2 * r, 2 * r));
    Drew();
}

void XPixmapPort::FillCircle(int cx, int cy, int radius, int) {
    const int r = std::abs(radius);
    QPainter* p = ActivePainter();
    if (!p || r == 0) return;
    SetPen(fore_, true);
    p->drawEllipse(StrokeBox(cx - r + originX_, cy - r + originY_, 2 * r, 2 * r));
    Drew();
}

// The two unnamed arguments are dropped, so a width given to LineTo has no effect here.
void XPixmapPort::DrawLine(int x1, int y1, int x2, int y2, int, int) {
    QPainter* p = ActivePainter();
    if (!p) return;
    SetPen(fore_, true);
    p->drawLine(x1 + originX_, y1 + originY_, x2 + originX_, y2 + originY_);
    Drew();
}

void XPixmapPort::DrawArc(int x, int y, int w, int h, double startDegrees, double spanDegrees) {
    // A negative width or height is allowed, since PrepareRect puts the box in order: x 10 with w
    // -4 covers 6 to 10.
    const XRect box(x, y, x + w, y + h);
    XRect n;
    QPainter* p = ActivePainter();
    if (!p || !PrepareRect(&box, n)) return;
    SetPen(fore_, true);
    // Qt counts angles in sixteenths of a degree, so 90 degrees becomes 1440; the cast drops any
    // smaller fraction.
    p->drawArc(StrokeBox(n.left, n.top, n.right - n.left, n.bottom - n.top), int(startDegrees * 16),
               int(spanDegrees * 16));
    Drew();
}

void XPixmapPort::FillPie(int x, int y, int w, int h, int start, int span) {
    // The box is put in order by hand and the origin added. The angles go to Qt unchanged because
    // they are already in sixteenths of a degree, 5760 being a full turn.
    const int left = std::min(x, x + w) + originX_;
    const int top = std::min(y, y + h) + originY_;
    const int width = std::abs(w);
    const int height = std::abs(h);
    if (width == 0 || height == 0) return;
    Begin();
    if (QPainter* p = ActivePainter()) {
        SetPen(fore_, true);
        p->drawPie(StrokeBox(left, top, width, height), start, span);
        Drew();
    }
    End();
}

void XPixmapPort::DrawImage(QPixmap* picture, const XRect* source, const XRect* destination, int) {
    QPainter* p = ActivePainter();
    if (!p || !picture || picture->isNull() || !source || !destination) return;
    // An inverted destination draws nothing; it is not put in order as the shapes do it.
    if (destination->left > destination->right || destination->top > destination->bottom) return;
    const QRect src = source->ToQRect();
    XRect moved = *destination;
    moved.OffsetBy(originX_, originY_);
    const QRect dst = moved.ToQRect();
    if (src.isEmpty() || dst.isEmpty()) return;
    // Equal sizes need no scaling, so the pixels are copied directly.
    if (src.size() == dst.size()) {
        p->drawPixmap(dst.topLeft(), *picture, src);
    } else if (dst.width() <= p->device()->width() && dst.height() <= p->device()->height()) {
        const QPixmap scaled = picture->copy(src).scaled(dst.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        p->drawPixmap(dst.topLeft(), scaled);
    } else {
        // Stretched beyond the pixmap (a frame from a template can hold any size): only the
        // part that lands on the pixmap is scaled, from the matching part of the source.
        const QRect shown = dst & QRect(0, 0, p->device()->width(), p->device()->height());
        if (shown.isEmpty()) return;
        const double sx = double(src.width()) / dst.width();
        const double sy = double(src.height()) / dst.height();
        // The visible part is mapped back into the source. With a source 100 wide, a destination
        // from -500 to 1500 and a device 800 wide, sx is 0.05, so source columns 25 to 65 fill the
        // 800 visible pixels.
        const QRectF from(src.x() + (double(shown.x()) - dst.x()) * sx, src.y() + (double(shown.y()) - dst.y()) * sy,
                          shown.width() * sx, shown.height() * sy);
        p->drawPixmap(QRectF(shown), *picture, from);
    }
    Drew();
}

// Copies without scaling: only the top-left corner of the destination is used, and the size comes
// from the source rectangle.
void XPixmapPort::DrawPort(XGraphicsPort* sourcePort, const XRect* source, const XRect* destination, int) {
    QPainter* p = ActivePainter();
    if (!p || !sourcePort || !source || !destination) return;
    if (destination->left > destination->right || destination->top > destination->bottom) return;
    QPixmap* pixmap = sourcePort->Pixmap();
    if (!pixmap || pixmap->isNull()) return;
    XRect from = *source;
    from.OffsetBy(sourcePort->ClipOffsetX(), sourcePort->ClipOffsetY());
    XRect to = *destination;
    to.OffsetBy(originX_, originY_);
    const QRect src = from.ToQRect();
    const QPoint at = to.ToQRect().topLeft();
    if (src.isEmpty()) return;
    // A port copying from itself copies the source pixels out first.
    QPixmap own;
    if (pixmap == pixmap_) {
        own = pixmap->copy(src);
        pixmap = &own;
    }
    // The private copy holds just the source area, so its part starts at 0, 0 instead of at the
    // source position.
    const QRect part = pixmap == &own ? QRect(QPoint(0, 0), src.size()) : src;
    const uint8 alpha = sourcePort->Alpha();
    if (alpha == 255) {
        p->drawPixmap(at, *pixmap, part);
    } else {
        // A constant opacity over the whole copy, source over destination.
        p->save();
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setOpacity(alpha / 255.0);
        p->drawPixmap(at, *pixmap, part);
        p->restore();
    }
    Drew();
}

// Old pixels stay at the top left and are cut off where the new pixmap is smaller. A width or
// height of zero leaves the port without a pixmap.
void XPixmapPort::ReplacePixmap(int width, int height, const QColor& fill) {
    const XPoint cut = XBackingPictureSize(width, height, LimitPoint(XBackingSizeLimit()), kQtBackingEdition);
    const QSize size(cut.x, cut.y);
    // A size beyond the limit on a side that is already at it changes nothing.
    if (pixmap_ && width > 0 && height > 0 && pixmap_->size() == size) return;
    const bool wasPainting = painter_.isActive();
    // The painter must let go of the old pixmap before it is deleted below.
    if (wasPainting) painter_.end();
    QPixmap* fresh = nullptr;
    if (width > 0 && height > 0) {
        fresh = new QPixmap(size);
        fresh->fill(fill);
        if (pixmap_ && !pixmap_->isNull()) {
            QPainter copy(fresh);
            copy.drawPixmap(0, 0, *pixmap_);
        }
    }
    delete pixmap_;
    pixmap_ = fresh;
    if (wasPainting) {
        // The restarted painter has lost its clip, so it is applied again. If there is no new
        // pixmap the painter stays off while the nesting count is kept.
        StartPainter();
        ApplyClip();
    }
}

void XPixmapPort::MarkPixmapDue(const QColor& fill) {
    pixmapDue_ = true;
    dueFill_ = fill;
}

void XPixmapPort::MakeDuePixmap() {
    if (!pixmapDue_) return;
    // The flag is cleared first because ReplacePixmap may call StartPainter, which comes back into
    // this method.
    pixmapDue_ = false;
    ReplacePixmap(bounds_.right - bounds_.left, bounds_.bottom - bounds_.top, dueFill_);
}

// The new size is handled in one of three ways: a pixmap not yet made just changes its due size,
// an idle unclipped one is dropped and marked due, and otherwise the pixmap is replaced at once
// and the clip area is filled with the back colour.
void XPixmapPort::Resize(int width, int height) {
    if (width == bounds_.right - bounds_.left && height == bounds_.bottom - bounds_.top) return;
    if (pixmapDue_ && !pixmap_) {
        // Never drawn into: the pixmap, when it is made, is the new size filled with the
        // back colour, which is all the resize would leave.
        bounds_.Set(0, 0, width, height);
        if (width > 0 && height > 0)
            MarkPixmapDue(ToQColor(back_));
        else
            pixmapDue_ = false;
        return;
    }
    if (pixmap_ && count_ == 0 && !clip_ && width > 0 && height > 0) {
        // Not painting and unclipped, the resize leaves the whole port in the back colour:
        // the pixmap is made again when it is next used (a pooled port grown for a window
        // that is never shown costs nothing).
        delete pixmap_;
        pixmap_ = nullptr;
        bounds_.Set(0, 0, width, height);
        MarkPixmapDue(ToQColor(back_));
        return;
    }
    MakeDuePixmap();
    // While painting or clipped, the old pixels outside the clip must survive, so they are carried
    // over to the new pixmap.
    if (pixmap_) ReplacePixmap(width, height, ToQColor(back_));
    bounds_.Set(0, 0, width, height);
    Begin();
    ApplyClip();
    if (QPainter* p = ActivePainter()) {
        // The fill uses device coordinates without the origin, and the clip limits what it covers.
        p->fillRect(QRect(0, 0, width, height), ToQColor(back_));
        Drew();
    }
    End();
}

// ---- XWidgetPort --------------------------------------------------------------------------

XWidgetPort* XWidgetPort::Create(QWidget* widget) {
    return new XWidgetPort(widget);
}

// The port starts at size 0 x 0 and so marks no pixmap due; Resize supplies the widget's size
// later.
XWidgetPort::XWidgetPort(QWidget* widget) : XPixmapPort(0, 0), widget_(widget), drewUnderClip_(false) {}

XWidgetPort::~XWidgetPort() = default;

// Unlike the pixmap port's Resize, this does not fill over the old pixels; the back colour goes
// only where they do not reach.
void XWidgetPort::Resize(int width, int height) {
    if (width == bounds_.right - bounds_.left && height == bounds_.bottom - bounds_.top) return;
    bounds_.Set(0, 0, width, height);
    // The backing pixmap follows at the next drawing or paint event (a hidden widget never
    // needs one); while painting it follows at once.
    MarkPixmapDue(ToQColor(back_));
    // A running painter would otherwise go on drawing into the pixmap of the old size.
    if (painter_.isActive()) MakeDuePixmap();
}

void XWidgetPort::Drew() {
    // Only a flag is set, so many drawing calls under one clip cost a single region union in
    // CollectDrawn.
    drewUnderClip_ = true;
}

void XWidgetPort::CollectDrawn() {
    if (!drewUnderClip_) return;
    drewUnderClip_ = false;
    const QRect whole(0, 0, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top);
    // The whole clip area counts as drawn, even if only one pixel changed. It is cut to the port's
    // bounds, so no area outside them is requested.
    if (clip_)
        drawnArea_ += clip_->ToQRegion(clipX_, clipY_) & whole;
    else
        drawnArea_ += whole;
}

void XWidgetPort::SetClip(XRegion* region, int dx, int dy) {
    // What was drawn so far was drawn under the clip that is about to change.
    if (count_ > 0) CollectDrawn();
    XPixmapPort::SetClip(region, dx, dy);
}

void XWidgetPort::End() {
    // A count of 1 means this call closes the outermost level. It must be tested before the base
    // End lowers the count.
    if (count_ == 1) CollectDrawn();
    XPixmapPort::End();
    if (count_ > 0 || drawnArea_.isEmpty()) return;
    // Inside the widget's own paint event the drawn area is copied out by PaintTo.
    if (widget_ && !widget_->paintingActive()) {
        widget_->update(drawnArea_);
        drawnArea_ = QRegion();
    }
}

// Meant for the widget's paint event, with area as the region to refresh. The pixmap and the
// widget share coordinates, so each rectangle serves as both source and target.
void XWidgetPort::PaintTo(QPainter& painter, const QRegion& area) {
    MakeDuePixmap();
    if (pixmap_ && !pixmap_->isNull())
        for (const QRect& r : area) painter.drawPixmap(r, *pixmap_, r);
    // Pixels drawn outside this event's region still need a repaint: if columns 0 to 100 were
    // drawn and the event covers 0 to 60, the rest is requested again.
    const QRegion rest = drawnArea_ - area;
    drawnArea_ = QRegion();
    if (!rest.isEmpty() && widget_) widget_->update(rest);
}

// ---- the offscreen pool -------------------------------------------------------------------

namespace {

struct PoolEntry {
    XPixmapPort* port;
    bool free;
};

PoolEntry gPool[3];
bool gPoolMade = false;

void MakePool() {
    int width = 1024;
    int height = 768;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        // QRect's right edge is inclusive, so a screen from 0 to 1919 needs the added 1 to give
        // 1920.
        width = g.right() - g.left() + 1;
        height = g.bottom() - g.top() + 1;
    }
    for (PoolEntry& e : gPool) {
        // Creating a port only marks its pixmap as due, so unused pool entries take no pixmap
        // memory.
        e.port = XPixmapPort::Create(width, height);
        e.free = true;
    }
    gPoolMade = true;
}

}  // namespace

// Each port handed out must go back through ReleaseOffscreenPort. Nothing is erased here, so the
// caller should expect pixels from an earlier use.
XPixmapPort* AcquireOffscreenPort() {
    if (!gPoolMade) MakePool();
    for (PoolEntry& e : gPool) {
        if (!e.free) continue;
        e.free = false;
        // This Begin stays open until the release, so the caller can draw at once and its own
        // Begin and End pairs only nest inside it.
        e.port->Begin();
        e.port->Reset();
        return e.port;
    }
    return nullptr;
}

void ReleaseOffscreenPort(XGraphicsPort* port) {
    if (!port || !gPoolMade) return;
    for (PoolEntry& e : gPool) {
        // An entry that is already free is skipped, so a second release does not lower the nesting
        // count again.
        if (e.port != port || e.free) continue;
        // The reset makes the port let go of the borrowed clip region and font settings of its
        // last user before it is lent again.
        e.port->Reset();
        e.port->End();
        e.free = true;
        return;
    }
}

// Before the first acquire this does nothing, and the size asked for is not remembered. Ports that
// are in use are resized as well.
void GrowOffscreenPorts(int width, int height) {
    if (!gPoolMade) return;
    for (PoolEntry& e : gPool) {
        const XRect& b = e.port->Bounds();
        const int w = b.right - b.left;
        const int h = b.bottom - b.top;
        // Neither side shrinks: a port of 1024 x 768 asked for 800 x 900 becomes 1024 x 900.
        if (w < width || h < height) e.port->Resize(std::max(width, w), std::max(height, h));
    }
}

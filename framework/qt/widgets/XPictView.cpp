// XPictView: skin pictures, tiled pictures and pictures chosen by a parameter.
#include "qt/widgets/XPictView.h"

#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XPictModel.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"

namespace {

// The rectangle starts at (0, 0), so its right and bottom double as the picture's width and
// height; Draw relies on this for its tile steps.
XRect ImageRect(const QPixmap* image) {
    return XRect(0, 0, image->width(), image->height());
}

}  // namespace

XPictView::XPictView() = default;

XPictView::~XPictView() {
    choice_.Unbind(this);
}

void XPictView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    LoadPictImages(attrs, XResourceManager::Global(), images_);

    const int32 n = images_.CountItems();
    if (n >= 1) {
        const QPixmap* first = ImageAt(0);
        XPictTiling tiling;
        // Tiling is read for a single picture only. With several, the default tiling goes into the
        // frame calculation and the first picture sets the size.
        if (n == 1) tiling = ReadPictTiling(attrs);
        tileCount_ = n == 1 ? tiling.count : tileCount_;
        tileAcross_ = n == 1 && tiling.count > 0 ? tiling.across : tileAcross_;
        const XRect f = PictFrame(Frame(), first->width(), first->height(), tiling);
        SetFrame(f);
    }

    // With fewer than two pictures there is nothing to choose, so no parameter is bound.
    if (n >= 2) choice_.Bind(ParamAttribute(attrs, "param"), this);
}

void XPictView::ParamChanged(int32 code, XParam* source, int32 userData) {
    bool redraw = false;
    // The choice updates current_ in place and says separately whether a repaint is needed, so a
    // notification can be consumed without one.
    if (choice_.Notified(code, source, images_.CountItems(), current_, redraw)) {
        if (redraw) Invalidate();
        return;
    }
    XView::ParamChanged(code, source, userData);
}

void XPictView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    const int32 n = images_.CountItems();
    if (n == 0) {
        FillRectColor(b, XColor(255, 255, 255, 255));
        return;
    }
    // An index outside the set, or an empty entry, falls back to the first picture.
    QPixmap* image = (current_ >= 0 && current_ < n) ? ImageAt(current_) : nullptr;
    if (!image) image = ImageAt(0);
    if (!image) return;
    const int rop = IsTransparent() ? kXRasterMergeCopy : kXRasterSrcCopy;
    const XRect own = ImageRect(image);
    if (tileCount_ > 0) {
        XRect r(b.left, b.top, b.left + own.right, b.top + own.bottom);
        // The count comes from the bounds as well as from the tile settings. Tiles keep their own
        // size and step by it: three 10 pixel wide tiles in a row start at 0, 10 and 20 from the
        // left edge.
        const int32 tiles = PictTilesToDraw(b, own.right, own.bottom, XPictTiling{tileCount_, tileAcross_});
        for (int32 i = 0; i < tiles; ++i) {
            DrawImage(image, r, rop);
            if (tileAcross_)
                r.OffsetBy(own.right, 0);
            else
                r.OffsetBy(0, own.bottom);
        }
        return;
    }
    // Equal rectangles mean bounds at (0, 0) with exactly the picture's size, so it can be drawn
    // unscaled; otherwise the whole picture is stretched to the bounds.
    if (own == b)
        DrawImage(image, b, rop);
    else
        DrawImageRect(image, own, b, rop);
}

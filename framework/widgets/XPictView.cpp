// XPictView: skin pictures, tiled pictures and pictures chosen by a parameter.
#include "widgets/XPictView.h"

#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"

namespace {

// The name with its first "%d" replaced by the number. Template text is never used as a
// format: any other '%' stays as it is.
std::string WithNumber(const char* name, int32 number) {
    std::string s = name;
    const size_t at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(number));
    return s;
}

XRect ImageRect(const QPixmap* image) {
    return XRect(0, 0, image->width(), image->height());
}

}  // namespace

XPictView::XPictView() = default;

// Without this a parameter that outlives the view would go on notifying a destroyed object.
XPictView::~XPictView() {
    Unbind();
}

void XPictView::Unbind() {
    if (param_) param_->RemoveObserver(this);
    param_ = nullptr;
}

void XPictView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    XResourceManager& resources = XResourceManager::Global();
    // Emptied first, so configuring the view again does not add to the pictures of the previous
    // template.
    images_.MakeEmpty();

    int32 arrayIndex = -1;
    if (attrs.FindInt32("currentArrayIndex", &arrayIndex) != kXOk) arrayIndex = -1;
    const char* name = nullptr;
    // The list ends at the first missing or empty name. A name without a picture is skipped and
    // the later ones move up, so an index counts loaded pictures, not names.
    for (int32 i = 0; attrs.FindString("imagename", &name, i) == kXOk && name && *name; ++i) {
        std::string lookup = name;
        if (arrayIndex >= 0 && lookup.find("%d") != std::string::npos) lookup = WithNumber(name, arrayIndex);
        if (QPixmap* image = resources.ImageByName(lookup.c_str())) images_.AddItem(image);
    }

    // The numbered array is a fallback, tried when no name gave a picture.
    if (images_.CountItems() == 0) {
        const char* base = nullptr;
        int32 count = 0;
        if (attrs.FindString("imageArrayBase", &base) == kXOk && base && *base &&
            attrs.FindInt32("imageCount", &count) == kXOk && count > 0)
            resources.LoadImageArray(base, static_cast<unsigned>(std::min(count, kPictMaxImages)), images_);
    }

    // The frame keeps its top left corner and takes the size of the first picture; with no picture
    // it stays as it was.
    const int32 n = images_.CountItems();
    if (n >= 1) {
        const QPixmap* first = ImageAt(0);
        XRect f = Frame();
        f.right = f.left + first->width();
        f.bottom = f.top + first->height();
        if (n == 1) {
            tileCount_ = 0;
            int32 tiles = 0;
            // A tiled picture stretches the frame along one axis: 16 pixels wide with a tilecount
            // of 5 gives a frame 80 wide. The count is capped before it is multiplied.
            if (attrs.FindInt32("tilecount", &tiles) == kXOk && tiles > 0) {
                tileCount_ = std::min(tiles, kPictMaxTiles);
                const char* direction = nullptr;
                tileAcross_ = !(attrs.FindString("tileDirection", &direction) == kXOk && direction &&
                                (std::strcmp(direction, "vert") == 0 || std::strcmp(direction, "vertical") == 0));
                if (tileAcross_)
                    f.right = f.left + first->width() * tileCount_;
                else
                    f.bottom = f.top + first->height() * tileCount_;
            }
        }
        SetFrame(f);
    }

    if (n >= 2) {
        if (XParam* param = ParamAttribute(attrs, "param")) {
            // The old parameter is let go before its pointer is overwritten, or it would keep this
            // view as an observer that Unbind can no longer reach.
            Unbind();
            param_ = param;
            param_->AddObserver(this, 0, true);
        }
    }
}

void XPictView::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source && source == param_) {
        if (code == kXParamChanged || code == kXParamChangedApproved) {
            const double v = source->Value();
            // The test is made on the double, before the cast: with four pictures 2.7 selects
            // index 2, while -1, 4 and NaN keep the current picture.
            if (v >= 0.0 && v < static_cast<double>(images_.CountItems())) {
                current_ = static_cast<int32>(v);
                Invalidate();
            }
            return;
        }
        // A parameter that goes away is no longer observed (or touched at destruction).
        if (code == kXParamGoingAway) param_ = nullptr;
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
    // The index can be left over from a longer list, so one out of range falls back to the first
    // picture.
    QPixmap* image = (current_ >= 0 && current_ < n) ? ImageAt(current_) : nullptr;
    if (!image) image = ImageAt(0);
    if (!image) return;
    const int rop = IsTransparent() ? 0xC000CA : kRasterCopy;  // MERGECOPY or SRCCOPY
    const XRect own = ImageRect(image);
    if (tileCount_ > 0) {
        // Tiles are drawn at the picture's own size from the top left corner; 16 pixels wide,
        // three across, they start 0, 16 and 32 pixels from the left edge.
        XRect r(b.left, b.top, b.left + own.right, b.top + own.bottom);
        for (int32 i = 0; i < tileCount_; ++i) {
            DrawImage(image, r, rop);
            if (tileAcross_)
                r.OffsetBy(own.right, 0);
            else
                r.OffsetBy(0, own.bottom);
        }
        return;
    }
    // The rectangles are compared by position as well as size; when they differ, the whole picture
    // is mapped onto the bounds.
    if (own == b)
        DrawImage(image, b, rop);
    else
        DrawImageRect(image, own, b, rop);
}

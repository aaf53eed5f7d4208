// The picture view's rules.
#include "models/XPictModel.h"

#include <algorithm>
#include <cstring>

#include "core/XMessage.h"
#include "core/XParam.h"

XPictTiling ReadPictTiling(const XMessage& attrs) {
    XPictTiling tiling;
    int32 tiles = 0;
    if (attrs.FindInt32("tilecount", &tiles) != kXOk || tiles <= 0) return tiling;
    tiling.count = std::min(tiles, kPictMaxTiles);
    const char* direction = nullptr;
    // The comparison is case-sensitive: "Vert", any other word or a missing direction tiles
    // across.
    tiling.across = !(attrs.FindString("tileDirection", &direction) == kXOk && direction &&
                      (std::strcmp(direction, "vert") == 0 || std::strcmp(direction, "vertical") == 0));
    return tiling;
}

XRect PictFrame(const XRect& frame, int32 w, int32 h, const XPictTiling& tiling) {
    XRect f = frame;
    // Multiplied in 64 bits, as width times 4096 tiles can exceed 32 bits; the edges are then
    // capped at the int32 maximum. With left 10, w 20 and 3 tiles across, right is 70.
    const int64 across = tiling.count > 0 && tiling.across ? int64(w) * tiling.count : w;
    const int64 down = tiling.count > 0 && !tiling.across ? int64(h) * tiling.count : h;
    f.right = static_cast<int32>(std::min<int64>(int64(f.left) + across, 0x7FFFFFFF));
    f.bottom = static_cast<int32>(std::min<int64>(int64(f.top) + down, 0x7FFFFFFF));
    return f;
}

int32 PictIndexForValue(double value, int32 count) {
    // Written as a negation so that NaN is refused before the cast. With count 3, 2.9 chooses 2,
    // while 3.0 and -0.5 give -1.
    if (!(value >= 0.0) || value >= static_cast<double>(count)) return -1;
    return static_cast<int32>(value);
}

int32 PictTilesToDraw(const XRect& bounds, int32 w, int32 h, const XPictTiling& tiling) {
    const int32 step = tiling.across ? w : h;
    const int32 length = tiling.across ? bounds.Width() : bounds.Height();
    if (step <= 0 || tiling.count <= 0) return 0;
    // Rounds up so that a partly visible tile is drawn: length 100 with step 30 gives 129 / 30 =
    // 4, the last starting at 90.
    return std::min(tiling.count, (length + step - 1) / step);
}

void XPictChoice::Bind(XParam* param, XHandler* view) {
    if (!param) return;
    // Unbinding first keeps a repeated Bind of the same parameter from observing it twice.
    Unbind(view);
    param_ = param;
    param_->AddObserver(view, 0, true);
}

void XPictChoice::Unbind(XHandler* view) {
    if (param_) param_->RemoveObserver(view);
    param_ = nullptr;
}

bool XPictChoice::Notified(int32 code, XParam* source, int32 count, int32& index, bool& redraw) {
    redraw = false;
    if (!source || source != param_) return false;
    if (code == kXParamChanged || code == kXParamChangedApproved) {
        // A value outside the range leaves index and redraw alone, yet the notification still
        // counts as handled.
        const int32 chosen = PictIndexForValue(source->Value(), count);
        if (chosen >= 0) {
            index = chosen;
            redraw = true;
        }
        return true;
    }
    // A parameter that goes away is no longer observed (or touched at destruction).
    if (code == kXParamGoingAway) param_ = nullptr;
    return false;
}

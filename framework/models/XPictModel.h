// The picture view's rules, shared by both toolkit editions: how many pictures and tiles
// a template may ask for, the frame its pictures give it, the picture a parameter value
// chooses and how many tiles fit the bounds.
#pragma once

#include <algorithm>
#include <string>

#include "core/XMessage.h"
#include "core/XObjectList.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "models/XButtonModel.h"

// Limits of "imageCount" and "tilecount".
constexpr int32 kPictMaxImages = 4096;
constexpr int32 kPictMaxTiles = 4096;

struct XPictTiling {
    int32 count = 0;     // 0: no tiling
    bool across = true;  // else downwards
};

// "tilecount" (held to kPictMaxTiles) and "tileDirection" ("vert" or "vertical" tiles
// downwards); no tiling without a positive count.
XPictTiling ReadPictTiling(const XMessage& attrs);

// The frame for a first picture of w x h: left and top kept, the picture's size, times the
// tile count along the tiling direction.
XRect PictFrame(const XRect& frame, int32 w, int32 h, const XPictTiling& tiling);

// The picture index a parameter value chooses: the value cut to an integer when it is from
// 0 to count - 1, else -1 (the view keeps its picture).
int32 PictIndexForValue(double value, int32 count);

// The tiles to draw: the tile count, at most as many as start inside the bounds.
int32 PictTilesToDraw(const XRect& bounds, int32 w, int32 h, const XPictTiling& tiling);

// Fills images (emptied first) with the pictures the template names: each "imagename" in
// turn ("%d" taking "currentArrayIndex"; unknown names skipped), else "imageCount" (held
// to kPictMaxImages) pictures of "imageArrayBase". Resources is the toolkit edition's
// resource manager (ImageByName, LoadImageArray).
template <class Resources>
void LoadPictImages(const XMessage& attrs, Resources& resources, XObjectList& images) {
    images.MakeEmpty();
    for (int32 i = 0;; ++i) {
        const std::string name = TemplateImageName(attrs, i);
        if (name.empty()) break;
        if (auto* image = resources.ImageByName(name.c_str()))
            (void)images.AddItem(image);  // a pointer list refuses only past its 2 GB limit
    }
    if (images.CountItems() > 0) return;
    const char* base = nullptr;
    int32 count = 0;
    if (attrs.FindString("imageArrayBase", &base) == kXOk && base && *base &&
        attrs.FindInt32("imageCount", &count) == kXOk && count > 0)
        resources.LoadImageArray(base, static_cast<unsigned>(std::min(count, kPictMaxImages)), images);
}

class XHandler;
class XParam;

// The parameter that chooses a picture view's picture; the view (handler) observes it.
class XPictChoice {
public:
    XParam* Param() const { return param_; }
    // Observes param instead of the parameter before (nothing for null).
    void Bind(XParam* param, XHandler* view);
    void Unbind(XHandler* view);
    // A parameter notification to the view: false when it is not about this parameter.
    // A value change from 0 to count - 1 sets index and redraw; a parameter going away is
    // forgotten (and told to the view's base like every other code).
    bool Notified(int32 code, XParam* source, int32 count, int32& index, bool& redraw);

private:
    XParam* param_ = nullptr;
};

// The picture view's rules, shared by both toolkit editions: how many pictures and tiles
// a template may ask for, the frame its pictures give it, the picture a parameter value
// chooses and how many tiles fit the bounds.
#pragma once

#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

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

// XSliderTrack: the geometry of a slider's track and thumb, shared by both toolkit
// editions. A vertical slider's position is measured up from the bottom of its bounds, a
// horizontal one's to the right from the left; the travel is the bounds' length along the
// axis less the thumb's length.
#pragma once

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

struct XSliderTrack {
    XRect bounds;
    bool vertical = false;
    // The thumb picture's size; -1 without a picture.
    int32 pictureWidth = -1;
    int32 pictureHeight = -1;
    // A vertical thumb's length without a picture ("thumbheight").
    int32 thumbHeight = 0;
    // A vertical thumb's distance from the left edge ("knoboffset"); 0 centres it.
    int32 knobOffset = 0;

    // The track of a slider's bounds and thumb picture (-1, -1 without one). A vertical
    // slider's thumbHeight of 0 becomes the default first: a quarter of its height, kept
    // from then on.
    static XSliderTrack Of(const XRect& bounds, bool vertical, int32 pictureWidth, int32 pictureHeight,
                           int32& thumbHeight, int32 knobOffset);

    int32 Extent() const;
    // Vertical: the picture's height, else thumbHeight; horizontal: the picture's width,
    // else 15.
    int32 ThumbLength() const;
    // The extent less the thumb's length, at least 0.
    int32 Travel() const;
    // The thumb at position v, kept inside the bounds along the axis.
    XRect ThumbRect(int32 v) const;
    // The share 0..1 of travel at p, a thumb of the rest of the extent centred on it; 0
    // when there is no travel (the thumb as long as the track). A slider's travel is
    // Travel(); a bar filling its track has its own.
    double FractionAt(const XPoint& p, int32 travel) const;
    // The position with the thumb centred on p, held to 0..extent.
    int32 PositionAt(const XPoint& p) const;
};

// The keys both editions' sliders read besides their pictures, each into its field only
// when given: "knoboffset" (held to -32768 .. 32767), "thumbheight" (held to 0 .. 32767; 0
// takes the default), the "style" words "drawtext" and "simplerender", and "textrect"
// (read with "drawtext" only).
void XReadSliderKeys(const XMessage& attrs, int32& knobOffset, int32& thumbHeight, bool& drawText, bool& simpleRender,
                     XRect& textRect);

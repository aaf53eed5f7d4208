// The geometry of a slider's track and thumb.
#include "models/XSliderTrack.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "core/XMessage.h"
#include "models/XParamBinding.h"

XSliderTrack XSliderTrack::Of(const XRect& bounds, bool vertical, int32 pictureWidth, int32 pictureHeight,
                              int32& thumbHeight, int32 knobOffset) {
    // thumbHeight is the caller's own variable, so the default is written back: a slider 200 high
    // gets 50 and keeps it when its bounds change later.
    if (vertical && thumbHeight == 0) thumbHeight = std::abs(bounds.bottom - bounds.top) / 4;
    XSliderTrack track;
    track.bounds = bounds;
    track.vertical = vertical;
    track.pictureWidth = pictureWidth;
    track.pictureHeight = pictureHeight;
    track.thumbHeight = thumbHeight;
    track.knobOffset = knobOffset;
    return track;
}

int32 XSliderTrack::Extent() const {
    return vertical ? std::abs(bounds.bottom - bounds.top) : std::abs(bounds.right - bounds.left);
}

int32 XSliderTrack::ThumbLength() const {
    // Only a negative size means no picture; a picture size of 0 is used as it is.
    if (vertical) return pictureHeight >= 0 ? pictureHeight : thumbHeight;
    return pictureWidth >= 0 ? pictureWidth : 15;
}

int32 XSliderTrack::Travel() const {
    return std::max(0, Extent() - ThumbLength());
}

XRect XSliderTrack::ThumbRect(int32 v) const {
    const XRect& b = bounds;
    const int32 length = ThumbLength();
    XRect t;
    if (vertical) {
        const int32 width = std::abs(b.right - b.left);
        const int32 w = pictureWidth >= 0 ? pictureWidth : width;
        // A picture wider than the bounds gives a negative offset and sticks out on both sides:
        // width 20 and picture 30 give -5.
        const int16 offset = static_cast<int16>(knobOffset != 0 ? knobOffset : (width - w) / 2);
        t.left = b.left + offset;
        t.right = t.left + w;
        t.bottom = b.bottom - v;
        t.top = t.bottom - length;
        // Both edges are reset so that the thumb keeps its length. In bounds 0..100 with length
        // 20, position 90 would give -10..10 and becomes 0..20.
        if (t.top < b.top) {
            t.top = b.top;
            t.bottom = b.top + length;
        }
    } else {
        t.top = b.top;
        t.bottom = b.bottom;
        t.left = b.left + v;
        t.right = t.left + length;
        if (t.right > b.right) {
            t.right = b.right;
            t.left = b.right - length;
        }
    }
    return t;
}

double XSliderTrack::FractionAt(const XPoint& p, int32 travel) const {
    // A thumb as long as the track has nowhere to go.
    if (travel <= 0) return 0.0;
    const int32 extent = Extent();
    // The thumb length is derived from the travel passed in, not from ThumbLength(), so that a
    // caller with its own travel gets a matching thumb.
    const int32 length = extent - travel;
    double f;
    if (vertical) {
        const int32 h = length / 2;
        const int32 y = p.y - bounds.top;
        // With extent 100 and travel 80 the half thumb is 10: y = 50 gives (100 - 10 - 50) / 80 =
        // 0.5, and any y above 10 pixels from the top gives 1.
        if (y < h)
            f = 1.0;
        else if (y > extent - h)
            f = 0.0;
        else
            f = static_cast<double>(extent - h - y) / travel;
    } else {
        const float h = static_cast<float>(length) / 2.0f;
        const int32 th = static_cast<int32>(h);
        const int32 x = p.x - bounds.left;
        if (x < th)
            f = 0.0;
        else if (x > extent - th)
            f = 1.0;
        else
            f = (x - h) / travel;
    }
    // Halving an odd length can overshoot: extent 100 and travel 79 leave a thumb of 21 and h =
    // 10, so y = 10 gives 80 / 79.
    return std::clamp(f, 0.0, 1.0);
}

int32 XSliderTrack::PositionAt(const XPoint& p) const {
    // Only the size of this rectangle is used, so position 0 serves as well as any other.
    const XRect t = ThumbRect(0);
    const int32 extent = Extent();
    const int32 pos = vertical ? extent - t.Height() / 2 - (p.y - bounds.top) : (p.x - bounds.left) - t.Width() / 2;
    // The upper limit is the whole extent, not Travel(), so the result can exceed the travel;
    // ThumbRect still holds the thumb inside the bounds.
    return std::clamp(pos, 0, std::max(0, extent));
}

void XReadSliderKeys(const XMessage& attrs, int32& knobOffset, int32& thumbHeight, bool& drawText, bool& simpleRender,
                     XRect& textRect) {
    int32 v = 0;
    // These limits are those of int16, to which ThumbRect casts the offset, so the cast loses
    // nothing.
    if (attrs.FindInt32("knoboffset", &v) == kXOk) knobOffset = std::clamp<int32>(v, -32768, 32767);
    // A negative thumb height means the default (a quarter of the track).
    if (attrs.FindInt32("thumbheight", &v) == kXOk) thumbHeight = std::clamp<int32>(v, 0, 32767);
    ForEachTemplateStyleWord(attrs, [&](const char* word) {
        if (!strcasecmp(word, "drawtext")) drawText = true;
        if (!strcasecmp(word, "simplerender")) simpleRender = true;
    });
    XRect r;
    // Comes after the style words because "drawtext" may just have been set there; a flag the
    // caller passed in as true counts too. The local rectangle keeps textRect unchanged when the
    // key is missing.
    if (drawText && attrs.FindRect("textrect", &r) == kXOk) textRect = r;
}

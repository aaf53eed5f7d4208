// A colour of four bytes red, green, blue, alpha.
#pragma once

#include "core/XTypes.h"

struct XColor {
    uint8 red = 0;
    uint8 green = 0;
    uint8 blue = 0;
    uint8 alpha = 255;

    XColor() = default;
    XColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) : red(r), green(g), blue(b), alpha(a) {}
    XColor(const XColor&) = default;
    // Copies the four bytes unless both are the same object.
    XColor& operator=(const XColor& other) {
        if (this != &other) {
            red = other.red;
            green = other.green;
            blue = other.blue;
            alpha = other.alpha;
        }
        return *this;
    }
    bool operator==(const XColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const XColor& o) const { return !(*this == o); }

    // Red, green, blue and alpha from four consecutive bytes.
    void SetBytes(const uint8* bytes) {
        red = bytes[0];
        green = bytes[1];
        blue = bytes[2];
        alpha = bytes[3];
    }
    // Adds amount (as a signed 16-bit value) to red, green and blue, limited so that no
    // channel leaves 0..255; alpha unchanged.
    void AdjustBrightness(int amount);
    // Red, green, blue = min(255, |percent| * channel / 100), truncated; alpha unchanged.
    void ScalePercent(double percent);
    // Each of red, green, blue = trunc(f * channel + (1 - f) * 127) clamped; alpha copied.
    static XColor TowardGrey(const XColor& c, float f);
};
static_assert(sizeof(XColor) == 4, "XColor is four bytes");

// out = a + t * (b - a) per byte, t clamped to 0..1; answers out.
XColor& BlendColor(XColor& out, const XColor& a, const XColor& b, float t);
// A copy with red, green and blue at percent (ScalePercent); alpha kept.
XColor AtPercent(const XColor& c, double percent);
// Red, green and blue alike less n, or less the smallest channel when that is smaller, so
// that the shade keeps its hue and no channel goes below 0; alpha kept.
XColor DarkerBy(const XColor& c, int32 n);
// Red, green and blue alike plus n, or plus 255 minus the largest channel when that is
// smaller; alpha kept.
XColor LighterBy(const XColor& c, int32 n);

/*
 * Computes shades and mixes of byte colours in int or floating point and limits the result before
 * it goes back into a byte. The brightness functions limit one common shift, which keeps the
 * differences between channels; scaling and mixing limit each channel separately.
 */
#include "core/XColor.h"

#include <algorithm>
#include <cmath>

namespace {
uint8 ClampByte(double v) {
    if (v <= 0.0) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8>(v);
}
}  // namespace

void XColor::AdjustBrightness(int amount) {
    int a = static_cast<int16>(amount);
    const int m = std::min({int(red), int(green), int(blue)});
    const int M = std::max({int(red), int(green), int(blue)});
    if (a <= 0) {
        // Channels 10, 100, 200 with amount -50 get a shift of -10, giving 0, 90, 190; with +100
        // the branch below shortens the shift to 55, giving 65, 155, 255.
        if (a + m < 0) a = -m;
    } else if (M + a >= 256) {
        a = 255 - M;
    }
    red = static_cast<uint8>(red + a);
    green = static_cast<uint8>(green + a);
    blue = static_cast<uint8>(blue + a);
}

void XColor::ScalePercent(double percent) {
    const double f = std::fabs(percent) * 0.01;
    red = ClampByte(std::trunc(f * red));
    green = ClampByte(std::trunc(f * green));
    blue = ClampByte(std::trunc(f * blue));
}

XColor XColor::TowardGrey(const XColor& c, float f) {
    auto mix = [f](uint8 ch) { return ClampByte(std::trunc(f * ch + (1.0f - f) * 127.0f)); };
    return XColor(mix(c.red), mix(c.green), mix(c.blue), c.alpha);
}

XColor& BlendColor(XColor& out, const XColor& a, const XColor& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](uint8 x, uint8 y) { return ClampByte(std::trunc(x + t * (float(y) - float(x)))); };
    // The mix is complete before out is written, so out may be the same object as a or b.
    XColor r(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha));
    out = r;
    return out;
}

XColor AtPercent(const XColor& c, double percent) {
    XColor out = c;
    out.ScalePercent(percent);
    return out;
}

XColor DarkerBy(const XColor& c, int32 n) {
    // A negative n gives shift 0, so this never lightens.
    const int32 shift = std::max(0, std::min<int32>(n, std::min({c.red, c.green, c.blue})));
    return XColor(uint8(c.red - shift), uint8(c.green - shift), uint8(c.blue - shift), c.alpha);
}

XColor LighterBy(const XColor& c, int32 n) {
    const int32 shift = std::max(0, std::min<int32>(n, 255 - std::max({c.red, c.green, c.blue})));
    return XColor(uint8(c.red + shift), uint8(c.green + shift), uint8(c.blue + shift), c.alpha);
}

// Pixel probes of pictures painted headless into JUCE images through an XPixmapPort.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"

namespace th::test {

inline XColor PixelAt(const XPixmapPort& port, int x, int y) {
    const juce::Colour c = port.Image().getPixelAt(x, y);
    return XColor(c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
}

inline std::string ColorText(const XColor& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
           std::to_string(c.alpha);
}

// Each channel within tolerance.
inline ::testing::AssertionResult NearColor(const XColor& got, const XColor& want, int tolerance = 1) {
    const int d[4] = {got.red - want.red, got.green - want.green, got.blue - want.blue, got.alpha - want.alpha};
    for (int v : d) {
        if (std::abs(v) > tolerance) {
            return ::testing::AssertionFailure() << "got " << ColorText(got) << " want " << ColorText(want);
        }
    }
    return ::testing::AssertionSuccess();
}

// The bounding box of the pixels inside area (the whole image when empty) that differ from
// ground; empty when none do.
inline juce::Rectangle<int> InkBounds(const XPixmapPort& port, const XColor& ground, juce::Rectangle<int> area = {}) {
    const juce::Image& image = port.Image();
    area = area.isEmpty() ? image.getBounds() : area.getIntersection(image.getBounds());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y) {
        for (int x = area.getX(); x < area.getRight(); ++x) {
            if (PixelAt(port, x, y) == ground) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// The darkest pixel of the area (least red + green + blue): the inside of a text stroke.
inline XColor DarkestPixel(const XPixmapPort& port, juce::Rectangle<int> area) {
    XColor best(255, 255, 255, 255);
    int sum = INT_MAX;
    area = area.getIntersection(port.Image().getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y) {
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const XColor c = PixelAt(port, x, y);
            if (c.red + c.green + c.blue < sum) sum = c.red + c.green + c.blue, best = c;
        }
    }
    return best;
}

// A w x h picture in one colour.
inline XImage SolidImage(int w, int h, const XColor& c) {
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), juce::Colour(c.red, c.green, c.blue, c.alpha));
    return XImage(image);
}

}  // namespace th::test

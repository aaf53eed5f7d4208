// libFuzzer target: the skins' picture decoder (PNG, JPEG, GIF) on any bytes, without a
// display. Must end without a crash, a hang or a leak; a picture it gives is whole.
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "juce/views/XImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const juce::Image image = DecodePicture(data, size, &why);
    if (image.isValid()) {
        // Every pixel is there to read.
        if (image.getWidth() <= 0 || image.getHeight() <= 0 || !why.empty()) std::abort();
        (void)image.getPixelAt(image.getWidth() - 1, image.getHeight() - 1);
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}

// XImage: a picture of the installer's skins, a handle on a JUCE image.
//
// The handle shares the image's pixels: destroying an XImage leaves other holders of the
// same image (the resource manager's cache, ports drawing it) untouched. GUI thread only.
#pragma once

#include <string>

#include <juce_graphics/juce_graphics.h>

#include "core/XRect.h"
#include "core/XTypes.h"

inline namespace juce_edition {

class XImage {
public:
    XImage() = default;
    explicit XImage(const juce::Image& image) : image_(image) {}
    virtual ~XImage() = default;

    bool Valid() const { return image_.isValid(); }
    int32 Width() const { return image_.isValid() ? image_.getWidth() : 0; }
    int32 Height() const { return image_.isValid() ? image_.getHeight() : 0; }
    XRect Bounds() const { return XRect(0, 0, Width(), Height()); }
    bool HasAlpha() const { return image_.isValid() && image_.hasAlphaChannel(); }

    // Decodes the picture file (a Windows or host path): 0, or kXErrFailed when it cannot be
    // read or decoded (the image is then empty).
    XResult LoadFromFile(const char* path);

    const juce::Image& JuceImage() const { return image_; }
    void SetJuceImage(const juce::Image& image) { image_ = image; }

private:
    juce::Image image_;
};

// Pictures (files and archive entries) larger than this are not decoded.
constexpr int64 kXMaxPictureBytes = 64 * 1024 * 1024;

// Decodes a PNG, JPEG or GIF picture (a GIF's first frame) from memory; an invalid image
// when the data is no picture, a damaged one, or one that declares more than 16384 pixels a
// side or 16 Mpx in all, with the reason in why when given.
juce::Image DecodePicture(const void* data, size_t size, std::string* why = nullptr);
// Decodes a picture file read through the file layer; an invalid image when the file is
// missing, and when it cannot be read, is larger than kXMaxPictureBytes or does not decode
// (each logged with the file's name and the reason).
juce::Image DecodePictureFile(const char* path);

}  // namespace juce_edition

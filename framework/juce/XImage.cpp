// XImage and picture decoding.
#include "juce/XImage.h"

#include <vector>

#include "core/XFile.h"
#include "core/XLog.h"

// Decodes pictures with JUCE's image readers; a file is read whole into memory first, and failures
// come back as an invalid image.
inline namespace juce_edition {

juce::Image DecodePicture(const void* data, size_t size) {
    if (!data || size == 0) return {};
    return juce::ImageFileFormat::loadFrom(data, size);
}

juce::Image DecodePictureFile(const char* path) {
    if (!path || !*path) return {};
    XFile file(path);
    if (file.Open(kXFileRead) != kXOk) return {};
    const int64 size = file.Size();
    if (size <= 0) return {};
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kXMaxPictureBytes) {
        LogPrintf("ERROR: picture %s is larger than %lld bytes; not loaded", path,
                  static_cast<long long>(kXMaxPictureBytes));
        return {};
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    const uint32 got = file.Read(bytes.data(), static_cast<uint32>(size));
    // Passes on the count actually read; zero yields an invalid image.
    return DecodePicture(bytes.data(), got);
}

XResult XImage::LoadFromFile(const char* path) {
    // A failed load also discards the previous image.
    image_ = DecodePictureFile(path);
    return image_.isValid() ? kXOk : kXErrFailed;
}

}  // namespace juce_edition

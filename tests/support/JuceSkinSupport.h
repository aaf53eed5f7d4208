// Test support for the JUCE edition's skins: pictures encoded as PNG, zip archives written
// with JUCE's builder, and files placed below the machine root by their Windows path.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FileSupport.h"
#include "platform/Paths.h"

namespace th::test {

// A w x h picture of one colour, encoded as PNG.
inline std::string PngBytes(int w, int h, juce::Colour colour) {
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

// The host file of a Windows path, with its folders made.
inline std::filesystem::path WriteWindowsFile(const std::string& windowsPath, const std::string& bytes) {
    const std::filesystem::path host = platform::ToHostPath(windowsPath);
    WriteFileTextMakingFolders(host, bytes);
    return host;
}

// A zip archive of the entries (name, bytes), deflated, in the order given.
inline void WriteZip(const std::filesystem::path& host,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    juce::ZipFile::Builder builder;
    for (const auto& [name, bytes] : entries) {
        builder.addEntry(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), 6, juce::String(name),
                         juce::Time::getCurrentTime());
    }
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::remove(host);
    juce::FileOutputStream out(juce::File(juce::String(host.c_str())));
    builder.writeToStream(out, nullptr);
}

}  // namespace th::test

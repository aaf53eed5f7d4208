// Test support: a file's whole contents read or written in one call.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace th::test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& path) {
    // A read that fails part of the way (a /proc file whose process has just ended) ends the
    // text there rather than throwing.
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, size_t(in.gcount()));
    return text;
}

// Replaces the file's contents with text, byte for byte; its folder must exist.
inline void WriteFileText(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// As WriteFileText, making the folders above the file first.
inline void WriteFileTextMakingFolders(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    WriteFileText(path, text);
}

}  // namespace th::test

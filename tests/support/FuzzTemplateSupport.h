// Helpers for the layout-template fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace th::test {

// The fuzz input cut at lines "==" into templates (t0, t1, ... by index); every line of a
// template ends with a line break.
inline std::vector<std::string> SplitFuzzTemplates(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(start, end - start);
        if (line == "==")
            texts.emplace_back();
        else
            texts.back() += line + "\n";
        start = end + 1;
    }
    return texts;
}

}  // namespace th::test

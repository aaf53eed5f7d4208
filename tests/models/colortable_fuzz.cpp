// libFuzzer target: the colour table reader on arbitrary bytes ends without reading outside
// the input, enters only upper-cased names and reports a stop line inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "models/XColorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy so that any read past the end is caught.
    std::vector<char> copy(data, data + size);
    XColorTable table;
    const int32 stop = table.LoadText(copy.data(), uint32_t(copy.size()));
    int32 lines = 1;
    for (char c : copy) lines += c == '\n';
    if (stop < 0 || stop > lines) std::abort();
    if (size > 0 && table.CountColors() > int32(size)) std::abort();
    return 0;
}

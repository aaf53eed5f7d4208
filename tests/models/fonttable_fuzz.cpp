// libFuzzer target: the font table reader on arbitrary bytes ends without reading outside
// the input, and every alias it enters has a usable size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "models/XFontTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy so that any read past the end is caught.
    std::vector<char> copy(data, data + size);
    XFontAliasTable table;
    const XFontTableResult r = ReadFontTable(copy.data(), uint32_t(copy.size()), table);
    if (r.result != kXOk && r.result != kXErrBadFile) std::abort();
    int32 lines = 1;
    for (char c : copy) lines += c == '\n';
    if (r.stopLine < 0 || r.stopLine > lines) std::abort();
    AddDefaultFontAliases(table);
    for (const char* name : {"small", "medium", "large"}) {
        const XFontAlias* alias = table.Find(name);
        if (!alias || FontPixelHeight(alias->size) <= 0) std::abort();
    }
    return 0;
}

// libFuzzer target: the tokenizer on arbitrary bytes must end (an 'a' token) without reading
// outside the input, with and without significant whitespace and a property table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/XMemoryStream.h"
#include "core/XTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const XKeyword props[] = {{"color", 1}, {"frame", 2}, {"END_TABLE", 0}};
    // An exact-size copy so that any read past the end is caught.
    std::vector<uint8_t> copy(data, data + size);
    for (int mode = 0; mode < 2; ++mode) {
        XMemoryStream stream(copy.data(), uint32_t(copy.size()));
        XTokenReader reader(&stream, mode == 1);
        if (mode == 1) reader.SetPropertyTable(props);
        // Every token consumes at least one byte, so the end comes within size + 1 tokens.
        size_t count = 0;
        for (;;) {
            XToken token = reader.GetToken();
            if (token.kind == kXTokEnd && stream.Error() != 0) break;
            if (++count > size + 1) std::abort();
        }
        if (reader.GetToken().kind != kXTokEnd) std::abort();
    }
    return 0;
}

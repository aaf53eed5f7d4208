// Fuzz target: reading flattened messages from arbitrary bytes. Whatever is accepted must
// read back through every getter, flatten again to the same size and survive a copy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/XMessage.h"

// Reads arbitrary bytes into a message and, when they are accepted, asks for up to four items of
// each field through the getters whatever its type, so that a failure shows as a crash or a trap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XMessage m;
    if (m.Unflatten(data, size) != 0) return 0;
    const char* name = nullptr;
    int32 nameLength = 0, type = 0, count = 0;
    for (int32 i = 0; m.FieldInfo(i, &name, &nameLength, &type, &count); ++i) {
        char key[256];
        // The getters take a C string, so a NUL inside a name becomes '?'; such a field is then
        // looked up under a different name.
        for (int32 k = 0; k < nameLength; ++k) key[k] = name[k] != 0 ? name[k] : '?';
        key[nameLength] = 0;
        for (int32 item = 0; item < count && item < 4; ++item) {
            (void)m.GetBool(key, item);
            (void)m.GetInt8(key, item);
            (void)m.GetInt32(key, item);
            (void)m.GetFloat(key, item);
            (void)m.GetPointer(key, item);
            (void)m.GetRect(key, item);
            (void)m.GetColor(key, item);
            // Walking to the terminator touches every byte of the text, so an unterminated string
            // shows up as a bad read.
            const char* text = m.GetString(key, item);
            while (*text != 0) ++text;
            XPoint p;
            (void)m.FindPoint(key, &p, item);
            const void* raw = nullptr;
            int32 rawSize = 0;
            if (m.FindData(key, type, &raw, &rawSize, item) == kXOk && rawSize > 0) {
                // The volatile read keeps the compiler from dropping the access to the last byte
                // that FindData reports.
                volatile uint8_t last = static_cast<const uint8_t*>(raw)[rawSize - 1];
                (void)last;
            }
            XMessage inner;
            (void)m.FindMessage(key, &inner, item);
        }
    }
    std::vector<uint8_t> again(m.FlattenedSize());
    if (m.Flatten(again.data(), static_cast<uint32>(again.size())) != 0) __builtin_trap();
    XMessage copy(m);
    if (copy.FlattenedSize() != m.FlattenedSize()) __builtin_trap();
    XMessage back;
    if (back.Unflatten(again.data(), again.size()) != 0) __builtin_trap();
    return 0;
}

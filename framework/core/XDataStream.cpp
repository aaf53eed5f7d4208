/*
 * Builds the typed format on the virtual Read and Write, composing integers byte by byte so the
 * host's byte order does not matter. Numeric reads and the string length start out filled with
 * 0xFF, so a short read yields a value without a separate failure path.
 */
#include "core/XDataStream.h"

#include <cstring>

#include "core/XString.h"

int64 XDataStream::SeekTarget(int64 offset, int32 origin, int64 current, int64 size) {
    int64 position = -1;
    switch (origin) {
        case 0: position = offset; break;
        case 1:
            // On overflow the builtin leaves the wrapped sum in position, so -1 must be put back.
            if (__builtin_add_overflow(current, offset, &position)) position = -1;
            break;
        case 2:
            if (__builtin_sub_overflow(size, offset, &position)) position = -1;
            break;
        default: break;
    }
    return position;
}

uint8 XDataStream::ReadUInt8() {
    uint8 value = 0xFF;
    Read(&value, 1);
    return value;
}

uint32 XDataStream::WriteUInt8(uint8 value) {
    return Write(&value, 1);
}

int32 XDataStream::ReadInt32() {
    // If only the bytes 01 02 arrive, the upper two keep 0xFF and the result is 0xFFFF0201, or
    // -65023.
    uint8 b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    Read(b, 4);
    const uint32 v = uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24;
    return static_cast<int32>(v);
}

uint32 XDataStream::WriteInt32(int32 value) {
    const uint32 v = static_cast<uint32>(value);
    const uint8 b[4] = {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
    return Write(b, 4);
}

float XDataStream::ReadFloat() {
    const uint32 bits = static_cast<uint32>(ReadInt32());
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32 XDataStream::WriteFloat(float value) {
    uint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return WriteInt32(static_cast<int32>(bits));
}

void XDataStream::ReadString(XString& out) {
    uint8 b[2] = {0xFF, 0xFF};
    Read(b, 2);
    const uint32 length = uint32(b[0]) | uint32(b[1]) << 8;
    if (length == 0) {
        out.Assign("");
        return;
    }
    // The largest 16-bit length is 65535, so the buffer holds it; it takes 64 KB of the calling
    // thread's stack.
    char buffer[0x10000];
    const uint32 got = Read(buffer, length);
    out.SetLength(0);
    if (got == 0) {
        out.Assign("");
        return;
    }
    out.SetLength(got);
    // SetLength made storage of at least got + 1 bytes: fill it in place (the text may
    // hold NUL bytes).
    std::memcpy(const_cast<char*>(out.CStr()), buffer, got);
}

void XDataStream::WriteString(const char* text) {
    if (!text) text = "";
    // Masking makes the prefix match the bytes that follow: a text of 65540 bytes is written as
    // length 4 and its first 4 bytes.
    const uint32 length = static_cast<uint32>(std::strlen(text)) & 0xFFFF;
    const uint8 b[2] = {uint8(length), uint8(length >> 8)};
    Write(b, 2);
    if (length) Write(text, length);
}

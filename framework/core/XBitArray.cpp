/*
 * Stores bits in the inherited byte buffer and tracks their number in bitCount_, separately from
 * the byte size. Growth goes through SetBitCount and SetByteCount, which obtain the storage before
 * the count is raised, so a failed request leaves the count as it was. PrepareBytes rounds the
 * count up to whole bytes and BytesChanged derives it from the byte size, so the pair belongs
 * around direct changes to the bytes.
 */
#include "core/XBitArray.h"

#include <cstring>

XBitArray::XBitArray() : XBuffer(0, nullptr), bitCount_(0) {}

XBitArray::~XBitArray() = default;

void XBitArray::Clear() {
    bitCount_ = 0;
    XBuffer::Clear();
}

void XBitArray::PrepareBytes() {
    // Pads the bit count to whole bytes with cleared bits.
    // The bytes are already there, so this cannot fail.
    if (bitCount_ % 8 != 0) (void)SetBitCount((bitCount_ + 7) / 8 * 8, false);
}

void XBitArray::BytesChanged() {
    bitCount_ = int32(Size() * 8);
}

bool XBitArray::IsEmpty() const {
    return bitCount_ == 0;
}

XResult XBitArray::SetByteCount(uint32 bytes) {
    uint32 old = Size();
    if (bytes > old) {
        if (SetCapacity(int32(bytes), false) != kXOk) return kXErrFailed;
        std::memset(Data() + old, 0, bytes - old);
    }
    SetSizeField(bytes);
    return kXOk;
}

bool XBitArray::Test(int32 bit) const {
    if (bit < 0 || bit >= bitCount_) return false;
    uint32 byte = uint32(bit) / 8;
    // Inherited methods such as SetSize can shrink the bytes without touching bitCount_, so the
    // count alone does not prove that the byte exists.
    if (byte >= Size()) return false;
    return (Data()[byte] >> (bit % 8)) & 1;
}

static inline void PutBit(uint8* data, int32 bit, bool value) {
    uint8 mask = uint8(1u << (bit % 8));
    if (value)
        data[bit / 8] |= mask;
    else
        data[bit / 8] &= uint8(~mask);
}

XResult XBitArray::SetBit(int32 bit, bool value) {
    if (bit < 0 || !IsValid()) return kXErrFailed;
    if (bit >= bitCount_) return InsertBit(bit, value);
    PutBit(Data(), bit, value);
    return kXOk;
}

XResult XBitArray::InsertBit(int32 position, bool value) {
    if (!IsValid()) return kXErrFailed;
    if (position == -1) position = bitCount_;
    if (position < 0 || position == 0x7FFFFFFF) return kXErrFailed;
    if (position >= bitCount_) {
        if (SetBitCount(position + 1, false) != kXOk) return kXErrFailed;
        PutBit(Data(), position, value);
        return kXOk;
    }
    if (bitCount_ == 0x7FFFFFFF) return kXErrFailed;
    int32 count = bitCount_ + 1;
    if (SetByteCount(uint32(count + 7) / 8) != kXOk) return kXErrFailed;
    uint8* data = Data();
    // Runs from the top down so that each bit is read before its place is overwritten.
    for (int32 i = count - 1; i > position; --i) PutBit(data, i, (data[(i - 1) / 8] >> ((i - 1) % 8)) & 1);
    PutBit(data, position, value);
    bitCount_ = count;
    return kXOk;
}

XResult XBitArray::SetBitCount(int32 n, bool fill) {
    if (n < 0 || !IsValid()) return kXErrFailed;
    if (n == bitCount_) return kXOk;
    if (n < bitCount_) {
        bitCount_ = n;
        return SetByteCount(uint32(n + 7) / 8);
    }
    if (SetByteCount((uint32(n) + 7) / 8) != kXOk) return kXErrFailed;
    uint8* data = Data();
    // Every new bit is written, even for a cleared fill, because a cut leaves old bits in the last
    // byte: 8 set bits cut to 3 still hold ones at 3 to 7.
    for (int32 i = bitCount_; i < n; ++i) PutBit(data, i, fill);
    bitCount_ = n;
    return kXOk;
}

XResult XBitArray::RemoveBits(int32 position, int16 n) {
    if (n <= 0 || bitCount_ == 0 || position < 0 || position >= bitCount_) return kXErrFailed;
    uint8* data = Data();
    if (position + n < bitCount_) {
        // Runs upwards so that sources are read before being overwritten. With 10 bits, position 2
        // and n 3, bits 5 to 9 move to 2 to 6, leaving 7 bits in one byte.
        for (int32 i = position; i + n < bitCount_; ++i) PutBit(data, i, (data[(i + n) / 8] >> ((i + n) % 8)) & 1);
        bitCount_ -= n;
    } else {
        bitCount_ = position;
    }
    SetSizeField(uint32(bitCount_ + 7) / 8);
    return kXOk;
}

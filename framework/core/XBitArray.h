// A growable array of bits over an XBuffer (bit i: byte i / 8, bit i mod 8, LSB first).
#pragma once

#include "core/XBuffer.h"

class XBitArray : public XBuffer {
public:
    XBitArray();
    ~XBitArray() override;

    void Clear() override;
    void PrepareBytes() override;
    void BytesChanged() override;
    bool IsEmpty() const override;

    // False for bit < 0 or bit >= count.
    bool Test(int32 bit) const;
    // bit >= count: InsertBit(bit, value).
    XResult SetBit(int32 bit, bool value);
    // -1 appends; past the end grows with cleared bits; else later bits move up one.
    XResult InsertBit(int32 position, bool value);
    // Grows with fill bits or cuts.
    XResult SetBitCount(int32 n, bool fill);
    // Removes n bits at position (cut at position when they reach the end).
    XResult RemoveBits(int32 position, int16 n);

    int32 BitCount() const { return bitCount_; }

private:
    XResult SetByteCount(uint32 bytes);

    int32 bitCount_;
};

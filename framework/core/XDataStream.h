// XDataStream: the framework's byte-stream interface, and the typed reads and writes of the
// framework's binary format on top of it (bytes, 32-bit integers, 32-bit floats and strings
// with a 16-bit length, all little-endian and unpadded).
//
// Reading past the end of a bounded stream is not an exception: the read answers fewer
// bytes, a typed read answers its default (0xFF, -1, a NaN with every bit set) and the error
// word records kXErrReadPastEnd. The error word, once set, stays set.
//
// Implementations: XBufferIO (over an XBuffer), XMemoryStream (over a caller's memory) and
// XFile (a file).
#pragma once

#include "core/XTypes.h"

class XString;

class XDataStream {
public:
    XDataStream() = default;
    virtual ~XDataStream() = default;

    // Current position from the start.
    virtual uint32 Position() = 0;
    // Number of bytes.
    virtual int64 Size() = 0;
    // origin 0 from the start, 1 from the current position, 2 backwards from the end
    // (position = size - offset).
    virtual int64 Seek(int64 offset, int32 origin) = 0;
    // Copies up to n bytes, advances, answers the count copied.
    virtual uint32 Read(void* bytes, uint32 n) = 0;
    // Copies up to n bytes, advances, answers the count written.
    virtual uint32 Write(const void* bytes, uint32 n) = 0;
    // Ends the stream's use.
    virtual XResult Close() = 0;
    // The stream has something to work on.
    virtual bool IsValid() = 0;

    // The error word: 0 until an operation fails, then the first failure's result code.
    XResult Error() const { return fError; }

    // Typed binary format.
    uint8 ReadUInt8();
    uint32 WriteUInt8(uint8 value);
    int32 ReadInt32();
    uint32 WriteInt32(int32 value);
    float ReadFloat();
    uint32 WriteFloat(float value);
    // Reads the uint16 length (0xFFFF when nothing could be read); length 0 empties out;
    // otherwise reads up to that many bytes into out, whose length becomes the count read.
    void ReadString(XString& out);
    // Writes strlen(text) as uint16 (the low 16 bits), then that many bytes of the text.
    // A null text is written as an empty one.
    void WriteString(const char* text);

protected:
    // The position a seek from current in a stream of size bytes asks for, as Seek counts
    // it; -1 for an unknown origin or a position that overflows.
    static int64 SeekTarget(int64 offset, int32 origin, int64 current, int64 size);
    // How many of n bytes fit in the left ones; records error when not all of them do.
    uint32 FitCount(uint32 n, uint32 left, XResult error) {
        if (n <= left) return n;
        SetError(error);
        return left;
    }

    // Records a failure in the error word unless one is already recorded.
    void SetError(XResult error) {
        if (fError == kXOk) fError = error;
    }

    XResult fError = kXOk;
};

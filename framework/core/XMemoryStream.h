// XMemoryStream: a bounded stream over a caller's block of memory (not owned).
#pragma once

#include "core/XDataStream.h"

class XMemoryStream : public XDataStream {
public:
    XMemoryStream(void* memory, uint32 bytes);
    XMemoryStream(const void* memory, uint32 bytes) : XMemoryStream(const_cast<void*>(memory), bytes) {}

    uint32 Position() override;
    int64 Size() override;
    // The new position must lie in [0, size); answers it, or -1 with error kXErrBadSeek.
    int64 Seek(int64 offset, int32 origin) override;
    // Beyond the end: error kXErrReadPastEnd and n cut to what is left.
    uint32 Read(void* bytes, uint32 n) override;
    // Beyond the end: error kXErrWritePastEnd and n cut to what is left.
    uint32 Write(const void* bytes, uint32 n) override;
    XResult Close() override { return kXOk; }
    // Memory was given.
    bool IsValid() override { return fStart != nullptr; }

private:
    uint8* fStart;
    uint8* fCurrent;
    uint8* fEnd;
};

// XBufferIO: a stream over an XBuffer (not owned), used to serialise parameter sets into
// messages. With grow set, writes and seeks may extend the buffer. It does not take the
// buffer's lock.
#pragma once

#include "core/XDataStream.h"

class XBuffer;

class XBufferIO : public XDataStream {
public:
    XBufferIO(XBuffer* buffer, bool grow);

    uint32 Position() override { return fPosition; }
    // The buffer's size (bytes in use).
    int64 Size() override;
    // Origin 2 needs offset < size; the new position must be >= 0; a position at or beyond
    // the size is allowed only with grow, and the buffer's size then becomes position + 1.
    // Answers the position, or -1 with error kXErrBadSeek.
    int64 Seek(int64 offset, int32 origin) override;
    // Past the size: error kXErrReadPastEnd and n cut to what is left.
    uint32 Read(void* bytes, uint32 n) override;
    // Without grow: writes nothing, answers 0. Otherwise grows the buffer as needed.
    uint32 Write(const void* bytes, uint32 n) override;
    XResult Close() override { return kXOk; }
    // The buffer is not destroyed.
    bool IsValid() override;

    bool CanGrow() const { return fGrow; }
    XBuffer* Buffer() const { return fBuffer; }

private:
    bool fGrow;
    uint32 fPosition;
    XBuffer* fBuffer;
};

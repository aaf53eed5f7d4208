/*
 * Copies bytes to and from a caller's block through one cursor shared by reads, writes and seeks,
 * each bounded by the block's end.
 */
#include "core/XMemoryStream.h"

#include <cstring>

// Null memory makes the end null too, whatever bytes says, so the size is 0.
XMemoryStream::XMemoryStream(void* memory, uint32 bytes)
    : fStart(static_cast<uint8*>(memory)),
      fCurrent(static_cast<uint8*>(memory)),
      fEnd(memory ? static_cast<uint8*>(memory) + bytes : nullptr) {}

uint32 XMemoryStream::Position() {
    return static_cast<uint32>(fCurrent - fStart);
}

int64 XMemoryStream::Size() {
    return fEnd - fStart;
}

int64 XMemoryStream::Seek(int64 offset, int32 origin) {
    const int64 size = Size();
    const int64 position = SeekTarget(offset, origin, fCurrent - fStart, size);
    // In a 16-byte block 15 is accepted and 16 refused, though reading all 16 bytes leaves the
    // cursor there. A refused seek doesn't move it.
    if (position < 0 || position >= size) {
        SetError(kXErrBadSeek);
        return -1;
    }
    fCurrent = fStart + position;
    return position;
}

uint32 XMemoryStream::Read(void* bytes, uint32 n) {
    n = FitCount(n, static_cast<uint32>(fEnd - fCurrent), kXErrReadPastEnd);
    if (!bytes || n == 0) return 0;
    if (n == 1)
        *static_cast<uint8*>(bytes) = *fCurrent;  // a reader's single bytes (a tokenizer's) without a call
    else
        std::memcpy(bytes, fCurrent, n);
    fCurrent += n;
    return n;
}

uint32 XMemoryStream::Write(const void* bytes, uint32 n) {
    n = FitCount(n, static_cast<uint32>(fEnd - fCurrent), kXErrWritePastEnd);
    // A null source writes nothing and leaves the cursor in place.
    if (!bytes || n == 0) return 0;
    std::memcpy(fCurrent, bytes, n);
    fCurrent += n;
    return n;
}

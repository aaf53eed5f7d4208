/*
 * Moves bytes between callers and an XBuffer through one position that seeking, reading and
 * writing share. These calls take the buffer's size and data afresh, so a resize in between is
 * noticed. Room added ahead of new data is zeroed.
 */
#include "core/XBufferIO.h"

#include <cstring>

#include "core/XBuffer.h"

XBufferIO::XBufferIO(XBuffer* buffer, bool grow) : fGrow(grow), fPosition(0), fBuffer(buffer) {}

int64 XBufferIO::Size() {
    return fBuffer ? fBuffer->Size() : 0;
}

bool XBufferIO::IsValid() {
    return fBuffer && fBuffer->IsValid();
}

int64 XBufferIO::Seek(int64 offset, int32 origin) {
    if (!IsValid()) {
        SetError(kXErrBadSeek);
        return -1;
    }
    const int64 size = fBuffer->Size();
    // From the end, the offset must stay inside the buffer.
    const int64 position = origin == 2 && offset >= size ? -1 : SeekTarget(offset, origin, fPosition, size);
    if (position < 0 || position >= 0x7FFFFFFF || (position >= size && !fGrow)) {
        SetError(kXErrBadSeek);
        return -1;
    }
    if (position >= size) {
        const uint32 oldSize = fBuffer->Size();
        // Seeking to 10 in a 10-byte buffer makes it 11 bytes, so the position lands on an
        // existing byte.
        if (fBuffer->SetSize(uint32(position + 1)) != kXOk) {
            SetError(kXErrBadSeek);
            return -1;
        }
        std::memset(fBuffer->Data() + oldSize, 0, uint32(position + 1) - oldSize);
    }
    fPosition = uint32(position);
    return position;
}

uint32 XBufferIO::Read(void* bytes, uint32 n) {
    const uint32 size = IsValid() ? fBuffer->Size() : 0;
    // Comparing first keeps the unsigned subtraction from wrapping when the position lies past the
    // size.
    n = FitCount(n, fPosition < size ? size - fPosition : 0, kXErrReadPastEnd);
    if (!bytes || n == 0) return 0;
    std::memcpy(bytes, fBuffer->Data() + fPosition, n);
    fPosition += n;
    return n;
}

uint32 XBufferIO::Write(const void* bytes, uint32 n) {
    if (!fGrow || !IsValid() || !bytes || n == 0) return 0;
    // Summed in 64 bits: position 10 plus 4294967295 would wrap to 9 in 32.
    const uint64 end = uint64(fPosition) + n;
    if (end >= 2000000000u) return 0;
    const uint32 oldSize = fBuffer->Size();
    if (end > oldSize) {
        if (fBuffer->SetSize(uint32(end)) != kXOk) return 0;
        // Needed when the buffer shrank after positioning: size 10, position 20 zeroes bytes 10 to
        // 19.
        if (fPosition > oldSize) std::memset(fBuffer->Data() + oldSize, 0, fPosition - oldSize);
    }
    std::memcpy(fBuffer->Data() + fPosition, bytes, n);
    fPosition += n;
    return n;
}

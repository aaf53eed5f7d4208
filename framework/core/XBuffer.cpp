/*
 * Manages one run of bytes whose storage may be the caller's, a pool block or heap memory, and
 * layers pointer and 16-byte record arrays on top. state_ records where the storage came from and
 * so decides how ReleaseStorage gives it back. Writers first obtain room, through GrowFor or
 * SetCapacity, then compute addresses from data_, since growing may move the storage, and set
 * size_ last. A refused request therefore leaves the contents intact.
 */
#include "core/XBuffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/XBlockPool.h"

namespace {

constexpr uint32 kPointer = sizeof(void*);
constexpr int32 kLargestRequest = 2000000000;

// The shared pools of buffer storage: 32, 64, ... 224 bytes, made on first use.
constexpr int32 kPoolCount = 7;
constexpr uint32 kBlocksPerChunk[kPoolCount] = {200, 100, 75, 50, 25, 25, 25};
std::atomic<XBlockPool*> gPools[kPoolCount];

std::atomic<int32> gFailRequests{0};

bool IsPooledSize(uint32 bytes) {
    return bytes >= 32 && bytes <= 224 && bytes % 32 == 0;
}

// Call only for sizes that IsPooledSize accepts, as others index outside the tables. For 96 bytes
// the index is 96 / 32 - 1 = 2, giving chunks of 75 blocks.
XBlockPool* PoolFor(uint32 bytes) {
    const int32 index = int32(bytes / 32) - 1;
    return XBlockPool::Shared(gPools[index], bytes, kBlocksPerChunk[index]);
}

bool TakeInjectedFailure() {
    int32 n = gFailRequests.load();
    while (n > 0) {
        // A failed exchange reloads n, so the loop tests the current count again; two threads
        // cannot consume the same failure and the count never drops below zero.
        if (gFailRequests.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

// The comparisons are strict, so the result always exceeds the request: 32 gives 64, 100 gives
// 128, 224 gives 448 and 1024 gives 1504.
uint32 RoundedRequest(uint32 n) {
    if (n < 32) return 32;
    if (n < 64) return 64;
    if (n < 96) return 96;
    if (n < 128) return 128;
    if (n < 160) return 160;
    if (n < 192) return 192;
    if (n < 224) return 224;
    if (n < 1024) return 2 * n;
    return n + 480;
}

}  // namespace

// The size starts at 0 even on caller memory, so bytes already there are not counted as content.
XBuffer::XBuffer(uint32 bytes, void* memory) : size_(0), capacity_(0), data_(nullptr), state_(kNoStorage) {
    if (memory && bytes > 0) {
        data_ = static_cast<uint8*>(memory);
        capacity_ = (bytes + 3) / 4;
        state_ = kCallerMemory;
    }
}

XBuffer::~XBuffer() {
    ReleaseStorage();
    data_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    state_ = kDestroyed;
}

// Leaves the fields alone, so the caller must reset or replace them afterwards. Caller memory
// matches neither branch and is not freed. A pooled block's capacity equals the size it was
// allocated with, which leads back to the same pool.
void XBuffer::ReleaseStorage() {
    if (!data_) return;
    if (state_ == kHeap) {
        std::free(data_);
    } else if (state_ == kPooled) {
        PoolFor(capacity_ * 4)->Free(data_, capacity_ * 4);
    }
}

void XBuffer::FailStorageRequestsForTesting(int32 n) {
    gFailRequests.store(n < 0 ? 0 : n);
}

// Storage and capacity stay for reuse, so old bytes remain in memory beyond the new size.
void XBuffer::Clear() {
    size_ = 0;
}

bool XBuffer::IsEmpty() const {
    return size_ == 0;
}

bool XBuffer::UsePools() const {
    return true;
}

void XBuffer::PrepareBytes() {}

void XBuffer::BytesChanged() {}

XResult XBuffer::SetCapacity(int32 n, bool exact) {
    if (state_ == kDestroyed || n < 0 || n >= kLargestRequest) return kXErrFailed;
    uint32 want = uint32(n);
    uint32 current = capacity_ * 4;
    if (!exact && current >= want) return kXOk;
    if (exact && capacity_ == (want + 3) / 4) return kXOk;

    uint32 newSize = exact ? want : RoundedRequest(want);
    uint32 words = (newSize + 3) / 4;
    uint32 newBytes = words * 4;

    // Reached only by an exact request for 0, because RoundedRequest answers at least 32.
    if (newBytes == 0) {
        // Exact request for no storage at all.
        ReleaseStorage();
        data_ = nullptr;
        capacity_ = 0;
        size_ = 0;
        if (state_ != kDestroyed) state_ = kNoStorage;
        return kXOk;
    }

    uint8* storage = nullptr;
    State newState = kHeap;
    const bool pooled = UsePools() && IsPooledSize(newBytes);
    if (state_ == kHeap && !pooled && data_) {
        // Heap to heap: the heap moves the bytes (large blocks without copying them), and
        // only what lies past the kept bytes is cleared.
        if (TakeInjectedFailure()) return kXErrFailed;
        storage = static_cast<uint8*>(std::realloc(data_, newBytes));
        // A failed realloc leaves the old block allocated, so data_ still points to valid storage.
        if (!storage) return kXErrFailed;
        // An exact request may shrink the storage, and the content is then cut to what fits.
        if (size_ > newBytes) size_ = newBytes;
        std::memset(storage + size_, 0, newBytes - size_);
        data_ = storage;
        capacity_ = words;
        return kXOk;
    }
    if (!TakeInjectedFailure()) {
        if (pooled) {
            storage = static_cast<uint8*>(PoolFor(newBytes)->Alloc(newBytes));
            newState = kPooled;
        } else {
            storage = static_cast<uint8*>(std::malloc(newBytes));
        }
    }
    // No storage: the buffer keeps what it had and answers the failure.
    if (!storage) return kXErrFailed;

    std::memset(storage, 0, newBytes);
    if (size_ > newBytes) size_ = newBytes;
    // The copy must precede ReleaseStorage, which may free the source. This path also moves a
    // buffer off caller memory once it outgrows it.
    if (data_ && size_ > 0) std::memcpy(storage, data_, size_);
    ReleaseStorage();
    data_ = storage;
    capacity_ = words;
    state_ = newState;
    return kXOk;
}

XResult XBuffer::GrowFor(uint64 bytes) {
    if (bytes >= uint64(kLargestRequest)) return kXErrFailed;
    const uint64 current = uint64(capacity_) * 4;
    if (bytes <= current) return kXOk;
    // Past the doubling steps of SetCapacity a buffer that grows one item at a time would
    // be copied (and cleared) every 480 bytes: it at least doubles instead.
    uint64 want = bytes;
    // With 2000 bytes of capacity and 2004 needed, want becomes 4000, which SetCapacity rounds to
    // 4480. Close to the size limit the doubling is dropped and only the needed bytes are
    // requested.
    if (current >= 1024 && 2 * current > want && 2 * current < uint64(kLargestRequest)) want = 2 * current;
    return SetCapacity(int32(want), false);
}

// Bytes gained here are not cleared: they are zero in fresh storage, but after Clear or a cut they
// may hold earlier content.
XResult XBuffer::SetSize(uint32 n) {
    if (n >= uint32(kLargestRequest)) return kXErrFailed;
    XResult r = SetCapacity(int32(n), false);
    if (r == kXOk) size_ = n;
    return r;
}

XResult XBuffer::CopyFrom(const XBuffer& other) {
    // Tested before this buffer's own state, so copying from an empty source succeeds even on a
    // destroyed target.
    if (other.state_ == kDestroyed || other.size_ == 0) {
        Clear();
        return kXOk;
    }
    if (state_ == kDestroyed) return kXErrFailed;
    if (&other == this) return kXOk;
    if (SetCapacity(int32(other.size_), false) != kXOk) return kXErrFailed;
    std::memcpy(data_, other.data_, other.size_);
    size_ = other.size_;
    return kXOk;
}

XResult XBuffer::Append(const void* bytes, uint32 n) {
    if (state_ == kDestroyed) return kXErrFailed;
    if (n == 0) return kXOk;
    if (!bytes) return kXErrFailed;
    // Summed in 64 bits so that a large n cannot wrap round and pass the limit check.
    uint64 total = uint64(size_) + n;
    if (total >= uint64(kLargestRequest)) return kXErrFailed;
    // The bytes may lie inside this buffer's own storage, which growing replaces.
    const uint8* src = static_cast<const uint8*>(bytes);
    bool inside = data_ && src >= data_ && src < data_ + capacity_ * 4;
    size_t offset = inside ? size_t(src - data_) : 0;
    if (GrowFor(total) != kXOk) return kXErrFailed;
    if (inside) src = data_ + offset;
    // A source inside this buffer may reach past size_ and overlap the destination, which memmove
    // permits and memcpy does not.
    std::memmove(data_ + size_, src, n);
    size_ = uint32(total);
    return kXOk;
}

void* XBuffer::PointerAt(int32 index) const {
    if (state_ == kDestroyed || index < 0 || index >= PointerCount()) return nullptr;
    void* p;
    // Copying bytewise avoids any alignment demand on the storage, which may be caller memory.
    std::memcpy(&p, data_ + size_t(index) * kPointer, kPointer);
    return p;
}

XResult XBuffer::InsertPointer(int32 index, void* p) {
    if (state_ == kDestroyed) return kXErrFailed;
    int32 count = PointerCount();
    if (index == -1) index = count;
    if (index < 0) return kXErrFailed;
    // With 2 pointers and index 5 the new count is 6: slots 2 to 4 become null and slot 5 takes p.
    // An insertion within the array adds just one.
    int32 newCount = (index > count ? index : count) + 1;
    uint64 bytes = uint64(newCount) * kPointer;
    if (GrowFor(bytes) != kXOk) return kXErrFailed;
    uint8* slot = data_ + size_t(index) * kPointer;
    if (index > count) {
        // The gap is cleared explicitly because kept storage may hold old bytes past the size.
        std::memset(data_ + size_t(count) * kPointer, 0, size_t(index - count) * kPointer);
    } else if (index < count) {
        std::memmove(slot + kPointer, slot, size_t(count - index) * kPointer);
    }
    std::memcpy(slot, &p, kPointer);
    size_ = uint32(bytes);
    return kXOk;
}

XResult XBuffer::SetPointer(int32 index, void* p) {
    if (state_ == kDestroyed || index < 0) return kXErrFailed;
    if (index >= PointerCount()) return InsertPointer(index, p);
    std::memcpy(data_ + size_t(index) * kPointer, &p, kPointer);
    return kXOk;
}

XResult XBuffer::RemovePointers(int32 index, int32 n) {
    int32 count = PointerCount();
    if (state_ == kDestroyed || n < 1 || count == 0 || index < 0 || index >= count) return kXErrFailed;
    // Compared with the remaining count rather than by adding n to index, which could overflow.
    // With 5 pointers, index 3 and n 10, n becomes 2.
    if (n > count - index) n = count - index;
    uint8* slot = data_ + size_t(index) * kPointer;
    std::memmove(slot, slot + size_t(n) * kPointer, size_t(count - index - n) * kPointer);
    size_ -= uint32(n) * kPointer;
    return kXOk;
}

// A stored null looks like the end except that the cursor has moved on, so a loop that stops at
// null also stops at a null entry.
void* XBuffer::NextPointer(int32& cursor) const {
    if (state_ == kDestroyed) {
        ++cursor;
        return nullptr;
    }
    if (cursor < 0 || cursor >= PointerCount()) return nullptr;
    return PointerAt(cursor++);
}

int32 XBuffer::IndexOfPointer(const void* p) const {
    int32 count = PointerCount();
    for (int32 i = 0; i < count; ++i)
        if (PointerAt(i) == p) return i;
    return -1;
}

XResult XBuffer::AddPointerUnique(void* p, bool unique) {
    // Null is exempt from the uniqueness test, so it can be added repeatedly. The search is
    // linear, which makes each unique add cost more as the array grows.
    if (unique && p && IndexOfPointer(p) >= 0) return kXErrFailed;
    return InsertPointer(-1, p);
}

XResult XBuffer::SetRecord16(int32 index, const XRecord16& record) {
    if (state_ == kDestroyed || index < 0) return kXErrFailed;
    uint64 need = (uint64(index) + 1) * sizeof(XRecord16);
    if (size_ < need) {
        if (GrowFor(need) != kXOk) return kXErrFailed;
        // Clears skipped slots as well: index 2 on an empty buffer needs 48 bytes, so slots 0 and
        // 1 read as zeros.
        std::memset(data_ + size_, 0, size_t(need - size_));
        size_ = uint32(need);
    }
    std::memcpy(data_ + size_t(index) * sizeof(XRecord16), &record, sizeof(XRecord16));
    return kXOk;
}

XResult XBuffer::GetRecord16(int32 index, XRecord16& out) const {
    // The division counts whole records only: a size of 40 bytes makes indexes 0 and 1 readable,
    // and the last 8 bytes are out of reach.
    if (state_ == kDestroyed || index < 0 || uint32(index) >= size_ / sizeof(XRecord16)) return kXErrFailed;
    std::memcpy(&out, data_ + size_t(index) * sizeof(XRecord16), sizeof(XRecord16));
    return kXOk;
}

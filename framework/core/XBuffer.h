// The lockable growable byte buffer, and its uses as arrays of pointers and records.
#pragma once

#include "core/XLocker.h"

// A 16-byte record slot of XBuffer::SetRecord16 / GetRecord16.
struct XRecord16 {
    uint8 bytes[16];
};

// Bytes on caller memory, on pooled blocks or on the heap. The capacity counts 4-byte
// words. A destroyed buffer refuses every operation that would write.
// Threads: one thread at a time per buffer (or under its Lock); the pools under all buffers serve any thread.
class XBuffer : public XLocker {
public:
    enum State : uint8 { kNoStorage = 0, kCallerMemory = 1, kHeap = 2, kPooled = 3, kDestroyed = 4 };

    // With memory and bytes > 0: sits on the caller's memory ((bytes + 3) / 4 words,
    // which must be that large); otherwise no storage.
    explicit XBuffer(uint32 bytes = 0, void* memory = nullptr);
    ~XBuffer() override;
    XBuffer(const XBuffer&) = delete;
    XBuffer& operator=(const XBuffer&) = delete;

    bool IsValid() const { return state_ != kDestroyed; }
    virtual void Clear();
    // other empty or destroyed: Clear and 0; this destroyed: kXErrFailed; else a copy.
    virtual XResult CopyFrom(const XBuffer& other);
    // Appends n bytes; kXErrFailed with nothing changed when growing fails.
    virtual XResult Append(const void* bytes, uint32 n);
    // Hooks for subclasses around byte changes; nothing here.
    virtual void PrepareBytes();
    virtual void BytesChanged();
    // Makes room for n bytes: inexact rounds up (32 steps to 224, doubling below
    // 1024, then + 480) and never shrinks (appends and inserts past 1 KB at least double); exact makes the storage exactly n bytes
    // (rounded to words). kXErrFailed for a destroyed buffer, n < 0 or n >= 2000000000,
    // or when no storage can be had (then the buffer keeps its storage and bytes).
    virtual XResult SetCapacity(int32 n, bool exact);
    virtual bool IsEmpty() const;
    // Whether storage of 32..224 bytes may come from the shared pools.
    virtual bool UsePools() const;

    // SetCapacity(n, false), then size = n.
    XResult SetSize(uint32 n);

    uint32 Size() const { return size_; }
    uint32 CapacityWords() const { return capacity_; }
    uint32 CapacityBytes() const { return capacity_ * 4; }
    uint8* Data() { return data_; }
    const uint8* Data() const { return data_; }
    State StorageState() const { return state_; }

    // Pointer arrays: pointer-sized items, count = size / sizeof(void*).
    int32 PointerCount() const { return int32(size_ / sizeof(void*)); }
    // The pointer at index, null out of range.
    void* PointerAt(int32 index) const;
    // Index -1 appends; an index beyond the count first fills the gap with nulls.
    XResult InsertPointer(int32 index, void* p);
    // Overwrites; index >= count inserts.
    XResult SetPointer(int32 index, void* p);
    // Removes n pointers at index (n clamped to the end).
    XResult RemovePointers(int32 index, int32 n);
    // The pointer at the cursor, cursor + 1; null (cursor kept) at or past the end.
    void* NextPointer(int32& cursor) const;
    // With unique and p non-null: kXErrFailed when p is present; else appends p.
    XResult AddPointerUnique(void* p, bool unique);
    // Index of the first occurrence of p, -1 when absent.
    int32 IndexOfPointer(const void* p) const;

    // 16-byte records in slots.
    XResult SetRecord16(int32 index, const XRecord16& record);
    XResult GetRecord16(int32 index, XRecord16& out) const;

    // Test support: the next n storage requests of every buffer fail as if the heap or
    // the pools had refused them.
    static void FailStorageRequestsForTesting(int32 n);

protected:
    // Size without touching the storage (subclasses that manage bytes themselves).
    void SetSizeField(uint32 n) { size_ = n; }

private:
    void ReleaseStorage();
    // Room for bytes (kXErrFailed from 2000000000 on) for a buffer that grows by appends
    // and inserts: SetCapacity's rounding, and at least twice the capacity past 1 KB.
    XResult GrowFor(uint64 bytes);

    uint32 size_;
    uint32 capacity_;
    uint8* data_;
    State state_;
};

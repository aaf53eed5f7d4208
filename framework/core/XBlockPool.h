// The framework's fixed-size block allocator.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "core/XLocker.h"

class XChunkList;

// Equal-sized blocks carved from zeroed chunks. Free blocks hold the link to the next
// free block in their first pointer-sized bytes. Once the application is quitting,
// freed blocks are no longer taken back.
//
// XBlockPool or XChunkPool: XBlockPool is for objects of one kind owned by one part of the
// program (views, regions), under one lock, optionally with a byte limit; its chunks stay
// until the pool goes. Objects that many threads make and free in great numbers (messages,
// port blocks) take XChunkPool (XChunkPool.h), which caches blocks per thread and gives
// chunks back to the heap once a burst is over.
// Threads: any thread may allocate and free (each call holds the pool's lock); Shared() too.
class XBlockPool : public XLocker {
public:
    // limit: byte limit of the blocks handed out (0: none); name: at most 63 characters.
    XBlockPool(uint32 blockSize, uint32 blocksPerChunk, uint32 limit, const char* name);
    ~XBlockPool() override;
    XBlockPool(const XBlockPool&) = delete;
    XBlockPool& operator=(const XBlockPool&) = delete;

    // A new pool on the heap with an empty name.
    static XBlockPool* Create(uint32 blockSize, uint32 blocksPerChunk, uint32 limit);
    // The shared pool kept in slot, created (as Create, without a limit) by the first caller
    // to find the slot empty; safe from any thread. Never destroyed: blocks freed during
    // process exit still find their pool.
    static XBlockPool* Shared(std::atomic<XBlockPool*>& slot, uint32 blockSize, uint32 blocksPerChunk);

    // size != block size: plain heap memory of size bytes. Otherwise a pool block;
    // null when the limit is reached or no chunk can be had.
    void* Alloc(uint32 size);
    // Null: nothing. size != block size: plain heap release. While quitting: nothing.
    // Otherwise the block goes back to the front of the free list.
    void Free(void* block, uint32 size);

    // Users of a shared pool: 1 at construction.
    int32 AddReference();
    // References - 1; answers the references left.
    int32 ReleaseReference();
    int32 References() const { return references_; }

    uint32 BlockSize() const { return blockSize_; }
    uint32 Stride() const { return stride_; }
    uint32 BlocksPerChunk() const { return blocksPerChunk_; }
    uint32 Limit() const { return limit_; }
    int32 LiveBlocks() const { return live_; }
    int32 ChunkCount() const;
    const char* Name() const { return name_; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    int32 references_;
    uint32 blockSize_;
    uint32 stride_;
    uint32 blocksPerChunk_;
    uint32 limit_;
    FreeBlock* freeList_;
    char name_[64];
    XChunkList* chunks_;
    int32 live_;
};

// Class-specific new and delete through a block pool, for a class T that derives from
// XPooledNew<T> and answers its pool from a static XBlockPool* Pool(). Objects of the pool's
// block size take blocks; other sizes (subclasses) get heap memory through the same pool.
// The placement forms stay usable, which a class-specific new would otherwise hide.
template <typename T>
class XPooledNew {
public:
    static void* operator new(size_t size) {
        void* block = T::Pool()->Alloc(static_cast<uint32>(size));
        if (!block) throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block, size_t size) { T::Pool()->Free(block, static_cast<uint32>(size)); }
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Blocks of the pool handed out now.
    static int32 PooledCount() { return T::Pool()->LiveBlocks(); }
};

// XChunkPool: equal-sized blocks for objects that any thread makes and frees in great
// numbers (port blocks, messages and their small fields).
//
// Blocks are carved from chunks of many blocks, so the heap sees one call per chunk. Each
// thread keeps a few free blocks of its own and trades them with the pool a batch at a
// time, so a block costs no lock while a thread's traffic fits its cache. Every block
// knows its chunk; a chunk whose blocks are all back in the pool is empty, and empty
// chunks beyond what the recent peak needs go back to the heap whole. So a burst grows
// the pool chunk by chunk and, once it is over, gives the memory back chunk by chunk,
// while steady traffic at any depth reuses the same chunks without touching the heap.
//
// Pools live as long as the process (blocks freed while the process ends, on any thread,
// still find theirs), so they are made with Make, in storage of their own (making one never
// calls the heap), and never deleted. Blocks are recycled also while the application is
// quitting: the pool they go back to never goes away. A thread's cache goes back to the
// pools once every thread_local object of the thread is destroyed; blocks freed or taken
// after that go to and come from the pools directly.
//
// Forking: the pools' locks are held across fork() (pthread_atfork), also when several
// threads fork at once, so that parent and child find them unlocked. A child forked while
// other threads run may use the pools (every call of this class) and messages that it makes
// and keeps to itself (fields, pointers and flattening: the handle table's lock is held across
// fork too), and waits on no lock of a thread it does not have then. Blocks in the other
// threads' caches stay out in the child, and no looper wakes to trim for it (the excess
// listener is dropped there). Ports, loopers and the log are not for such a child: they take
// locks that the parent's other threads may have held at the fork.
//
// Threads: every call from any thread; Alloc and Free use the calling thread's cache.
//
// XChunkPool or XBlockPool: XChunkPool is for blocks that many threads make and free in
// great numbers, with a cache per thread and chunks that go back to the heap after a burst;
// objects of one kind owned by one part of the program, under one lock, optionally with a
// byte limit, take XBlockPool (XBlockPool.h), whose chunks stay until the pool goes.
//
// In the address sanitizer build, free blocks, every slot header and the room of a block
// beyond what its caller asked for are poisoned, and freed blocks wait in a short queue
// before they are handed out again, so that a use after free, a second free and a write
// past a block are reported as they are for heap memory.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/XTypes.h"

struct XChunkPoolThreadCaches;

#if defined(__SANITIZE_ADDRESS__)
#define TH_CHUNKPOOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TH_CHUNKPOOL_ASAN 1
#endif
#endif
#ifndef TH_CHUNKPOOL_ASAN
#define TH_CHUNKPOOL_ASAN 0
#endif

class XChunkPool {
public:
    // A pool of blocks of blockSize bytes, each aligned to 8 bytes, in chunks of
    // blocksPerChunk blocks (at most 65,535); it keeps at least minKeptChunks empty chunks,
    // and the chunks a peak of use needed for about keepMs to 2 x keepMs after the peak.
    // Null once kMostPools pools exist; never calls the heap.
    static XChunkPool* Make(const char* name, uint32 blockSize, uint32 blocksPerChunk, uint32 minKeptChunks,
                            int64 keepMs = 250);
    static constexpr int kMostPools = 16;

    XChunkPool(const XChunkPool&) = delete;
    XChunkPool& operator=(const XChunkPool&) = delete;

    // A block of BlockSize bytes (contents undefined); null when no chunk can be had. A block
    // that the thread's cache holds costs no call (inline below).
    inline void* Alloc();
    // Gives a block of this pool back; null does nothing.
    inline void Free(void* block);
    // Heap memory of size bytes that FreeAny gives back to the heap, for the few blocks too
    // large for any pool of a family; null when memory runs out.
    static void* AllocUnpooled(size_t size);
    // A block of pool for size bytes (at most its block size), or heap memory of size bytes
    // when there is no pool (Make answered null); FreeAny gives either back. Null when memory
    // runs out. In the sanitizer build only size bytes of the block may be used.
    [[gnu::always_inline]] static void* AllocIn(XChunkPool* pool, size_t size) {
        if (pool == nullptr) return AllocUnpooled(size);
#if TH_CHUNKPOOL_ASAN
        return pool->AllocSlow(size);
#else
        (void)size;
        return pool->Alloc();
#endif
    }
    // Gives a block of any pool back to its own pool, or memory from AllocUnpooled to the
    // heap; null does nothing.
    static inline void FreeAny(void* block);
    // Hands the calling thread's cached blocks back and gives every empty chunk beyond the
    // kept minimum back to the heap, whatever the recent peak.
    void Trim();
    // Cheap enough for every idle moment of a thread: when the recent peak has passed and
    // empty chunks beyond it are kept, gives them back.
    void TrimIfDue();
    // TrimIfDue on every pool. A chunk that goes back to the heap gives its whole pages back
    // to the system as it goes, at the cost of the chunk alone; idle trimming never asks the
    // heap to return its free memory, which costs what the whole process's heap costs and
    // would stall the thread that does it while messages reach it.
    static void TrimAllIfDue();
    // Trim on every pool, and the heap returns its free memory to the system (once 1 MB or
    // more of chunks has gone back since it last did): for a caller that can wait for it.
    static void TrimAll();
    // Hands the calling thread's cached blocks of every pool back, as its end would (a thread
    // about to end says so with it, so that its blocks are back once it is known to end). The
    // pools register it as the loopers' thread-end work as the process starts.
    static void HandBackThreadCaches();
    // Milliseconds until some pool that holds empty chunks beyond its kept minimum may give
    // them back, or the heap may return what the pools gave it (TrimAllIfDue), at least 1;
    // -1 when there is neither. A thread that trims when idle waits no longer than this.
    static int64 MsUntilTrimDue();
    // listener() is called, on the freeing thread and outside every pool's lock, whenever
    // the free path leaves memory for idle trimming (MsUntilTrimDue no longer -1), so that
    // a thread waiting without a bound can wake and trim when it is due. It must be cheap
    // and must not free pool blocks. Null removes it.
    static void SetExcessListener(void (*listener)());

    // The clock of the keep windows (steady milliseconds); tests may replace it, null puts
    // the steady clock back.
    using Clock = int64 (*)();
    static void SetClock(Clock clock);
    static int64 Now();
    // For tests of running out of memory: after `calls` more chunk or unpooled allocations,
    // every further one fails as if the heap were exhausted; a negative count lets them
    // succeed again.
    static void FailHeapAfter(int64 calls);

    uint32 BlockSize() const {
        return fBlockSize;
    }
    uint32 MinKeptChunks() const {
        return fMinKept;
    }
    uint32 BlocksPerChunk() const {
        return fPerChunk;
    }
    const char* Name() const {
        return fName;
    }

    // Counters for tests and benchmarks, read under the pool's lock.
    struct Stats {
        int64 chunks;       // chunks held now
        int64 emptyChunks;  // of which all blocks are back in the pool
        int64 chunksMade;   // chunks ever taken from the heap
        int64 chunksFreed;  // chunks ever given back to the heap
        int64 blocksOut;    // blocks not in the pool: in use or in threads' caches
    };
    Stats GetStats();
    // The counters of every pool added up.
    static Stats AllStats();

    // A thread trades blocks with the pool kBatch at a time and caches at most twice that.
    static constexpr int32 kBatch = 64;
    static constexpr int32 kMostCached = 2 * kBatch;
    // Freed blocks a pool holds back before they can be handed out again: none, except in
    // the address sanitizer build. Stats do not count them as out.
#if TH_CHUNKPOOL_ASAN
    static constexpr int32 kQuarantine = 512;
#else
    static constexpr int32 kQuarantine = 0;
#endif

private:
    friend struct XChunkPoolThreadCaches;
    // Every block lies behind a slot header that names its chunk (null for unpooled memory).
    static constexpr uint32 kSlotHeader = 8;
    // A chunk: this header, the indexes of its free blocks, then its slots. Free blocks are
    // found through the indexes, so that handing blocks out never reads their (cold) memory.
    struct Chunk {
        Chunk* prev;
        Chunk* next;
        XChunkPool* pool;
        uint8* slots;
        uint32 freeCount;  // entries of freeIndexes in use
        int list;          // kPartial, kEmpty or kFull
        uint16* FreeIndexes() { return reinterpret_cast<uint16*>(this + 1); }
    };
    // Free blocks a thread holds for one pool, the last freed on top. Plain data, zero at
    // first: limit is 0 until the thread's caches are open, so that the first free of a
    // thread takes the slow way and opens them, and 0 again once they are closed.
    struct ThreadCache {
        int32 count;
        int32 limit;
        void* blocks[kMostCached];
    };
    // A batch of free blocks that a thread's cache handed back whole, kept as it is for the
    // next thread that needs a batch: a thread that makes and frees blocks at the same rate
    // trades them by the batch, without a look at their chunks. Their chunks have them back
    // (so that empty ones can go) when the keep window passes, and when the pool is trimmed.
    struct Magazine {
        Magazine* next;
        void* blocks[kBatch];
    };
    // Alloc and Free beyond the thread's cache (and always in the sanitizer build, which
    // poisons, checks and holds blocks back there), and FreeAny of unpooled memory. The
    // sanitizer build makes only size bytes of the block usable.
    void* AllocSlow(size_t size);
    void FreeChecked(void* block);
    static void FreeAnyChecked(void* block);
    // The chunk named in a block's slot header (null for unpooled memory).
    static Chunk* OwnerOf(void* block);
    static void SetOwner(void* block, Chunk* chunk);
    static void* HeapAlloc(size_t size);
    static void LockAllForFork();
    static void UnlockAllAfterFork();
    static void UnlockAllInForkedChild();
#if TH_CHUNKPOOL_ASAN
    // Holds block back in the quarantine; answers the block it displaces, or null.
    void* QuarantineLocked(void* block);
    void FlushQuarantineLocked();
#endif
    XChunkPool(const char* name, uint32 blockSize, uint32 blocksPerChunk, uint32 minKeptChunks, int64 keepMs,
               int index);

    // Under fLock.
    int32 TakeBatchLocked(void** into, int32 want);
    void GiveLocked(void* block);
    void GiveBackExcessLocked(bool force);
    Chunk* NewChunkLocked();
    void Move(Chunk* c, int list);

    void* TakeFromPool(ThreadCache& cache);
    void FreeSlow(ThreadCache& cache, void* block);
    // Hands the cache's blocks beyond its first keep back.
    void GiveToPool(ThreadCache& cache, int32 keep);
    // Keeps kBatch blocks as a magazine of the depot; false when no magazine can be had.
    bool StoreMagazineLocked(void* const* blocks);
    // Gives the blocks of every magazine back to their chunks and frees the magazines.
    void FlushMagazinesLocked();
    // Hands all of the calling thread's cached blocks of this pool back; false when it held none.
    bool HandBackOwnCache();

    std::mutex fLock;
    char fName[32];
    int fIndex;
    uint32 fBlockSize;
    uint32 fStride;
    // A block's slot from its offset in the chunk without a division: offsets are whole
    // strides, so shifting out the stride's factors of two and multiplying by the inverse of
    // its odd part modulo 2^64 gives the slot exactly.
    uint32 fStrideShift;
    uint64 fStrideInverse;
    uint32 fPerChunk;
    uint32 fMinKept;
    int64 fWindowMs;
    Chunk* fPartial = nullptr;  // chunks with some blocks free and some out
    Chunk* fEmpty = nullptr;    // chunks with every block free
    Chunk* fFull = nullptr;     // chunks with no block free
    int64 fChunks = 0;
    int64 fEmptyCount = 0;
    int64 fMade = 0;
    int64 fFreed = 0;
    int64 fBlocksOut = 0;
    Magazine* fMagazines = nullptr;       // full ones, the last handed back first
    Magazine* fSpareMagazines = nullptr;  // empty ones, for the next batch handed back
    // Chunks in use (holding blocks that are out) at the peak of the current and of the
    // previous window; empty chunks are kept up to the larger peak.
    int64 fPeak = 0;
    int64 fPreviousPeak = 0;
    std::atomic<int64> fWindowStart{0};  // Now() milliseconds; changed under fLock
    std::atomic<bool> fExcess{false};    // empty chunks beyond the kept minimum, or magazines, are held
#if TH_CHUNKPOOL_ASAN
    void* fQuarantine[kQuarantine];  // a ring, oldest at fQuarantineHead
    int32 fQuarantineHead = 0;
    int32 fQuarantined = 0;
#endif
};

// A thread's caches of every pool. Handed back when the thread ends, after every
// thread_local object of the thread is destroyed (a thread-specific key's destructor):
// blocks those objects free still reach the pools. Blocks freed or taken once the caches
// are closed go to and come from the pools directly.
struct XChunkPoolThreadCaches {
    XChunkPool::ThreadCache caches[XChunkPool::kMostPools];
    int state;

    static void Close(void*);
    static void Open();
};

extern thread_local constinit XChunkPoolThreadCaches tChunkPoolCaches;

[[gnu::always_inline]] inline void* XChunkPool::Alloc() {
#if !TH_CHUNKPOOL_ASAN
    ThreadCache& cache = tChunkPoolCaches.caches[fIndex];
    if (cache.count > 0) [[likely]]
        return cache.blocks[--cache.count];
#endif
    return AllocSlow(fBlockSize);
}

[[gnu::always_inline]] inline void XChunkPool::Free(void* block) {
#if !TH_CHUNKPOOL_ASAN
    ThreadCache& cache = tChunkPoolCaches.caches[fIndex];
    if (block != nullptr && cache.count < cache.limit) [[likely]] {
        cache.blocks[cache.count++] = block;
        return;
    }
#endif
    FreeChecked(block);
}

[[gnu::always_inline]] inline void XChunkPool::FreeAny(void* block) {
#if !TH_CHUNKPOOL_ASAN
    if (block != nullptr) [[likely]] {
        if (Chunk* c = *reinterpret_cast<Chunk* const*>(static_cast<uint8*>(block) - kSlotHeader)) {
            c->pool->Free(block);
            return;
        }
    }
#endif
    FreeAnyChecked(block);
}

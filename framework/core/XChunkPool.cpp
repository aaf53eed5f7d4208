#include "core/XChunkPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free blocks are poisoned, so that the address sanitizer still reports a use after free.
#define TH_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define TH_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define TH_POISON(block, size) ((void)(block), (void)(size))
#define TH_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace {

// Every block lies behind an 8-byte slot header that names its chunk.
constexpr uint32 kSlotHeader = 8;

int64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every pool made, for the threads' caches to find theirs by index; pools are never
// deleted, so the table keeps them reachable.
std::atomic<XChunkPool*> gPools[XChunkPool::kMostPools];
std::atomic<int> gPoolCount{0};

template <typename Use>
void ForEachPool(Use use) {
    const int n = std::min(gPoolCount.load(std::memory_order_relaxed), int(XChunkPool::kMostPools));
    for (int i = 0; i < n; ++i)
        if (XChunkPool* pool = gPools[i].load(std::memory_order_acquire)) use(pool);
}

}  // namespace

// A chunk: this header, the indexes of its free blocks, then its slots. Free blocks are
// found through the indexes, so that handing blocks out never reads their (cold) memory.
struct XChunkPool::Chunk {
    Chunk* prev;
    Chunk* next;
    XChunkPool* pool;
    uint8* slots;
    uint32 freeCount;  // entries of freeIndexes in use
    int list;          // kPartial, kEmpty or kFull
    uint16* FreeIndexes() { return reinterpret_cast<uint16*>(this + 1); }
};

XChunkPool::Chunk*& XChunkPool::OwnerOf(void* block) {
    return *reinterpret_cast<Chunk**>(static_cast<uint8*>(block) - kSlotHeader);
}

namespace {
enum { kPartial, kEmpty, kFull };
}

// Free blocks a thread holds for one pool, the last freed on top.
struct XChunkPool::ThreadCache {
    int32 count = 0;
    void* blocks[XChunkPool::kMostCached];
};

// A thread's caches of every pool; handed back when the thread ends.
struct XChunkPoolThreadCaches {
    XChunkPool::ThreadCache caches[XChunkPool::kMostPools];
    ~XChunkPoolThreadCaches() {
        for (int i = 0; i < XChunkPool::kMostPools; ++i) {
            if (caches[i].count == 0) continue;
            if (XChunkPool* pool = gPools[i].load(std::memory_order_acquire)) pool->GiveToPool(caches[i], 0);
        }
    }
};

namespace {
thread_local XChunkPoolThreadCaches tCaches;
}

XChunkPool* XChunkPool::Make(const char* name, uint32 blockSize, uint32 blocksPerChunk, uint32 minKeptChunks,
                             int64 keepMs) {
    const int index = gPoolCount.fetch_add(1);
    if (index >= kMostPools) return nullptr;
    auto* pool = new XChunkPool(name, blockSize, blocksPerChunk, minKeptChunks, keepMs, index);
    gPools[index].store(pool, std::memory_order_release);
    return pool;
}

XChunkPool::XChunkPool(const char* name, uint32 blockSize, uint32 blocksPerChunk, uint32 minKeptChunks, int64 keepMs,
                       int index)
    : fIndex(index),
      fBlockSize(blockSize),
      fStride(kSlotHeader + (std::max<uint32>(blockSize, 8) + 7) / 8 * 8),
      fPerChunk(std::clamp<uint32>(blocksPerChunk, 1, 65535)),
      fMinKept(minKeptChunks),
      fWindowMs(std::max<int64>(keepMs, 1)) {
    fWindowStart.store(NowMs(), std::memory_order_relaxed);
    std::memset(fName, 0, sizeof fName);
    if (name != nullptr) std::strncpy(fName, name, sizeof fName - 1);
}

void* XChunkPool::Alloc() {
    ThreadCache& cache = tCaches.caches[fIndex];
    void* block = cache.count > 0 ? cache.blocks[--cache.count] : TakeFromPool(cache);
    if (block != nullptr) TH_UNPOISON(block, fBlockSize);
    return block;
}

void XChunkPool::Free(void* block) {
    if (block == nullptr) return;
    TH_POISON(block, fBlockSize);
    ThreadCache& cache = tCaches.caches[fIndex];
    if (cache.count == kMostCached) GiveToPool(cache, kBatch);
    cache.blocks[cache.count++] = block;
}

void* XChunkPool::AllocUnpooled(size_t size) {
    auto* raw = static_cast<uint8*>(std::malloc(kSlotHeader + size));
    if (raw == nullptr) return nullptr;
    *reinterpret_cast<Chunk**>(raw) = nullptr;
    return raw + kSlotHeader;
}

void XChunkPool::FreeAny(void* block) {
    if (block == nullptr) return;
    if (Chunk* c = OwnerOf(block))
        c->pool->Free(block);
    else
        std::free(static_cast<uint8*>(block) - kSlotHeader);
}

void* XChunkPool::TakeFromPool(ThreadCache& cache) {
    std::lock_guard<std::mutex> held(fLock);
    cache.count = TakeBatchLocked(cache.blocks, kBatch);
    return cache.count > 0 ? cache.blocks[--cache.count] : nullptr;
}

void XChunkPool::GiveToPool(ThreadCache& cache, int32 keep) {
    // The cache keeps the blocks freed last (still in the processor's caches) and hands
    // back the older ones.
    const int32 give = cache.count - std::min(cache.count, keep);
    {
        std::lock_guard<std::mutex> held(fLock);
        for (int32 i = 0; i < give; ++i) GiveLocked(cache.blocks[i]);
        GiveBackExcessLocked(false);
    }
    std::memmove(cache.blocks, cache.blocks + give, sizeof(void*) * size_t(cache.count - give));
    cache.count -= give;
}

void XChunkPool::Move(Chunk* c, int list) {
    Chunk** heads[] = {&fPartial, &fEmpty, &fFull};
    // Out of its list.
    if (c->prev != nullptr)
        c->prev->next = c->next;
    else
        *heads[c->list] = c->next;
    if (c->next != nullptr) c->next->prev = c->prev;
    // To the front of the other.
    if (c->list == kEmpty) --fEmptyCount;
    if (list == kEmpty) ++fEmptyCount;
    c->list = list;
    c->prev = nullptr;
    c->next = *heads[list];
    if (c->next != nullptr) c->next->prev = c;
    *heads[list] = c;
}

XChunkPool::Chunk* XChunkPool::NewChunkLocked() {
    const size_t header = (sizeof(Chunk) + sizeof(uint16) * fPerChunk + 7) / 8 * 8;
    auto* c = static_cast<Chunk*>(std::malloc(header + size_t(fPerChunk) * fStride));
    if (c == nullptr) return nullptr;
    c->pool = this;
    c->slots = reinterpret_cast<uint8*>(c) + header;
    uint16* free = c->FreeIndexes();
    // Handed out from the top: in address order.
    for (uint32 i = 0; i < fPerChunk; ++i) {
        free[i] = static_cast<uint16>(fPerChunk - 1 - i);
        *reinterpret_cast<Chunk**>(c->slots + size_t(i) * fStride) = c;
    }
    c->freeCount = fPerChunk;
    c->list = kEmpty;
    c->prev = nullptr;
    c->next = fEmpty;
    if (fEmpty != nullptr) fEmpty->prev = c;
    fEmpty = c;
    ++fEmptyCount;
    ++fChunks;
    ++fMade;
    return c;
}

int32 XChunkPool::TakeBatchLocked(void** into, int32 want) {
    int32 n = 0;
    while (n < want) {
        // Partly used chunks first, so that empty ones stay empty and can go.
        Chunk* c = fPartial != nullptr ? fPartial : fEmpty;
        if (c == nullptr) c = NewChunkLocked();
        if (c == nullptr) break;
        const uint16* free = c->FreeIndexes();
        while (n < want && c->freeCount > 0)
            into[n++] = c->slots + size_t(free[--c->freeCount]) * fStride + kSlotHeader;
        Move(c, c->freeCount == 0 ? kFull : kPartial);
    }
    fBlocksOut += n;
    fPeak = std::max(fPeak, fChunks - fEmptyCount);
    return n;
}

void XChunkPool::GiveLocked(void* block) {
    Chunk* c = OwnerOf(block);
    const size_t slot = (static_cast<uint8*>(block) - kSlotHeader - c->slots) / fStride;
    c->FreeIndexes()[c->freeCount++] = static_cast<uint16>(slot);
    --fBlocksOut;
    if (c->freeCount == fPerChunk)
        Move(c, kEmpty);
    else if (c->list == kFull)
        Move(c, kPartial);
}

void XChunkPool::GiveBackExcessLocked(bool force) {
    const int64 now = NowMs();
    const int64 inUse = fChunks - fEmptyCount;
    const int64 start = fWindowStart.load(std::memory_order_relaxed);
    if (now - start >= fWindowMs) {
        // A window that passed without any pool traffic ends the previous peak too.
        fPreviousPeak = now - start >= 2 * fWindowMs ? inUse : fPeak;
        fPeak = inUse;
        fWindowStart.store(now, std::memory_order_relaxed);
    }
    const int64 peak = force ? 0 : std::max(fPeak, fPreviousPeak);
    const int64 keepEmpty = std::max<int64>(fMinKept, peak - inUse);
    while (fEmptyCount > keepEmpty && fEmpty != nullptr) {
        Chunk* c = fEmpty;
        fEmpty = c->next;
        if (fEmpty != nullptr) fEmpty->prev = nullptr;
        --fEmptyCount;
        --fChunks;
        ++fFreed;
        std::free(c);
    }
    fExcess.store(fEmptyCount > fMinKept, std::memory_order_relaxed);
}

void XChunkPool::Trim() {
    ThreadCache& cache = tCaches.caches[fIndex];
    if (cache.count > 0) GiveToPool(cache, 0);
    std::lock_guard<std::mutex> held(fLock);
    GiveBackExcessLocked(true);
}

void XChunkPool::TrimIfDue() {
    if (!fExcess.load(std::memory_order_relaxed)) return;
    if (NowMs() - fWindowStart.load(std::memory_order_relaxed) < fWindowMs) return;
    std::lock_guard<std::mutex> held(fLock);
    GiveBackExcessLocked(false);
}

void XChunkPool::TrimAll() {
    ForEachPool([](XChunkPool* pool) { pool->Trim(); });
}

void XChunkPool::TrimAllIfDue() {
    ForEachPool([](XChunkPool* pool) { pool->TrimIfDue(); });
}

XChunkPool::Stats XChunkPool::GetStats() {
    std::lock_guard<std::mutex> held(fLock);
    return Stats{fChunks, fEmptyCount, fMade, fFreed, fBlocksOut};
}

XChunkPool::Stats XChunkPool::AllStats() {
    Stats all{0, 0, 0, 0, 0};
    ForEachPool([&all](XChunkPool* pool) {
        const Stats s = pool->GetStats();
        all.chunks += s.chunks;
        all.emptyChunks += s.emptyChunks;
        all.chunksMade += s.chunksMade;
        all.chunksFreed += s.chunksFreed;
        all.blocksOut += s.blocksOut;
    });
    return all;
}

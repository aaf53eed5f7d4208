#include "core/XChunkPool.h"

#include "core/XLooper.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if TH_CHUNKPOOL_ASAN
#include <sanitizer/asan_interface.h>
#define TH_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define TH_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
// Reading the slot header, which stays poisoned, is the pool's own business.
#define TH_NO_ASAN __attribute__((no_sanitize_address, noinline))
#else
#define TH_POISON(block, size) ((void)(block), (void)(size))
#define TH_UNPOISON(block, size) ((void)(block), (void)(size))
#define TH_NO_ASAN
#endif

namespace {

int64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<XChunkPool::Clock> gClock{nullptr};

int64 NowMs() {
    const XChunkPool::Clock clock = gClock.load(std::memory_order_relaxed);
    return clock != nullptr ? clock() : SteadyMs();
}

// Heap calls left before they fail (tests); negative: no limit.
std::atomic<int64> gHeapCallsLeft{-1};

// The keep-window rule every trimming decision follows: milliseconds left of a window of
// windowMs that began at start, or 0 once it has passed. A clock set back (a test's clock
// replaced) counts as a window passed, so that nothing waits for the clock to catch up.
int64 MsLeftInWindow(int64 now, int64 start, int64 windowMs) {
    if (now < start) return 0;
    const int64 elapsed = now - start;
    return elapsed >= windowMs ? 0 : windowMs - elapsed;
}

// Bytes of chunks given back to the heap since the heap last returned its free memory to
// the system (Trim). Idle trimming never asks the heap for that, since its cost grows with
// the whole process's heap and cannot be cut short: a chunk's own pages go back to the system
// as the chunk goes (ReleaseChunkPages), at the cost of the chunk alone.
std::atomic<int64> gFreedBytes{0};
constexpr int64 kReleaseBytes = 1 << 20;

void NoteChunkFreed(int64 bytes) {
    gFreedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

// Returns the whole pages inside a chunk about to go back to the heap to the system, so that
// what a burst left behind leaves the process without trimming the heap. What the chunk held
// is of no more use; the heap finds zeros there when it hands the memory out again.
void ReleaseChunkPages(void* chunk, size_t bytes) {
    static const uintptr_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? uintptr_t(size) : uintptr_t(4096);
    }();
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(chunk) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(chunk) + bytes) & ~(page - 1);
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// Told when a pool's free path leaves it holding memory that idle trimming gives back.
std::atomic<void (*)()> gExcessListener{nullptr};

void TellIfTrimPending(bool excess) {
    if (!excess) return;
    if (void (*listener)() = gExcessListener.load(std::memory_order_acquire)) listener();
}

// Every pool made, for the threads' caches to find theirs by index; pools are never
// deleted, so the table keeps them reachable. Their storage is the process's own.
std::atomic<XChunkPool*> gPools[XChunkPool::kMostPools];
std::atomic<int> gPoolCount{0};

template <typename Use>
void ForEachPool(Use use) {
    const int n = std::min(gPoolCount.load(std::memory_order_relaxed), int(XChunkPool::kMostPools));
    for (int i = 0; i < n; ++i)
        if (XChunkPool* pool = gPools[i].load(std::memory_order_acquire)) use(pool);
}

}  // namespace

TH_NO_ASAN XChunkPool::Chunk* XChunkPool::OwnerOf(void* block) {
    return *reinterpret_cast<Chunk**>(static_cast<uint8*>(block) - kSlotHeader);
}

void XChunkPool::SetOwner(void* block, Chunk* chunk) {
    *reinterpret_cast<Chunk**>(static_cast<uint8*>(block) - kSlotHeader) = chunk;
    TH_POISON(static_cast<uint8*>(block) - kSlotHeader, kSlotHeader);
}

void* XChunkPool::HeapAlloc(size_t size) {
    int64 left = gHeapCallsLeft.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) return nullptr;
        if (gHeapCallsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
    }
    return std::malloc(size);
}

void XChunkPool::FailHeapAfter(int64 calls) {
    gHeapCallsLeft.store(calls < 0 ? -1 : calls, std::memory_order_relaxed);
}

void XChunkPool::SetClock(Clock clock) {
    gClock.store(clock, std::memory_order_relaxed);
}

int64 XChunkPool::Now() {
    return NowMs();
}

namespace {

// In the sanitizer build a block being freed is read first: a block that is free already
// is poisoned (or, from the heap, freed), and the sanitizer reports the second free here.
inline void CheckNotFree(void* block) {
#if TH_CHUNKPOOL_ASAN
    (void)*static_cast<volatile uint8*>(block);
#else
    (void)block;
#endif
}

}  // namespace

namespace {
enum { kPartial, kEmpty, kFull };
}

namespace {
enum CacheState { kFresh, kOpen, kClosed };
}

thread_local constinit XChunkPoolThreadCaches tChunkPoolCaches{};

namespace {

pthread_key_t gCacheKey;

bool CacheKeyMade() {
    static const bool made = pthread_key_create(&gCacheKey, &XChunkPoolThreadCaches::Close) == 0;
    return made;
}
}  // namespace

void XChunkPoolThreadCaches::Open() {
    // A thread whose caches cannot be handed back when it ends does without them.
    if (!CacheKeyMade() || pthread_setspecific(gCacheKey, &tChunkPoolCaches) != 0) {
        tChunkPoolCaches.state = kClosed;
        return;
    }
    for (XChunkPool::ThreadCache& cache : tChunkPoolCaches.caches) cache.limit = XChunkPool::kMostCached;
    tChunkPoolCaches.state = kOpen;
}

void XChunkPoolThreadCaches::Close(void*) {
    tChunkPoolCaches.state = kClosed;
    for (XChunkPool::ThreadCache& cache : tChunkPoolCaches.caches) cache.limit = 0;
    XChunkPool::HandBackThreadCaches();
}

namespace {
alignas(XChunkPool) unsigned char gPoolStorage[XChunkPool::kMostPools][sizeof(XChunkPool)];
}  // namespace

XChunkPool* XChunkPool::Make(const char* name, uint32 blockSize, uint32 blocksPerChunk, uint32 minKeptChunks,
                             int64 keepMs) {
    static const bool forkHandled = pthread_atfork(&LockAllForFork, &UnlockAllAfterFork, &UnlockAllInForkedChild) == 0;
    (void)forkHandled;
    const int index = gPoolCount.fetch_add(1);
    if (index >= kMostPools) return nullptr;
    auto* pool = new (gPoolStorage[index]) XChunkPool(name, blockSize, blocksPerChunk, minKeptChunks, keepMs, index);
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
    fStrideShift = uint32(std::countr_zero(fStride));
    const uint64 odd = fStride >> fStrideShift;
    uint64 inverse = odd;  // right in 3 bits; each step doubles the bits that are right
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    fStrideInverse = inverse;
    fWindowStart.store(NowMs(), std::memory_order_relaxed);
    std::memset(fName, 0, sizeof fName);
    if (name != nullptr) std::strncpy(fName, name, sizeof fName - 1);
}

void* XChunkPool::AllocSlow(size_t size) {
    ThreadCache& cache = tChunkPoolCaches.caches[fIndex];
    void* block = cache.count > 0 ? cache.blocks[--cache.count] : TakeFromPool(cache);
    if (block != nullptr) TH_UNPOISON(block, std::min<size_t>(size, fBlockSize));
    return block;
}

#if TH_CHUNKPOOL_ASAN
void* XChunkPool::QuarantineLocked(void* block) {
    fExcess.store(true, std::memory_order_relaxed);
    if (fQuarantined < kQuarantine) {
        fQuarantine[(fQuarantineHead + fQuarantined++) % kQuarantine] = block;
        return nullptr;
    }
    void* oldest = fQuarantine[fQuarantineHead];
    fQuarantine[fQuarantineHead] = block;
    fQuarantineHead = (fQuarantineHead + 1) % kQuarantine;
    return oldest;
}

void XChunkPool::FlushQuarantineLocked() {
    for (int32 i = 0; i < fQuarantined; ++i) GiveLocked(fQuarantine[(fQuarantineHead + i) % kQuarantine]);
    fQuarantineHead = 0;
    fQuarantined = 0;
}
#endif

void XChunkPool::FreeChecked(void* block) {
    if (block == nullptr) return;
    CheckNotFree(block);
    TH_POISON(block, fStride - kSlotHeader);
#if TH_CHUNKPOOL_ASAN
    {
        std::lock_guard<std::mutex> held(fLock);
        block = QuarantineLocked(block);
    }
    if (block == nullptr) return;
#endif
    ThreadCache& cache = tChunkPoolCaches.caches[fIndex];
    if (cache.count < cache.limit) {
        cache.blocks[cache.count++] = block;
        return;
    }
    FreeSlow(cache, block);
}

void XChunkPool::FreeSlow(ThreadCache& cache, void* block) {
    if (tChunkPoolCaches.state == kFresh) XChunkPoolThreadCaches::Open();
    if (tChunkPoolCaches.state == kOpen) {
        if (cache.count == kMostCached) GiveToPool(cache, kBatch);
        cache.blocks[cache.count++] = block;
        return;
    }
    {
        std::lock_guard<std::mutex> held(fLock);
        GiveLocked(block);
        GiveBackExcessLocked(false);
    }
    TellIfTrimPending(fExcess.load(std::memory_order_relaxed));
}

void* XChunkPool::AllocUnpooled(size_t size) {
    // At least one byte, so that the sanitizer build can look at a block being freed.
    auto* raw = static_cast<uint8*>(HeapAlloc(kSlotHeader + std::max<size_t>(size, 1)));
    if (raw == nullptr) return nullptr;
    SetOwner(raw + kSlotHeader, nullptr);
    return raw + kSlotHeader;
}

void XChunkPool::FreeAnyChecked(void* block) {
    if (block == nullptr) return;
    CheckNotFree(block);
    if (Chunk* c = OwnerOf(block)) {
        c->pool->Free(block);
    } else {
        TH_UNPOISON(static_cast<uint8*>(block) - kSlotHeader, kSlotHeader);
        std::free(static_cast<uint8*>(block) - kSlotHeader);
    }
}

void* XChunkPool::TakeFromPool(ThreadCache& cache) {
    if (tChunkPoolCaches.state == kFresh) XChunkPoolThreadCaches::Open();
    if (tChunkPoolCaches.state != kOpen) {
        void* block = nullptr;
        std::lock_guard<std::mutex> held(fLock);
        return TakeBatchLocked(&block, 1) == 1 ? block : nullptr;
    }
    std::lock_guard<std::mutex> held(fLock);
    if (Magazine* m = fMagazines) {
        fMagazines = m->next;
        std::memcpy(cache.blocks, m->blocks, sizeof m->blocks);
        m->next = fSpareMagazines;
        fSpareMagazines = m;
        fBlocksOut += kBatch;
        cache.count = kBatch;
    } else {
        cache.count = TakeBatchLocked(cache.blocks, kBatch);
    }
    return cache.count > 0 ? cache.blocks[--cache.count] : nullptr;
}

void XChunkPool::GiveToPool(ThreadCache& cache, int32 keep) {
    // The cache keeps the blocks freed last (still in the processor's caches) and hands
    // back the older ones.
    const int32 give = cache.count - std::min(cache.count, keep);
    {
        std::lock_guard<std::mutex> held(fLock);
        // Whole batches go to the depot as they are, the rest back to their chunks.
        int32 i = 0;
        while (give - i >= kBatch && StoreMagazineLocked(cache.blocks + i)) i += kBatch;
        for (; i < give; ++i) GiveLocked(cache.blocks[i]);
        GiveBackExcessLocked(false);
    }
    std::memmove(cache.blocks, cache.blocks + give, sizeof(void*) * size_t(cache.count - give));
    cache.count -= give;
    TellIfTrimPending(fExcess.load(std::memory_order_relaxed));
}

bool XChunkPool::StoreMagazineLocked(void* const* blocks) {
    Magazine* m = fSpareMagazines;
    if (m != nullptr)
        fSpareMagazines = m->next;
    else if ((m = static_cast<Magazine*>(std::malloc(sizeof(Magazine)))) == nullptr)
        return false;
    std::memcpy(m->blocks, blocks, sizeof m->blocks);
    m->next = fMagazines;
    fMagazines = m;
    fBlocksOut -= kBatch;  // they are the pool's again
    return true;
}

void XChunkPool::FlushMagazinesLocked() {
    while (Magazine* m = fMagazines) {
        fMagazines = m->next;
        fBlocksOut += kBatch;  // GiveLocked counts each back in
        for (void* block : m->blocks) GiveLocked(block);
        std::free(m);
    }
    while (Magazine* m = fSpareMagazines) {
        fSpareMagazines = m->next;
        std::free(m);
    }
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
    auto* c = static_cast<Chunk*>(HeapAlloc(header + size_t(fPerChunk) * fStride));
    if (c == nullptr) return nullptr;
    c->pool = this;
    c->slots = reinterpret_cast<uint8*>(c) + header;
    uint16* free = c->FreeIndexes();
    // Handed out from the top: in address order.
    for (uint32 i = 0; i < fPerChunk; ++i) {
        free[i] = static_cast<uint16>(fPerChunk - 1 - i);
        *reinterpret_cast<Chunk**>(c->slots + size_t(i) * fStride) = c;
    }
    TH_POISON(c->slots, size_t(fPerChunk) * fStride);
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
    const uint64 offset = uint64(static_cast<uint8*>(block) - kSlotHeader - c->slots);
    const size_t slot = size_t((offset >> fStrideShift) * fStrideInverse);
    c->FreeIndexes()[c->freeCount++] = static_cast<uint16>(slot);
    --fBlocksOut;
    if (c->freeCount == fPerChunk)
        Move(c, kEmpty);
    else if (c->list == kFull)
        Move(c, kPartial);
}

void XChunkPool::GiveBackExcessLocked(bool force) {
    const int64 now = NowMs();
    const int64 start = fWindowStart.load(std::memory_order_relaxed);
    const bool windowPassed = MsLeftInWindow(now, start, fWindowMs) == 0;
    if (force || windowPassed) {
#if TH_CHUNKPOOL_ASAN
        // Blocks held back go back to their chunks with every window.
        FlushQuarantineLocked();
#endif
        // So do magazines, so that the chunks a burst left empty can go.
        FlushMagazinesLocked();
    }
    const int64 inUse = fChunks - fEmptyCount;
    if (windowPassed) {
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
        TH_UNPOISON(c->slots, size_t(fPerChunk) * fStride);
        const size_t bytes = size_t(c->slots - reinterpret_cast<uint8*>(c)) + size_t(fPerChunk) * fStride;
        NoteChunkFreed(int64(bytes));
        ReleaseChunkPages(c, bytes);
        std::free(c);
    }
#if TH_CHUNKPOOL_ASAN
    // Blocks held back count as excess, so that an idle thread hands them back too.
    fExcess.store(fEmptyCount > fMinKept || fQuarantined > 0 || fMagazines != nullptr, std::memory_order_relaxed);
#else
    fExcess.store(fEmptyCount > fMinKept || fMagazines != nullptr, std::memory_order_relaxed);
#endif
}

bool XChunkPool::HandBackOwnCache() {
    ThreadCache& cache = tChunkPoolCaches.caches[fIndex];
    if (cache.count == 0) return false;
    GiveToPool(cache, 0);
    return true;
}

void XChunkPool::Trim() {
    HandBackOwnCache();
    {
        std::lock_guard<std::mutex> held(fLock);
        GiveBackExcessLocked(true);
    }
    // Whatever the window, the heap returns what the pools gave it.
    if (gFreedBytes.exchange(0, std::memory_order_relaxed) >= kReleaseBytes) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
}

void XChunkPool::TrimIfDue() {
    if (!fExcess.load(std::memory_order_relaxed)) return;
    if (MsLeftInWindow(NowMs(), fWindowStart.load(std::memory_order_relaxed), fWindowMs) > 0) return;
    // The calling thread's own cache goes back too, so that an idle thread's few blocks do
    // not hold chunks that are otherwise empty.
    if (HandBackOwnCache()) return;
    std::lock_guard<std::mutex> held(fLock);
    GiveBackExcessLocked(false);
}

int64 XChunkPool::MsUntilTrimDue() {
    const int64 now = NowMs();
    int64 soonest = -1;
    ForEachPool([&](XChunkPool* pool) {
        if (!pool->fExcess.load(std::memory_order_relaxed)) return;
        const int64 due = std::max<int64>(
            1, MsLeftInWindow(now, pool->fWindowStart.load(std::memory_order_relaxed), pool->fWindowMs));
        if (soonest < 0 || due < soonest) soonest = due;
    });
    return soonest;
}

void XChunkPool::TrimAll() {
    ForEachPool([](XChunkPool* pool) { pool->Trim(); });
}

void XChunkPool::HandBackThreadCaches() {
    ForEachPool([](XChunkPool* pool) { pool->HandBackOwnCache(); });
}

void XChunkPool::TrimAllIfDue() {
    ForEachPool([](XChunkPool* pool) { pool->TrimIfDue(); });
}

void XChunkPool::SetExcessListener(void (*listener)()) {
    gExcessListener.store(listener, std::memory_order_release);
}

namespace {
// The pools' trimming is the loopers' idle work: done once a round leaves a port empty, and
// woken for when a free leaves memory to give back.
const XLooperIdleWork kPoolsIdleWork{&XChunkPool::MsUntilTrimDue, &XChunkPool::TrimAllIfDue,
                                     &XChunkPool::SetExcessListener};
[[maybe_unused]] const bool gPoolsIdleWorkSet = (XLooper::SetIdleWork(&kPoolsIdleWork), true);
// A looper thread hands its caches back as it ends, so that whoever waited for its end finds
// the blocks in the pools.
[[maybe_unused]] const bool gPoolsThreadEndWorkSet =
    (XLooper::SetThreadEndWork(&XChunkPool::HandBackThreadCaches), true);
}  // namespace

// A child forked while other threads hold a pool's lock would wait for it for ever: every
// pool's lock is held across fork, so that both sides begin with the pools whole and free.
// (Blocks in the other threads' caches stay out in the child, which has no such threads.)
// Threads may fork at the same time: each forking thread records the locks it holds in a
// mask of its own, which its parent and child handlers read (the child's one thread is the
// forking thread's copy).
namespace {
// The pools whose locks the forking thread holds, by index (a pool made meanwhile is not).
thread_local constinit uint32 tLockedForFork = 0;
}  // namespace

void XChunkPool::LockAllForFork() {
    uint32 locked = 0;
    ForEachPool([&locked](XChunkPool* pool) {
        pool->fLock.lock();
        locked |= 1u << pool->fIndex;
    });
    tLockedForFork = locked;
}

void XChunkPool::UnlockAllAfterFork() {
    const uint32 locked = tLockedForFork;
    tLockedForFork = 0;
    for (int i = kMostPools - 1; i >= 0; --i)
        if (locked & (1u << i)) gPools[i].load(std::memory_order_acquire)->fLock.unlock();
}

void XChunkPool::UnlockAllInForkedChild() {
    // The child has none of the parent's other threads: nothing in it waits to be woken for
    // trimming, and the listener would reach locks (the loopers') that those threads may have
    // held at the fork. The child's pools trim when the child trims them.
    gExcessListener.store(nullptr, std::memory_order_release);
    UnlockAllAfterFork();
}

XChunkPool::Stats XChunkPool::GetStats() {
    std::lock_guard<std::mutex> held(fLock);
#if TH_CHUNKPOOL_ASAN
    return Stats{fChunks, fEmptyCount, fMade, fFreed, fBlocksOut - fQuarantined};
#else
    return Stats{fChunks, fEmptyCount, fMade, fFreed, fBlocksOut};
#endif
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

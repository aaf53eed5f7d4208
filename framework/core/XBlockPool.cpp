#include "core/XBlockPool.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/XBuffer.h"
#include "core/XThreads.h"

// The list of a pool's chunks: it must not take its storage from the pools it serves.
class XChunkList : public XBuffer {
public:
    bool UsePools() const override { return false; }
};

namespace {
constexpr uint32 kLinkSize = sizeof(void*);
// A chunk within 512 KB of 4 GB is refused.
constexpr uint64 kLargestChunk = 0xFFFFFFFFull - 512ull * 1024ull;
// Guards the creation of shared pools; constant-initialised, so usable before main.
std::mutex gSharedMutex;
}  // namespace

XBlockPool::XBlockPool(uint32 blockSize, uint32 blocksPerChunk, uint32 limit, const char* name)
    : references_(1),
      blockSize_(blockSize),
      blocksPerChunk_(blocksPerChunk),
      limit_(limit),
      freeList_(nullptr),
      chunks_(nullptr),
      live_(0) {
    // Rounded to whole pointers: a free block holds the link to the next one.
    uint32 stride = (blockSize + kLinkSize - 1) / kLinkSize * kLinkSize;
    stride_ = stride < kLinkSize ? kLinkSize : stride;
    std::memset(name_, 0, sizeof name_);
    if (name) std::strncpy(name_, name, sizeof name_ - 1);
}

XBlockPool::~XBlockPool() {
    if (chunks_) {
        int32 cursor = 0;
        while (void* chunk = chunks_->NextPointer(cursor)) std::free(chunk);
        delete chunks_;
        chunks_ = nullptr;
    }
    freeList_ = nullptr;
}

XBlockPool* XBlockPool::Create(uint32 blockSize, uint32 blocksPerChunk, uint32 limit) {
    return new XBlockPool(blockSize, blocksPerChunk, limit, "");
}

XBlockPool* XBlockPool::Shared(std::atomic<XBlockPool*>& slot, uint32 blockSize, uint32 blocksPerChunk) {
    XBlockPool* pool = slot.load(std::memory_order_acquire);
    if (pool) return pool;
    std::lock_guard<std::mutex> lock(gSharedMutex);
    pool = slot.load(std::memory_order_relaxed);
    if (!pool) {
        pool = Create(blockSize, blocksPerChunk, 0);
        slot.store(pool, std::memory_order_release);
    }
    return pool;
}

void* XBlockPool::Alloc(uint32 size) {
    if (size != blockSize_) return std::malloc(size ? size : 1);

    // The pool's own lock, called directly: Alloc and Free are the hot path.
    struct Hold {
        XBlockPool* pool;
        explicit Hold(XBlockPool* p) : pool(p) { pool->XLocker::Lock(); }
        ~Hold() { pool->XLocker::Unlock(); }
    } hold(this);
    if (freeList_) {
        FreeBlock* block = freeList_;
        freeList_ = block->next;
        block->next = nullptr;
        ++live_;
        return block;
    }
    if (limit_ != 0 && uint64(live_) * stride_ >= limit_) return nullptr;

    uint64 chunkSize = uint64(blocksPerChunk_) * stride_;
    if (chunkSize == 0 || chunkSize > kLargestChunk) return nullptr;
    uint8* chunk = static_cast<uint8*>(std::calloc(1, chunkSize));
    if (!chunk) return nullptr;
    if (!chunks_) chunks_ = new (std::nothrow) XChunkList();
    if (!chunks_ || chunks_->InsertPointer(-1, chunk) != kXOk) {
        std::free(chunk);
        return nullptr;
    }
    // Block 0 is the answer; blocks 1 .. n-1 become the free list in address order.
    FreeBlock* next = nullptr;
    for (uint32 i = blocksPerChunk_; i-- > 1;) {
        FreeBlock* block = reinterpret_cast<FreeBlock*>(chunk + uint64(i) * stride_);
        block->next = next;
        next = block;
    }
    freeList_ = next;
    ++live_;
    return chunk;
}

void XBlockPool::Free(void* block, uint32 size) {
    if (!block) return;
    if (size != blockSize_) {
        std::free(block);
        return;
    }
    if (IsQuitting()) return;
    XLocker::Lock();
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = freeList_;
    freeList_ = b;
    --live_;
    XLocker::Unlock();
}

int32 XBlockPool::AddReference() {
    XAutolock lock(this);
    return ++references_;
}

int32 XBlockPool::ReleaseReference() {
    XAutolock lock(this);
    return --references_;
}

int32 XBlockPool::ChunkCount() const {
    return chunks_ ? chunks_->PointerCount() : 0;
}

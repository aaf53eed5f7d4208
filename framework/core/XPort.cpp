#include "core/XPort.h"

#include "core/XChunkPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

namespace {

struct Block {
    Block* next;
    // The data's length, and in the top bit whether a message's own flattening filled it
    // (WritePortFlattened). One word, so that a new block's header is written without
    // first reading the memory it goes to.
    uint32 lengthAndKind;
    int32 code;
    static constexpr uint32 kFlattened = 0x80000000u;
    int32 Length() const { return static_cast<int32>(lengthAndKind & ~kFlattened); }
    bool Flattened() const { return (lengthAndKind & kFlattened) != 0; }
    // data follows
    uint8* Data() { return reinterpret_cast<uint8*>(this + 1); }
};

// Blocks come from three pools shared by every port and thread, by their whole size (the
// reader's room of a message's block, the header and the data): writers take them, readers
// give them back, and the pools grow and shrink by whole chunks, so that a port makes no
// heap call per block at any depth. Larger blocks come from the heap, and so do all blocks
// when the process has no pool left to give (the pools are null then).
constexpr uint32 kSmallBlock = 112;    // bytes of one field or two small ones
constexpr uint32 kMessageBlock = 176;  // a message of a few small fields, with the reader's room
constexpr uint32 kLargeBlock = 352;    // data of up to 248 bytes, with the reader's room

XChunkPool* SmallBlocks() {
    static XChunkPool* pool = XChunkPool::Make("port blocks 112", kSmallBlock, 512, 4);
    return pool;
}
XChunkPool* MessageBlocks() {
    static XChunkPool* pool = XChunkPool::Make("port blocks 176", kMessageBlock, 512, 4);
    return pool;
}
XChunkPool* LargeBlocks() {
    static XChunkPool* pool = XChunkPool::Make("port blocks 352", kLargeBlock, 256, 4);
    return pool;
}

// Where a block's storage begins: the reader's room of a message's block lies before its
// header.
inline void* StorageOf(Block* b) {
    return b->Flattened() ? reinterpret_cast<uint8*>(b) - kXPortReaderRoom : static_cast<void*>(b);
}

// How often a reader of a busy port looks for the next block before it sleeps (a few
// microseconds).
constexpr int kBusySpins = 256;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Gives a block back to its pool, or to the heap.
void FreeBlock(Block* b) {
    XChunkPool::FreeAny(StorageOf(b));
}

// Frees a block taken off a queue once its reader is done with it, also when the reader
// throws.
struct FreeWhenDone {
    Block* block;
    ~FreeWhenDone() { FreeBlock(block); }
};

}  // namespace

// A port record. The waiting blocks form one queue, oldest first, linked through their
// next fields: a writer, without a lock, swaps its block in as the newest and then links
// the block it displaced to it; a reader, under the readers' lock, takes the oldest and
// follows its link. Each block is thus touched once by its writer and once by its reader,
// however many wait. The queue always keeps one node: when the reader takes the last block
// it queues the record's own stub block behind it, which no reader ever hands out. Only a
// reader that finds nothing takes the wait lock. A port deleted meanwhile stays a valid
// object for its writers and waiting readers: they hold a handle, and records are never
// freed (see FreeRecords).
struct XPortRecord {
    // What writers change, what readers change and what both only read lie on cache lines
    // of their own, so that busy writers do not slow down everyone else's reads.
    char name[32];
    int32 id = 0;
    int32 capacity = 0;
    std::atomic<bool> deleted{false};

    // The one word that writers change: the newest block of the queue (the stub when the
    // reader has taken the last one).
    alignas(64) std::atomic<Block*> newest{&stub};

    alignas(64) std::atomic<int32> waiters{0};
    std::mutex waitLock;
    std::condition_variable signal;

    alignas(64) std::mutex readLock;  // guards oldest (which it alone changes) and the stub
    // The oldest node of the queue: the next block to read, or the stub. Readable without
    // the lock.
    std::atomic<Block*> oldest{&stub};
    Block stub{nullptr, 0, 0};
    // Whether the last reader found a block: then the next one is likely on its way.
    std::atomic<bool> busy{false};
    // A wake without a block (WakePort): the next reader that would wait answers at once.
    std::atomic<bool> nudged{false};
    // Where the drains under way end, under the readers' lock. A drain ends with the node
    // that was the newest when it began, whoever takes it off the queue: its end waits here
    // until a reader passes that node, and the drain is over once drainsEnded reaches its
    // id. A later drain ends at the same node or behind it, so the ends wait in queue order,
    // the next to be passed first, and a node holds at most one (the latest id).
    struct DrainEnd {
        Block* node;
        uint64 id;
    };
    static constexpr int32 kMostDrainEnds = kXPortDrainsKeptApart;
    DrainEnd drainEnds[kMostDrainEnds];
    int32 drainEndCount = 0;
    uint64 drainsBegun = 0;
    uint64 drainsEnded = 0;

    XPortRecord() = default;
    XPortRecord(const XPortRecord&) = delete;
    XPortRecord& operator=(const XPortRecord&) = delete;

    // Whether a block waits; without a lock. Only the stub in the queue means none.
    bool Waiting() const {
        return newest.load(std::memory_order_seq_cst) != &stub || oldest.load(std::memory_order_seq_cst) != &stub;
    }
    static Block* NextOf(Block* b) { return std::atomic_ref<Block*>(b->next).load(std::memory_order_acquire); }
    // Whether a block that its writer has linked waits, read on the readers' lines alone: a
    // reader may look at it over and over without taking the writers' line from them (a
    // block still being linked shows a moment later, and Waiting sees it at once).
    bool LinkedWaiting() {
        Block* o = oldest.load(std::memory_order_acquire);
        return o != &stub || NextOf(&stub) != nullptr;
    }
    // The block after b, once the writer that displaced b as the newest has linked it.
    static Block* AwaitNext(Block* b) {
        Block* n = NextOf(b);
        for (int spins = 0; n == nullptr; ++spins) {
            if (spins > 64) std::this_thread::yield();
            n = NextOf(b);
        }
        return n;
    }
    // Swaps b in as the newest block and links the one it displaced to it; answers that one.
    Block* Append(Block* b) {
        std::atomic_ref<Block*>(b->next).store(nullptr, std::memory_order_relaxed);
        Block* before = newest.exchange(b, std::memory_order_seq_cst);
        std::atomic_ref<Block*>(before->next).store(b, std::memory_order_release);
        return before;
    }
    // Under the readers' lock: the id of a drain that begins now, ending with the newest
    // node; 0 when nothing waits.
    uint64 BeginDrain() {
        Block* end = newest.load(std::memory_order_acquire);
        if (end == &stub && oldest.load(std::memory_order_relaxed) == &stub) return 0;
        const uint64 id = ++drainsBegun;
        if (drainEndCount > 0 && drainEnds[drainEndCount - 1].node == end)
            drainEnds[drainEndCount - 1].id = id;
        else if (drainEndCount < kMostDrainEnds)
            drainEnds[drainEndCount++] = DrainEnd{end, id};
        else
            // Drains nested deeper than that: the latest ones end together, at the newest end.
            drainEnds[drainEndCount - 1] = DrainEnd{end, id};
        return id;
    }
    // Under the readers' lock: whether the drain of that id has blocks left to take.
    bool DrainOwes(uint64 id) const { return static_cast<int64>(id - drainsEnded) > 0; }
    // Under the readers' lock: node leaves the queue (or, the stub, stands first in it, with
    // nothing before it left to take).
    void Passed(Block* node) {
        if (drainEndCount == 0 || drainEnds[0].node != node) return;
        drainsEnded = drainEnds[0].id;
        --drainEndCount;
        std::memmove(drainEnds, drainEnds + 1, sizeof(DrainEnd) * size_t(drainEndCount));
    }
    // Under the readers' lock: takes the oldest block off the queue, or answers null. The
    // block behind it is fetched meanwhile, for the next read. Inline for the usual case: a
    // block with another behind it.
    [[gnu::always_inline]] Block* Unlink() {
        Block* b = oldest.load(std::memory_order_relaxed);
        if (b != &stub) [[likely]] {
            if (Block* n = NextOf(b)) [[likely]]
                return Detach(b, n);
        }
        return UnlinkAtEnds(b);
    }
    // Unlink's other cases, for b the oldest node: the stub first in line, or the newest
    // block, which the stub goes behind.
    [[gnu::noinline]] Block* UnlinkAtEnds(Block* b) {
        if (b == &stub) {
            Passed(&stub);
            Block* n = NextOf(b);
            if (n == nullptr) {
                if (newest.load(std::memory_order_seq_cst) == &stub) return nullptr;
                n = AwaitNext(b);  // a writer has swapped its block in and is linking it
            }
            b = n;
        }
        Block* n = NextOf(b);
        if (n == nullptr) {
            // b is the newest, unless a writer is linking its block behind it; otherwise the
            // stub goes behind it, so that the queue never runs empty of nodes.
            if (newest.load(std::memory_order_seq_cst) == b) Append(&stub);
            n = AwaitNext(b);
        }
        return Detach(b, n);
    }
    // Takes b, the oldest block, off the queue; n is the node behind it.
    [[gnu::always_inline]] Block* Detach(Block* b, Block* n) {
        // The next block, and the reader's room before it, which a message's block keeps for
        // the message read from it (only prefetched: for other blocks it is some other memory).
        __builtin_prefetch(n);
        __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
        __builtin_prefetch(reinterpret_cast<const char*>(n) - kXPortReaderRoom, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(n) - kXPortReaderRoom + 64, 1);
        // Only readers change oldest, under the readers' lock, and a reader that sleeps is
        // woken through the wait lock: no fence is needed here, once per block.
        oldest.store(n, std::memory_order_release);
        b->next = nullptr;
        Passed(b);
        return b;
    }
    // Under the readers' lock: the number of blocks waiting.
    int32 CountLocked() {
        int32 n = 0;
        for (Block* b = oldest.load(std::memory_order_relaxed);; b = AwaitNext(b)) {
            if (b != &stub) ++n;
            if (b == newest.load(std::memory_order_seq_cst)) return n;
        }
    }
    // Writers never retry: each swaps its block in as the newest and then links the block it
    // displaced to it, which a reader arriving meanwhile waits for.
    void Push(Block* b) {
        Block* before = Append(b);
        // Only the writer that finds the queue holding nothing but the stub wakes a reader
        // (the blocks written behind its block are read with it, and a reader that leaves
        // blocks behind passes the wake on: WakeAnotherReader). A reader counts itself as
        // waiting before it looks for blocks for the last time, so either it sees this block
        // or this writer sees it waiting.
        if (before == &stub && waiters.load(std::memory_order_seq_cst) > 0) Wake();
    }
    void Wake() {
        { std::lock_guard<std::mutex> held(waitLock); }
        signal.notify_one();
    }
    // After a reader has taken one block: blocks that are left wake one more waiting reader.
    void WakeAnotherReader() {
        if (waiters.load(std::memory_order_seq_cst) > 0 && Waiting()) Wake();
    }
    // A block with room for length bytes (and, for a message's own flattening, the reader's
    // room before it): one of the pools, or one of its own for a large message.
    static Block* NewBlock(int32 code, int32 length, bool flattened) {
        const uint32 reserve = flattened ? kXPortReaderRoom : 0;
        const uint64 size = uint64(reserve) + sizeof(Block) + static_cast<uint32>(length);
        void* storage = size <= kSmallBlock     ? XChunkPool::AllocIn(SmallBlocks(), size_t(size))
                        : size <= kMessageBlock ? XChunkPool::AllocIn(MessageBlocks(), size_t(size))
                        : size <= kLargeBlock   ? XChunkPool::AllocIn(LargeBlocks(), size_t(size))
                                                : XChunkPool::AllocUnpooled(size_t(size));
        if (storage == nullptr) return nullptr;
        Block* b = reinterpret_cast<Block*>(static_cast<uint8*>(storage) + reserve);
        *b = Block{nullptr, static_cast<uint32>(length) | (flattened ? Block::kFlattened : 0u), code};
        return b;
    }
    // A block that a reader is done with.
    static void Release(Block* b) { FreeBlock(b); }
    // Marks the port gone, frees its blocks and wakes its readers.
    void MarkDeleted() {
        deleted.store(true);
        {
            std::lock_guard<std::mutex> held(readLock);
            while (Block* b = Unlink()) FreeBlock(b);
        }
        std::lock_guard<std::mutex> held(waitLock);
        signal.notify_all();
    }
    // Once the last handle has gone: frees the blocks written while the port was being
    // deleted and leaves the queue holding only the stub, for the record's next port.
    void Clear() {
        for (Block* b = oldest.load(std::memory_order_relaxed); b != nullptr;) {
            Block* n = NextOf(b);
            if (b != &stub) FreeBlock(b);
            b = n;
        }
        std::atomic_ref<Block*>(stub.next).store(nullptr, std::memory_order_relaxed);
        oldest.store(&stub, std::memory_order_relaxed);
        newest.store(&stub, std::memory_order_relaxed);
        busy.store(false, std::memory_order_relaxed);
        nudged.store(false, std::memory_order_relaxed);
        drainEndCount = 0;
    }
};

namespace {

using Port = XPortRecord;

struct Registry {
    // Guards the table and the id counter only; lookups share it.
    std::shared_mutex lock;
    std::unordered_map<int32, std::shared_ptr<Port>> ports;
    int32 nextId = 1;
    // The one lock of every port operation that ports shared before each had its own;
    // taken only while sharedLocking is on.
    std::mutex sharedLock;
    std::atomic<bool> sharedLocking{false};
};

// Port records are never given back to the heap: the record of a port whose last handle
// has gone waits on this list for the next port. A writer that has queued its block may
// still look at its port's waiting readers after the reader has read the block and let the
// port go (a looper that posts to itself and quits): with records kept, that look stays
// harmless, and no writer pays for a reference of its own on a line that every writer
// changes.
struct FreeRecords {
    std::mutex lock;
    std::vector<Port*> records;
};

FreeRecords& TheFreeRecords() {
    static FreeRecords* list = new FreeRecords;  // never destroyed, like the records
    return *list;
}

void RecycleRecord(Port* p) {
    p->Clear();
    FreeRecords& f = TheFreeRecords();
    std::lock_guard<std::mutex> held(f.lock);
    try {
        f.records.push_back(p);
    } catch (const std::bad_alloc&) {
        // Kept out of the list, the record is simply not used again.
    }
}

std::shared_ptr<Port> NewRecord() {
    Port* p = nullptr;
    {
        FreeRecords& f = TheFreeRecords();
        std::lock_guard<std::mutex> held(f.lock);
        if (!f.records.empty()) {
            p = f.records.back();
            f.records.pop_back();
        }
    }
    if (p == nullptr) p = new (std::nothrow) Port;
    if (p == nullptr) return nullptr;
    p->deleted.store(false);
    try {
        return std::shared_ptr<Port>(p, &RecycleRecord);
    } catch (const std::bad_alloc&) {
        RecycleRecord(p);
        return nullptr;
    }
}

[[gnu::always_inline]] inline Registry& TheRegistry() {
    // Never destroyed: messages owing replies may still be written while global objects
    // are destroyed.
    static Registry* registry = new Registry;
    return *registry;
}

// The port of an id, or null.
std::shared_ptr<Port> Find(Registry& r, int32 id) {
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto it = r.ports.find(id);
    return it == r.ports.end() ? nullptr : it->second;
}

// Holds the shared lock of every port while sharedLocking is on; nothing otherwise.
std::unique_lock<std::mutex> SharedLockIfOn(Registry& r) {
    if (!r.sharedLocking.load(std::memory_order_relaxed)) return {};
    return std::unique_lock<std::mutex>(r.sharedLock);
}

// Waits up to timeout for the port's oldest block and takes it off the queue; null when
// the port is deleted meanwhile or stays empty. A reader looks at the FIFO before it
// waits, so blocks beyond the capacity are read in order all the same.
Block* TakeBlock(Port* p, uint32 timeout) {
    Registry& r = TheRegistry();
    std::chrono::steady_clock::time_point deadline;
    if (timeout != 0 && timeout != platform::kInfinite)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        // A reader that must not wait and finds nothing written (a looper's round, most of
        // the time) answers without taking any lock.
        if (timeout == 0 && !p->LinkedWaiting() && !r.sharedLocking.load(std::memory_order_relaxed)) return nullptr;
        {
            std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
            std::lock_guard<std::mutex> held(p->readLock);
            if (p->deleted.load()) return nullptr;
            if (Block* b = p->Unlink()) {
                p->busy.store(true, std::memory_order_relaxed);
                p->WakeAnotherReader();
                return b;
            }
        }
        if (timeout == 0) return nullptr;
        if (p->nudged.exchange(false, std::memory_order_acq_rel)) return nullptr;
        // A reader of a busy port looks again for a moment before it sleeps: the next
        // block is most likely on its way, and a sleeping reader costs its writer a wake.
        if (p->busy.exchange(false, std::memory_order_relaxed)) {
            for (int i = 0; i < kBusySpins && !p->LinkedWaiting() && !p->deleted.load(std::memory_order_relaxed); ++i)
                CpuRelax();
            if (p->Waiting()) continue;
        }
        std::unique_lock<std::mutex> held(p->waitLock);
        p->waiters.fetch_add(1, std::memory_order_seq_cst);
        auto ready = [p] { return p->deleted.load() || p->Waiting() || p->nudged.load(); };
        bool woken = true;
        if (timeout == platform::kInfinite)
            p->signal.wait(held, ready);
        else
            woken = p->signal.wait_until(held, deadline, ready);
        p->waiters.fetch_sub(1, std::memory_order_relaxed);
        if (!woken || p->deleted.load()) return nullptr;
        // Another reader may have taken the block meanwhile, or a wake without a block came
        // (taken on the next pass, after the blocks): look again.
    }
}

// Queues a filled block; -1 when the port is deleted (the block is freed then). A block
// pushed while the port is being deleted is freed with the record.
inline int32 Queue(Port* p, Block* b) {
    if (p->deleted.load()) {
        p->Release(b);
        return -1;
    }
    p->Push(b);
    return 0;
}

// Makes a block of length bytes for the port, fills it with fill(data, context) and queues
// it; -1 when the port is deleted, memory runs out or fill refuses.
int32 Post(Port* p, int32 code, int32 length, bool (*fill)(void*, void*), void* context, bool flattened) {
    if (p->deleted.load(std::memory_order_relaxed)) return -1;
    Block* b = p->NewBlock(code, length, flattened);
    if (b == nullptr) return -1;
    if (fill != nullptr && !fill(b->Data(), context)) {
        p->Release(b);
        return -1;
    }
    Registry& r = TheRegistry();
    if (r.sharedLocking.load(std::memory_order_relaxed)) [[unlikely]] {
        // As ports did before: the writer looks its port up again under the one lock.
        std::lock_guard<std::mutex> shared(r.sharedLock);
        {
            std::shared_lock<std::shared_mutex> guard(r.lock);
            r.ports.find(p->id);
        }
        return Queue(p, b);
    }
    return Queue(p, b);
}

// The port of an id for one operation; as ports did before, the table is read under the
// one shared lock when that is on.
std::shared_ptr<Port> FindForUse(int32 id) {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    return Find(r, id);
}

int32 CopyOut(Port* p, Block* b, int32* code, std::vector<uint8>& buffer, int32* length) {
    if (code != nullptr) *code = b->code;
    if (length != nullptr) *length = b->Length();
    if (buffer.size() < static_cast<size_t>(b->Length())) {
        try {
            buffer.resize(static_cast<size_t>(b->Length()));
        } catch (const std::bad_alloc&) {
            p->Release(b);
            return -1;
        }
    }
    if (b->Length() > 0) std::memcpy(buffer.data(), b->Data(), static_cast<size_t>(b->Length()));
    p->Release(b);
    return 0;
}

struct CopySource {
    const void* data;
    size_t length;
};

bool CopyIn(void* to, void* context) {
    const CopySource* from = static_cast<const CopySource*>(context);
    if (from->length > 0) std::memcpy(to, from->data, from->length);
    return true;
}

}  // namespace

int32 CreatePort(const char* name, int32 capacity) {
    std::shared_ptr<Port> port = NewRecord();
    if (!port) return -1;
    std::memset(port->name, 0, sizeof(port->name));
    if (name != nullptr) std::strncpy(port->name, name, sizeof(port->name) - 1);
    port->capacity = capacity;
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    std::lock_guard<std::shared_mutex> guard(r.lock);
    port->id = r.nextId++;
    try {
        r.ports.emplace(port->id, port);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return port->id;
}

int32 DeletePort(int32 id) {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    std::shared_ptr<Port> gone;
    {
        std::lock_guard<std::shared_mutex> guard(r.lock);
        auto it = r.ports.find(id);
        if (it == r.ports.end()) return -1;
        gone = std::move(it->second);
        r.ports.erase(it);
    }
    gone->MarkDeleted();
    return 0;
}

XPortHandle FindPort(int32 id) {
    return Find(TheRegistry(), id);
}

int32 WritePort(int32 id, int32 code, const void* data, int32 length, int32 /*timeout*/) {
    if (data == nullptr || length < 0) length = 0;
    CopySource source{data, static_cast<size_t>(length)};
    const std::shared_ptr<Port> port = FindForUse(id);
    return port ? Post(port.get(), code, length, &CopyIn, &source, false) : -1;
}

namespace {

// A block that fill fills, written to the port of an id or to a held one; flattened marks a
// message's own flattening.
int32 WriteFilled(int32 id, int32 code, int32 length, bool (*fill)(void*, void*), void* context, bool flattened) {
    if (length < 0) return -1;
    const std::shared_ptr<Port> port = FindForUse(id);
    return port ? Post(port.get(), code, length, fill, context, flattened) : -1;
}

int32 WriteFilled(const XPortHandle& port, int32 code, int32 length, bool (*fill)(void*, void*), void* context,
                  bool flattened) {
    if (length < 0 || !port) return -1;
    // The caller's handle may belong to the reader (a looper posting to itself from another
    // thread): once the block is queued, the reader may read it and let the port go while
    // this writer still looks at the record, which is why records are never freed.
    return Post(port.get(), code, length, fill, context, flattened);
}

}  // namespace

int32 WritePortWith(int32 id, int32 code, int32 length, bool (*fill)(void*, void*), void* context) {
    return WriteFilled(id, code, length, fill, context, false);
}

int32 WritePortWith(const XPortHandle& port, int32 code, int32 length, bool (*fill)(void*, void*), void* context) {
    return WriteFilled(port, code, length, fill, context, false);
}

int32 WritePortFlattened(int32 id, int32 code, int32 length, bool (*fill)(void*, void*), void* context) {
    return WriteFilled(id, code, length, fill, context, true);
}

int32 WritePortFlattened(const XPortHandle& port, int32 code, int32 length, bool (*fill)(void*, void*), void* context) {
    return WriteFilled(port, code, length, fill, context, true);
}

int32 ReadPort(int32 id, int32* code, void* buffer, int32 bufferSize, uint32 timeout) {
    const std::shared_ptr<Port> port = FindForUse(id);
    if (!port) return -1;
    Block* b = TakeBlock(port.get(), timeout);
    if (b == nullptr) return -1;
    if (code != nullptr) *code = b->code;
    if (buffer != nullptr && bufferSize > 0) {
        const int32 n = bufferSize < b->Length() ? bufferSize : b->Length();
        std::memcpy(buffer, b->Data(), static_cast<size_t>(n));
    }
    port->Release(b);
    return 0;
}

int32 ReadPortBlock(int32 id, int32* code, std::vector<uint8>& buffer, int32* length, uint32 timeout) {
    const std::shared_ptr<Port> port = FindForUse(id);
    if (!port) return -1;
    Block* b = TakeBlock(port.get(), timeout);
    return b == nullptr ? -1 : CopyOut(port.get(), b, code, buffer, length);
}

int32 ReadPortBlock(const XPortHandle& port, int32* code, std::vector<uint8>& buffer, int32* length, uint32 timeout) {
    if (!port) return -1;
    Block* b = TakeBlock(port.get(), timeout);
    return b == nullptr ? -1 : CopyOut(port.get(), b, code, buffer, length);
}

int32 ReadPortWith(const XPortHandle& port, uint32 timeout,
                   void (*use)(int32 code, const void* data, int32 length, void* context), void* context) {
    if (!port) return -1;
    Block* b = TakeBlock(port.get(), timeout);
    if (b == nullptr) return -1;
    FreeWhenDone done{b};
    use(b->code, b->Data(), b->Length(), context);
    return 0;
}

namespace {

// Hands a block taken off a queue to use, which answers whether it keeps the bytes; freed
// otherwise, and when use throws.
template <typename Use>
void UseKeeping(Block* b, Use use, void* context) {
    bool kept = false;
    try {
        kept = use(b->code, b->Data(), b->Length(), b->Flattened(), context);
    } catch (...) {
        FreeBlock(b);
        throw;
    }
    if (!kept) FreeBlock(b);
}

}  // namespace

int32 ReadPortWithKeeping(const XPortHandle& port, uint32 timeout,
                          bool (*use)(int32 code, const void* data, int32 length, bool flattened, void* context),
                          void* context) {
    if (!port) return -1;
    Block* b = TakeBlock(port.get(), timeout);
    if (b == nullptr) return -1;
    UseKeeping(b, use, context);
    return 0;
}

namespace {

// A drain's portion; use answers whether it keeps the block (Keep true) or nothing (Keep
// false: the block is freed once use returns).
template <bool Keep, typename Use>
int32 DrainPortion(const XPortHandle& port, XPortDrain& drain, int32 most, Use use, void* context) {
    if (drain.done) return 0;
    drain.done = true;  // until a block shows that more may follow
    if (!port || most <= 0) return 0;
    Port* p = port.get();
    Registry& r = TheRegistry();
    if (!p->LinkedWaiting() && !r.sharedLocking.load(std::memory_order_relaxed)) return 0;
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    std::lock_guard<std::mutex> held(p->readLock);
    if (p->deleted.load()) return 0;
    // The drain ends with the block that was the newest when it began, whoever takes it:
    // busy writers cannot keep the reader here, and a reader that takes blocks between
    // portions (a nested round of the same looper) shortens the drain instead of making it
    // endless.
    if (!drain.begun) {
        drain.end = p->BeginDrain();
        drain.begun = true;
        if (drain.end == 0) return 0;
    }
    // Whether blocks of the drain are still waiting.
    const auto owed = [&] { return p->DrainOwes(drain.end); };
    int32 n = 0;
    while (n < most && owed()) {
        Block* b = p->Unlink();
        if (b == nullptr) break;
        ++n;
        if constexpr (Keep) {
            UseKeeping(b, use, context);
        } else {
            FreeWhenDone done{b};
            use(b->code, b->Data(), b->Length(), context);
        }
    }
    if (n == most && owed()) drain.done = false;
    if (n > 0) p->busy.store(true, std::memory_order_relaxed);
    return n;
}

}  // namespace

int32 DrainPortPortion(const XPortHandle& port, XPortDrain& drain, int32 most,
                       void (*use)(int32 code, const void* data, int32 length, void* context), void* context) {
    return DrainPortion<false>(port, drain, most, use, context);
}

int32 DrainPortPortionKeeping(const XPortHandle& port, XPortDrain& drain, int32 most,
                              bool (*use)(int32 code, const void* data, int32 length, bool flattened, void* context),
                              void* context) {
    return DrainPortion<true>(port, drain, most, use, context);
}

void ReleasePortData(const void* data) {
    if (data != nullptr) FreeBlock(reinterpret_cast<Block*>(const_cast<uint8*>(static_cast<const uint8*>(data))) - 1);
}

void* PortReaderRoom(const void* data) {
    return const_cast<uint8*>(static_cast<const uint8*>(data)) - sizeof(Block) - kXPortReaderRoom;
}

int32 DrainPort(const XPortHandle& port, void (*use)(int32 code, const void* data, int32 length, void* context),
                void* context) {
    XPortDrain drain;
    return DrainPortPortion(port, drain, INT32_MAX, use, context);
}

int32 WakePort(const XPortHandle& port) {
    if (!port || port->deleted.load()) return -1;
    port->nudged.store(true, std::memory_order_seq_cst);
    // Under the wait lock, so that a reader between its last look and its sleep sees the
    // wake; every waiting reader looks, and the first to find it takes it.
    std::lock_guard<std::mutex> held(port->waitLock);
    port->signal.notify_all();
    return 0;
}

bool PortWaiting(const XPortHandle& port) {
    return port && !port->deleted.load(std::memory_order_relaxed) && port->LinkedWaiting();
}

void DeleteAllPorts() {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    std::unordered_map<int32, std::shared_ptr<Port>> gone;
    {
        std::lock_guard<std::shared_mutex> guard(r.lock);
        gone.swap(r.ports);
    }
    for (auto& [id, port] : gone) port->MarkDeleted();
}

std::string PortName(int32 id) {
    const std::shared_ptr<Port> p = Find(TheRegistry(), id);
    return p ? std::string(p->name) : std::string();
}

int32 PortCount(int32 id) {
    const std::shared_ptr<Port> p = Find(TheRegistry(), id);
    if (!p) return -1;
    std::lock_guard<std::mutex> held(p->readLock);
    return p->CountLocked();
}

int32 PortCapacity(int32 id) {
    const std::shared_ptr<Port> p = Find(TheRegistry(), id);
    return p ? p->capacity : -1;
}

void SetPortsShareOneLock(bool on) {
    TheRegistry().sharedLocking.store(on);
}

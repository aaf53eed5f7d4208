#include "core/XPort.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>

namespace {

struct Block {
    Block* next;
    int32 length;
    int32 code;
    // data follows
    uint8* Data() { return reinterpret_cast<uint8*>(this + 1); }
};

Block* NewBlock(int32 code, int32 length) {
    const size_t bytes = sizeof(Block) + ((static_cast<size_t>(length) + 3) & ~size_t(3));
    Block* b = static_cast<Block*>(std::malloc(bytes));
    if (b == nullptr) return nullptr;
    b->next = nullptr;
    b->length = length;
    b->code = code;
    return b;
}

// A port record. Its lock guards the FIFO, the count and the deleted mark. Writers and
// waiting readers hold their own reference, so a port deleted meanwhile stays a valid
// object until they have seen that it is gone.
struct Port {
    char name[32];
    int32 id = 0;
    int32 capacity = 0;
    int32 count = 0;
    Block* first = nullptr;
    Block* last = nullptr;
    int32 waiters = 0;
    bool deleted = false;
    std::mutex lock;
    std::condition_variable signal;

    void FreeBlocks() {
        Block* b = first;
        while (b != nullptr) {
            Block* n = b->next;
            std::free(b);
            b = n;
        }
        first = last = nullptr;
        count = 0;
    }
    // Under the port's lock: marks the port gone, frees its blocks and wakes its readers.
    void MarkDeleted() {
        deleted = true;
        FreeBlocks();
        signal.notify_all();
    }
    ~Port() { FreeBlocks(); }
};

struct Registry {
    // Guards the table and the id counter only; lookups share it, so ports in use never
    // wait on each other. Never held together with a port's own lock.
    std::shared_mutex lock;
    std::unordered_map<int32, std::shared_ptr<Port>> ports;
    int32 nextId = 1;
    // The one lock of every port operation that ports shared before each had its own;
    // taken only while sharedLocking is on.
    std::mutex sharedLock;
    std::atomic<bool> sharedLocking{false};
};

Registry& TheRegistry() {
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

Block* Unlink(Port* p) {
    Block* b = p->first;
    p->first = b->next;
    if (p->first == nullptr) p->last = nullptr;
    --p->count;
    return b;
}

// Waits up to timeout for the port's first block and takes it off the queue; null when the
// port is missing, deleted meanwhile or stays empty. A reader looks at the FIFO before it
// waits, so blocks beyond the capacity are read in order all the same.
Block* TakeBlock(int32 id, uint32 timeout) {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    const std::shared_ptr<Port> port = Find(r, id);
    if (!port) return nullptr;
    Port* p = port.get();
    std::unique_lock<std::mutex> held(p->lock);
    if (p->deleted) return nullptr;
    if (p->first == nullptr) {
        if (timeout == 0) return nullptr;
        if (shared.owns_lock()) shared.unlock();
        ++p->waiters;
        auto ready = [p] { return p->deleted || p->first != nullptr; };
        if (timeout == kPortWaitForever) {
            p->signal.wait(held, ready);
        } else {
            p->signal.wait_for(held, std::chrono::milliseconds(timeout), ready);
        }
        --p->waiters;
        if (p->deleted || p->first == nullptr) return nullptr;
    }
    return Unlink(p);
}

// Makes a block of length bytes for the port, fills it with fill(data, context) and queues
// it; -1 when the port is missing or goes meanwhile, memory runs out or fill refuses.
int32 Post(int32 id, int32 code, int32 length, bool (*fill)(void*, void*), void* context) {
    Registry& r = TheRegistry();
    std::shared_ptr<Port> port;
    {
        std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
        port = Find(r, id);
    }
    if (!port) return -1;
    Block* b = NewBlock(code, length);
    if (b == nullptr) return -1;
    if (fill != nullptr && !fill(b->Data(), context)) {
        std::free(b);
        return -1;
    }
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    Port* p = port.get();
    std::lock_guard<std::mutex> held(p->lock);
    if (p->deleted) {
        std::free(b);
        return -1;
    }
    if (p->last != nullptr)
        p->last->next = b;
    else
        p->first = b;
    p->last = b;
    ++p->count;
    if (p->waiters > 0) p->signal.notify_one();
    return 0;
}

}  // namespace

int32 CreatePort(const char* name, int32 capacity) {
    auto port = std::shared_ptr<Port>(new (std::nothrow) Port);
    if (!port) return -1;
    std::memset(port->name, 0, sizeof(port->name));
    if (name != nullptr) std::strncpy(port->name, name, sizeof(port->name) - 1);
    port->capacity = capacity;
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    std::lock_guard<std::shared_mutex> guard(r.lock);
    port->id = r.nextId++;
    r.ports.emplace(port->id, port);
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
    std::lock_guard<std::mutex> held(gone->lock);
    gone->MarkDeleted();
    return 0;
}

int32 WritePort(int32 id, int32 code, const void* data, int32 length, int32 /*timeout*/) {
    if (data == nullptr || length < 0) length = 0;
    struct Source {
        const void* data;
        size_t length;
    } source{data, static_cast<size_t>(length)};
    auto copy = [](void* to, void* context) {
        const Source* from = static_cast<const Source*>(context);
        if (from->length > 0) std::memcpy(to, from->data, from->length);
        return true;
    };
    return Post(id, code, length, copy, &source);
}

int32 WritePortWith(int32 id, int32 code, int32 length, bool (*fill)(void*, void*), void* context) {
    if (length < 0) return -1;
    return Post(id, code, length, fill, context);
}

int32 ReadPort(int32 id, int32* code, void* buffer, int32 bufferSize, uint32 timeout) {
    Block* b = TakeBlock(id, timeout);
    if (b == nullptr) return -1;
    if (code != nullptr) *code = b->code;
    if (buffer != nullptr && bufferSize > 0) {
        const int32 n = bufferSize < b->length ? bufferSize : b->length;
        std::memcpy(buffer, b->Data(), static_cast<size_t>(n));
    }
    std::free(b);
    return 0;
}

int32 ReadPortBlock(int32 id, int32* code, std::vector<uint8>& buffer, int32* length, uint32 timeout) {
    Block* b = TakeBlock(id, timeout);
    if (b == nullptr) return -1;
    if (code != nullptr) *code = b->code;
    if (length != nullptr) *length = b->length;
    if (buffer.size() < static_cast<size_t>(b->length)) {
        try {
            buffer.resize(static_cast<size_t>(b->length));
        } catch (const std::bad_alloc&) {
            std::free(b);
            return -1;
        }
    }
    if (b->length > 0) std::memcpy(buffer.data(), b->Data(), static_cast<size_t>(b->length));
    std::free(b);
    return 0;
}

void DeleteAllPorts() {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> shared = SharedLockIfOn(r);
    std::unordered_map<int32, std::shared_ptr<Port>> gone;
    {
        std::lock_guard<std::shared_mutex> guard(r.lock);
        gone.swap(r.ports);
    }
    for (auto& [id, port] : gone) {
        std::lock_guard<std::mutex> held(port->lock);
        port->MarkDeleted();
    }
}

std::string PortName(int32 id) {
    const std::shared_ptr<Port> p = Find(TheRegistry(), id);
    return p ? std::string(p->name) : std::string();
}

int32 PortCount(int32 id) {
    const std::shared_ptr<Port> p = Find(TheRegistry(), id);
    if (!p) return -1;
    std::lock_guard<std::mutex> held(p->lock);
    return p->count;
}

int32 PortCapacity(int32 id) {
    const std::shared_ptr<Port> p = Find(TheRegistry(), id);
    return p ? p->capacity : -1;
}

void SetPortsShareOneLock(bool on) {
    TheRegistry().sharedLocking.store(on);
}

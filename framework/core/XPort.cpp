#include "core/XPort.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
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

// A port record. Waiting readers hold their own reference, so a port deleted while they
// wait stays a valid object until they have woken and seen that it is gone.
struct Port {
  char name[32];
  int32 id = 0;
  int32 capacity = 0;
  int32 count = 0;
  Block* first = nullptr;
  Block* last = nullptr;
  int32 waiters = 0;
  bool deleted = false;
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
  ~Port() { FreeBlocks(); }
};

struct Registry {
  std::mutex lock;  // guards the table and every port's FIFO
  std::unordered_map<int32, std::shared_ptr<Port>> ports;
  int32 nextId = 1;
};

Registry& TheRegistry() {
  // Never destroyed: messages owing replies may still be written while global objects
  // are destroyed.
  static Registry* registry = new Registry;
  return *registry;
}

Port* Lookup(Registry& r, int32 id) {
  auto it = r.ports.find(id);
  return it == r.ports.end() ? nullptr : it->second.get();
}

void Append(Port* p, Block* b) {
  if (p->last != nullptr)
    p->last->next = b;
  else
    p->first = b;
  p->last = b;
  ++p->count;
  if (p->waiters > 0) p->signal.notify_one();
}

// Under the registry lock: waits until a block waits in the port, the port goes or the
// timeout ends. Answers the first block (still linked) or null.
Block* WaitForBlock(std::unique_lock<std::mutex>& held, int32 id, uint32 timeout) {
  Registry& r = TheRegistry();
  auto it = r.ports.find(id);
  if (it == r.ports.end()) return nullptr;
  Port* p = it->second.get();
  if (p->first != nullptr) return p->first;
  if (timeout == 0) return nullptr;
  std::shared_ptr<Port> keep = it->second;
  ++p->waiters;
  auto ready = [p] { return p->deleted || p->first != nullptr; };
  if (timeout == kPortWaitForever) {
    p->signal.wait(held, ready);
  } else {
    p->signal.wait_for(held, std::chrono::milliseconds(timeout), ready);
  }
  --p->waiters;
  if (p->deleted) return nullptr;
  return p->first;
}

Block* Unlink(Port* p) {
  Block* b = p->first;
  p->first = b->next;
  if (p->first == nullptr) p->last = nullptr;
  --p->count;
  return b;
}

bool PortExists(Registry& r, int32 id) {
  std::lock_guard<std::mutex> guard(r.lock);
  return Lookup(r, id) != nullptr;
}

// Waits up to timeout for the port's first block and takes it off the queue; null when the
// port is missing, deleted meanwhile or stays empty.
Block* TakeBlock(int32 id, uint32 timeout) {
  Registry& r = TheRegistry();
  std::unique_lock<std::mutex> held(r.lock);
  if (WaitForBlock(held, id, timeout) == nullptr) return nullptr;
  return Unlink(Lookup(r, id));
}

// Queues a filled block on the port; a port deleted since the block was made frees it.
int32 Post(Registry& r, int32 id, Block* b) {
  std::lock_guard<std::mutex> guard(r.lock);
  Port* p = Lookup(r, id);
  if (p == nullptr) {
    std::free(b);
    return -1;
  }
  Append(p, b);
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
  std::lock_guard<std::mutex> guard(r.lock);
  port->id = r.nextId++;
  r.ports.emplace(port->id, port);
  return port->id;
}

int32 DeletePort(int32 id) {
  Registry& r = TheRegistry();
  std::shared_ptr<Port> gone;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.ports.find(id);
    if (it == r.ports.end()) return -1;
    gone = std::move(it->second);
    r.ports.erase(it);
    gone->deleted = true;
    gone->FreeBlocks();
    gone->signal.notify_all();
  }
  return 0;
}

int32 WritePort(int32 id, int32 code, const void* data, int32 length, int32 /*timeout*/) {
  if (data == nullptr || length < 0) length = 0;
  Registry& r = TheRegistry();
  if (!PortExists(r, id)) return -1;
  Block* b = NewBlock(code, length);
  if (b == nullptr) return -1;
  if (length > 0) std::memcpy(b->Data(), data, static_cast<size_t>(length));
  return Post(r, id, b);
}

int32 WritePortWith(int32 id, int32 code, int32 length, bool (*fill)(void*, void*), void* context) {
  if (length < 0) return -1;
  Registry& r = TheRegistry();
  if (!PortExists(r, id)) return -1;
  Block* b = NewBlock(code, length);
  if (b == nullptr) return -1;
  if (fill != nullptr && !fill(b->Data(), context)) {
    std::free(b);
    return -1;
  }
  return Post(r, id, b);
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
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto& [id, port] : r.ports) {
    port->deleted = true;
    port->FreeBlocks();
    port->signal.notify_all();
  }
  r.ports.clear();
}

std::string PortName(int32 id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Port* p = Lookup(r, id);
  return p == nullptr ? std::string() : std::string(p->name);
}

int32 PortCount(int32 id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Port* p = Lookup(r, id);
  return p == nullptr ? -1 : p->count;
}

int32 PortCapacity(int32 id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Port* p = Lookup(r, id);
  return p == nullptr ? -1 : p->capacity;
}

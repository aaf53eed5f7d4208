#include "core/XHandleTable.h"

#include <pthread.h>

#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace {
struct Table {
    std::shared_mutex lock;
    std::unordered_map<const void*, uint32> handles;
    std::vector<const void*> pointers{nullptr};  // index = handle; slot 0 is null
};

// The table's lock is held across fork(), so that a child forked while other threads make
// handles finds the table whole. The forking thread takes it before the fork and the parent,
// the same thread, leaves it after; the child makes the lock anew, free: a read-write lock
// is left only by the thread that took it, and the child's one thread is another thread as
// far as the lock knows.
void LockForFork();
void UnlockInParent();
void RenewInChild();

Table& TheTable() {
    // Never destroyed: pointers may be flattened while global objects are destroyed.
    static Table* table = [] {
        Table* t = new Table;
        (void)pthread_atfork(&LockForFork, &UnlockInParent, &RenewInChild);
        return t;
    }();
    return *table;
}

void LockForFork() {
    TheTable().lock.lock();
}

void UnlockInParent() {
    TheTable().lock.unlock();
}

void RenewInChild() {
    // The copy the child has is held by the forking thread's id; nothing else in the child
    // holds it, so a new lock takes its place (the old one is never used or unlocked again).
    new (&TheTable().lock) std::shared_mutex;
}
}  // namespace

namespace XHandleTable {

uint32 HandleOf(const void* p) {
    if (p == nullptr) return 0;
    Table& t = TheTable();
    {
        std::shared_lock<std::shared_mutex> read(t.lock);
        auto it = t.handles.find(p);
        if (it != t.handles.end()) return it->second;
    }
    std::unique_lock<std::shared_mutex> write(t.lock);
    auto it = t.handles.find(p);
    if (it != t.handles.end()) return it->second;
    if (t.pointers.size() >= 0xFFFFFFFFu) return 0;
    const uint32 h = static_cast<uint32>(t.pointers.size());
    t.pointers.push_back(p);
    t.handles.emplace(p, h);
    return h;
}

void* PointerOf(uint32 handle) {
    if (handle == 0) return nullptr;
    Table& t = TheTable();
    std::shared_lock<std::shared_mutex> read(t.lock);
    if (handle >= t.pointers.size()) return nullptr;
    return const_cast<void*>(t.pointers[handle]);
}

}  // namespace XHandleTable

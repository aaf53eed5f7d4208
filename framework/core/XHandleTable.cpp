#include "core/XHandleTable.h"

#include <pthread.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {
struct Table {
    std::mutex lock;
    std::unordered_map<const void*, uint32> handles;
    std::vector<const void*> pointers{nullptr};  // index = handle; slot 0 is null
};

// The table's lock is held across fork(), so that a child forked while other threads make
// handles finds the table whole: the forking thread takes it before the fork and leaves it
// after, in the parent and in the child (whose one thread is that thread's copy). A plain
// mutex, which any holder may leave: a read-write lock knows its writer by the thread's
// kernel id, which the child's thread does not share, and would stay locked there.
void LockForFork();
void UnlockAfterFork();

Table& TheTable() {
    // Never destroyed: pointers may be flattened while global objects are destroyed.
    static Table* table = [] {
        Table* t = new Table;
        (void)pthread_atfork(&LockForFork, &UnlockAfterFork, &UnlockAfterFork);
        return t;
    }();
    return *table;
}

void LockForFork() {
    TheTable().lock.lock();
}

void UnlockAfterFork() {
    TheTable().lock.unlock();
}
}  // namespace

namespace XHandleTable {

uint32 HandleOf(const void* p) {
    if (p == nullptr) return 0;
    Table& t = TheTable();
    std::lock_guard<std::mutex> held(t.lock);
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
    std::lock_guard<std::mutex> held(t.lock);
    if (handle >= t.pointers.size()) return nullptr;
    return const_cast<void*>(t.pointers[handle]);
}

}  // namespace XHandleTable

/*
 * Makes the process's block pool before main, hands it out through one accessor, and clears the
 * shared pointer again when the pool is destroyed.
 */
#include "juce/base/XVirtualBlockPool.h"

#include <cstdlib>

#include "core/XGlobalObjects.h"

inline namespace juce_edition {

namespace {

constexpr uint32 kVirtualBlockSize = 0x10000;

XVirtualBlockPool* gPool = nullptr;

// Before main, after the core's process-wide objects: destroyed before them at exit.
struct PoolMaker {
    PoolMaker() { VirtualBlockPool(); }
};
PoolMaker gPoolMaker;

}  // namespace

XVirtualBlockPool::XVirtualBlockPool(uint32 blockSize) : blockSize_(blockSize) {}

XVirtualBlockPool::~XVirtualBlockPool() {
    for (void* block : used_) std::free(block);
    used_.clear();
    if (gPool == this) gPool = nullptr;
}

XVirtualBlockPool* VirtualBlockPool() {
    // Kept apart from gPool, so a call after the pool's destruction returns null instead of making
    // a second pool.
    static bool made = false;
    if (!made) {
        made = true;
        gPool = NewGlobalObject<XVirtualBlockPool>("XVirtualBlockPool", kVirtualBlockSize);
    }
    return gPool;
}

}  // namespace juce_edition

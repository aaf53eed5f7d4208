// XVirtualBlockPool: the process-wide pool of large blocks taken straight from the system.
//
// It keeps a block size and two block lists, the free blocks and the blocks handed out;
// when it is destroyed every block of the second list goes back to the system. Nothing in
// the installer takes blocks from it, so it stays empty. It is made before main with the
// other process-wide objects and destroyed with them at exit, in reverse order.
#pragma once

#include <vector>

#include "core/XTypes.h"

inline namespace juce_edition {

class XVirtualBlockPool {
public:
    explicit XVirtualBlockPool(uint32 blockSize);
    // Releases every block of the second list.
    ~XVirtualBlockPool();
    XVirtualBlockPool(const XVirtualBlockPool&) = delete;
    XVirtualBlockPool& operator=(const XVirtualBlockPool&) = delete;

    uint32 BlockSize() const { return blockSize_; }
    int32 CountFreeBlocks() const { return static_cast<int32>(free_.size()); }
    int32 CountUsedBlocks() const { return static_cast<int32>(used_.size()); }

private:
    uint32 blockSize_;
    std::vector<void*> free_;
    std::vector<void*> used_;
};

// The process's pool (64 KiB blocks); null only after it was destroyed at exit.
XVirtualBlockPool* VirtualBlockPool();

}  // namespace juce_edition

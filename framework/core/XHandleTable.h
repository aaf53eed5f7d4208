// Process-local table that turns pointers into 32-bit handles and back.
//
// Flattened messages keep 4-byte pointer slots; a pointer travels as its handle. The
// same address always gets the same handle, handle 0 is null, and an unknown handle
// reads back as null. Nothing outside the process ever sees a handle.
//
// Threads: both calls from any thread, a forked child's too, whatever the parent's threads did
// at the fork (the table's lock, a plain mutex, is held across fork by the forking thread).
#pragma once

#include "core/XTypes.h"

namespace XHandleTable {
// The handle of p (0 for null); a new address gets the next free handle.
uint32 HandleOf(const void* p);
// The address registered under handle, or null for 0 and unknown handles.
void* PointerOf(uint32 handle);
}  // namespace XHandleTable

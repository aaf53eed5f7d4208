// Message ports: named, process-wide mailboxes of byte blocks identified by an id.
//
// Ports are the only way messages cross threads: a flattened message is written to a
// port under its what code, and the owning looper reads the blocks back in order. Ids
// start at 1, grow by one per port and are never reused. Writers link their blocks into
// a port without a lock; readers take them in the order they were written and wait only
// when none is there. The table of ports is read on the way to a port named by its id;
// a port handle names the port itself and skips the table.
//
// A block, and the life of a posted message's: [reader's room][header][data]. The header is
// the queue link, the data's length with a mark for a message's own flattening, and the code;
// the reader's room (kXPortReaderRoom bytes) comes only with a flattening that
// WritePortFlattened wrote, before the header, and the block's storage begins there. The
// writer takes the block from the port pools (XChunkPool, by its whole size) or the heap,
// fills the data in place and links it in. The reader takes it off and hands its data to its
// use, and the port frees it afterwards unless the use keeps it: kept data goes back with
// ReleasePortData, and a looper's use (XMessage::FromPortBlock) makes the message in the
// reader's room, which then owns the whole block: deleting the message gives the block back
// to its pool (XMessage::operator delete, XChunkPool::FreeAny).
//
// Threads: every call from any thread; a port takes any number of writers at once, and its readers take turns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/XTypes.h"
#include "platform/Threads.h"

// Creates a port (name cut to 31 characters) whose semaphore counts up to capacity;
// answers its id, or -1 when memory runs out.
int32 CreatePort(const char* name, int32 capacity);
// Removes the port and frees its waiting blocks; a reader waiting on it wakes and
// answers -1. 0, or -1 when no port has that id.
int32 DeletePort(int32 id);
// Appends a block with code and a copy of length bytes of data (null data stores an
// empty block). Never waits: timeout is not used (callers pass -2). 0, or -1 when the
// port does not exist or memory runs out.
int32 WritePort(int32 id, int32 code, const void* data, int32 length, int32 timeout = -2);
// Takes the oldest block: copies min(bufferSize, block length) bytes into buffer (when
// given) and its code into *code (when given). Waits up to timeout ms when nothing
// waits (0 = do not wait, platform::kInfinite = no limit). 0, or -1 on timeout or when the port is or becomes missing.
int32 ReadPort(int32 id, int32* code, void* buffer, int32 bufferSize, uint32 timeout);
// Like ReadPort, but the block always arrives whole: buffer grows to the block's length
// when it is smaller (it never shrinks) and *length receives the block's length.
int32 ReadPortBlock(int32 id, int32* code, std::vector<uint8>& buffer, int32* length, uint32 timeout);
// A port held directly, for the owner that writes or reads it over and over: it stays a
// valid object (answering -1 once the port is deleted) while the handle lives.
struct XPortRecord;
using XPortHandle = std::shared_ptr<XPortRecord>;
// The port of an id; an empty handle for unknown ids.
XPortHandle FindPort(int32 id);
// ReadPortBlock and WritePortWith on a held port; -1 for an empty handle.
int32 ReadPortBlock(const XPortHandle& port, int32* code, std::vector<uint8>& buffer, int32* length, uint32 timeout);
int32 WritePortWith(const XPortHandle& port, int32 code, int32 length, bool (*fill)(void* data, void* context),
                    void* context);
// Takes the oldest block of a held port like ReadPort and hands its code and bytes to
// use(code, data, length, context) in place; the bytes are gone once use returns.
int32 ReadPortWith(const XPortHandle& port, uint32 timeout,
                   void (*use)(int32 code, const void* data, int32 length, void* context), void* context);
// The same, but use may keep the block's bytes as DrainPortPortionKeeping's use does (and is
// told whether WritePortFlattened wrote them).
int32 ReadPortWithKeeping(const XPortHandle& port, uint32 timeout,
                          bool (*use)(int32 code, const void* data, int32 length, bool flattened, void* context),
                          void* context);

// Takes every block waiting in a held port at once and hands each, oldest first, to use as
// ReadPortWith does; blocks written after the call began are left for the next reader. use
// runs under the port's readers' lock: it must not read this port. Answers how many there
// were (0 for an empty handle or none waiting).
int32 DrainPort(const XPortHandle& port, void (*use)(int32 code, const void* data, int32 length, void* context),
                void* context);
// A port keeps the ends of this many drains under way at once apart; the latest of more
// drains than that end together, with the newest end among them.
constexpr int32 kXPortDrainsKeptApart = 16;
// The same in portions, so that a reader can deal with each portion while it is fresh in
// the processor's caches: a drain takes the blocks that wait when its first portion is
// taken, and none written later; each call takes at most most of them and answers how many.
// Blocks that another reader takes between portions count against the drain, which ends
// once the last of its blocks is gone, whoever took it.
struct XPortDrain {
    uint64 end = 0;  // the port's id of the drain's end (0: nothing waited when it began)
    bool begun = false;
    bool done = false;  // the drain has taken its last block, or found none
};
int32 DrainPortPortion(const XPortHandle& port, XPortDrain& drain, int32 most,
                       void (*use)(int32 code, const void* data, int32 length, void* context), void* context);
// The same, but use may keep a block's bytes once it returns: it answers true to keep them
// and hands them back later, from any thread, with ReleasePortData(data). use is also told
// whether the block was written by WritePortFlattened.
int32 DrainPortPortionKeeping(const XPortHandle& port, XPortDrain& drain, int32 most,
                              bool (*use)(int32 code, const void* data, int32 length, bool flattened, void* context),
                              void* context);
// Frees the bytes of a block that a drain's use kept.
void ReleasePortData(const void* data);
// A block written by WritePortFlattened keeps this many bytes before its data for a reader
// that keeps the block: PortReaderRoom(data) answers them, aligned to 8. They are where the
// block's storage begins, so XChunkPool::FreeAny(room) gives the whole block back (and
// ReleasePortData(data) is not called for it then): an object built there, such as the
// message read from the block, may own the block.
constexpr uint32 kXPortReaderRoom = 88;
void* PortReaderRoom(const void* data);

// Wakes the reader waiting on a held port, or the next one to wait, without writing a
// block: that read answers -1 as on a timeout (blocks waiting are still read first). Wakes
// do not add up: several before a read end one wait. Needs no memory, so it serves
// when writing a block could fail. 0, or -1 for an empty handle or a deleted port.
int32 WakePort(const XPortHandle& port);

// Whether blocks wait in a held port that its reader could take now; without a lock (a block
// a writer is still linking may not show yet). False for an empty handle.
bool PortWaiting(const XPortHandle& port);

// Deletes every port (blocks included) and empties the registry.
void DeleteAllPorts();

// The name a port was created with ("" for unknown ids).
std::string PortName(int32 id);
// Number of blocks waiting in the port; -1 for unknown ids.
int32 PortCount(int32 id);
// The capacity given at creation; -1 for unknown ids.
int32 PortCapacity(int32 id);

// Writes a block of length bytes that fill(data, context) fills in place, sparing the
// caller a buffer of its own. fill answers false to abandon the write (answer -1).
int32 WritePortWith(int32 id, int32 code, int32 length, bool (*fill)(void* data, void* context), void* context);
// WritePortWith for a message's own flattening (XMessage::PostToPort), which marks the
// block: a drain tells its reader, which may take the bytes as well formed without checking
// them again (they come from fields the message made or checked itself).
int32 WritePortFlattened(int32 id, int32 code, int32 length, bool (*fill)(void* data, void* context), void* context);
int32 WritePortFlattened(const XPortHandle& port, int32 code, int32 length, bool (*fill)(void* data, void* context),
                         void* context);

// With on, every port operation also takes one lock shared by all ports, as ports did
// before each had its own; for benchmarks that compare the two. Off by default.
void SetPortsShareOneLock(bool on);

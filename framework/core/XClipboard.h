// XClipboard: the framework's own clipboard, apart from the system's. Named slots each hold
// one message whose fields are the contents by format name (text as the string field
// "text/plain"); every handle of the same name shares the slot, one thread at a time.
//
// Copy: construct, Lock, Clear, add fields to Data(), Unlock. Paste: construct, Lock, read
// Data(), Unlock. Every Lock must be paired with an Unlock; the destructor does not unlock.
#pragma once

#include "core/XLocker.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XMessage;

// Threads: any thread may make a handle; between Lock and Unlock its slot belongs to that thread alone.
class XClipboard : public XLocker {
public:
    // The slot "GLOBAL".
    XClipboard();
    explicit XClipboard(const char* slotName);
    ~XClipboard() override;

    // Locks the slot (blocking while another thread holds it; nesting on one thread) and
    // takes its message as the data; LockSlot answers non-zero on success, 0 when the slot's
    // lock could not be made.
    void Lock() override;
    int32 LockSlot();
    // Unlocks the slot once (only a lock this handle took); the data becomes null.
    void Unlock() override;
    // Whether this handle holds its slot.
    bool IsLocked() override;

    // The slot's message while locked, else null.
    XMessage* Data() const { return fData; }
    // Frees every field of the data when locked.
    void Clear();
    const char* SlotName() const { return fName.CStr(); }

private:
    XString fName;
    XMessage* fData = nullptr;
    int32 fHeld = 0;  // slot locks this handle holds
};

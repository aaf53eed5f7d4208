/*
 * Keeps named slots in one process-wide registry, each a lock paired with a message. LockSlot
 * finds or makes the slot's lock, waits for it, then points the handle at the slot's message;
 * Unlock drops that pointer and gives one lock back. The registry's own mutex guards the two
 * dictionaries, while the slot lock guards the message.
 */
#include "core/XClipboard.h"

#include <mutex>
#include <new>

#include "core/XDictionary.h"
#include "core/XGlobalObjects.h"
#include "core/XMessage.h"

namespace {

// The slots: each name has its lock and its message, made on first use and destroyed with the
// registry at exit.
struct ClipboardRegistry {
    ~ClipboardRegistry() {
        for (XDictNode* n = locks.FirstNode(); n; n = locks.NextNode(n))
            delete static_cast<XLocker*>(XDictionary::NodeValue(n));
        for (XDictNode* n = contents.FirstNode(); n; n = contents.NextNode(n))
            delete static_cast<XMessage*>(XDictionary::NodeValue(n));
    }
    std::mutex lock;
    XStringDictionary locks;
    XStringDictionary contents;
};

ClipboardRegistry& Registry() {
    static ClipboardRegistry* registry = NewGlobalObject<ClipboardRegistry>("clipboard registry");
    return *registry;
}

}  // namespace

XClipboard::XClipboard() : fName("GLOBAL") {}

XClipboard::XClipboard(const char* slotName) : fName(slotName && *slotName ? slotName : "GLOBAL") {}

XClipboard::~XClipboard() = default;

int32 XClipboard::LockSlot() {
    ClipboardRegistry& r = Registry();
    XLocker* slotLock = nullptr;
    {
        // Held for the lookup alone and released before the wait below. Unlock needs this mutex
        // too, so waiting for a slot while holding it would deadlock with the thread that has to
        // give the slot back.
        std::lock_guard<std::mutex> hold(r.lock);
        slotLock = static_cast<XLocker*>(r.locks.Find(fName.CStr()));
        if (!slotLock) {
            slotLock = new (std::nothrow) XLocker;
            if (!slotLock) return 0;
            if (!r.locks.Insert(fName.CStr(), slotLock)) {
                delete slotLock;
                return 0;
            }
        }
    }
    slotLock->Lock();
    // The count goes up after the slot is taken and, in Unlock, down before it is returned, so it
    // changes only while the calling thread owns the slot.
    ++fHeld;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        auto* message = static_cast<XMessage*>(r.contents.Find(fName.CStr()));
        if (!message) {
            message = new (std::nothrow) XMessage(0);
            if (message && !r.contents.Insert(fName.CStr(), message)) {
                delete message;
                message = nullptr;
            }
        }
        fData = message;
    }
    return 1;
}

void XClipboard::Lock() {
    LockSlot();
}

void XClipboard::Unlock() {
    fData = nullptr;
    // Only a lock that this handle took is given back.
    if (fHeld == 0) return;
    --fHeld;
    ClipboardRegistry& r = Registry();
    XLocker* slotLock = nullptr;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        slotLock = static_cast<XLocker*>(r.locks.Find(fName.CStr()));
    }
    if (slotLock) slotLock->Unlock();
}

bool XClipboard::IsLocked() {
    return fData != nullptr;
}

void XClipboard::Clear() {
    if (fData) fData->Clear();
}

/*
 * Puts the list interface over a single heap-allocated pointer buffer that holds both the items
 * and the lock, so code that works through Buffer() sees the same contents and shares the same
 * lock.
 */
#include "core/XObjectList.h"

XObjectList::XObjectList() : buffer_(new XPointerBuffer()) {}

XObjectList::~XObjectList() {
    // Pointers got from Buffer() dangle from here on; the items themselves are not touched.
    delete buffer_;
}

void XObjectList::Lock() {
    buffer_->Lock();
}

void XObjectList::Unlock() {
    buffer_->Unlock();
}

bool XObjectList::IsLocked() {
    return buffer_->IsLocked();
}

XResult XObjectList::AddItem(void* item, bool unique) {
    return buffer_->AddPointerUnique(item, unique);
}

XResult XObjectList::AddItemAt(int32 index, void* item) {
    return buffer_->InsertPointer(index, item);
}

XResult XObjectList::ReplaceItem(int32 index, void* item) {
    return buffer_->SetPointer(index, item);
}

XResult XObjectList::RemoveItem(void* item) {
    // Searching from the end means that removing A from A, B, A takes index 2 and leaves A, B.
    for (int32 i = buffer_->PointerCount() - 1; i >= 0; --i) {
        if (buffer_->PointerAt(i) == item) return buffer_->RemovePointers(i, 1);
    }
    return kXErrFailed;
}

XResult XObjectList::RemoveItems(int32 index, int16 n) {
    return buffer_->RemovePointers(index, n);
}

void XObjectList::MakeEmpty() {
    buffer_->Clear();
}

void* XObjectList::NextItem(int32& cursor) const {
    return buffer_->NextPointer(cursor);
}

void* XObjectList::LastItem() const {
    int32 count = buffer_->PointerCount();
    // An empty list would give index -1, so it answers null without asking the buffer.
    return count > 0 ? buffer_->PointerAt(count - 1) : nullptr;
}

int32 XObjectList::CountItems() const {
    return buffer_->PointerCount();
}

void* XObjectList::ItemAt(int32 index) const {
    return buffer_->PointerAt(index);
}

int32 XObjectList::IndexOf(const void* item) const {
    return buffer_->IndexOfPointer(item);
}

bool XObjectList::HasItem(const void* item) const {
    return buffer_->IndexOfPointer(item) >= 0;
}

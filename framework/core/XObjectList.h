// The lockable list of pointers that framework classes keep children, observers and
// windows in. It owns its storage, never its items.
#pragma once

#include "core/XPointerBuffer.h"

class XObjectList : public XLockable {
public:
    XObjectList();
    ~XObjectList() override;
    XObjectList(const XObjectList&) = delete;
    XObjectList& operator=(const XObjectList&) = delete;

    // The lock of the list's buffer. Callers that share a list between threads lock it
    // around their use; the operations themselves do not lock.
    void Lock() override;
    void Unlock() override;
    bool IsLocked() override;

    // With unique set and a non-null item already present: kXErrFailed, nothing added.
    XResult AddItem(void* item, bool unique = false);
    // -1 appends; gaps are filled with null.
    XResult AddItemAt(int32 index, void* item);
    // Overwrites; beyond the end inserts.
    XResult ReplaceItem(int32 index, void* item);
    // Removes the last occurrence; kXErrFailed when absent.
    XResult RemoveItem(void* item);
    XResult RemoveItems(int32 index, int16 n);
    // Forgets every item (none is deleted).
    void MakeEmpty();
    // The item at the cursor, cursor + 1; null at the end.
    void* NextItem(int32& cursor) const;
    void* LastItem() const;

    int32 CountItems() const;
    // Null outside 0 .. count - 1.
    void* ItemAt(int32 index) const;
    int32 IndexOf(const void* item) const;
    bool HasItem(const void* item) const;
    bool IsEmpty() const { return CountItems() == 0; }

    XPointerBuffer* Buffer() const { return buffer_; }

private:
    XPointerBuffer* buffer_;
};

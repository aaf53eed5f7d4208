// A linked list of pointers to one kind of object. It owns no item.
#pragma once

#include "core/XLinkedList.h"

template <class T>
class XTypedList : public XLinkedList {
public:
    XTypedList() = default;
    ~XTypedList() override = default;

    XResult AddFirst(T* item) { return XLinkedList::AddFirst(item); }
    XResult AddItem(T* item) { return XLinkedList::AddItem(item); }
    XResult RemoveItem(const T* item) { return XLinkedList::RemoveItem(item); }
    T* ItemAt(uint32 index) const { return static_cast<T*>(XLinkedList::ItemAt(index)); }
    bool HasItem(const T* item) const { return XLinkedList::HasItem(item); }

    // Calls f(T*) for every item from the head. f must not change the list.
    template <class F>
    void ForEach(F&& f) const {
        for (Node* n = Head(); n; n = n->next) f(static_cast<T*>(n->item));
    }
};

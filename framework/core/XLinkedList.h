// The singly linked list of pointers with pooled nodes. It owns no item.
#pragma once

#include "core/XTypes.h"

class XLinkedList {
public:
    struct Node {
        void* item;
        Node* next;
    };

    XLinkedList();
    virtual ~XLinkedList();
    XLinkedList(const XLinkedList&) = delete;
    XLinkedList& operator=(const XLinkedList&) = delete;

    // Null: kXErrFailed; else a new node at the head.
    XResult AddFirst(void* item);
    // Null: kXErrFailed; else a new node at the tail.
    XResult AddItem(void* item);
    // Unlinks the first node holding item; kXErrFailed for null, empty or absent.
    XResult RemoveItem(const void* item);
    // Null when index >= count.
    void* ItemAt(uint32 index) const;
    bool HasItem(const void* item) const;
    void MakeEmpty();
    // Null: kXErrFailed; else MakeEmpty and every item of other in order.
    XResult CopyFrom(const XLinkedList* other);

    int32 CountItems() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    // Iteration from the head: for (Node* n = Head(); n; n = n->next).
    Node* Head() const { return head_; }
    Node* Tail() const { return tail_; }

private:
    Node* head_;
    Node* tail_;
    int32 count_;
};

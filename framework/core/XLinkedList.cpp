/*
 * Keeps pointers in a singly linked chain whose nodes come from one shared pool. Head, tail and
 * count change together, and an empty list has both ends null and a count of 0. The tail lets
 * AddItem append without a walk, while removal and lookup go from the head.
 */
#include "core/XLinkedList.h"

#include "core/XBlockPool.h"

namespace {

// One process-wide pool of nodes, made at the first node and never destroyed (lists
// destroyed during process exit still give their nodes back).
XBlockPool& NodePool() {
    static XBlockPool* pool = new XBlockPool(sizeof(XLinkedList::Node), 100, 0, "");
    return *pool;
}

// A pooled node holding item; null when the pool has none to give.
XLinkedList::Node* NewNode(void* item, XLinkedList::Node* next) {
    auto* node = static_cast<XLinkedList::Node*>(NodePool().Alloc(sizeof(XLinkedList::Node)));
    if (node) {
        node->item = item;
        node->next = next;
    }
    return node;
}

}  // namespace

XLinkedList::XLinkedList() : head_(nullptr), tail_(nullptr), count_(0) {}

XLinkedList::~XLinkedList() {
    MakeEmpty();
}

XResult XLinkedList::AddFirst(void* item) {
    if (!item) return kXErrFailed;
    Node* node = NewNode(item, head_);
    if (!node) return kXErrFailed;
    head_ = node;
    // In an empty list the new node is the tail too; otherwise the next AddItem would overwrite
    // head_ and lose it.
    if (!tail_) tail_ = node;
    ++count_;
    return kXOk;
}

XResult XLinkedList::AddItem(void* item) {
    if (!item) return kXErrFailed;
    Node* node = NewNode(item, nullptr);
    if (!node) return kXErrFailed;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
    return kXOk;
}

XResult XLinkedList::RemoveItem(const void* item) {
    if (!item || !head_) return kXErrFailed;
    Node* previous = nullptr;
    for (Node* node = head_; node; previous = node, node = node->next) {
        if (node->item != item) continue;
        if (previous)
            previous->next = node->next;
        else
            head_ = node->next;
        // Removing the last node moves the tail back to its predecessor, or to null when it was
        // the only node.
        if (tail_ == node) tail_ = previous;
        NodePool().Free(node, sizeof(Node));
        --count_;
        return kXOk;
    }
    return kXErrFailed;
}

void* XLinkedList::ItemAt(uint32 index) const {
    if (index >= uint32(count_)) return nullptr;
    Node* node = head_;
    while (index-- > 0 && node) node = node->next;
    return node ? node->item : nullptr;
}

bool XLinkedList::HasItem(const void* item) const {
    if (!item) return false;
    for (Node* node = head_; node; node = node->next)
        if (node->item == item) return true;
    return false;
}

void XLinkedList::MakeEmpty() {
    Node* node = head_;
    while (node) {
        // Read before Free, since the node then belongs to the pool again.
        Node* next = node->next;
        NodePool().Free(node, sizeof(Node));
        node = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
}

XResult XLinkedList::CopyFrom(const XLinkedList* other) {
    if (!other) return kXErrFailed;
    // Copying a list onto itself stops here, as MakeEmpty would drop the items about to be read.
    if (other == this) return kXOk;
    MakeEmpty();
    // When a node cannot be had, the items copied so far stay in the list.
    for (Node* node = other->head_; node; node = node->next)
        if (XResult r = AddItem(node->item); r != kXOk) return r;
    return kXOk;
}

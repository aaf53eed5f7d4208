#include "core/XLinkedList.h"

#include "core/XBlockPool.h"

namespace {

// One process-wide pool of nodes, made at the first node and never destroyed (lists
// destroyed during process exit still give their nodes back).
XBlockPool& NodePool() {
    static XBlockPool* pool = new XBlockPool(sizeof(XLinkedList::Node), 100, 0, "");
    return *pool;
}

}  // namespace

XLinkedList::XLinkedList() : head_(nullptr), tail_(nullptr), count_(0) {}

XLinkedList::~XLinkedList() { MakeEmpty(); }

XResult XLinkedList::AddFirst(void* item) {
    if (!item) return kXErrFailed;
    Node* node = static_cast<Node*>(NodePool().Alloc(sizeof(Node)));
    if (!node) return kXErrFailed;
    node->item = item;
    node->next = head_;
    head_ = node;
    if (!tail_) tail_ = node;
    ++count_;
    return kXOk;
}

XResult XLinkedList::AddItem(void* item) {
    if (!item) return kXErrFailed;
    Node* node = static_cast<Node*>(NodePool().Alloc(sizeof(Node)));
    if (!node) return kXErrFailed;
    node->item = item;
    node->next = nullptr;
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
        Node* next = node->next;
        NodePool().Free(node, sizeof(Node));
        node = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
}

XResult XLinkedList::CopyFrom(const XLinkedList* other) {
    if (!other) return kXErrFailed;
    if (other == this) return kXOk;
    MakeEmpty();
    for (Node* node = other->head_; node; node = node->next) AddItem(node->item);
    return kXOk;
}

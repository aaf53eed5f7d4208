/*
 * Hands locking straight on to XObjectList; the list adds no state of its own.
 */
#include "core/XItemList.h"

XItemList::XItemList() = default;

XItemList::~XItemList() = default;

void XItemList::Lock() {
    XObjectList::Lock();
}

void XItemList::Unlock() {
    XObjectList::Unlock();
}

bool XItemList::IsLocked() {
    return XObjectList::IsLocked();
}

/*
 * Keeps heap-allocated XStrings in a list of plain pointers, so adding, casting back and deleting
 * them all happen here.
 */
#include "core/XStringList.h"

XStringList::XStringList() = default;

XStringList::~XStringList() {
    MakeEmpty();
}

XString* XStringList::AddString(const char* text) {
    XString* s = new XString(text);
    if (AddItem(s) != kXOk) {
        delete s;
        return nullptr;
    }
    return s;
}

XString* XStringList::StringObjectAt(int32 index) const {
    return static_cast<XString*>(ItemAt(index));
}

const char* XStringList::StringAt(int32 index) const {
    XString* s = StringObjectAt(index);
    return s ? s->CStr() : "";
}

void XStringList::SetStringAt(int32 index, const char* text) {
    if (XString* s = StringObjectAt(index)) s->Assign(text);
}

void XStringList::MakeEmpty() {
    // The count ends the walk, so a null slot cannot stop it early; the strings go before the base
    // list forgets their pointers.
    int32 cursor = 0;
    while (cursor < CountItems()) delete static_cast<XString*>(NextItem(cursor));
    XObjectList::MakeEmpty();
}

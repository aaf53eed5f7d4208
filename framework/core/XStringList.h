// A list of XStrings that the list owns.
#pragma once

#include "core/XObjectList.h"
#include "core/XString.h"

class XStringList : public XObjectList {
public:
    XStringList();
    ~XStringList() override;

    // Appends a new owned copy of text and answers it.
    XString* AddString(const char* text);
    // The text at index; "" out of range or for an empty slot.
    const char* StringAt(int32 index) const;
    // The string object at index, null out of range.
    XString* StringObjectAt(int32 index) const;
    // Assigns the text of an existing item; nothing out of range.
    void SetStringAt(int32 index, const char* text);
    // Deletes every string and empties the list.
    void MakeEmpty();
};

// A list of pointers that owns nothing: the thread table, folder-scan entries and the
// top-level window list.
#pragma once

#include "core/XObjectList.h"

class XItemList : public XObjectList {
public:
    XItemList();
    ~XItemList() override;

    void Lock() override;
    void Unlock() override;
    bool IsLocked() override;
};

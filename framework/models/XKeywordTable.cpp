#include "models/XKeywordTable.h"

#include "core/XString.h"

void XKeywordTable::EnterSlot(const char* keyword, void* creator) {
    if (!keyword || !creator || (ignoreEmpty_ && !*keyword)) return;
    XString key(keyword);
    key.ToLower();
    keywords_.Insert(key.CStr(), creator);
}

void* XKeywordTable::FindSlot(const char* keyword) const {
    if (!keyword) return nullptr;
    XString key(keyword);
    key.ToLower();
    return keywords_.Find(key.CStr());
}

// XKeywordTable: the layout keywords of a control registry and the creators they name, in
// both editions.
//
// Keywords are stored and looked up lower-cased (A to Z only: other bytes stay as written),
// so "PanelContainer" and "panelcontainer" name the same control; a keyword entered again
// takes the new creator. Null keywords and null creators are ignored, and so is an empty
// keyword where the edition says so. The creators are the edition's functions, kept as
// pointers. Not locked: the registries use it on the GUI thread.
#pragma once

#include <new>

#include "core/XDictionary.h"
#include "core/XGlobalObjects.h"
#include "core/XTypes.h"

class XKeywordTable {
public:
    explicit XKeywordTable(bool ignoreEmpty) : ignoreEmpty_(ignoreEmpty) {}
    XKeywordTable(const XKeywordTable&) = delete;
    XKeywordTable& operator=(const XKeywordTable&) = delete;

    template <class Creator>
    void Enter(const char* keyword, Creator creator) {
        EnterSlot(keyword, reinterpret_cast<void*>(creator));
    }
    // The creator of the keyword (any case), or null.
    template <class Creator>
    Creator Find(const char* keyword) const {
        return reinterpret_cast<Creator>(FindSlot(keyword));
    }
    int32 Count() const { return keywords_.Count(); }

private:
    void EnterSlot(const char* keyword, void* creator);
    void* FindSlot(const char* keyword) const;

    XStringDictionary keywords_;
    bool ignoreEmpty_;
};

// The static operations of a control registry over the process's table of layout keywords
// (made on first use, destroyed at exit), one table a registry.
template <class Creator, bool IgnoreEmpty>
class XKeywordRegistry {
public:
    // Enters the lower-cased keyword; a keyword registered again takes the new creator.
    static void Register(const char* keyword, Creator creator) { Table().Enter(keyword, creator); }
    // The creator of the keyword (any case), or null.
    static Creator Find(const char* keyword) { return Table().template Find<Creator>(keyword); }
    static int32 Count() { return Table().Count(); }

private:
    static XKeywordTable& Table() {
        static XKeywordTable* table = NewGlobalObject<XKeywordTable>("layout keywords", IgnoreEmpty);
        return *table;
    }
};

// A new T as a Base, null when memory runs out: the creator of a keyword whose class is
// built with new.
template <class Base, class T>
Base* XNewOrNull() {
    try {
        return new T();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

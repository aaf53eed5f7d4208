// XKeywordTable: the layout keywords of a control registry and the creators they name, in
// both editions.
//
// Keywords are stored and looked up lower-cased (A to Z only: other bytes stay as written),
// so "PanelContainer" and "panelcontainer" name the same control; a keyword entered again
// takes the new creator. Null keywords and null creators are ignored, and so is an empty
// keyword where the edition says so. The creators are the edition's functions, kept as
// pointers of their own type. The libraries above a registry (the widget set, the file
// browser) enter their keywords through registrars, which the registry runs after its own
// keywords, the same way in both editions. Not locked: the registries use it on the GUI
// thread, which debug builds check where a registry is entered (X_CHECK_GUI_THREAD).
#pragma once

#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/XGlobalObjects.h"
#include "core/XGuiThread.h"
#include "core/XTypes.h"
#include "models/XKeywordRegistryEdition.h"

// The keyword lower-cased (A to Z only).
std::string XLowerKeyword(const char* keyword);

// The keywords and their creators, each of the one creator type.
template <class Creator>
class XKeywordTable {
public:
    explicit XKeywordTable(const XKeywordRegistryEdition& edition) : edition_(edition) {}
    XKeywordTable(const XKeywordTable&) = delete;
    XKeywordTable& operator=(const XKeywordTable&) = delete;

    void Enter(const char* keyword, Creator creator) {
        if (!keyword || !creator || (edition_.ignoreEmptyKeywords && !*keyword)) return;
        creators_[XLowerKeyword(keyword)] = creator;
    }
    // The creator of the keyword (any case), or null.
    Creator Find(const char* keyword) const {
        if (!keyword) return nullptr;
        const auto it = creators_.find(XLowerKeyword(keyword));
        return it == creators_.end() ? nullptr : it->second;
    }
    int32 Count() const { return static_cast<int32>(creators_.size()); }
    // Every keyword entered (lower-cased), in no particular order.
    std::vector<std::string> Keywords() const {
        std::vector<std::string> keywords;
        keywords.reserve(creators_.size());
        for (const auto& entry : creators_) keywords.push_back(entry.first);
        return keywords;
    }

private:
    std::unordered_map<std::string, Creator> creators_;
    XKeywordRegistryEdition edition_;
};

// A function that enters one library's keywords into a control registry.
typedef void (*XKeywordRegistrar)();

// The registrars of a control registry, in the order added.
class XKeywordRegistrars {
public:
    // Adds a registrar once (one added before is not added again); once the registrars
    // have run, a new one runs at once.
    void Add(XKeywordRegistrar registrar);
    // Runs every registrar in the order added; a registrar may add further registrars, which
    // run in turn.
    void Run();
    bool HaveRun() const { return ran_; }

private:
    std::vector<XKeywordRegistrar> registrars_;
    bool ran_ = false;
    bool running_ = false;
};

// The static operations of a control registry over the process's table of layout keywords
// (made on first use, destroyed at exit), one table a registry. GUI thread only (checked in
// debug builds).
template <class Creator, XKeywordRegistryEdition Edition>
class XKeywordRegistry {
public:
    // Enters the lower-cased keyword; a keyword registered again takes the new creator.
    static void Register(const char* keyword, Creator creator) { Table().Enter(keyword, creator); }
    // The creator of the keyword (any case), or null.
    static Creator Find(const char* keyword) { return Table().Find(keyword); }
    static int32 Count() { return Table().Count(); }
    static std::vector<std::string> Keywords() { return Table().Keywords(); }
    // Adds a registrar once: the registry's RegisterBuiltins runs it after its own keywords
    // (at once, when they were entered already).
    static void AddRegistrar(XKeywordRegistrar registrar) { Registrars().Add(registrar); }

protected:
    // The process's registrars of this registry (made on first use, destroyed at exit).
    static XKeywordRegistrars& Registrars() {
        X_CHECK_GUI_THREAD("the control registry");
        static XKeywordRegistrars* registrars = NewGlobalObject<XKeywordRegistrars>("control registrars");
        return *registrars;
    }

private:
    static XKeywordTable<Creator>& Table() {
        X_CHECK_GUI_THREAD("the control registry");
        static XKeywordTable<Creator>* table = NewGlobalObject<XKeywordTable<Creator>>("layout keywords", Edition);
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

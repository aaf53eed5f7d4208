// The GUI style registry.
#include "qt/XGuiStyle.h"

#include "core/XDictionary.h"
#include "core/XString.h"

namespace {

XStringDictionary& Styles() {
    static XStringDictionary styles;
    return styles;
}

XString Upper(const char* name) {
    XString key(name ? name : "");
    key.ToUpper();
    return key;
}

}  // namespace

void* FindGuiStyle(const char* name) {
    if (!name || !*name) return nullptr;
    return Styles().Find(Upper(name).CStr());
}

void RegisterGuiStyle(void* style, const char* name) {
    if (!name || !*name) return;
    const XString key = Upper(name);
    Styles().Remove(key.CStr());
    Styles().Insert(key.CStr(), style);
}

// The GUI style registry.
#include "models/XGuiStyleRegistry.h"

#include <map>
#include <string>

#include "platform/CaseMatch.h"

namespace {

// Maps case-folded names to style pointers held for the whole process. Whoever destroys a style
// must call Forget first, or Find would return a dangling pointer.
std::map<std::string, void*>& Styles() {
    static std::map<std::string, void*> styles;
    return styles;
}

std::string Upper(const char* name) {
    return platform::FoldedCase(name ? name : "");
}

}  // namespace

namespace XGuiStyleRegistry {

void* Find(const char* name) {
    if (!name || !*name) return nullptr;
    const auto found = Styles().find(Upper(name));
    return found == Styles().end() ? nullptr : found->second;
}

void Register(void* style, const char* name) {
    if (!name || !*name) return;
    Styles()[Upper(name)] = style;
}

// Searches by pointer, not name, because one style may be registered under several names.
void Forget(const void* style) {
    std::erase_if(Styles(), [style](const auto& entry) { return entry.second == style; });
}

}  // namespace XGuiStyleRegistry

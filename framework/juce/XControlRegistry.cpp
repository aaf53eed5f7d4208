#include "juce/XControlRegistry.h"

#include <string>

#include "core/XDictionary.h"
#include "core/XGlobalObjects.h"
#include "core/XTemplateParser.h"
#include "juce/XColorPicker.h"
#include "juce/XTextView.h"
#include "juce/XView.h"

inline namespace juce_edition {

namespace {

XStringDictionary& Keywords() {
    static XStringDictionary* keywords = NewGlobalObject<XStringDictionary>("layout keywords");
    return *keywords;
}

void (*gTextEntryInit)() = nullptr;

// A to Z only: other bytes stay as written.
std::string LowerKeyword(const char* keyword) {
    std::string key(keyword);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

void XControlRegistry::Register(const char* keyword, XViewCreator creator) {
    if (!keyword || !*keyword || !creator) return;
    Keywords().Insert(LowerKeyword(keyword).c_str(), reinterpret_cast<void*>(creator));
}

XViewCreator XControlRegistry::Find(const char* keyword) {
    if (!keyword) return nullptr;
    return reinterpret_cast<XViewCreator>(Keywords().Find(LowerKeyword(keyword).c_str()));
}

int32 XControlRegistry::Count() {
    return Keywords().Count();
}

void XControlRegistry::RegisterBuiltins() {
    Register("colorpicker", &XMakeView<XColorPicker>);
    Register("text", &XMakeView<XTextView>);
    Register("basic", &XMakeView<XView>);
}

void XControlRegistry::RegisterAll() {
    RegisterBuiltins();
    RegisterTemplateAttributes();
    if (gTextEntryInit) gTextEntryInit();
}

void XControlRegistry::SetTextEntryInit(void (*init)()) {
    gTextEntryInit = init;
}

}  // namespace juce_edition

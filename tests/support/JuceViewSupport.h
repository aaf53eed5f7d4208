// Helpers for tests of the JUCE views.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

#include "core/XString.h"

namespace th::test {

// Layout templates by name, for XTemplateReader::SetTextSource (&TemplateFromTable).
inline std::map<std::string, std::string>& TemplateTable() {
    static std::map<std::string, std::string> table;
    return table;
}

inline bool TemplateFromTable(const char* name, XString& out) {
    auto it = TemplateTable().find(name ? name : "");
    if (it == TemplateTable().end()) return false;
    out = it->second.c_str();
    return true;
}

// Deletes every component below root, deepest first (a component's destruction detaches
// its children without deleting them; whoever built a view tree destroys it).
inline void DeleteViewTree(juce::Component& root) {
    std::vector<juce::Component*> all;
    std::vector<juce::Component*> todo{&root};
    while (!todo.empty()) {
        juce::Component* c = todo.back();
        todo.pop_back();
        for (juce::Component* k : c->getChildren()) {
            all.push_back(k);
            todo.push_back(k);
        }
    }
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

}  // namespace th::test

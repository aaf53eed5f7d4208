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
// its children without deleting them; whoever built a view tree destroys them). Each goes
// as the last child of its parent, taken out by its index: a component deleted while still
// a child is searched for among its siblings, which for many siblings costs their square.
inline void DeleteViewTree(juce::Component& root) {
    std::vector<juce::Component*> parents{&root};
    while (!parents.empty()) {
        juce::Component* parent = parents.back();
        const int count = parent->getNumChildComponents();
        if (count == 0) {
            parents.pop_back();
            continue;
        }
        juce::Component* last = parent->getChildComponent(count - 1);
        if (last->getNumChildComponents() > 0) {
            parents.push_back(last);
            continue;
        }
        parent->removeChildComponent(count - 1);
        delete last;
    }
}

}  // namespace th::test

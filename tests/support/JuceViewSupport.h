// Helpers for tests of the JUCE views.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace th::test {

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

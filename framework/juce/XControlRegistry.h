// The control registry of the JUCE edition: layout keywords to view creators.
//
// Keywords are stored and looked up lower-cased (A to Z only), so "toggleSwitch" and
// "toggleswitch" name the same control; a keyword nobody registered ("window" among them)
// makes a plain XView. Each keyword is registered once its class exists.
//
// GUI thread only; the registry is a process-wide object destroyed at exit.
#pragma once

#include <new>

#include "core/XTypes.h"

inline namespace juce_edition {

class XView;

typedef XView* (*XViewCreator)();

// The creator of a class built with new: null when memory runs out.
template <class T>
XView* XMakeView() {
    try {
        return new T();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

class XControlRegistry {
public:
    // Stores the creator under the lower-cased keyword; a keyword registered again gets
    // the new creator. Null or empty keywords and null creators are ignored.
    static void Register(const char* keyword, XViewCreator creator);
    // The creator of the keyword (any case), or null.
    static XViewCreator Find(const char* keyword);
    static int32 Count();
    // The framework's views and controls: "colorpicker", "basic" ("text" joins with the
    // text view).
    static void RegisterBuiltins();
    // RegisterBuiltins, the template attributes and constants, then the text-entry
    // dialog's start-up (installed by the dialogs with SetTextEntryInit).
    static void RegisterAll();
    static void SetTextEntryInit(void (*init)());
};

}  // namespace juce_edition

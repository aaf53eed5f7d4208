// The control registry of the JUCE edition: layout keywords to view creators.
//
// Keywords are stored and looked up lower-cased (A to Z only), so "toggleSwitch" and
// "toggleswitch" name the same control; a keyword nobody registered ("window" among them)
// makes a plain XView. The libraries above the views (the widget set, the file manager) add
// registrars (AddRegistrar, models/XKeywordTable.h): functions that RegisterBuiltins runs, in
// the order they were added, after the views' own keywords. A registrar added after
// RegisterBuiltins ran is run at once.
//
// GUI thread only (checked in debug builds); the registry is a process-wide object destroyed
// at exit.
#pragma once

#include "core/XTypes.h"
#include "models/XKeywordTable.h"
#include "editions/XJuceEdition.h"

inline namespace juce_edition {

class XView;

typedef XView* (*XViewCreator)();

// The creator of a class built with new: null when memory runs out.
template <class T>
XView* XMakeView() {
    return XNewOrNull<XView, T>();
}

// Register, Find, Count and AddRegistrar; null or empty keywords and null creators are
// ignored.
class XControlRegistry : public XKeywordRegistry<XViewCreator, kJuceKeywordRegistryEdition> {
public:
    // The views' own keywords ("colorpicker", "text", "basic"), then every registrar in the
    // order added.
    static void RegisterBuiltins();
    // The text-entry dialog's start-up, which InitGuiModule runs.
    static void SetTextEntryInit(void (*init)());
};

// The GUI module's start-up, run by the GUI application's framework start (as in the Qt
// edition): the control registry's RegisterBuiltins, the template attributes and constants,
// then the text-entry dialog's start-up (installed by the dialogs with SetTextEntryInit).
void InitGuiModule();

}  // namespace juce_edition

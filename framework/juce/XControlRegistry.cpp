/*
 * Fills the keyword table with the built-in views and runs the registration sequence, which ends
 * with an optional hook.
 */
#include "juce/XControlRegistry.h"

#include "core/XGlobalObjects.h"
#include "core/XTemplateParser.h"
#include "juce/XColorPicker.h"
#include "juce/XTextView.h"
#include "juce/XView.h"

inline namespace juce_edition {

namespace {

void (*gTextEntryInit)() = nullptr;

}  // namespace

void XControlRegistry::RegisterBuiltins() {
    Register("colorpicker", &XMakeView<XColorPicker>);
    Register("text", &XMakeView<XTextView>);
    Register("basic", &XMakeView<XView>);
}

void XControlRegistry::RegisterAll() {
    RegisterBuiltins();
    RegisterTemplateAttributes();
    // Runs last, and only if already installed; a hook set after this call waits for the next
    // RegisterAll.
    if (gTextEntryInit) gTextEntryInit();
}

void XControlRegistry::SetTextEntryInit(void (*init)()) {
    gTextEntryInit = init;
}

}  // namespace juce_edition

/*
 * Enters the views' own creators under their keywords, lets the registrars of the libraries above
 * add theirs, and at module start-up then enters the template attributes and calls the text-entry
 * hook if one is set by then.
 */
#include "juce/views/XControlRegistry.h"

#include "core/XGlobalObjects.h"
#include "models/XTemplateParser.h"
#include "juce/views/XColorPicker.h"
#include "juce/views/XTextView.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

namespace {

void (*gTextEntryInit)() = nullptr;

}  // namespace

void XControlRegistry::RegisterBuiltins() {
    Register("colorpicker", &XMakeView<XColorPicker>);
    Register("text", &XMakeView<XTextView>);
    Register("basic", &XMakeView<XView>);
    Registrars().Run();
}

void InitGuiModule() {
    XControlRegistry::RegisterBuiltins();
    RegisterTemplateAttributes();
    if (gTextEntryInit) gTextEntryInit();
}

void XControlRegistry::SetTextEntryInit(void (*init)()) {
    gTextEntryInit = init;
}

}  // namespace juce_edition

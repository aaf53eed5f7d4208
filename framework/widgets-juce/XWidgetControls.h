// The JUCE widget set's entries in the control registry: its layout keywords.
//
// A program that builds views from templates calls RegisterWidgetControls once before its
// application starts: it also installs the text-entry dialogs' start-up (the keyboard
// parameters and template constants), which XControlRegistry::RegisterAll runs.
#pragma once

inline namespace juce_edition {

// Enters every layout keyword of the widget set and the text-entry start-up.
void RegisterWidgetControls();

}  // namespace juce_edition

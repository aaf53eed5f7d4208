// The JUCE widget set's entries in the control registry: its layout keywords.
//
// A program that builds views from templates calls RegisterWidgetControls once before its
// application starts: it also installs the text-entry dialogs' start-up (the keyboard
// parameters and template constants), which XControlRegistry::RegisterAll runs.
#pragma once

inline namespace juce_edition {

// Enters every layout keyword of the widget set and the text-entry start-up, and makes
// the text editor the text-entry dialogs' field.
void RegisterWidgetControls();
// Makes the text editor ("edittext") the field the text-entry dialogs read and fill.
void InstallDialogTextField();

}  // namespace juce_edition

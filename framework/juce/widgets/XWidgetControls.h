// The JUCE widget set's entries in the control registry: its layout keywords.
//
// A program that builds views from templates calls InstallWidgetControls once before its
// application starts (or after: the keywords are then entered at once).
#pragma once

inline namespace juce_edition {

// Enters every layout keyword of the widget set.
void RegisterWidgetControls();
// Adds RegisterWidgetControls to the control registry's registrars, installs the text-entry
// dialogs' start-up (the keyboard parameters and template constants), which
// InitGuiModule runs, and makes the text editor the text-entry dialogs'
// field.
void InstallWidgetControls();
// Makes the text editor ("edittext") the field the text-entry dialogs read and fill.
void InstallDialogTextField();

}  // namespace juce_edition

// The JUCE widget set's entries in the control registry: its layout keywords.
//
// A program that builds views from templates calls RegisterWidgetControls once after the
// framework's own keywords are in (XControlRegistry::RegisterAll).
#pragma once

inline namespace juce_edition {

// Enters every layout keyword of the widget set.
void RegisterWidgetControls();

}  // namespace juce_edition

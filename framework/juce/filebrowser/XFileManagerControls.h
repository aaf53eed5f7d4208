// The file manager's entry in the control registry: the layout keyword "filemanager"
// (XQFileManager). RegisterWidgetControls runs it with the widget set's keywords.
#pragma once

inline namespace juce_edition {

void RegisterFileManagerControls();

}  // namespace juce_edition

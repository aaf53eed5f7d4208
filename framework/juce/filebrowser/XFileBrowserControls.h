// The file manager's entries in the control registry: the layout keyword "filemanager"
// (XQFileManager).
//
// A program whose templates may name the file manager calls InstallFileBrowserControls once,
// after InstallWidgetControls, so that the keyword is entered after the widget set's.
#pragma once

inline namespace juce_edition {

// Runs the file manager's registration (XQFileManager::Register).
void RegisterFileBrowserControls();
// Adds RegisterFileBrowserControls to the control registry's registrars.
void InstallFileBrowserControls();

}  // namespace juce_edition

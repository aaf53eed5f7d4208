// The file manager's entries in the control registry: the layout keyword "filemanager"
// (XQFileManager), beside the widget set's.
#pragma once

inline namespace juce_edition {

// Enters the widget set's keywords and text-entry start-up (RegisterWidgetControls), then the
// file manager's keyword. A program whose templates may name the file manager calls this
// instead of RegisterWidgetControls, once before its application starts.
void RegisterFileBrowserControls();
// The file manager's keyword alone.
void RegisterFileManagerControls();

}  // namespace juce_edition

/*
 * Enters the file manager's layout keyword, alone or after the widget set's own registration in a
 * single call.
 */
#include "juce/filebrowser/XFileManagerControls.h"

#include "juce/widgets/XWidgetControls.h"
#include "juce/filebrowser/XQFileManager.h"

inline namespace juce_edition {

void RegisterFileBrowserControls() {
    RegisterWidgetControls();
    RegisterFileManagerControls();
}

void RegisterFileManagerControls() {
    XQFileManager::Register();
}

}  // namespace juce_edition

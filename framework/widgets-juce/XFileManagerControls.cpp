/*
 * Forwards registration of the file manager's controls to XQFileManager itself.
 */
#include "widgets-juce/XFileManagerControls.h"

#include "widgets-juce/XQFileManager.h"

inline namespace juce_edition {

void RegisterFileManagerControls() {
    XQFileManager::Register();
}

}  // namespace juce_edition

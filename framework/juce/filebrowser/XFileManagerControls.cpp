#include "juce/filebrowser/XFileManagerControls.h"

#include "juce/filebrowser/XQFileManager.h"

inline namespace juce_edition {

void RegisterFileManagerControls() {
    XQFileManager::Register();
}

}  // namespace juce_edition

// The file manager's layout keyword: XQFileManager::Register is called here.
#include "juce/filebrowser/XFileBrowserControls.h"

#include "juce/filebrowser/XQFileManager.h"
#include "juce/views/XControlRegistry.h"

inline namespace juce_edition {

void RegisterFileBrowserControls() {
    XQFileManager::Register();
}

void InstallFileBrowserControls() {
    XControlRegistry::AddRegistrar(&RegisterFileBrowserControls);
}

}  // namespace juce_edition

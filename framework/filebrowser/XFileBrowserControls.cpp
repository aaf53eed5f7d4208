// The file browser's layout keywords. XFileBrowser::Register, XFileManagerView::Register
// and XQFileManager::Register are called here, in that order, once those classes exist;
// until then the three keywords build plain views.
#include "filebrowser/XFileBrowserControls.h"

#include "qt/XControlRegistry.h"

void RegisterFileBrowserControls() {}

void InstallFileBrowserControls() {
    XControlRegistry::AddRegistrar(&RegisterFileBrowserControls);
}

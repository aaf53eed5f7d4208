// The file browser's layout keywords: XFileBrowser::Register, XFileManagerView::Register
// and XQFileManager::Register are called here, in that order.
#include "filebrowser/XFileBrowserControls.h"

#include "filebrowser/XFileBrowser.h"
#include "filebrowser/XFileManagerView.h"
#include "filebrowser/XQFileManager.h"
#include "qt/XControlRegistry.h"

void RegisterFileBrowserControls() {
    XFileBrowser::Register();
    XFileManagerView::Register();
    XQFileManager::Register();
}

void InstallFileBrowserControls() {
    XControlRegistry::AddRegistrar(&RegisterFileBrowserControls);
}

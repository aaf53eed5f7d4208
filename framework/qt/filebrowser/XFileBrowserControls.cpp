// The file browser's layout keywords: XFileBrowser::Register, XFileManagerView::Register
// and XQFileManager::Register are called here, in that order.
#include "qt/filebrowser/XFileBrowserControls.h"

#include "qt/filebrowser/XFileBrowser.h"
#include "qt/filebrowser/XFileManagerView.h"
#include "qt/filebrowser/XQFileManager.h"
#include "qt/views/XControlRegistry.h"

void RegisterFileBrowserControls() {
    XFileBrowser::Register();
    XFileManagerView::Register();
    XQFileManager::Register();
}

void InstallFileBrowserControls() {
    XControlRegistry::AddRegistrar(&RegisterFileBrowserControls);
}

// The file browser and file manager on Qt 6: the file browser view and its list, the file
// manager view, the shared dialogs and file operations, and the layout keywords.
// Every public header of the folder.
#pragma once

#include "qt/filebrowser/XFileBrowser.h"
#include "qt/filebrowser/XFileBrowserControls.h"
#include "qt/filebrowser/XFileDialogs.h"
#include "qt/filebrowser/XFileManagerView.h"
#include "qt/filebrowser/XFileOperations.h"
#include "qt/filebrowser/XQFileBrowser.h"
#include "qt/filebrowser/XQFileManager.h"

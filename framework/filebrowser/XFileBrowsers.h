// The file browser folder's public headers: the file browser view and its list, the file
// manager view, the shared dialogs, listing rules and file operations, and the layout
// keywords.
#pragma once

#include "filebrowser/XFileBrowser.h"
#include "filebrowser/XFileBrowserControls.h"
#include "filebrowser/XFileDialogs.h"
#include "filebrowser/XFileManagerView.h"
#include "filebrowser/XFileOperations.h"
#include "core/XListingRules.h"
#include "filebrowser/XQFileBrowser.h"
#include "filebrowser/XQFileManager.h"

// The file manager and the file dialogs on JUCE 7.
// Every public header of the folder.
#pragma once

#include "juce/filebrowser/CopyThread.h"
#include "juce/filebrowser/XFileDialogs.h"
#include "juce/filebrowser/XFileBrowserControls.h"
#include "juce/filebrowser/XQFileBrowser.h"
#include "juce/filebrowser/XQFileManager.h"

// The file browser's entries in the control registry: the layout keywords "file browser"
// (XFileBrowser), "file manager" (XFileManagerView) and "filemanager" (XQFileManager).
//
// A program that builds file browsers from templates calls InstallFileBrowserControls once,
// after InstallWidgetControls, so that the keywords are entered after the widget set's.
#pragma once

// Runs the registrations of the file browser, the file manager view and the file manager,
// in that order.
void RegisterFileBrowserControls();
// Adds RegisterFileBrowserControls to the control registry's registrars.
void InstallFileBrowserControls();

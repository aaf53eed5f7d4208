// XFilePaneEdition: how an edition's file manager panes differ (XFilePaneModel), stated
// once by each edition. The hooks are the edition's or its application's functions.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"

struct XFilePaneEdition {
    // The listing flag of SetPath says whether the reading keeps folders; else every path is
    // read with its folders.
    bool listFlagKeepsFolders;
    // A double click on a row's name cell renames it from the pane's start (the model's
    // renameOnDoubleClick, which the pane may change later); else it opens the row.
    bool renameOnDoubleClick;
    // A double click that does not rename a file row announces the file's path; else it does
    // nothing (and so a file name its path cannot reach is no cause to refuse).
    bool announcesFiles;
    // A new path is listed only once the pane has been attached (it lists its folder then);
    // else at once.
    bool listsOnlyOnceAttached;
    // The application's display name of a drive ("C:"): false when the text is no
    // drive of the machine. With it the path text and the folder popup name drives so, a
    // path on no drive shows "[Missing]" and no path " "; without it paths show as they are
    // spelled.
    bool (*driveDisplayName)(const char* text, XString& out);
    // The application's test of an entry's full path ("Root" entries: the name alone). With
    // it an entry is listed when it passes the filter, is not a hidden name the path cannot
    // spell, and passes the test; without it the listing rules decide (XEntryIsListed, and
    // IsPathVisible at "Root").
    bool (*isListable)(const char* fullPath);
    // Deleting: whether a folder or file exists and how each goes; null: XIsDirectory,
    // XShellDeleteItem and XIsExistingFile. Files always go with XDeleteFile.
    bool (*folderExists)(const char* path);
    XResult (*deleteFolder)(const char* path);
    bool (*fileExists)(const char* path);
};

// Which entries of a folder the file browsers show: the current filter keeps files of the
// chosen types, hidden entries never show, and the process-wide hidden-path list keeps the
// Windows folders and system files out of sight.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"

class XFolderEntry;

// The all-files filter entry, a browser's first current filter.
extern const char* const kXAllFilesFilter;  // "All Files (*.*)|*.*"

// The hidden-path list: "C:\Windows;D:\Windows;*.sys", items separated by ';'.
const XString& XHiddenPathList();
// False when an item of the hidden-path list hides the full path.
bool IsPathVisible(const char* fullPath);
// Whether a folder or file of this name passes a filter entry ("name|pattern"): folders
// always, files for the all-files filter or when "*." and their extension occur in the
// entry's pattern text (without regard to case).
bool XFilterPasses(const char* filterEntry, const char* name, bool isFolder);
// Whether an entry of the listing of `folder` becomes a row: it passes the filter, its
// full path (XJoinPath of the folder and the entry's name) is not hidden and IsPathVisible
// lets it through.
bool XEntryIsListed(const char* folder, XFolderEntry& entry, const char* filterEntry);
// The folder, a backslash unless it already ends with one, and the name.
XString XJoinPath(const char* folder, const char* name);

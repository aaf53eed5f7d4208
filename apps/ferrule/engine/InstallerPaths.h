// The installer's path texts: Windows paths joined, cut and tested as the scripts and
// package lists use them, and their host paths in the machine root. The files and folders
// themselves go through the framework's helpers (juce/XFileOps.h).
#pragma once

#include <filesystem>

#include "core/XString.h"
#include "core/XTypes.h"

namespace ferrule {

// The host path of a Windows path (drive letters, "\", case-insensitive components).
std::filesystem::path HostPath(const char* path);

// Joins a folder and a name: the folder, a backslash unless it already ends with one (or is
// empty), and the name.
XString JoinPath(const XString& folder, const char* name);
// The path without its last component ("C:\a\b.txt" gives "C:\a"); "" when the path has no
// backslash.
XString ParentFolder(const char* path);
// The last component of a path ("/" counts as "\").
XString LastComponent(const char* path);
// True when the path contains ":\" (an absolute Windows path).
bool IsAbsoluteScriptPath(const char* path);

}  // namespace ferrule

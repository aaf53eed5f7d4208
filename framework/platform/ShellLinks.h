// Shell links as freedesktop desktop entries: a link "X.lnk" is written as "X.desktop" at
// the mapped place, an application entry whose Exec starts the mapped target, with Path
// the working folder, Comment the description and Icon the icon file where one is given.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Types.h"

namespace platform {

class DriveAccess;

// A value of a desktop entry's string key: backslashes doubled, line breaks and tabs as
// "\n", "\r" and "\t", a leading space as "\s"; other control characters are dropped. So
// no value can end its line and add a key.
std::string DesktopEntryEscape(std::string_view value);

// One argument of an Exec key, before DesktopEntryEscape: in double quotes, with '"', '`',
// '$' and '\' escaped by a backslash and '%' doubled, so it stays one argument and no
// field code.
std::string DesktopExecArgument(std::string_view arg);

// The host file that a link file (a Windows or host path) is written to: ".lnk" (any case)
// replaced by ".desktop", which is appended when the name has no ".lnk".
std::filesystem::path ShellLinkHostPath(std::string_view linkFile);

// Writes the link's desktop entry whole (or leaves what was there). target, workingDir and
// icon are Windows or host paths and are mapped; an empty icon writes no Icon key.
// kXErrMissing for an empty target or link file; kXErrFailed when it cannot be written.
// With access, the entry is written through its held folders (a link on the way leading
// out of them fails the write) in place: truncated, then written.
XResult CreateShellLink(std::string_view target, std::string_view linkFile, std::string_view workingDir,
                        std::string_view description, std::string_view icon, const DriveAccess* access = nullptr);

}  // namespace platform

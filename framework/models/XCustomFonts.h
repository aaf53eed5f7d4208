// The program's own fonts: every "*.ttf" of "<system folder>\Custom Fonts" is installed
// into "<Windows folder>\Fonts" once, entered in the registry and loaded for the session.
#pragma once

#include "core/XTypes.h"

// The registry key under HKEY_LOCAL_MACHINE where installed fonts are entered.
constexpr const char* kXFontsRegistryKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// Makes a font file (a framework path) available to this process; false when it cannot be
// read as a font.
using XFontFileLoader = bool (*)(const char* path);

// A font not yet in the Windows font folder is copied there (never replacing a file),
// entered under the file name without its extension, and loaded with load. One already
// there is left as it is and loaded for the session, or, when that copy cannot be loaded,
// the System folder's own file is (logged). A copy that fails is skipped. Answers how many
// were installed.
int32 XInstallCustomFonts(XFontFileLoader load);

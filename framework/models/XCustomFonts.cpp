#include "models/XCustomFonts.h"

#include <cstring>

#include "core/XApplication.h"
#include "core/XFileUtils.h"
#include "core/XFolderScan.h"
#include "core/XLog.h"
#include "core/XString.h"

int32 XInstallCustomFonts(XFontFileLoader load) {
    XString source(GetSystemFolder());
    source += "\\Custom Fonts";
    XString target(GetWindowsFolder());
    target += "\\Fonts";
    XString registryPath("HKEY_LOCAL_MACHINE\\");
    registryPath += kXFontsRegistryKey;

    XFolderScan scan;
    if (scan.List(source.CStr(), false, "*") != kXOk) return 0;
    int32 installed = 0;
    for (int32 i = 0; i < scan.CountEntries(); ++i) {
        XFolderEntry* entry = scan.EntryAt(i);
        if (!entry || entry->fFolder) continue;
        XString extension(entry->Extension());
        extension.ToLower();
        if (std::strcmp(extension.CStr(), "ttf") != 0) continue;
        // The last component, whichever separator the listing uses (a system folder off
        // the drives is a host path).
        const char* path = entry->fPath.CStr();
        const char* base = path;
        for (const char* s = path; *s; ++s)
            if (*s == '\\' || *s == '/') base = s + 1;
        const XString fileName(base);
        XString destination(target);
        destination += "\\";
        destination += fileName;
        if (XFileExists(destination, false)) {
            // Installed by an earlier start: the copy and its registration stay as they are,
            // but this process still has to load the font. A copy that cannot be loaded gives
            // way to the System folder's own file for the session.
            if (load(destination.CStr())) continue;
            LogPrintf("XGuiApp: font %s in the Windows font folder could not be loaded; loading the one in \"%s\"",
                      fileName.CStr(), source.CStr());
            if (!load(entry->fPath.CStr())) LogPrintf("XGuiApp: font %s could not be loaded", fileName.CStr());
            continue;
        }
        if (XCopyOrMoveFile(entry->fPath.CStr(), destination.CStr(), true, true) != kXOk) continue;
        // The value is named by the file name without its extension.
        XString valueName;
        fileName.Mid(0, fileName.Length() - extension.Length() - 1, valueName);
        if (WriteRegistryString(registryPath.CStr(), valueName.CStr(), fileName.CStr()) != kXOk)
            LogPrintf("XGuiApp: font %s could not be registered under \"%s\"", fileName.CStr(), registryPath.CStr());
        if (!load(destination.CStr())) LogPrintf("XGuiApp: font %s could not be loaded", fileName.CStr());
        ++installed;
    }
    return installed;
}

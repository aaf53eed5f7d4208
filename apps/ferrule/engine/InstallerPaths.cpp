/*
 * Works on path text alone, on copies of the arguments, so no result depends on whether the file
 * exists.
 */
#include "engine/InstallerPaths.h"

#include <cstring>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace ferrule {

fs::path HostPath(const char* path) {
    return platform::ToHostPath(path ? path : "");
}

XString JoinPath(const XString& folder, const char* name) {
    XString out(folder);
    if (!out.IsEmpty() && !out.EndsWith('\\')) out += '\\';
    out += name;
    return out;
}

XString ParentFolder(const char* path) {
    XString p(path ? path : "");
    p.ReplaceChar('/', '\\');
    uint32 pos = 0;
    // A bare name such as "setup.exe" ends here with an empty result.
    if (!p.Find("\\", pos, false)) return XString();
    XString out;
    p.ParentPath(out);
    return out;
}

XString LastComponent(const char* path) {
    XString p(path ? path : "");
    p.ReplaceChar('/', '\\');
    XString out;
    p.LastPathComponent(out);
    return out;
}

bool IsAbsoluteScriptPath(const char* path) {
    // Slashes are not converted here, so "C:/a" gives false where "C:\a" gives true.
    return path && std::strstr(path, ":\\") != nullptr;
}

}  // namespace ferrule

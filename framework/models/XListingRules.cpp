#include "models/XListingRules.h"

#include <cstring>
#include <string>

#include "core/XFileUtils.h"
#include "core/XFolderScan.h"
#include "platform/CaseMatch.h"

const char* const kXAllFilesFilter = "All Files (*.*)|*.*";

namespace {

using platform::EqualNoCase;

bool ContainsNoCase(const std::string& text, const std::string& part) {
    return platform::FoldedCase(text).find(platform::FoldedCase(part)) != std::string::npos;
}

// The first character of "X:\..." (any character before the colon), else 0.
char RuleDriveLetter(const std::string& text) {
    return text.size() >= 3 && text[1] == ':' && text[2] == '\\' ? text[0] : 0;
}

// The last component of a backslash path.
std::string LastComponent(const std::string& path) {
    const size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The text after the last '.' of a name; empty when there is none.
std::string NameExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Whether one item of the hidden-path list hides the path. An item with a drive letter
// speaks only of paths on that drive.
bool ItemHides(const std::string& item, const std::string& path) {
    const char itemDrive = RuleDriveLetter(item);
    if (itemDrive) {
        const char pathDrive = RuleDriveLetter(path);
        if (!pathDrive || platform::FoldCase(itemDrive) != platform::FoldCase(pathDrive)) return false;
    }
    if (item.find("*.") != std::string::npos)
        return EqualNoCase(NameExtension(LastComponent(item)), NameExtension(LastComponent(path)));
    if (!itemDrive) return ContainsNoCase(path, item);
    return EqualNoCase(item, path);
}

}  // namespace

const XString& XHiddenPathList() {
    static const XString list("C:\\Windows;D:\\Windows;*.sys");
    return list;
}

// The list is made while the program starts, before its own code runs.
[[maybe_unused]] static const XString& gHiddenPathListAtStart = XHiddenPathList();

bool IsPathVisible(const char* fullPath) {
    const std::string path(fullPath ? fullPath : "");
    const std::string list(XHiddenPathList().CStr());
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        if (!item.empty() && ItemHides(item, path)) return false;
        start = end + 1;
    }
    return true;
}

bool XFilterPasses(const char* filterEntry, const char* name, bool isFolder) {
    if (isFolder) return true;
    const std::string filter(filterEntry ? filterEntry : "");
    if (EqualNoCase(filter, kXAllFilesFilter)) return true;
    std::string text;
    for (char c : filter)
        if (c != '|') text += c;
    const std::string extension = NameExtension(name ? name : "");
    if (extension.empty()) return false;
    return ContainsNoCase(text, "*." + extension);
}

XString XJoinPath(const char* folder, const char* name) {
    XString path(folder);
    if (!path.EndsWith('\\')) path += '\\';
    path += name;
    return path;
}

bool XEntryIsListed(const char* folder, XFolderEntry& entry, const char* filterEntry) {
    const XString name(entry.FileName());
    if (!XFilterPasses(filterEntry, name.CStr(), entry.fFolder != 0)) return false;
    const XString full = XJoinPath(folder, name.CStr());
    if (XIsHidden(full.CStr())) return false;
    return IsPathVisible(full.CStr());
}

#include "core/XFolderScan.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/XEdition.h"
#include "core/XFileUtils.h"
#include "platform/CaseMatch.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

struct Item {
    std::string name;
    std::string path;  // Windows path where the item lies inside a drive
    bool folder;
};

// A listed item's path: inside a drive "C:\...", elsewhere the host path.
std::string EntryPath(const fs::path& host) {
    std::string path = platform::ToWindowsPath(host);
    if (platform::HasDriveLetter(path)) std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The paths of a folder's entries. The folder is converted once and each name joined to it,
// unless a drive's folder lies below this one: then an entry may belong to that other drive
// and is converted on its own.
class EntryPaths {
public:
    explicit EntryPaths(const fs::path& folder) : base_(EntryPath(folder)) {
        const fs::path normal = fs::absolute(folder).lexically_normal();
        for (const platform::DriveInfo& d : platform::Drives()) {
            const fs::path rel = d.hostFolder.lexically_normal().lexically_relative(normal);
            if (!rel.empty() && *rel.begin() != ".." && rel != ".") perEntry_ = true;
        }
        inDrive_ = platform::HasDriveLetter(base_);
    }

    std::string operator()(const fs::path& entry, const std::string& name) const {
        if (perEntry_) return EntryPath(entry);
        if (!inDrive_) return entry.generic_string();
        return base_.back() == '\\' ? base_ + name : base_ + '\\' + name;
    }

private:
    std::string base_;
    bool inDrive_ = false;
    bool perEntry_ = false;
};

}  // namespace

XFolderEntry::XFolderEntry() : fFolder(0), fDriveType(0) {}

XFolderEntry::~XFolderEntry() = default;

const char* XFolderEntry::FileName() {
    if (fName.IsEmpty())
        fPath.LastPathComponent(fScratch);
    else
        fScratch = fName;
    return fScratch.CStr();
}

const char* XFolderEntry::Extension() {
    fPath.Extension(fScratch);
    return fScratch.CStr();
}

bool XFolderEntry::Exists() const {
    if (fName.IsEmpty()) return fFolder ? XIsDirectory(fPath.CStr()) : XIsExistingFile(fPath.CStr());
    // The path spells a name holding a backslash as two components, which may name another
    // item or none: the item is looked up by its own name in the folder that listed it.
    const std::string path = fPath.CStr();
    const std::string name = fName.CStr();
    if (path.size() <= name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0) return false;
    const fs::path host = platform::ToHostPath(path.substr(0, path.size() - name.size())) / name;
    std::error_code ec;
    const fs::file_status status = fs::status(host, ec);
    if (status.type() == fs::file_type::not_found) return false;
    if (fFolder) return fs::is_directory(status);
    if (ec) return true;  // exists, but its attributes cannot be read
    return !fs::is_directory(status);
}

XFolderScan::XFolderScan() = default;

XFolderScan::XFolderScan(const char* path, bool keepFolders, const char* filter, bool withDates) : fPath(path) {
    (void)List(path, keepFolders, filter, withDates);  // a folder that cannot be read lists nothing
}

XFolderScan::~XFolderScan() {
    DiscardEntries();
}

void XFolderScan::DiscardEntries() {
    const int32 n = fEntries.CountItems();
    for (int32 i = 0; i < n; ++i) delete static_cast<XFolderEntry*>(fEntries.ItemAt(i));
    fEntries.MakeEmpty();
}

XResult XFolderScan::ScanPath(const char* path, bool keepFolders, const char* filter, bool withDates) {
    fPath.Assign(path);
    DiscardEntries();
    return List(path, keepFolders, filter, withDates);
}

XResult XFolderScan::Refresh(bool keepFolders, const char* filter, bool withDates) {
    DiscardEntries();
    return List(fPath.CStr(), keepFolders, filter, withDates);
}

bool XFolderScan::GoUp() {
    XString parent(fPath);
    parent.RemoveLastComponent();
    if (parent == fPath) return false;
    (void)ScanPath(parent.CStr(), true, "*", false);  // an unreadable parent lists nothing
    return true;
}

XResult XFolderScan::List(const char* path, bool keepFolders, const char* filter, bool withDates) {
    auto list = CoreEdition().listFolder;
    if (list && !(path && std::strcmp(path, "Root") == 0)) {
        auto add = [](void* out, XFolderEntry* entry) {
            if (static_cast<XItemList*>(out)->AddItem(entry) != kXOk) delete entry;
        };
        return list(path, keepFolders, filter, withDates, add, &fEntries);
    }
    return ListOwn(path, keepFolders, filter);
}

XResult XFolderScan::ListOwn(const char* path, bool keepFolders, const char* filter) {
    const std::string text = path ? path : "";
    const bool root = text == "Root";
    std::vector<Item> items;

    if (root) {
        for (const platform::DriveInfo& drive : platform::Drives()) {
            const std::string name = std::string(1, drive.letter) + ":\\";
            items.push_back({name, name, true});
        }
    } else {
        const fs::path folder = platform::ToHostPath(text);
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) return kXErrFailed;
        const EntryPaths entryPath(folder);
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return kXErrFailed;
            const std::string name = it->path().filename().string();
            // "." and ".." never come from the iterator; hidden items are not listed.
            if (name.empty() || name[0] == '.') continue;
            std::error_code typeError;
            const bool isFolder = it->is_directory(typeError);
            items.push_back({name, entryPath(it->path(), name), isFolder});
        }
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return platform::ListedBefore(a.name, b.name); });
    }

    const bool filtering = !root && filter && *filter && std::strcmp(filter, "*") != 0;
    for (const Item& item : items) {
        if (filtering && (!item.folder || !keepFolders)) {
            XString extension;
            XString(item.name.c_str()).Extension(extension);
            if (std::strcmp(extension.CStr(), filter) != 0) continue;
        }
        XFolderEntry* entry = new XFolderEntry;
        entry->fFolder = item.folder ? 1 : 0;
        entry->fPath.Assign(item.path.c_str());
        // A name holding a backslash reads as two components in the path: the entry keeps it.
        if (!root && item.name.find('\\') != std::string::npos) entry->fName.Assign(item.name.c_str());
        entry->fDriveType = root ? XPathDriveType(item.path.c_str()) : 0;
        if (fEntries.AddItem(entry) != kXOk) {
            delete entry;
            return kXErrFailed;
        }
    }
    return kXOk;
}

int32 XFolderScan::CountEntries() const {
    return fEntries.CountItems();
}

XFolderEntry* XFolderScan::EntryAt(int32 index) const {
    if (index < 0 || index >= fEntries.CountItems()) return nullptr;
    return static_cast<XFolderEntry*>(fEntries.ItemAt(index));
}

XResult XFolderScan::GetEntry(XFolderEntry& out, int32 index) const {
    XFolderEntry* entry = EntryAt(index);
    if (!entry) return kXErrFailed;
    out.fScratch = entry->fScratch;
    out.fPath = entry->fPath;
    out.fName = entry->fName;
    out.fText3 = entry->fText3;
    out.fText4 = entry->fText4;
    out.fFolder = entry->fFolder;
    out.fDriveType = entry->fDriveType;
    return kXOk;
}

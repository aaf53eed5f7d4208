#include "core/XFileUtils.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/XEdition.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

fs::path Host(const char* path) {
    return platform::ToHostPath(path ? path : "");
}

bool Exists(const fs::path& host) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(host, ec));
}

// Adds the owner's write bit (the "normal" attributes of a file here).
void MakeWritable(const fs::path& host) {
    std::error_code ec;
    fs::permissions(host, fs::perms::owner_write, fs::perm_options::add, ec);
}

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// Splits the last component off a Windows or host path.
void SplitLast(const std::string& path, std::string& parent, std::string& last) {
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        parent.clear();
        last = path;
    } else {
        parent = path.substr(0, cut + 1);
        last = path.substr(cut + 1);
    }
}

// True when inner is outer or lies below it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    const fs::path b = fs::weakly_canonical(outer, ec);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// Copies a file or a folder tree onto dest, replacing files that exist there.
bool CopyTree(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(source, ec);
    if (ec) return false;
    if (fs::is_directory(status)) {
        if (IsWithin(dest, source)) return false;  // a folder cannot be copied into itself
        fs::copy(source, dest,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 ec);
        return !ec;
    }
    if (fs::is_directory(fs::status(dest, ec))) return false;
    if (fs::is_symlink(status)) {
        fs::remove(dest, ec);
        fs::copy_symlink(source, dest, ec);
        return !ec;
    }
    fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
    if (ec == std::errc::permission_denied) {
        MakeWritable(dest);
        ec.clear();
        fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

// Moves a file or folder tree onto dest: a rename when possible, else a copy and a delete.
bool MoveTree(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(source, ec)) && IsWithin(dest, source)) return false;
    const bool destExists = Exists(dest);
    if (!destExists || !fs::is_directory(fs::symlink_status(dest, ec))) {
        fs::rename(source, dest, ec);
        if (!ec) return true;
    }
    if (!CopyTree(source, dest)) return false;
    fs::remove_all(source, ec);
    return !ec;
}

// The sources a shell operation names: one path, or the entries of a folder that match a
// pattern in its last component.
bool ShellSources(const char* from, std::vector<fs::path>& sources, bool& pattern) {
    std::string parent, last;
    SplitLast(from, parent, last);
    pattern = HasWildcard(last);
    if (!pattern) {
        const fs::path host = Host(from);
        if (!Exists(host)) return false;
        sources.push_back(host);
        return true;
    }
    const fs::path folder = Host(parent.c_str());
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (XWildcardMatch(last.c_str(), name.c_str())) sources.push_back(entry.path());
    }
    return true;
}

// A drive's own folder or the host's root: never deleted as a whole.
bool IsProtectedFolder(const fs::path& host) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(host, ec);
    if (canonical == canonical.root_path()) return true;
    for (const platform::DriveInfo& drive : platform::Drives()) {
        if (fs::weakly_canonical(drive.hostFolder, ec) == canonical) return true;
    }
    return false;
}

}  // namespace

bool XWildcardMatch(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                          std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool XIsDirectory(const char* path) {
    if (!path) return false;
    std::error_code ec;
    return fs::is_directory(Host(path), ec);
}

bool XFileExists(const XString& path, bool allowFolders) {
    char buffer[256];
    path.CopyTo(buffer, sizeof(buffer));
    if (!buffer[0]) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(Host(buffer), ec);
    if (status.type() == fs::file_type::not_found) return false;
    if (ec) return true;  // exists, but its attributes cannot be read
    if (fs::is_directory(status)) return allowFolders;
    return true;
}

bool XIsHidden(const char* path) {
    if (!path) return false;
    const fs::path host = Host(path);
    if (!Exists(host)) return false;
    const std::string name = host.filename().string();
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

XResult XCreateDirectoryTree(const char* path) {
    if (!path) return kXErrFailed;
    const std::string text(path);
    const size_t colon = text.find(":\\");
    if (colon == std::string::npos) return kXErrFailed;
    std::string built = text.substr(0, colon + 2);
    if (!XIsDirectory(built.c_str())) return kXErrFailed;
    size_t pos = colon + 2;
    while (pos < text.size()) {
        const size_t slash = text.find('\\', pos);
        const size_t end = slash == std::string::npos ? text.size() : slash + 1;
        built += text.substr(pos, end - pos);
        pos = end;
        const fs::path host = Host(built.c_str());
        std::error_code ec;
        // The process's normal permissions (the umask applies): never writable by everyone.
        fs::create_directory(host, ec);
        if (!fs::is_directory(host, ec)) return kXErrFailed;
    }
    return kXOk;
}

XResult XDeleteFile(const char* path) {
    if (!path) return kXErrMissing;
    const fs::path host = Host(path);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(host, ec);
    if (!fs::exists(status)) return CoreEdition().missingFileIsDeleted ? kXOk : kXErrFailed;
    if (fs::is_directory(status)) return kXErrFailed;  // a folder is not a file: nothing deleted, and that is a failure
    if (!fs::is_symlink(status)) MakeWritable(host);
    return fs::remove(host, ec) && !ec ? kXOk : kXErrFailed;
}

XResult XCopyOrMoveFile(const char* from, const char* to, bool copy, bool noOverwrite) {
    if (!from || !to) return kXErrMissing;
    if (!XFileExists(XString(from), false)) return kXErrFailed;
    const fs::path source = Host(from);
    const fs::path dest = Host(to);
    std::error_code ec;
    if (!fs::exists(fs::status(source, ec))) return kXErrFailed;

    if (copy) {
        const fs::copy_options options = noOverwrite ? fs::copy_options::none : fs::copy_options::overwrite_existing;
        fs::copy_file(source, dest, options, ec);
        if (ec == std::errc::permission_denied && !noOverwrite) {
            MakeWritable(dest);
            ec.clear();
            fs::copy_file(source, dest, options, ec);
        }
        return ec ? kXErrFailed : kXOk;
    }

    if (Exists(dest)) {
        if (noOverwrite || fs::is_directory(fs::symlink_status(dest, ec))) return kXErrFailed;
    }
    fs::rename(source, dest, ec);
    if (!ec) return kXOk;
    if (ec != std::errc::cross_device_link) return kXErrFailed;
    // Another file system: copy, then delete the source.
    ec.clear();
    fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
    if (ec) return kXErrFailed;
    fs::remove(source, ec);
    return ec ? kXErrFailed : kXOk;
}

XResult XMoveFile(const char* from, const char* to, bool replace) {
    if (!from || !to) return kXErrMissing;
    if (XIsDirectory(from)) {
        const fs::path source = Host(from);
        const fs::path dest = Host(to);
        std::error_code ec;
        if (IsWithin(dest, source)) return kXErrFailed;
        if (Exists(dest) && !replace) return kXErrFailed;
        fs::rename(source, dest, ec);
        return ec ? kXErrFailed : kXOk;
    }
    if (!XFileExists(XString(from), false)) return kXErrFailed;
    return XCopyOrMoveFile(from, to, false, !replace);
}

XResult XShellCopy(const char* from, const char* to, bool copy, bool confirm) {
    (void)confirm;  // no dialog is ever shown here
    if (!from || !to) return kXErrMissing;
    std::vector<fs::path> sources;
    bool pattern = false;
    if (!ShellSources(from, sources, pattern)) return kXErrFailed;
    const fs::path target = Host(to);
    std::error_code ec;
    if (pattern) {
        fs::create_directories(target, ec);
        if (!fs::is_directory(target, ec)) return kXErrFailed;
    }
    bool ok = true;
    for (const fs::path& source : sources) {
        // Into an existing folder the source keeps its name; otherwise it takes the target's.
        fs::path dest = target;
        if (pattern || (fs::is_directory(target, ec) && !fs::equivalent(source, target, ec)))
            dest = target / source.filename();
        if (!(copy ? CopyTree(source, dest) : MoveTree(source, dest))) ok = false;
    }
    return ok ? kXOk : kXErrFailed;
}

XResult XShellDelete(const char* path) {
    if (!path) return kXErrMissing;
    std::vector<fs::path> targets;
    bool pattern = false;
    if (!ShellSources(path, targets, pattern)) return kXErrFailed;
    bool ok = true;
    for (const fs::path& target : targets) {
        if (IsProtectedFolder(target)) {
            ok = false;
            continue;
        }
        std::error_code ec;
        fs::remove_all(target, ec);
        if (ec) ok = false;
    }
    return ok ? kXOk : kXErrFailed;
}

int32 XValidateFileName(const char* name) {
    if (!name || !*name) return 1;
    if (std::strlen(name) > 255) return 2;
    if (std::strpbrk(name, "\"*/:<>?\\|")) return 3;
    return 0;
}

bool XDriveExists(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const platform::DriveInfo& drive : platform::Drives()) {
        if (drive.letter == upper) return true;
    }
    return false;
}

int32 XDriveType(char letter) {
    if (!XDriveExists(letter)) return kXDriveOther;
    switch (platform::GetDriveType(letter)) {
        case platform::DriveType::Fixed: return kXDriveFixed;
        case platform::DriveType::Removable: return kXDriveRemovable;
        case platform::DriveType::CdRom: return kXDriveCdRom;
        default: return kXDriveOther;
    }
}

int32 XPathDriveType(const char* path) {
    const char letter = XString(path).DriveLetter();
    return letter ? XDriveType(letter) : kXDriveOther;
}

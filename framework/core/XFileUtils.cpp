#include "core/XFileUtils.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/XEdition.h"
#include "platform/CaseMatch.h"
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

// The path as the file system resolves it: symbolic links followed as far as the path
// exists, "." and ".." folded; the plain absolute form when that cannot be worked out.
fs::path Resolved(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec || resolved.empty()) resolved = fs::absolute(path, ec).lexically_normal();
    return resolved;
}

// True when inner is outer or lies below it, compared component by component.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    const fs::path a = Resolved(inner);
    const fs::path b = Resolved(outer);
    if (a.empty() || b.empty()) return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
        ++ai;
    }
    return true;
}

// Copies a regular file's contents and permissions onto dest, replacing it; a read-only
// dest is made writable and the copy tried once more.
bool CopyFileData(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
    if (ec == std::errc::permission_denied) {
        MakeWritable(dest);
        ec.clear();
        fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

// Copies one entry onto dest: a folder with everything in it (merged into an existing
// folder), a file or a symbolic link, replacing files. Stops at the first failure; other
// kinds of entry (pipes, sockets, devices) cannot be copied.
bool CopyEntry(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(source, ec);
    if (ec) return false;
    if (fs::is_directory(status)) {
        const fs::file_status destStatus = fs::symlink_status(dest, ec);
        const bool made = !fs::is_directory(destStatus);
        if (made) {
            if (fs::exists(destStatus)) return false;
            ec.clear();
            fs::create_directory(dest, ec);
            if (ec) return false;
        }
        fs::directory_iterator it(source, ec);
        if (ec) return false;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) return false;
            if (!CopyEntry(it->path(), dest / it->path().filename())) return false;
        }
        if (ec) return false;
        // A new folder takes the source's permissions once it is filled, so that a read-only
        // folder can still be copied.
        if (made) fs::permissions(dest, status.permissions(), ec);
        return true;
    }
    if (fs::is_directory(fs::symlink_status(dest, ec))) return false;
    if (fs::is_symlink(status)) {
        fs::remove(dest, ec);
        ec.clear();
        fs::copy_symlink(source, dest, ec);
        return !ec;
    }
    if (!fs::is_regular_file(status)) return false;
    return CopyFileData(source, dest);
}

// Copies a file or a folder tree onto dest, replacing files that exist there. A folder is
// never copied into itself. When the copy fails and dest did not exist before, the partial
// copy is removed again.
bool CopyTree(const fs::path& source, const fs::path& dest) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(source, ec);
    if (ec || !fs::exists(status)) return false;
    if (fs::is_directory(status) && IsWithin(dest, source)) return false;
    const bool made = !Exists(dest);
    if (CopyEntry(source, dest)) return true;
    if (made) fs::remove_all(dest, ec);
    return false;
}

// Moves a file or folder tree onto dest: a rename when possible, else a whole copy and only
// then the deletion of the source, so that a failed copy leaves the source as it was.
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

// The sources a shell operation names: one path, or (with patterns) the entries of a folder
// that match a pattern in its last component.
bool ShellSources(const char* from, bool patterns, std::vector<fs::path>& sources, bool& pattern) {
    std::string parent, last;
    SplitLast(from, parent, last);
    pattern = patterns && HasWildcard(last);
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
// An empty path would name the current folder on its way to the host: the operations that
// change files refuse it as they refuse a null one.
bool Given(const char* path) {
    return path && *path;
}

bool IsProtectedFolder(const fs::path& host) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(host, ec);
    if (canonical == canonical.root_path()) return true;
    for (const platform::DriveInfo& drive : platform::Drives()) {
        if (fs::weakly_canonical(drive.hostFolder, ec) == canonical) return true;
    }
    return false;
}

// Replaces target whole with a copy of source: the copy goes to a temporary file beside
// it, which is then renamed over it, so a copy that fails half-way (a full disk) leaves the
// old target as it was. Whatever entry target names, a link included, is what the rename
// replaces. The temporary file is made new (never opened where one exists) and removed
// again when anything fails.
bool WriteBesideAndRename(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::path temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target.parent_path() / XTempNameBeside(target.filename().string(), attempt);
        ec.clear();
        fs::copy_file(source, temp, fs::copy_options::none, ec);
        if (ec != std::errc::file_exists) break;
    }
    if (ec) {
        // A temporary file of another's is left alone; a half-written one of ours goes.
        std::error_code removeError;
        if (ec != std::errc::file_exists) fs::remove(temp, removeError);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code removeError;
        fs::remove(temp, removeError);
        return false;
    }
    return true;
}

}  // namespace

bool XPathLiesWithin(const char* inner, const char* outer) {
    if (!inner || !outer || !*inner || !*outer) return false;
    return IsWithin(Host(inner), Host(outer));
}

bool XWildcardMatch(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || platform::FoldCase(*pattern) == platform::FoldCase(*name)) {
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

namespace {

bool ExistsAs(const char* path, bool allowFolders) {
    if (!path || !*path) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(Host(path), ec);
    if (status.type() == fs::file_type::not_found) return false;
    if (ec) return true;  // exists, but its attributes cannot be read
    if (fs::is_directory(status)) return allowFolders;
    return true;
}

}  // namespace

bool XFileExists(const XString& path, bool allowFolders) {
    return ExistsAs(path.CStr(), allowFolders);
}

bool XIsExistingFile(const char* path) {
    return ExistsAs(path, false);
}

bool XIsHidden(const char* path) {
    if (!path) return false;
    // Only a name with a leading dot (or a "." or ".." step) can be hidden: anything else is
    // answered without resolving the path on disk.
    const char* last = std::strrchr(path, '\\');
    if (const char* slash = std::strrchr(path, '/'); slash && (!last || slash > last)) last = slash;
    if ((last ? last[1] : path[0]) != '.') return false;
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
    if (!Given(path)) return kXErrMissing;
    const fs::path host = Host(path);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(host, ec);
    if (!fs::exists(status)) return CoreEdition().missingFileIsDeleted ? kXOk : kXErrFailed;
    if (fs::is_directory(status)) return kXErrFailed;  // a folder is not a file: nothing deleted, and that is a failure
    // Removing a name needs no write permission on the file: its mode is left alone, for a
    // hard link shares it with every other name of the file.
    return fs::remove(host, ec) && !ec ? kXOk : kXErrFailed;
}

XResult XCopyOrMoveFile(const char* from, const char* to, bool copy, bool noOverwrite) {
    if (!Given(from) || !Given(to)) return kXErrMissing;
    if (!XIsExistingFile(from)) return kXErrFailed;
    const fs::path source = Host(from);
    const fs::path dest = Host(to);
    std::error_code ec;
    if (!fs::exists(fs::status(source, ec))) return kXErrFailed;

    if (copy) {
        if (!Exists(dest)) {
            fs::copy_file(source, dest, fs::copy_options::none, ec);
            if (ec) {
                std::error_code removeError;
                fs::remove(dest, removeError);  // no half-written new file stays behind
            }
            return ec ? kXErrFailed : kXOk;
        }
        if (noOverwrite || fs::is_directory(fs::status(dest, ec))) return kXErrFailed;
        // An existing file is replaced whole (WriteBesideAndRename). A link is followed:
        // the file it names is replaced.
        std::error_code linkError;
        const fs::path target = fs::is_symlink(fs::symlink_status(dest, ec)) ? fs::canonical(dest, linkError) : dest;
        if (linkError) return kXErrFailed;
        return WriteBesideAndRename(source, target) ? kXOk : kXErrFailed;
    }

    if (Exists(dest)) {
        if (noOverwrite || fs::is_directory(fs::symlink_status(dest, ec))) return kXErrFailed;
    }
    fs::rename(source, dest, ec);
    if (!ec) return kXOk;
    if (ec != std::errc::cross_device_link) return kXErrFailed;
    // Another file system: copy, then delete the source; a failed copy leaves the source
    // and removes what it wrote of a new target.
    ec.clear();
    const bool made = !Exists(dest);
    if (!CopyFileData(source, dest)) {
        if (made) fs::remove(dest, ec);
        return kXErrFailed;
    }
    fs::remove(source, ec);
    return ec ? kXErrFailed : kXOk;
}

XResult XReplaceFile(const char* from, const char* to, bool copy) {
    if (!Given(from) || !Given(to)) return kXErrMissing;
    if (!XIsExistingFile(from)) return kXErrFailed;
    const fs::path source = Host(from);
    const fs::path dest = Host(to);
    std::error_code ec;
    if (!fs::exists(fs::status(source, ec)) || fs::is_directory(fs::symlink_status(dest, ec))) return kXErrFailed;
    if (!copy) {
        // A rename replaces the entry at dest itself, a link included.
        fs::rename(source, dest, ec);
        if (!ec) return kXOk;
        if (ec != std::errc::cross_device_link) return kXErrFailed;
    }
    if (!WriteBesideAndRename(source, dest)) return kXErrFailed;
    if (copy) return kXOk;
    // Across file systems the source goes only once its copy is in place.
    fs::remove(source, ec);
    return ec ? kXErrFailed : kXOk;
}

std::string XTempNameBeside(const std::string& name, int attempt) {
    constexpr size_t kMaxName = 255;
    const std::string suffix = ".copy" + std::to_string(attempt) + ".tmp";
    size_t keep = name.size();
    if (1 + keep + suffix.size() > kMaxName) {
        keep = kMaxName - 1 - suffix.size();
        // Never half a UTF-8 character: continuation bytes go with the byte they follow.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    }
    return "." + name.substr(0, keep) + suffix;
}

XResult XMoveFile(const char* from, const char* to, bool replace) {
    if (!Given(from) || !Given(to)) return kXErrMissing;
    if (XIsDirectory(from)) {
        const fs::path source = Host(from);
        const fs::path dest = Host(to);
        std::error_code ec;
        if (IsWithin(dest, source)) return kXErrFailed;
        if (Exists(dest) && !replace) return kXErrFailed;
        fs::rename(source, dest, ec);
        return ec ? kXErrFailed : kXOk;
    }
    if (!XIsExistingFile(from)) return kXErrFailed;
    return XCopyOrMoveFile(from, to, false, !replace);
}

namespace {

XResult ShellCopy(const char* from, const char* to, bool copy, bool patterns) {
    if (!Given(from) || !Given(to)) return kXErrMissing;
    std::vector<fs::path> sources;
    bool pattern = false;
    if (!ShellSources(from, patterns, sources, pattern)) return kXErrFailed;
    const fs::path target = Host(to);
    std::error_code ec;
    // Into an existing folder a source keeps its name; otherwise it takes the target's.
    std::vector<fs::path> dests;
    const bool targetIsFolder = fs::is_directory(target, ec);
    for (const fs::path& source : sources) {
        fs::path dest = target;
        if (pattern || (targetIsFolder && !fs::equivalent(source, target, ec))) dest = target / source.filename();
        // A folder copied or moved into itself would never end: refused before anything is
        // touched.
        if (fs::is_directory(fs::symlink_status(source, ec)) && IsWithin(dest, source)) return kXErrFailed;
        dests.push_back(dest);
    }
    if (pattern) {
        fs::create_directories(target, ec);
        if (!fs::is_directory(target, ec)) return kXErrFailed;
    }
    bool ok = true;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!(copy ? CopyTree(sources[i], dests[i]) : MoveTree(sources[i], dests[i]))) ok = false;
    }
    return ok ? kXOk : kXErrFailed;
}

XResult ShellDelete(const char* path, bool patterns) {
    if (!Given(path)) return kXErrMissing;
    std::vector<fs::path> targets;
    bool pattern = false;
    if (!ShellSources(path, patterns, targets, pattern)) return kXErrFailed;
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

}  // namespace

XResult XShellCopy(const char* from, const char* to, bool copy, bool confirm) {
    (void)confirm;  // no dialog is ever shown here
    return ShellCopy(from, to, copy, true);
}

XResult XShellCopyItem(const char* from, const char* to, bool copy) {
    return ShellCopy(from, to, copy, false);
}

XResult XShellDelete(const char* path) {
    return ShellDelete(path, true);
}

XResult XShellDeleteItem(const char* path) {
    return ShellDelete(path, false);
}

bool XIsSamePath(const char* a, const char* b) {
    if (!a || !b || !*a || !*b) return false;
    std::error_code ec;
    const bool same = fs::equivalent(Host(a), Host(b), ec);
    return same && !ec;
}

int32 XValidateFileName(const char* name) {
    if (!name || !*name) return 1;
    if (std::strlen(name) > 255) return 2;
    if (std::strpbrk(name, "\"*/:<>?\\|")) return 3;
    return 0;
}

bool XDriveExists(char letter) {
    const char upper = platform::FoldCase(letter);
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

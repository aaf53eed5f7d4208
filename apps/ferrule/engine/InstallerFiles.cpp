/*
 * Does file work on Windows paths by mapping them with HostPath and handing the result to
 * std::filesystem or stdio. The filesystem calls take a std::error_code, so their failures come
 * back as false, a shorter listing or an XResult. Both text listings go through ListEntries, which
 * sorts the names and decides how links count. The path helpers at the end work on the text alone
 * and never touch the disk.
 */
#include "engine/InstallerFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace ferrule {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EndsWithNoCase(const std::string& name, const std::string& ending) {
    if (name.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        if (Lower(name[name.size() - ending.size() + i]) != Lower(ending[i])) return false;
    }
    return true;
}

// The folder's entries of one kind, sorted by name.
std::vector<std::string> ListEntries(const char* folder, bool folders) {
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path host = HostPath(folder);
    // An error ends the walk: a folder that cannot be opened gives no names, and one that fails
    // midway gives those read so far.
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        // Looks at the link itself, not at its target. The status call below follows it, so a link
        // whose target is gone is left out as well.
        const fs::file_status st = it->symlink_status(sec);
        if (sec) continue;
        bool isFolder = fs::is_directory(st);
        bool isFile = fs::is_regular_file(st);
        if (fs::is_symlink(st)) {
            // A link to a file counts as a file; a link to a folder is left out.
            isFile = fs::is_regular_file(it->status(sec));
            isFolder = false;
        }
        if (folders ? isFolder : isFile) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

fs::path HostPath(const char* path) {
    return platform::ToHostPath(path ? path : "");
}

bool FolderExists(const char* path) {
    if (!path || !*path) return false;
    std::error_code ec;
    return fs::is_directory(HostPath(path), ec);
}

bool FileExists(const char* path) {
    if (!path || !*path) return false;
    std::error_code ec;
    return fs::is_regular_file(HostPath(path), ec);
}

XResult CreateDirectory(const char* path) {
    if (!path || !*path) return kXErrFailed;
    std::error_code ec;
    const fs::path host = HostPath(path);
    fs::create_directories(host, ec);
    // The folder's presence decides, not the error code: a folder that already existed is a
    // success, a file of that name a failure.
    return fs::is_directory(host, ec) ? kXOk : kXErrFailed;
}

XResult EnsureDirectory(const char* path) {
    return FolderExists(path) ? kXOk : CreateDirectory(path);
}

XResult DeleteDirectoryRecursive(const char* path) {
    if (!path) return kXErrMissing;
    std::error_code ec;
    const fs::path host = HostPath(path);
    // symlink_status does not follow links, so a link to a folder is refused and its target is
    // left alone. A missing folder is refused here too.
    if (!fs::is_directory(fs::symlink_status(host, ec))) return kXErrFailed;
    fs::remove_all(host, ec);
    return ec ? kXErrFailed : kXOk;
}

XResult ListFilesAsText(const char* folder, XString& out, const char* extension) {
    out = "";
    std::string ending;
    // Both "pkg" and ".pkg" give the ending ".pkg". An extension that starts with "*" leaves the
    // ending empty, which lists all files.
    if (extension && *extension && extension[0] != '*') {
        ending = ".";
        for (const char* p = extension; *p; ++p) {
            if (*p != '.') ending += *p;
        }
    }
    for (const std::string& name : ListEntries(folder, false)) {
        if (!ending.empty()) {
            // A file named just ".pkg" is skipped, since nothing would be left of its name.
            // "a.PKG" passes and is listed as "a".
            if (name.size() <= ending.size() || !EndsWithNoCase(name, ending)) continue;
            out.AppendN(name.c_str(), uint32(name.size() - ending.size()));
        } else {
            out += name.c_str();
        }
        out += "\r\n";
    }
    return kXOk;
}

XResult ListFoldersAsText(const char* folder, XString& out) {
    out = "";
    for (const std::string& name : ListEntries(folder, true)) {
        out += name.c_str();
        out += "\r\n";
    }
    return kXOk;
}

XResult CopyFileWithProgress(const char* source, const char* target, bool noReplace, CopyProgressFunc progress,
                             void* user) {
    if (!source || !target) return kXErrMissing;
    if (!FileExists(source)) return kXErrFailed;
    const fs::path from = HostPath(source);
    const fs::path to = HostPath(target);
    std::error_code ec;
    // symlink_status makes a link count as an existing target even when it leads nowhere, so
    // noReplace holds for it too.
    if (fs::exists(fs::symlink_status(to, ec))) {
        if (noReplace || fs::is_directory(fs::symlink_status(to, ec))) return kXErrFailed;
        fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    // Must come before the target is opened: "wb" empties the file, and if both paths lead to the
    // same one the source would be lost.
    if (fs::equivalent(from, to, ec)) return kXOk;

    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return kXErrFailed;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return kXErrFailed;
    }
    const uintmax_t total = fs::file_size(from, ec);
    std::vector<char> buffer(1 << 20);
    uintmax_t done = 0;
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0 && std::fwrite(buffer.data(), 1, n, out) != n) {
            ok = false;
            break;
        }
        done += n;
        // A file of exactly 3 MiB reports about 33.3, 66.7 and 100, then 100 once more after the
        // empty read that ends the loop. An empty file reports 0 once.
        if (progress) progress(total ? float(double(done) / double(total) * 100.0) : 0.0f, user);
        // A short read means either the end of the file or an error, and ferror tells them apart.
        if (n < buffer.size()) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    // Closing flushes what is still buffered, so a full disk may show up only here.
    if (std::fclose(out) != 0) ok = false;
    return ok ? kXOk : kXErrFailed;
}

XString JoinPath(const XString& folder, const char* name) {
    XString out(folder);
    if (!out.IsEmpty() && !out.EndsWith('\\')) out += '\\';
    out += name;
    return out;
}

XString ParentFolder(const char* path) {
    XString p(path ? path : "");
    // Slashes are turned first so that "C:/a/b.txt" passes the backslash test below and gives
    // "C:\a".
    p.ReplaceChar('/', '\\');
    uint32 pos = 0;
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
    // Only the backslash form counts: "C:/a" answers false.
    return path && std::strstr(path, ":\\") != nullptr;
}

}  // namespace ferrule

#include "juce/base/XFileOps.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#include <strings.h>

#include "platform/CaseMatch.h"
#include "platform/Paths.h"
#include "core/XFileUtils.h"
#include "core/XFolderScan.h"
#include "core/XLog.h"

namespace fs = std::filesystem;

inline namespace juce_edition {

namespace {

constexpr size_t kCopyChunk = 65536;

// An empty path would name the current folder on its way to the host: it is refused
// like a null one.
bool Given(const char* path) {
    return path && *path;
}

fs::path HostPath(const char* path) {
    return platform::ToHostPath(path ? path : "");
}

struct Found {
    std::string name;
    bool folder;
};

// The files and folders of a host folder, sorted by name ignoring case; a link counts as
// what it points to (a dangling link, a device or a pipe is left out). False when the
// folder cannot be read.
bool ReadFolder(const fs::path& folder, std::vector<Found>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        std::error_code typeError;
        const fs::file_status status = it->status(typeError);
        if (typeError || !(fs::is_directory(status) || fs::is_regular_file(status))) continue;
        out.push_back({it->path().filename().string(), fs::is_directory(status)});
    }
    std::sort(out.begin(), out.end(),
              [](const Found& a, const Found& b) { return platform::ListedBefore(a.name, b.name); });
    return true;
}

std::string JoinPath(const char* folder, const std::string& name) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + name;
}

// Removes a temporary file when it was not put in place.
struct TempFile {
    fs::path path;
    bool keep = false;
    ~TempFile() {
        std::error_code ec;
        if (!keep && !path.empty()) fs::remove(path, ec);
    }
};

// A name beside target that nothing uses yet, for the copy in progress.
fs::path FreeTempPath(const fs::path& target) {
    std::error_code ec;
    for (int i = 0;; ++i) {
        const fs::path candidate = target.parent_path() / XTempNameBeside(target.filename().string(), i);
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

// Copies source's bytes to a new file, calling back after every chunk. False on any
// read or write failure.
thread_local std::string gLastFileError;

// Notes the system's reason for a failed step of a copy, move or folder creation.
bool FileFailed(int error) {
    gLastFileError = error ? std::strerror(error) : "";
    return false;
}
XResult FileFailed(const std::error_code& ec) {
    gLastFileError = ec ? ec.message() : "";
    return kXErrFailed;
}

bool CopyBytes(const fs::path& source, const fs::path& dest, XCopyProgressFn callback, void* user) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) return FileFailed(errno);
    std::FILE* out = std::fopen(dest.c_str(), "wbx");
    if (!out) {
        const int error = errno;
        std::fclose(in);
        return FileFailed(error);
    }
    std::error_code ec;
    const uintmax_t total = fs::file_size(source, ec);
    std::vector<char> chunk(kCopyChunk);
    uintmax_t done = 0;
    bool ok = true;
    if (total == 0 && callback) callback(0.0f, user);
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
        if (got > 0 && std::fwrite(chunk.data(), 1, got, out) != got) {
            ok = FileFailed(errno);
            break;
        }
        if (got == 0) {
            ok = !std::ferror(in) || FileFailed(errno);
            break;
        }
        done += got;
        if (callback) callback(total > 0 ? float(double(done) / double(total) * 100.0) : 0.0f, user);
    }
    std::fclose(in);
    if (std::fclose(out) != 0 && ok) ok = FileFailed(errno);
    return ok;
}

}  // namespace

XResult XListFolderForScan(const char* path, bool keepFolders, const char* filter, bool withDates,
                           void (*add)(void* out, XFolderEntry* entry), void* out) {
    // The folder's host path is worked out once; its entries lie right inside it.
    const fs::path folder = HostPath(path);
    std::vector<Found> found;
    if (!ReadFolder(folder, found)) return kXErrFailed;
    const std::string wanted = filter ? filter : "";
    const bool everything = wanted.empty() || keepFolders;
    const std::string pattern = "*." + (everything ? std::string("*") : wanted);
    const bool byExtension = keepFolders && !wanted.empty() && wanted != "*";
    for (const Found& item : found) {
        if (item.folder && !keepFolders) continue;
        if (!XWildcardMatch(pattern.c_str(), item.name.c_str())) continue;
        const std::string full = JoinPath(path, item.name);
        if (byExtension && !item.folder) {
            XString extension;
            XString(item.name.c_str()).Extension(extension);
            if (strcasecmp(extension.CStr(), wanted.c_str()) != 0) continue;
        }
        XFolderEntry* entry = new XFolderEntry;
        entry->fPath.Assign(full.c_str());
        // A host name holding a backslash reads as two components in the path: the entry
        // keeps the name as the folder holds it, so that nothing takes it for another item.
        if (item.name.find('\\') != std::string::npos) entry->fName.Assign(item.name.c_str());
        entry->fFolder = item.folder ? 1 : 0;
        struct stat info;
        if (withDates && ::stat((folder / item.name).c_str(), &info) == 0) {
            // The host keeps no creation time: the last status change stands in for it.
            entry->fText3 = XFolderDateText(int64(info.st_ctime));
            entry->fText4 = XFolderDateText(int64(info.st_mtime));
        }
        add(out, entry);
    }
    return kXOk;
}

bool XFolderExists(const char* path) {
    std::error_code ec;
    return Given(path) && fs::is_directory(HostPath(path), ec);
}

bool XFileExists(const char* path) {
    std::error_code ec;
    return Given(path) && fs::is_regular_file(HostPath(path), ec);
}

bool XIsLink(const char* path) {
    std::error_code ec;
    return Given(path) && fs::is_symlink(fs::symlink_status(HostPath(path), ec));
}

bool XIsDrivePath(const char* text) {
    if (!text) return false;
    const size_t n = std::strlen(text);
    if (n < 2 || n > 3 || text[1] != ':' || (n == 3 && text[2] != '\\')) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return platform::GetDriveType(text[0]) != platform::DriveType::NoDrive;
}

XResult XCreateDirectory(const char* path) {
    if (!Given(path)) return kXErrFailed;
    const fs::path host = HostPath(path);
    std::error_code made, ec;
    fs::create_directories(host, made);
    if (fs::is_directory(host, ec)) return kXOk;
    return FileFailed(made ? made : std::make_error_code(std::errc::not_a_directory));
}

XResult XEnsureDirectory(const char* path) {
    return XFolderExists(path) ? kXOk : XCreateDirectory(path);
}

XResult XDeleteDirectoryRecursive(const char* path) {
    if (!Given(path)) return kXErrMissing;
    gLastFileError.clear();
    std::error_code ec;
    fs::remove_all(HostPath(path), ec);  // never follows a link; a missing path is no error
    return ec ? FileFailed(ec) : kXOk;
}

XResult XRenameDirectory(const char* oldPath, const char* newPath, bool replace, bool writeThrough) {
    (void)writeThrough;  // renames within a file system reach the disk with the folder's metadata
    if (!Given(oldPath) || !Given(newPath) || !XFolderExists(oldPath)) return kXErrFailed;
    const fs::path from = HostPath(oldPath);
    const fs::path to = HostPath(newPath);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)) && !replace) return kXErrFailed;
    fs::rename(from, to, ec);
    return ec ? kXErrFailed : kXOk;
}

XResult XCopyFileWithProgress(const char* source, const char* target, bool copy, bool noReplace,
                              XCopyProgressFn callback, void* user) {
    gLastFileError.clear();
    if (!Given(source) || !Given(target)) return kXErrMissing;
    if (!XFileExists(source)) return kXErrFailed;
    const fs::path from = HostPath(source);
    const fs::path to = HostPath(target);
    std::error_code ec;
    const fs::file_status targetStatus = fs::symlink_status(to, ec);
    if (fs::is_directory(fs::status(to, ec))) return kXErrFailed;
    if (noReplace && fs::exists(targetStatus)) return kXErrFailed;
    // A file is never copied onto itself (that would empty it); moving it there is done.
    if (fs::equivalent(from, to, ec)) return copy ? kXErrFailed : kXOk;

    if (!copy) {
        // A move within one file system is a rename.
        ec.clear();
        fs::rename(from, to, ec);
        if (!ec) {
            if (callback) callback(100.0f, user);
            return kXOk;
        }
        if (ec != std::errc::cross_device_link) return FileFailed(ec);
    }

    if (!fs::is_directory(to.parent_path(), ec)) return FileFailed(ec);
    TempFile temp{FreeTempPath(to)};
    if (!CopyBytes(from, temp.path, callback, user)) return kXErrFailed;
    // The copy keeps the source's time and permission bits, as a system copy does.
    fs::last_write_time(temp.path, fs::last_write_time(from, ec), ec);
    fs::permissions(temp.path, fs::status(from, ec).permissions(), ec);
    if (noReplace && fs::exists(fs::symlink_status(to, ec))) return kXErrFailed;
    ec.clear();
    fs::rename(temp.path, to, ec);
    if (ec) return FileFailed(ec);
    temp.keep = true;
    if (!copy) fs::remove(from, ec);
    return kXOk;
}

const char* XLastFileError() {
    return gLastFileError.c_str();
}

XResult XListFilesAsText(const char* folder, XString& out, const char* extension) {
    out.Assign("");
    if (!Given(folder)) return kXOk;
    std::string ext = extension ? extension : "";
    std::string bare = ext;
    bare.erase(std::remove(bare.begin(), bare.end(), '.'), bare.end());
    const std::string pattern = ext.empty() ? std::string("*.*") : "*." + bare;
    std::vector<Found> found;
    if (!ReadFolder(HostPath(folder), found)) return kXOk;
    const bool cut = !ext.empty() && ext[0] != '*';
    for (const Found& item : found) {
        if (item.folder || !XWildcardMatch(pattern.c_str(), item.name.c_str())) continue;
        std::string name = item.name;
        if (cut && name.size() > ext.size()) name.resize(name.size() - (bare.size() + 1));
        out += name.c_str();
        out += "\r\n";
    }
    return kXOk;
}

XResult XListFoldersAsText(const char* folder, XString& out) {
    out.Assign("");
    if (!Given(folder)) return kXOk;
    std::vector<Found> found;
    if (!ReadFolder(HostPath(folder), found)) return kXOk;
    for (const Found& item : found) {
        if (!item.folder) continue;
        out += item.name.c_str();
        out += "\r\n";
    }
    return kXOk;
}

XString XFolderDateText(int64 secondsSince1970) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t when = std::time_t(secondsSince1970);
    std::tm local{};
    if (!localtime_r(&when, &local)) return XString();
    const int hour = local.tm_hour;
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d %s", hour <= 12 ? hour : hour - 12, local.tm_min,
                  hour < 12 ? "AM" : "PM");
    XString text;
    text.Format("%s %02d, %d %s", kMonths[local.tm_mon % 12], local.tm_mday, local.tm_year + 1900, time);
    return text;
}

}  // namespace juce_edition

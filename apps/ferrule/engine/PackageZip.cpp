#include "engine/PackageZip.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "core/XLog.h"
#include "engine/InstallerFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBufferSize = 65536;

// The name of the current entry into out; false when it cannot be read or is too long.
bool CurrentEntryName(unzFile zip, std::string& out) {
    unz_file_info info;
    char name[kZipMaxEntryName + 1];
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename > kZipMaxEntryName) return false;
    out.assign(name, info.size_filename);
    return true;
}

// The relative names of every entry, in archive order; false at the first name that
// cannot be read or would leave the target folder.
bool CheckedEntryNames(unzFile zip, std::vector<std::string>& names) {
    int r = unzGoToFirstFile(zip);
    while (r == UNZ_OK) {
        std::string raw;
        std::string rel;
        if (!CurrentEntryName(zip, raw)) {
            LogPrintf("UnzipArchive: Entry name could not be read or is too long");
            return false;
        }
        if (!ZipEntryRelativePath(raw.data(), raw.size(), rel)) {
            LogPrintf("UnzipArchive: Entry %s would leave the target folder", raw.c_str());
            return false;
        }
        names.push_back(std::move(rel));
        r = unzGoToNextFile(zip);
    }
    return r == UNZ_END_OF_LIST_OF_FILE;
}

// minizip cannot open an archive that holds nothing but its end record (no entries):
// such an archive unzips to nothing.
bool IsEmptyArchive(const fs::path& host) {
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    unsigned char rec[22];
    const size_t n = std::fread(rec, 1, sizeof rec, f);
    std::fclose(f);
    std::error_code ec;
    const uintmax_t size = fs::file_size(host, ec);
    if (ec || n != sizeof rec || size < 22 || size > 22 + 0xFFFF) return false;
    const unsigned commentLength = rec[20] | (rec[21] << 8);
    return rec[0] == 'P' && rec[1] == 'K' && rec[2] == 5 && rec[3] == 6 && rec[8] == 0 && rec[9] == 0 && rec[10] == 0 &&
           rec[11] == 0 && size == 22 + commentLength;
}

// The host path of the entry below the base, which must stay below the base's host path.
bool EntryHostPath(const XString& base, const std::string& rel, const fs::path& hostBase, fs::path& out) {
    XString win = ferrule::JoinPath(base, rel.c_str());
    out = platform::ToHostPath(win.CStr());
    const fs::path a = hostBase.lexically_normal();
    const fs::path b = out.lexically_normal();
    auto ai = a.begin();
    auto bi = b.begin();
    for (; ai != a.end(); ++ai, ++bi) {
        if (ai->empty()) break;  // the trailing empty component of "dir/"
        if (bi == b.end() || *ai != *bi) return false;
    }
    return true;
}

}  // namespace

bool ZipEntryRelativePath(const char* name, size_t length, std::string& out) {
    out.clear();
    if (!name || length == 0 || length > kZipMaxEntryName) return false;
    std::string s(name, length);
    for (char& c : s) {
        if (c == '/') c = '\\';
        if (c == ':' || c == 0) return false;
    }
    size_t start = s.find_first_not_of('\\');
    if (start == std::string::npos) return true;  // only separators: the target folder itself
    s.erase(0, start);
    // No component may climb: "..", alone, between separators or at either end.
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t end = s.find('\\', pos);
        if (end == std::string::npos) end = s.size();
        if (s.compare(pos, end - pos, "..") == 0 && end - pos == 2) return false;
        pos = end + 1;
    }
    out = std::move(s);
    return true;
}

int UnzipArchive(const char* zipPath, const char* targetFolder) {
    if (!zipPath || !*zipPath) return 0;
    const fs::path hostZip = ferrule::HostPath(zipPath);
    unzFile zip = unzOpen(hostZip.c_str());
    if (!zip) return IsEmptyArchive(hostZip) ? 1 : 0;

    XString base;
    if (targetFolder && *targetFolder) {
        base = targetFolder;
    } else {
        base = ferrule::ParentFolder(zipPath);
    }
    const fs::path hostBase = ferrule::HostPath(base.CStr());

    // An archive without entries unzips to nothing; any other archive whose first entry
    // cannot be reached is damaged.
    unz_global_info global;
    if (unzGetGlobalInfo(zip, &global) == UNZ_OK && global.number_entry == 0) return unzClose(zip) == UNZ_OK ? 1 : 0;

    std::vector<std::string> names;
    if (!CheckedEntryNames(zip, names)) {
        unzClose(zip);
        return 0;
    }
    if (names.empty()) return unzClose(zip) == UNZ_OK ? 1 : 0;

    std::vector<char> buffer(kBufferSize);
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    for (size_t i = 0; ok && i < names.size(); ++i) {
        if (i > 0 && unzGoToNextFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        const std::string& rel = names[i];
        const bool folderEntry = rel.empty() || rel.back() == '\\';
        fs::path out;
        if (!EntryHostPath(base, rel, hostBase, out)) {
            ok = false;
            break;
        }
        std::error_code ec;
        const fs::path folder = folderEntry ? out : out.parent_path();
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            ok = false;
            break;
        }
        if (folderEntry) continue;

        // A link already sitting at the entry's place is replaced, never followed.
        if (fs::is_symlink(fs::symlink_status(out, ec))) fs::remove(out, ec);
        std::FILE* file = std::fopen(out.c_str(), "wb");
        if (!file) {
            ok = false;
            break;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            std::fclose(file);
            ok = false;
            break;
        }
        for (;;) {
            const int n = unzReadCurrentFile(zip, buffer.data(), kBufferSize);
            if (n == 0) break;
            if (n < 0 || std::fwrite(buffer.data(), 1, size_t(n), file) != size_t(n)) {
                ok = false;
                break;
            }
        }
        const int closed = unzCloseCurrentFile(zip);
        if (closed == UNZ_CRCERROR) ok = false;
        if (std::fclose(file) != 0) ok = false;
    }
    const bool closedOk = unzClose(zip) == UNZ_OK;
    return ok && closedOk ? 1 : 0;
}

XResult UnzipUpdate(const char* zipPath, const char* targetFolder) {
    LogPrintf("Unzipping update");
    if (!ferrule::FileExists(zipPath)) return kXErrFailed;
    return UnzipArchive(zipPath, targetFolder) == 1 ? kXOk : kXErrFailed;
}

XResult ZipToFile(const char* folder, const char* zipPath, const char* prefixLengthText) {
    if (!zipPath || !*zipPath) return kXErrFailed;
    const fs::path host = ferrule::HostPath(zipPath);
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(host, ec)) || fs::is_symlink(fs::symlink_status(host, ec)))
        fs::remove(host, ec);
    zipFile zip = zipOpen64(host.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return kXErrFailed;
    const XResult r = ZipFolder(folder, zipPath, zip, prefixLengthText);
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    return r == kXOk && !closed ? kXErrFailed : r;
}

XResult ZipFolder(const char* folder, const char* zipPath, void* archive, const char* prefixLengthText) {
    (void)zipPath;
    if (!archive) return kXErrFailed;
    zipFile zip = static_cast<zipFile>(archive);
    const XString folderText(folder ? folder : "");

    XString prefix;
    if (prefixLengthText && *prefixLengthText) {
        const uint32 cut = uint32(std::strlen(prefixLengthText));
        if (cut < folderText.Length()) folderText.Mid(cut, folderText.Length() - cut, prefix);
    } else {
        uint32 pos = 0;
        if (folderText.Find("\\", pos, false)) folderText.Mid(pos, folderText.Length() - pos, prefix);
    }

    if (!ferrule::FolderExists(folderText.CStr())) return kXErrFailed;

    bool whole = true;  // every file went into the archive complete
    std::vector<char> buffer(kBufferSize);
    XString files;
    ferrule::ListFilesAsText(folderText.CStr(), files);
    uint32 cursor = 0;
    while (cursor < files.Length()) {
        const XString name = files.ReadLine(cursor);
        if (name.IsEmpty()) continue;
        XString entry(prefix);
        if (!entry.EndsWith('\\')) entry += '\\';
        entry += name;
        const XString path = ferrule::JoinPath(folderText, name.CStr());
        const fs::path host = ferrule::HostPath(path.CStr());
        std::error_code ec;
        const bool large = fs::file_size(host, ec) >= 0xFFFFFFFFull;
        if (zipOpenNewFileInZip64(zip, entry.CStr(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                                  large ? 1 : 0) != ZIP_OK) {
            whole = false;
            continue;
        }
        std::FILE* file = std::fopen(host.c_str(), "rb");
        if (!file) {
            whole = false;
            continue;
        }
        int err = ZIP_OK;
        size_t n = 0;
        do {
            n = std::fread(buffer.data(), 1, kBufferSize, file);
            if (n < kBufferSize && !std::feof(file)) {
                LogPrintf("error in reading %s\n", name.CStr());
                err = ZIP_ERRNO;
            }
            if (n > 0) {
                err = zipWriteInFileInZip(zip, buffer.data(), unsigned(n));
                if (err < 0) LogPrintf("error in writing %s in the zipfile\n", name.CStr());
            }
        } while (err == ZIP_OK && n > 0);
        std::fclose(file);
        if (err != ZIP_OK) {
            whole = false;
        } else if (zipCloseFileInZip(zip) != ZIP_OK) {
            LogPrintf("error in closing %s in the zipfile\n", name.CStr());
            whole = false;
        }
    }

    XString folders;
    ferrule::ListFoldersAsText(folderText.CStr(), folders);
    cursor = 0;
    while (cursor < folders.Length()) {
        const XString name = folders.ReadLine(cursor);
        if (name.IsEmpty()) continue;
        const XString sub = ferrule::JoinPath(folderText, name.CStr());
        if (ZipFolder(sub.CStr(), zipPath, archive, prefixLengthText) != kXOk) whole = false;
    }
    return whole ? kXOk : kXErrFailed;
}

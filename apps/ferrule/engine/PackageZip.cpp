#include "engine/PackageZip.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "juce/XFileOps.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBufferSize = 65536;

// One transfer buffer per direction, shared by all calls (they run on the GUI thread only).
char gUnzipBuffer[kBufferSize];
char gZipBuffer[kBufferSize];

// The name as it may stand in a log line: control bytes (a NUL, a line break) are shown as
// "\xNN", so that no entry name can cut or forge a line.
std::string Printable(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The archive as minizip reads it: through two windows of the file kept in memory, one
// that follows the central directory and one that follows the entries' data, so that the
// many small seeks and reads of walking both cost one read of the file per window's worth.
struct WindowedArchive {
    static constexpr size_t kWindow = 256 * 1024;
    struct Window {
        uint64 start = 0;  // of its bytes in the file
        size_t length = 0;
        uint64 used = 0;          // when it was last read from
        std::vector<char> bytes;  // as large as the file, up to kWindow
    };
    std::FILE* file = nullptr;
    uint64 size = 0;
    uint64 pos = 0;
    uint64 reads = 0;
    bool failed = false;
    Window windows[2];
    Window* last = nullptr;  // the one read from last

    static voidpf Open(voidpf, const void* name, int mode) {
        if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !name) return nullptr;
        std::FILE* f = std::fopen(static_cast<const char*>(name), "rb");
        if (!f) return nullptr;
        std::setvbuf(f, nullptr, _IONBF, 0);  // the windows are the buffers
        if (fseeko(f, 0, SEEK_END) != 0) {
            std::fclose(f);
            return nullptr;
        }
        auto* a = new WindowedArchive;
        a->file = f;
        a->size = uint64(ftello(f));
        return a;
    }
    // The window that holds the position, refilling the one used least recently if none does.
    Window* WindowAt(uint64 at) {
        if (last && at >= last->start && at < last->start + last->length) return last;
        for (Window& w : windows) {
            if (at >= w.start && at < w.start + w.length) return &w;
        }
        Window& w = windows[0].used <= windows[1].used ? windows[0] : windows[1];
        w.length = 0;
        if (fseeko(file, off_t(at), SEEK_SET) != 0) {
            failed = true;
            return nullptr;
        }
        w.start = at;
        if (w.bytes.empty()) w.bytes.resize(size_t(std::min<uint64>(size, kWindow)));
        w.length = std::fread(w.bytes.data(), 1, w.bytes.size(), file);
        if (w.length == 0) {
            failed = std::ferror(file) != 0;
            return nullptr;
        }
        return &w;
    }
    static uLong Read(voidpf, voidpf stream, void* buffer, uLong size) {
        auto* a = static_cast<WindowedArchive*>(stream);
        char* out = static_cast<char*>(buffer);
        uLong done = 0;
        while (done < size && a->pos < a->size) {
            Window* w = a->WindowAt(a->pos);
            if (!w) break;
            w->used = ++a->reads;
            a->last = w;
            const size_t at = size_t(a->pos - w->start);
            const size_t n = std::min<uint64>(w->length - at, size - done);
            std::memcpy(out + done, w->bytes.data() + at, n);
            done += uLong(n);
            a->pos += n;
        }
        return done;
    }
    static uLong Write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T Tell(voidpf, voidpf stream) { return static_cast<WindowedArchive*>(stream)->pos; }
    static long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto* a = static_cast<WindowedArchive*>(stream);
        switch (origin) {
            case ZLIB_FILEFUNC_SEEK_SET: a->pos = offset; return 0;
            case ZLIB_FILEFUNC_SEEK_CUR: a->pos += offset; return 0;
            case ZLIB_FILEFUNC_SEEK_END: a->pos = a->size + offset; return 0;
        }
        return -1;
    }
    static int Close(voidpf, voidpf stream) {
        auto* a = static_cast<WindowedArchive*>(stream);
        const int r = std::fclose(a->file);
        delete a;
        return r;
    }
    static int Error(voidpf, voidpf stream) { return static_cast<WindowedArchive*>(stream)->failed ? 1 : 0; }
};

unzFile OpenArchive(const fs::path& host) {
    zlib_filefunc64_def io{
        &WindowedArchive::Open, &WindowedArchive::Read,  &WindowedArchive::Write, &WindowedArchive::Tell,
        &WindowedArchive::Seek, &WindowedArchive::Close, &WindowedArchive::Error, nullptr};
    return unzOpen2_64(host.c_str(), &io);
}

std::string Fold(const std::string& name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// One entry of the central directory, checked and ready to unpack.
struct Entry {
    unz64_file_pos position;
    std::string name;                // as the archive spells it
    std::vector<std::string> parts;  // the path below the target folder
    bool folder = false;
    uLong nameLength = 0;  // as the directory gives it; name holds at most kZipMaxEntryName + 1 bytes
    uLong method = 0;
    uLong flags = 0;
    uint64 size = 0;
    uLong crc = 0;
};

// Walks the central directory header by header as it stands, whatever the end record
// claims, and checks that the record's count agrees with what the walk found. Stops one
// header past the claimed count: a longer walk cannot agree.
bool ReadDirectory(unzFile zip, std::vector<Entry>& entries) {
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        LogPrintf("UnzipArchive: The archive's end record cannot be read");
        return false;
    }
    entries.reserve(size_t(std::min<uint64>(global.number_entry, 65536)));
    uint64 walked = 0;
    int r = unzGoToFirstFile(zip);
    unz64_file_pos position{unzGetOffset64(zip), 0};
    while (r == UNZ_OK && walked <= global.number_entry) {
        unz_file_info64 info;
        char name[kZipMaxEntryName + 1];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        Entry e;
        e.position = position;
        e.name.assign(name, info.size_filename < sizeof name ? info.size_filename : sizeof name);
        e.nameLength = info.size_filename;
        e.method = info.compression_method;
        e.flags = info.flag;
        e.size = info.uncompressed_size;
        e.crc = info.crc;
        entries.push_back(std::move(e));
        ++walked;
        // The next header follows this one's fixed part, name, extra field and comment.
        position.pos_in_zip_directory += 46 + info.size_filename + info.size_file_extra + info.size_file_comment;
        position.num_of_file = walked;
        r = unzGoToFilePos64(zip, &position);
    }
    if (walked != global.number_entry) {
        LogPrintf("UnzipArchive: The end record counts %llu entries but the central directory holds %s%llu",
                  static_cast<unsigned long long>(global.number_entry),
                  walked > global.number_entry ? "more than " : "",
                  static_cast<unsigned long long>(walked > global.number_entry ? global.number_entry : walked));
        return false;
    }
    return true;
}

// Checks each entry's name, method and encryption; fills in its path below the target.
bool CheckEntries(std::vector<Entry>& entries) {
    for (Entry& e : entries) {
        if (e.nameLength > kZipMaxEntryName) {
            LogPrintf("UnzipArchive: Entry %s... is longer than %u bytes", Printable(e.name.substr(0, 64)).c_str(),
                      kZipMaxEntryName);
            return false;
        }
        std::string rel;
        if (!ZipEntryRelativePath(e.name.data(), e.name.size(), rel)) {
            LogPrintf("UnzipArchive: Entry %s would leave the target folder", Printable(e.name).c_str());
            return false;
        }
        e.folder = rel.empty() || rel.back() == '\\';
        for (size_t pos = 0; pos < rel.size();) {
            size_t end = rel.find('\\', pos);
            if (end == std::string::npos) end = rel.size();
            std::string part = rel.substr(pos, end - pos);
            if (!part.empty() && part != ".") e.parts.push_back(std::move(part));
            pos = end + 1;
        }
        if (e.folder) continue;
        if (e.parts.empty()) {
            LogPrintf("UnzipArchive: Entry %s would leave the target folder", Printable(e.name).c_str());
            return false;
        }
        if (e.flags & (0x01 | 0x40)) {
            LogPrintf("UnzipArchive: Entry %s is encrypted", Printable(e.name).c_str());
            return false;
        }
        if (e.method != 0 && e.method != Z_DEFLATED) {
            LogPrintf("UnzipArchive: Entry %s uses compression method %lu, which cannot be unpacked here",
                      Printable(e.name).c_str(), e.method);
            return false;
        }
    }
    return true;
}

// Names match ignoring case, so the entries' paths are compared folded: a name that one
// entry uses as a file and another as a folder refuses the archive; two files of one name
// (case twins) unpack into one file, the later entry's, and are logged.
bool CheckFoldedNames(const std::vector<Entry>& entries) {
    struct Use {
        bool folder;
        size_t entry;
    };
    std::unordered_map<std::string, Use> uses;
    uses.reserve(entries.size() * 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        std::string key;
        for (size_t j = 0; j < e.parts.size(); ++j) {
            if (j > 0) key += '\\';
            key += Fold(e.parts[j]);
            const bool folder = j + 1 < e.parts.size() || e.folder;
            const auto [it, added] = uses.try_emplace(key, Use{folder, i});
            if (added) continue;
            const Entry& other = entries[it->second.entry];
            if (it->second.folder != folder) {
                LogPrintf("UnzipArchive: Entries %s and %s fold to one name, a file and a folder",
                          Printable(other.name).c_str(), Printable(e.name).c_str());
                return false;
            }
            if (!folder) {
                LogPrintf("UnzipArchive: Entries %s and %s name one file; the later one is kept",
                          Printable(other.name).c_str(), Printable(e.name).c_str());
                it->second.entry = i;
            }
        }
    }
    return true;
}

// Checks the entries against what the target folder holds: no link and no file on an
// entry's way, no folder and not the archive itself in a file entry's place.
bool CheckAgainstDisk(platform::FolderTree& tree, const std::vector<Entry>& entries, const fs::path& hostZip) {
    uint64 zipDevice = 0;
    uint64 zipInode = 0;
    const bool zipKnown = platform::FileIdentity(hostZip, zipDevice, zipInode);
    using Kind = platform::FolderTree::Kind;
    if (tree.Find({}).kind == Kind::Missing) return true;  // a new target holds nothing yet
    for (const Entry& e : entries) {
        if (e.parts.empty()) continue;
        const platform::FolderTree::Found found = tree.Find(e.parts);
        const bool onTheWay = found.depth < e.parts.size() || e.folder;
        if (found.kind == Kind::Link && onTheWay) {
            LogPrintf("UnzipArchive: Entry %s would be written through the link %s", Printable(e.name).c_str(),
                      Printable(found.hostName).c_str());
            return false;
        }
        if (onTheWay && found.kind != Kind::Missing && found.kind != Kind::Folder) {
            LogPrintf("UnzipArchive: Entry %s needs a folder where %s is not one", Printable(e.name).c_str(),
                      Printable(found.hostName).c_str());
            return false;
        }
        if (onTheWay) continue;
        if (found.kind == Kind::Folder) {
            LogPrintf("UnzipArchive: Entry %s would replace the folder %s", Printable(e.name).c_str(),
                      Printable(found.hostName).c_str());
            return false;
        }
        if (found.kind == Kind::File && zipKnown && found.device == zipDevice && found.inode == zipInode) {
            LogPrintf("UnzipArchive: Entry %s would replace the archive being unzipped", Printable(e.name).c_str());
            return false;
        }
    }
    return true;
}

// The declared sizes of the files, each rounded up to whole blocks, against the free space
// of the target folder's file system.
bool CheckRoom(const platform::FolderTree& tree, const std::vector<Entry>& entries) {
    uint64 freeBytes = 0;
    uint64 block = 0;
    if (!tree.FreeSpace(freeBytes, block)) return true;  // unknown: the writes will tell
    if (block == 0) block = 1;
    uint64 need = 0;
    for (const Entry& e : entries) {
        if (e.folder) continue;
        const uint64 blocks = e.size / block + (e.size % block ? 1 : 0);
        const uint64 bytes = blocks > UINT64_MAX / block ? UINT64_MAX : blocks * block;
        need = bytes > UINT64_MAX - need ? UINT64_MAX : need + bytes;
    }
    if (need <= freeBytes) return true;
    LogPrintf("UnzipArchive: The entries need %llu bytes but the target folder's disk has %llu free",
              static_cast<unsigned long long>(need), static_cast<unsigned long long>(freeBytes));
    return false;
}

// Unpacks one file entry beside its place and moves it there only when its bytes match the
// declared size and CRC; otherwise the file in its place stays as it was.
bool UnpackFile(unzFile zip, platform::FolderTree& tree, const Entry& e) {
    unz64_file_pos position = e.position;
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        LogPrintf("UnzipArchive: Entry %s could not be opened", Printable(e.name).c_str());
        return false;
    }
    platform::FolderTree::NewFile file;
    if (!tree.CreateFile(e.parts, file)) {
        LogPrintf("UnzipArchive: Entry %s could not be written (%s)", Printable(e.name).c_str(),
                  std::strerror(file.Error()));
        unzCloseCurrentFile(zip);
        return false;
    }
    uint64 count = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, gUnzipBuffer, kBufferSize);
        if (n == 0) break;
        if (n < 0) {
            LogPrintf("UnzipArchive: Entry %s could not be unpacked (error %d)", Printable(e.name).c_str(), n);
            ok = false;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(gUnzipBuffer), uInt(n));
        count += uint64(n);
        if (!file.Write(gUnzipBuffer, size_t(n))) {
            LogPrintf("UnzipArchive: Entry %s could not be written (%s)", Printable(e.name).c_str(),
                      std::strerror(file.Error()));
            ok = false;
            break;
        }
    }
    const int closed = unzCloseCurrentFile(zip);
    if (ok && (closed == UNZ_CRCERROR || count != e.size || crc != e.crc)) {
        LogPrintf(
            "UnzipArchive: Entry %s is damaged: %llu bytes with CRC %08lX where the archive declares %llu "
            "bytes with CRC %08lX",
            Printable(e.name).c_str(), static_cast<unsigned long long>(count), static_cast<unsigned long>(crc),
            static_cast<unsigned long long>(e.size), static_cast<unsigned long>(e.crc));
        ok = false;
    }
    if (!ok) {
        file.Abandon();
        return false;
    }
    if (!file.Commit()) {
        LogPrintf("UnzipArchive: Entry %s could not be put in place (%s)", Printable(e.name).c_str(),
                  std::strerror(file.Error()));
        return false;
    }
    return true;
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

// Everything that can be known before writing is checked first; then the entries are
// unpacked in archive order.
bool Unzip(unzFile zip, const fs::path& hostZip, const fs::path& hostBase) {
    std::vector<Entry> entries;
    {
        if (!ReadDirectory(zip, entries) || !CheckEntries(entries)) return false;
    }
    if (!CheckFoldedNames(entries)) return false;
    platform::FolderTree tree(hostBase);
    if (!CheckAgainstDisk(tree, entries, hostZip) || !CheckRoom(tree, entries)) return false;

    for (const Entry& e : entries) {
        if (e.folder) {
            platform::FolderTree::Found blocker;
            int error = 0;
            if (!tree.MakeFolders(e.parts, e.parts.size(), blocker, error)) {
                LogPrintf("UnzipArchive: The folder of entry %s could not be made (%s)", Printable(e.name).c_str(),
                          error ? std::strerror(error) : "a link or a file is in the way");
                return false;
            }
        } else if (!UnpackFile(zip, tree, e)) {
            return false;
        } else {
            TestPausePoint("unzip");
        }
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
    const fs::path hostZip = platform::ToHostPath(zipPath);
    const fs::path hostBase =
        targetFolder && *targetFolder ? platform::ToHostPath(targetFolder) : hostZip.parent_path();
    unzFile zip = OpenArchive(hostZip);
    if (!zip) {
        if (IsEmptyArchive(hostZip)) return 1;
        LogPrintf("UnzipArchive: %s is not a readable zip archive", zipPath);
        return 0;
    }
    const bool ok = Unzip(zip, hostZip, hostBase);
    const bool closedOk = unzClose(zip) == UNZ_OK;
    return ok && closedOk ? 1 : 0;
}

XResult UnzipUpdate(const char* zipPath, const char* targetFolder) {
    LogPrintf("Unzipping update");
    if (!XFileExists(zipPath)) return kXErrFailed;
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

    if (!XFolderExists(folderText.CStr())) return kXErrFailed;

    bool whole = true;  // every file went into the archive complete
    XString files;
    XListFilesAsText(folderText.CStr(), files, "");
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
            n = std::fread(gZipBuffer, 1, kBufferSize, file);
            if (n < kBufferSize && !std::feof(file)) {
                LogPrintf("error in reading %s\n", name.CStr());
                err = ZIP_ERRNO;
            }
            if (n > 0) {
                err = zipWriteInFileInZip(zip, gZipBuffer, unsigned(n));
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
    XListFoldersAsText(folderText.CStr(), folders);
    cursor = 0;
    while (cursor < folders.Length()) {
        const XString name = folders.ReadLine(cursor);
        if (name.IsEmpty()) continue;
        const XString sub = ferrule::JoinPath(folderText, name.CStr());
        if (XIsLink(sub.CStr())) continue;  // the walk never follows a link
        if (ZipFolder(sub.CStr(), zipPath, archive, prefixLengthText) != kXOk) whole = false;
    }
    return whole ? kXOk : kXErrFailed;
}

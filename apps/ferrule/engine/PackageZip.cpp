#include "engine/PackageZip.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "core/XLog.h"
#include "core/XPrintableText.h"
#include "engine/InstallerHost.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "platform/DriveAccess.h"
#include "platform/Files.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "platform/CaseMatch.h"

namespace fs = std::filesystem;

namespace {

thread_local std::string gUnzipFailure;

// Logs why the unzip fails, as "UnzipArchive: " and the reason, and keeps the reason for
// LastUnzipFailure.
__attribute__((format(printf, 1, 2))) void UnzipFailed(const char* format, ...) {
    char reason[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    gUnzipFailure = reason;
    LogPrintf("UnzipArchive: %s", reason);
}

constexpr unsigned kBufferSize = 65536;

// The unzip's transfer buffer, shared by all calls (they run on the GUI thread only).
char gUnzipBuffer[kBufferSize];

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
    int fd = -1;  // the archive's, a duplicate of the one it was opened by
    uint64 size = 0;
    uint64 pos = 0;
    uint64 reads = 0;
    bool failed = false;
    Window windows[2];
    Window* last = nullptr;  // the one read from last

    // Opens the archive open at the descriptor the opaque pointer holds (OpenArchive), never
    // a name.
    static voidpf Open(voidpf opaque, const void*, int mode) {
        if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !opaque) return nullptr;
        platform::OwnedFd f(::fcntl(*static_cast<const int*>(opaque), F_DUPFD_CLOEXEC, 0));
        struct stat st {};
        if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
        auto* a = new WindowedArchive;
        a->fd = f.Release();
        a->size = uint64(st.st_size);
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
        w.start = at;
        if (w.bytes.empty()) w.bytes.resize(size_t(std::min<uint64>(size, kWindow)));
        while (w.length < w.bytes.size()) {
            const ssize_t n = ::pread(fd, w.bytes.data() + w.length, w.bytes.size() - w.length, off_t(at + w.length));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            w.length += size_t(n);
        }
        if (w.length == 0) return nullptr;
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
        const int r = ::close(a->fd);
        delete a;
        return r;
    }
    static int Error(voidpf, voidpf stream) { return static_cast<WindowedArchive*>(stream)->failed ? 1 : 0; }
};

// The archive open at the descriptor (a regular file), read through a duplicate of it.
unzFile OpenArchive(const int& fd) {
    zlib_filefunc64_def io{&WindowedArchive::Open,  &WindowedArchive::Read, &WindowedArchive::Write,
                           &WindowedArchive::Tell,  &WindowedArchive::Seek, &WindowedArchive::Close,
                           &WindowedArchive::Error, const_cast<int*>(&fd)};
    return unzOpen2_64("", &io);
}

// Opens a regular file for reading without ever waiting (a FIFO or a device is refused,
// EINVAL), through the held folders when given, else by its name as the machine has it now.
// The descriptor, or -1 with errno set.
int OpenRegularForReading(const fs::path& host, const platform::DriveAccess* access) {
    if (!access) return platform::OpenRegularFile(host);
    platform::OwnedFd fd(access->Open(host, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        fd.Reset();
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait: the flag is dropped for whoever reads it next.
    ::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK);
    return fd.Release();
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
        UnzipFailed("The archive's end record cannot be read");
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
        UnzipFailed("The end record counts %llu entries but the central directory holds %s%llu",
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
            UnzipFailed("Entry %s... is longer than %u bytes", XPrintableText(e.name.substr(0, 64)).c_str(),
                        kZipMaxEntryName);
            return false;
        }
        std::string rel;
        if (!ZipEntryRelativePath(e.name.data(), e.name.size(), rel)) {
            UnzipFailed("Entry %s would leave the target folder", XPrintableText(e.name).c_str());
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
            UnzipFailed("Entry %s would leave the target folder", XPrintableText(e.name).c_str());
            return false;
        }
        if (e.flags & (0x01 | 0x40)) {
            UnzipFailed("Entry %s is encrypted", XPrintableText(e.name).c_str());
            return false;
        }
        if (e.method != 0 && e.method != Z_DEFLATED) {
            UnzipFailed("Entry %s uses compression method %lu, which cannot be unpacked here",
                        XPrintableText(e.name).c_str(), e.method);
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
            key += platform::FoldedCase(e.parts[j]);
            const bool folder = j + 1 < e.parts.size() || e.folder;
            const auto [it, added] = uses.try_emplace(key, Use{folder, i});
            if (added) continue;
            const Entry& other = entries[it->second.entry];
            if (it->second.folder != folder) {
                UnzipFailed("Entries %s and %s fold to one name, a file and a folder",
                            XPrintableText(other.name).c_str(), XPrintableText(e.name).c_str());
                return false;
            }
            if (!folder) {
                LogPrintf("UnzipArchive: Entries %s and %s name one file; the later one is kept",
                          XPrintableText(other.name).c_str(), XPrintableText(e.name).c_str());
                it->second.entry = i;
            }
        }
    }
    return true;
}

// Checks the entries against what the target folder holds: no link and no file on an
// entry's way, no folder and not the archive itself in a file entry's place.
bool CheckAgainstDisk(platform::FolderTree& tree, const std::vector<Entry>& entries, int zipFd) {
    struct stat zipStat {};
    const bool zipKnown = ::fstat(zipFd, &zipStat) == 0;
    const uint64 zipDevice = zipKnown ? uint64(zipStat.st_dev) : 0;
    const uint64 zipInode = zipKnown ? uint64(zipStat.st_ino) : 0;
    using Kind = platform::FolderTree::Kind;
    if (tree.Find({}).kind == Kind::Missing) return true;  // a new target holds nothing yet
    for (const Entry& e : entries) {
        if (e.parts.empty()) continue;
        const platform::FolderTree::Found found = tree.Find(e.parts);
        const bool onTheWay = found.depth < e.parts.size() || e.folder;
        if (found.kind == Kind::Link && onTheWay) {
            UnzipFailed("Entry %s would be written through the link %s", XPrintableText(e.name).c_str(),
                        XPrintableText(found.hostName).c_str());
            return false;
        }
        if (onTheWay && found.kind != Kind::Missing && found.kind != Kind::Folder) {
            UnzipFailed("Entry %s needs a folder where %s is not one", XPrintableText(e.name).c_str(),
                        XPrintableText(found.hostName).c_str());
            return false;
        }
        if (onTheWay) continue;
        if (found.kind == Kind::Folder) {
            UnzipFailed("Entry %s would replace the folder %s", XPrintableText(e.name).c_str(),
                        XPrintableText(found.hostName).c_str());
            return false;
        }
        if (found.kind == Kind::File && zipKnown && found.device == zipDevice && found.inode == zipInode) {
            UnzipFailed("Entry %s would replace the archive being unzipped", XPrintableText(e.name).c_str());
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
    UnzipFailed("The entries need %llu bytes but the target folder's disk has %llu free",
                static_cast<unsigned long long>(need), static_cast<unsigned long long>(freeBytes));
    return false;
}

// Unpacks one file entry beside its place and moves it there only when its bytes match the
// declared size and CRC; otherwise the file in its place stays as it was.
bool UnpackFile(unzFile zip, platform::FolderTree& tree, const Entry& e) {
    unz64_file_pos position = e.position;
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        UnzipFailed("Entry %s could not be opened", XPrintableText(e.name).c_str());
        return false;
    }
    platform::FolderTree::NewFile file;
    if (!tree.CreateFile(e.parts, file)) {
        UnzipFailed("Entry %s could not be written (%s)", XPrintableText(e.name).c_str(),
                    platform::FileErrorText(file.Error()));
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
            UnzipFailed("Entry %s could not be unpacked (error %d)", XPrintableText(e.name).c_str(), n);
            ok = false;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(gUnzipBuffer), uInt(n));
        count += uint64(n);
        if (!file.Write(gUnzipBuffer, size_t(n))) {
            UnzipFailed("Entry %s could not be written (%s)", XPrintableText(e.name).c_str(),
                        platform::FileErrorText(file.Error()));
            ok = false;
            break;
        }
    }
    const int closed = unzCloseCurrentFile(zip);
    if (ok && (closed == UNZ_CRCERROR || count != e.size || crc != e.crc)) {
        LogPrintf(
            "UnzipArchive: Entry %s is damaged: %llu bytes with CRC %08lX where the archive declares %llu "
            "bytes with CRC %08lX",
            XPrintableText(e.name).c_str(), static_cast<unsigned long long>(count), static_cast<unsigned long>(crc),
            static_cast<unsigned long long>(e.size), static_cast<unsigned long>(e.crc));
        ok = false;
    }
    if (!ok) {
        file.Abandon();
        return false;
    }
    if (!file.Commit()) {
        UnzipFailed("Entry %s could not be put in place (%s)", XPrintableText(e.name).c_str(),
                    platform::FileErrorText(file.Error()));
        return false;
    }
    return true;
}

// minizip cannot open an archive that holds nothing but its end record (no entries):
// such an archive unzips to nothing.
bool IsEmptyArchive(int fd) {
    unsigned char rec[22];
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ::pread(fd, rec, sizeof rec, 0) != ssize_t(sizeof rec)) return false;
    const uint64 size = uint64(st.st_size);
    if (size < 22 || size > 22 + 0xFFFF) return false;
    const unsigned commentLength = rec[20] | (rec[21] << 8);
    return rec[0] == 'P' && rec[1] == 'K' && rec[2] == 5 && rec[3] == 6 && rec[8] == 0 && rec[9] == 0 && rec[10] == 0 &&
           rec[11] == 0 && size == 22 + commentLength;
}

// Everything that can be known before writing is checked first; then the entries are
// unpacked in archive order.
bool Unzip(unzFile zip, int zipFd, const fs::path& hostBase, const platform::DriveAccess* access) {
    std::vector<Entry> entries;
    {
        if (!ReadDirectory(zip, entries) || !CheckEntries(entries)) return false;
    }
    if (!CheckFoldedNames(entries)) return false;
    platform::FolderTree tree(hostBase, access);
    if (!CheckAgainstDisk(tree, entries, zipFd) || !CheckRoom(tree, entries)) return false;

    for (const Entry& e : entries) {
        if (e.folder) {
            platform::FolderTree::Found blocker;
            int error = 0;
            if (!tree.MakeFolders(e.parts, e.parts.size(), blocker, error)) {
                UnzipFailed("The folder of entry %s could not be made (%s)", XPrintableText(e.name).c_str(),
                            error ? platform::FileErrorText(error) : "a link or a file is in the way");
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

// ---- zipping ----

// One file of a zipped tree: its entry name, its name for the log and where it lies.
struct ZipItem {
    XString entry;
    XString name;
    fs::path host;
};

// The files of the folder, then its sub-folders' trees (links to folders are not followed),
// in the order they go into the archive. Entry names: the prefix, "\" and the file name;
// the prefix is the folder path without as many leading characters as prefixLengthText
// has, or the folder path from its first backslash on. False when the folder, or a
// sub-folder found in it, does not exist, or a link to a file leads off the machine (the
// rest is still collected).
bool CollectFolder(const XString& folderText, const char* prefixLengthText, const platform::DriveAccess& access,
                   std::vector<ZipItem>& items) {
    XString prefix;
    if (prefixLengthText && *prefixLengthText) {
        const uint32 cut = uint32(std::strlen(prefixLengthText));
        if (cut < folderText.Length()) folderText.Mid(cut, folderText.Length() - cut, prefix);
    } else {
        uint32 pos = 0;
        if (folderText.Find("\\", pos, false)) folderText.Mid(pos, folderText.Length() - pos, prefix);
    }
    const fs::path host = ferrule::HostPath(folderText.CStr());
    struct stat st {};
    if (!access.Status(host, st, true) || !S_ISDIR(st.st_mode)) return false;

    bool whole = true;
    const std::vector<HeldFolderEntry> entries = ListHeldFolder(access, host);
    for (const HeldFolderEntry& entry : entries) {
        if (entry.folder) continue;
        const XString name(entry.name.c_str());
        const XString file = ferrule::JoinPath(folderText, name.CStr());
        // A link to a file is read through; one that leads off the held folders is left out.
        if (entry.off) {
            LogPrintf("ZipFolder: Error - %s leads outside the machine", file.CStr());
            whole = false;
            continue;
        }
        ZipItem item;
        item.entry = prefix;
        if (!item.entry.EndsWith('\\')) item.entry += '\\';
        item.entry += name;
        item.name = name;
        item.host = ferrule::HostPath(file.CStr());
        items.push_back(std::move(item));
    }
    for (const HeldFolderEntry& entry : entries) {
        if (!entry.folder || entry.link) continue;  // the walk never follows a link
        const XString sub = ferrule::JoinPath(folderText, entry.name.c_str());
        if (!CollectFolder(sub, prefixLengthText, access, items)) whole = false;
    }
    return whole;
}

// Files are deflated in pieces on worker threads. Each piece is primed with the 32 KB of
// the file before it and ends on a byte boundary (a sync flush; the file's last piece ends
// the stream), so that the pieces written one after the other make one deflate stream,
// whose CRC is the pieces' CRCs combined. The archive is written on the calling thread in
// the files' order; a bounded number of pieces is in flight, so memory use does not grow
// with the size of the files.
constexpr size_t kPieceSize = size_t(1) << 20;
constexpr size_t kDeflateWindow = 32768;
constexpr int kZipLevel = 9;

struct Piece {
    size_t item = 0;
    bool first = false;
    bool last = false;
    bool unreadable = false;  // the file could not be opened or read to its end
    bool large = false;       // the file needs the zip64 extension (first piece)
    std::vector<Bytef> dictionary;
    std::vector<Bytef> input;
    std::vector<Bytef> output;
    uLong crc = 0;
    bool deflated = false;
    bool done = false;  // guarded by the workers' mutex
};

// A raw deflate stream at level 9, as minizip makes for its entries.
class Deflater {
public:
    Deflater() { ready_ = deflateInit2(&z_, kZipLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater() {
        if (ready_) deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Run(Piece& p) {
        p.crc = crc32(crc32(0L, Z_NULL, 0), p.input.data(), uInt(p.input.size()));
        p.deflated = false;
        if (!ready_ || deflateReset(&z_) != Z_OK) return;
        if (!p.dictionary.empty() && deflateSetDictionary(&z_, p.dictionary.data(), uInt(p.dictionary.size())) != Z_OK)
            return;
        z_.next_in = p.input.data();
        z_.avail_in = uInt(p.input.size());
        p.output.resize(deflateBound(&z_, uLong(p.input.size())) + 16);
        const int flush = p.last ? Z_FINISH : Z_SYNC_FLUSH;
        size_t used = 0;
        for (;;) {
            z_.next_out = p.output.data() + used;
            z_.avail_out = uInt(p.output.size() - used);
            const int r = deflate(&z_, flush);
            used = p.output.size() - z_.avail_out;
            if (r == Z_STREAM_END || (!p.last && r == Z_OK && z_.avail_out != 0)) break;
            if ((r != Z_OK && r != Z_BUF_ERROR) || z_.avail_out != 0) return;
            p.output.resize(p.output.size() * 2);
        }
        p.output.resize(used);
        p.deflated = true;
    }

private:
    z_stream z_{};
    bool ready_ = false;
};

// The worker threads; with none (they could not be started), pieces are deflated at once.
class DeflateWorkers {
public:
    explicit DeflateWorkers(unsigned count) {
        try {
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // as many workers as the system gave
        }
    }
    ~DeflateWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    DeflateWorkers(const DeflateWorkers&) = delete;
    DeflateWorkers& operator=(const DeflateWorkers&) = delete;

    size_t Count() const { return threads_.size(); }

    void Submit(Piece* piece) {
        if (threads_.empty()) {
            inline_.Run(*piece);
            piece->done = true;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(piece);
        }
        wake_.notify_one();
    }
    void WaitFor(const Piece* piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [piece] { return piece->done; });
    }

private:
    void Work() {
        Deflater deflater;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Piece* piece = queue_.front();
            queue_.pop_front();
            lock.unlock();
            deflater.Run(*piece);
            lock.lock();
            piece->done = true;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Piece*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    Deflater inline_;
};

// The archive being written, as the file it is (device and inode), so that the zip never
// reads it as one of its own entries, whatever name leads to it.
struct ArchiveIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool Is(const struct stat& st) const { return known && st.st_dev == device && st.st_ino == inode; }
};

// Reads the files in order and cuts them into pieces. Each file is read up to the size it
// had when it was opened, never further: one that grows while it is read is cut there.
class PieceReader {
public:
    PieceReader(const std::vector<ZipItem>& items, const platform::DriveAccess* access, const ArchiveIdentity& archive)
        : items_(items), access_(access), archive_(archive) {}
    ~PieceReader() {
        if (file_) std::fclose(file_);
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // The next piece; null after the last file's last piece.
    std::unique_ptr<Piece> Next() {
        auto p = std::make_unique<Piece>();
        while (!file_) {
            if (next_ >= items_.size()) return nullptr;
            current_ = next_++;
            p->first = true;
            tail_.clear();
            file_ = Open(items_[current_].host);
            struct stat st {};
            if (file_ && ::fstat(::fileno(file_), &st) != 0) {
                std::fclose(file_);
                file_ = nullptr;
            }
            if (!file_) {
                // The entry is still made, empty.
                p->item = current_;
                p->last = true;
                p->unreadable = true;
                return p;
            }
            if (archive_.Is(st)) {
                LogPrintf("ZipFolder: %s is the archive being written; it is left out", items_[current_].name.CStr());
                std::fclose(file_);
                file_ = nullptr;
                continue;
            }
            left_ = st.st_size > 0 ? uint64(st.st_size) : 0;
            p->large = left_ >= 0xFFFFFFFFull;
            std::setvbuf(file_, nullptr, _IONBF, 0);  // the pieces are the buffers
        }
        p->item = current_;
        p->dictionary.swap(tail_);
        const size_t wanted = size_t(std::min<uint64>(left_, kPieceSize));
        p->input.resize(wanted);
        const size_t n = wanted ? std::fread(p->input.data(), 1, wanted, file_) : 0;
        p->input.resize(n);
        left_ -= n;
        if (n < wanted || left_ == 0) {
            p->last = true;
            // A file that is shorter now than when it was opened is read to its new end.
            if (n < wanted && !std::feof(file_)) {
                LogPrintf("error in reading %s\n", items_[current_].name.CStr());
                p->unreadable = true;
            }
            std::fclose(file_);
            file_ = nullptr;
        } else {
            tail_.assign(p->input.end() - std::ptrdiff_t(kDeflateWindow), p->input.end());
        }
        return p;
    }

private:
    std::FILE* Open(const fs::path& host) const {
        platform::OwnedFd fd(OpenRegularForReading(host, access_));
        std::FILE* f = fd.fd < 0 ? nullptr : ::fdopen(fd.fd, "rb");
        if (f) fd.Release();
        return f;
    }

    const std::vector<ZipItem>& items_;
    const platform::DriveAccess* access_;
    const ArchiveIdentity archive_;
    size_t next_ = 0;
    size_t current_ = 0;
    std::FILE* file_ = nullptr;
    uint64 left_ = 0;  // of the current file's size at its open
    std::vector<Bytef> tail_;
};

// Adds the files to the archive as deflated entries (level 9), each complete or logged.
// True when every file went in whole.
bool AddItems(zipFile zip, const std::vector<ZipItem>& items, const platform::DriveAccess* access,
              const ArchiveIdentity& archive) {
    // The pieces outlive the workers, which finish what was queued before they stop.
    std::deque<std::unique_ptr<Piece>> pieces;
    const unsigned cores = std::thread::hardware_concurrency();
    DeflateWorkers workers(std::clamp(cores, 1u, 16u));
    const size_t inFlight = 2 * std::max<size_t>(workers.Count(), 1) + 2;
    PieceReader reader(items, access, archive);

    bool whole = true;
    bool open = false;   // the current file's entry is open and takes data
    uint64 written = 0;  // of the current file
    uLong crc = 0;
    bool more = true;
    for (;;) {
        while (more && pieces.size() < inFlight) {
            std::unique_ptr<Piece> p = reader.Next();
            if (!p) {
                more = false;
                break;
            }
            workers.Submit(p.get());
            pieces.push_back(std::move(p));
        }
        if (pieces.empty()) break;
        std::unique_ptr<Piece> p = std::move(pieces.front());
        pieces.pop_front();
        workers.WaitFor(p.get());

        const ZipItem& item = items[p->item];
        if (p->first) {
            open = zipOpenNewFileInZip2_64(zip, item.entry.CStr(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                           kZipLevel, 1, p->large ? 1 : 0) == ZIP_OK;
            if (!open) whole = false;  // the file is passed over
            written = 0;
            crc = crc32(0L, Z_NULL, 0);
        }
        if (!open) continue;
        if (p->unreadable) whole = false;
        int err = p->deflated ? ZIP_OK : ZIP_INTERNALERROR;
        if (err == ZIP_OK && !p->output.empty())
            err = zipWriteInFileInZip(zip, p->output.data(), unsigned(p->output.size()));
        if (err < 0) {
            // The entry keeps what was written; the next entry or the archive's end closes it.
            LogPrintf("error in writing %s in the zipfile\n", item.name.CStr());
            whole = false;
            open = false;
            continue;
        }
        crc = crc32_combine(crc, p->crc, z_off_t(p->input.size()));
        written += p->input.size();
        if (p->last) {
            open = false;
            if (zipCloseFileInZipRaw64(zip, written, crc) != ZIP_OK) {
                LogPrintf("error in closing %s in the zipfile\n", item.name.CStr());
                whole = false;
            }
        }
    }
    return whole;
}

// ZipFolder, with the archive's identity when it is known.
XResult AddFolder(const char* folder, zipFile archive, const char* prefixLengthText,
                  const platform::DriveAccess* access, const ArchiveIdentity& identity) {
    if (!archive) return kXErrFailed;
    const XString folderText(folder ? folder : "");
    if (folderText.IsEmpty()) return kXErrFailed;
    // Without held folders the files are listed and read through the machine's drives as
    // they are now.
    std::unique_ptr<const platform::DriveAccess> machine;
    if (!access) access = (machine = MachineDrivesNow()).get();
    std::vector<ZipItem> items;
    // A folder that is not there (through the held folders) lists nothing and fails.
    const bool listed = CollectFolder(folderText, prefixLengthText, *access, items);
    const bool added = AddItems(archive, items, access, identity);
    return listed && added ? kXOk : kXErrFailed;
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

const char* LastUnzipFailure() {
    return gUnzipFailure.c_str();
}

int UnzipArchive(const char* zipPath, const char* targetFolder, const platform::DriveAccess* access) {
    gUnzipFailure.clear();
    if (!zipPath || !*zipPath) return 0;
    const fs::path hostZip = platform::ToHostPath(zipPath);
    const fs::path hostBase =
        targetFolder && *targetFolder ? platform::ToHostPath(targetFolder) : hostZip.parent_path();
    // The archive is opened once, through the held folders when given, as a regular file
    // (never waiting on a FIFO), and read by its descriptor.
    platform::OwnedFd held(OpenRegularForReading(hostZip, access));
    if (held.fd < 0) {
        if (access) {
            UnzipFailed("%s could not be opened (%s)", zipPath, platform::FileErrorText(errno));
        } else {
            UnzipFailed("%s is not a readable zip archive", zipPath);
        }
        return 0;
    }
    unzFile zip = OpenArchive(held.fd);
    if (!zip) {
        if (IsEmptyArchive(held.fd)) return 1;
        UnzipFailed("%s is not a readable zip archive", zipPath);
        return 0;
    }
    const bool ok = Unzip(zip, held.fd, hostBase, access);
    const bool closedOk = unzClose(zip) == UNZ_OK;
    return ok && closedOk ? 1 : 0;
}

XResult UnzipUpdate(const char* zipPath, const char* targetFolder, const platform::DriveAccess* access) {
    LogPrintf("Unzipping update");
    gUnzipFailure.clear();
    if (!zipPath || !*zipPath) return kXErrFailed;
    // Looked at through the held folders, or the machine's drives as they are now.
    std::unique_ptr<const platform::DriveAccess> machine;
    const platform::DriveAccess* looks = access ? access : (machine = MachineDrivesNow()).get();
    struct stat st {};
    if (!looks->Status(platform::ToHostPath(zipPath), st, true) || !S_ISREG(st.st_mode)) return kXErrFailed;
    return UnzipArchive(zipPath, targetFolder, access) == 1 ? kXOk : kXErrFailed;
}

XResult ZipToFile(const char* folder, const char* zipPath, const char* prefixLengthText,
                  const platform::DriveAccess* access) {
    if (!zipPath || !*zipPath) return kXErrFailed;
    fs::path host = ferrule::HostPath(zipPath);
    // Without held folders the archive is made through the machine's drives as they are now.
    std::unique_ptr<const platform::DriveAccess> machine;
    if (!access) access = (machine = MachineDrivesNow()).get();
    // The new archive is made through the held folders and written by its descriptor, which
    // also tells the file it is.
    platform::OwnedFd held;
    struct stat st {};
    if (access->Status(host, st, false) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        static_cast<void>(access->RemoveFile(host));
    held.fd = access->Open(host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    struct stat made {};
    if (held.fd < 0 || ::fstat(held.fd, &made) != 0) return kXErrFailed;
    const ArchiveIdentity identity{true, made.st_dev, made.st_ino};
    host = "/proc/self/fd/" + std::to_string(held.fd);
    zipFile zip = zipOpen64(host.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return kXErrFailed;
    const XResult r = AddFolder(folder, zip, prefixLengthText, access, identity);
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    return r == kXOk && !closed ? kXErrFailed : r;
}

XResult ZipFolder(const char* folder, const char* zipPath, void* archive, const char* prefixLengthText,
                  const platform::DriveAccess* access) {
    (void)zipPath;
    return AddFolder(folder, static_cast<zipFile>(archive), prefixLengthText, access, ArchiveIdentity{});
}

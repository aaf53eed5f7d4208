/*
 * Carries out file and folder work on the host file system: streams, listings, copying, renaming
 * and date texts. Paths go through HostPath before JUCE or std::filesystem sees them, while
 * ListFolder hands back entry paths built on the caller's own form. JuceFileStreams and ListFolder
 * are local to this file and reach the core through function pointers set by InstallJuceEdition.
 * The listings share ReadFolder and so have one sort order. A copy is built in a temporary file
 * beside its target and renamed into place at the end.
 */
#include "juce/XFileOps.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>
#include <strings.h>

#include "core/XEdition.h"
#include "core/XFile.h"
#include "core/XFileUtils.h"
#include "core/XFolderScan.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOutputBufferSize = 32768;
constexpr int kCopyChunk = 65536;

// The host path of a Windows path, absolute, for JUCE (which takes host paths only).
fs::path HostPath(const char* path) {
    std::error_code ec;
    fs::path host = platform::ToHostPath(path ? path : "");
    fs::path absolute = fs::absolute(host, ec);
    // If no absolute path can be formed, the converted path is used as it is rather than reporting
    // an error.
    return ec ? host : absolute;
}

juce::File HostFile(const char* path) {
    return juce::File(juce::String::fromUTF8(HostPath(path).c_str()));
}

struct Found {
    std::string name;
    bool folder;
};

// The entries of a host folder, sorted by name ignoring case; false when it cannot be read.
bool ReadFolder(const fs::path& folder, std::vector<Found>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        // The type query has its own error code, so an entry whose type cannot be read, such as a
        // dangling link, is listed as a file instead of ending the scan.
        std::error_code typeError;
        out.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) {
        const int c = strcasecmp(a.name.c_str(), b.name.c_str());
        // Names that differ only in case fall back to a byte comparison, which puts "A.txt" before
        // "a.txt" and keeps the order the same from one scan to the next.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return true;
}

std::string JoinPath(const char* folder, const std::string& name) {
    std::string path = folder ? folder : "";
    // Either kind of slash at the end counts as a separator: "C:\Temp" and "C:\Temp\" both give
    // "C:\Temp\a.txt". An empty folder gives the bare name.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path + name;
}

// --- the file object's streams ---

class JuceFileStreams : public XFileStreams {
public:
    XResult Open(const char* path, uint32 flags, bool autoFlush) override {
        if (IsOpen()) return kXErrFailed;
        fFile = HostFile(path);
        fAutoFlush = autoFlush;
        // A folder is never opened, and never deleted to make room for a file.
        if (fFile.isDirectory()) return kXErrFailed;
        if (fFile.existsAsFile()) {
            if (flags & kXFileTruncate) {
                // Truncating means deleting the file and creating it anew, because a JUCE output
                // stream opened on an existing file keeps its contents and starts at the end.
                if (!fFile.deleteFile() || !fFile.create().wasOk()) return kXErrFailed;
            }
        } else if (flags & kXFileCreate) {
            if (!fFile.create().wasOk()) return kXErrFailed;
        } else {
            return kXErrNoFile;
        }
        if (flags & kXFileWrite) {
            fOut = std::make_unique<juce::FileOutputStream>(fFile, kOutputBufferSize);
            if (!fOut->openedOk()) {
                fOut.reset();
                return kXErrFailed;
            }
        }
        if (flags & kXFileRead) {
            fIn = std::make_unique<juce::FileInputStream>(fFile);
            if (!fIn->openedOk()) {
                fIn.reset();
                // The output stream may already be open here; it is dropped as well so that a
                // failed Open leaves IsOpen false and the object can be tried again.
                fOut.reset();
                return kXErrFailed;
            }
        }
        return kXOk;
    }

    bool IsOpen() const override { return fIn || fOut; }

    XResult Close() override {
        if (!IsOpen()) return kXErrFailed;
        fIn.reset();
        if (fOut) fOut->flush();
        fOut.reset();
        return kXOk;
    }

    uint32 Read(void* bytes, uint32 n) override {
        if (!fIn) return 0;
        // JUCE takes the count as a signed int, so larger requests are cut to 0x7FFFFFFF. Callers
        // must go by the returned count, which is 0 for errors and at the end of the file.
        const int got = fIn->read(bytes, int(std::min<uint32>(n, 0x7FFFFFFF)));
        return got > 0 ? uint32(got) : 0;
    }

    uint32 Write(const void* bytes, uint32 n) override {
        if (!fOut || !fOut->write(bytes, n)) return 0;
        if (fAutoFlush) fOut->flush();
        return n;
    }

    int64 Seek(int64 offset, int32 origin) override {
        if (!IsOpen()) return kXErrBadSeek;
        juce::int64 position;
        // Origin 1 counts from the current position, and origin 2 counts backwards from the end:
        // in a file of 100 bytes, offset 10 leads to position 90. Any other origin is absolute.
        // The result is a status code, not the new position.
        if (origin == 1) {
            position = (fIn ? fIn->getPosition() : fOut->getPosition()) + offset;
        } else if (origin == 2) {
            if (!fIn) return kXErrFailed;
            position = fIn->getTotalLength() - offset;
        } else {
            position = offset;
        }
        if (position < 0) return kXErrFailed;
        const bool moved = fIn ? fIn->setPosition(position) : fOut->setPosition(position);
        return moved ? kXOk : kXErrFailed;
    }

    uint32 Position() override {
        if (fIn) return uint32(fIn->getPosition());
        return fOut ? uint32(fOut->getPosition()) : 0;
    }

    int64 Size() override {
        if (!IsOpen()) return 0;
        if (fOut) fOut->flush();  // bytes still in the buffer belong to the file too
        return fFile.getSize();
    }

    XResult Flush() override {
        if (!IsOpen()) return kXErrFailed;
        if (fOut) fOut->flush();
        return kXOk;
    }

    uint32 ReadAt(uint32 position, void* bytes, uint32 n) override {
        // The position is not put back afterwards: the next Read goes on behind the bytes fetched
        // here.
        if (!fIn || !fIn->setPosition(position)) return 0;
        return Read(bytes, n);
    }

    uint32 WriteAt(uint32 position, const void* bytes, uint32 n) override {
        if (!fOut || !fOut->setPosition(position)) return 0;
        return Write(bytes, n);
    }

private:
    juce::File fFile;
    bool fAutoFlush = false;
    std::unique_ptr<juce::FileInputStream> fIn;
    std::unique_ptr<juce::FileOutputStream> fOut;
};

XFileStreams* MakeJuceFileStreams() {
    return new JuceFileStreams;
}

// --- the folder scan's listing ---

XResult ListFolder(const char* path, bool keepFolders, const char* filter, bool withDates,
                   void (*add)(void* out, XFolderEntry* entry), void* out) {
    // The folder's host path is worked out once; its entries lie right inside it.
    const fs::path folder = HostPath(path);
    std::vector<Found> found;
    if (!ReadFolder(folder, found)) return kXErrFailed;
    const std::string wanted = filter ? filter : "";
    // With keepFolders the pattern stays "*.*", since a pattern such as "*.wav" would drop the
    // folders too. The filter is then applied to files alone, by comparing extensions below.
    // Without keepFolders, the filter "wav" goes straight into the pattern.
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
        // The entry is not freed here once it is passed on, so the add callback has to take charge
        // of it.
        XFolderEntry* entry = new XFolderEntry;
        entry->fPath.Assign(full.c_str());
        entry->fFolder = item.folder ? 1 : 0;
        if (withDates) {
            const juce::File file(juce::String::fromUTF8((folder / item.name).c_str()));
            if (file.exists()) {
                // JUCE gives milliseconds, while XFolderDateText expects whole seconds.
                entry->fText3 = XFolderDateText(file.getCreationTime().toMilliseconds() / 1000);
                entry->fText4 = XFolderDateText(file.getLastModificationTime().toMilliseconds() / 1000);
            }
        }
        add(out, entry);
    }
    return kXOk;
}

// Removes a temporary file when it was not put in place.
struct TempFile {
    juce::File file;
    bool keep = false;
    ~TempFile() {
        if (!keep && file.exists()) file.deleteFile();
    }
};

}  // namespace

bool XFolderExists(const char* path) {
    return path && HostFile(path).isDirectory();
}

bool XFileExists(const char* path) {
    return path && HostFile(path).existsAsFile();
}

bool XIsDrivePath(const char* text) {
    if (!text) return false;
    const size_t n = std::strlen(text);
    // Accepts "C:" and "C:\" but neither "C:/" nor anything longer. The letter must also belong to
    // a drive that the platform layer reports.
    if (n < 2 || n > 3 || text[1] != ':' || (n == 3 && text[2] != '\\')) return false;
    // The cast matters because isalpha is undefined for negative char values, which bytes above
    // 127 can be.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return platform::GetDriveType(text[0]) != platform::DriveType::NoDrive;
}

XResult XCreateDirectory(const char* path) {
    if (!path) return kXErrFailed;
    return HostFile(path).createDirectory().wasOk() ? kXOk : kXErrFailed;
}

XResult XEnsureDirectory(const char* path) {
    return XFolderExists(path) ? kXOk : XCreateDirectory(path);
}

XResult XDeleteDirectoryRecursive(const char* path) {
    if (!path) return kXErrMissing;
    // The false argument keeps JUCE from following symbolic links, so a link inside the folder is
    // removed but its target's contents stay.
    return HostFile(path).deleteRecursively(false) ? kXOk : kXErrFailed;
}

XResult XRenameDirectory(const char* oldPath, const char* newPath, bool replace, bool writeThrough) {
    (void)writeThrough;  // renames within a file system reach the disk with the folder's metadata
    if (!oldPath || !newPath || !XFolderExists(oldPath)) return kXErrFailed;
    const fs::path from = HostPath(oldPath);
    const fs::path to = HostPath(newPath);
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link at the new path also counts as
    // taken.
    if (fs::exists(fs::symlink_status(to, ec)) && !replace) return kXErrFailed;
    // Even with replace, an existing folder gives way only if it is empty; otherwise the rename
    // fails.
    fs::rename(from, to, ec);
    return ec ? kXErrFailed : kXOk;
}

XResult XCopyFileWithProgress(const char* source, const char* target, bool copy, bool noReplace,
                              XCopyProgressFn callback, void* user) {
    if (!source || !target) return kXErrMissing;
    const juce::File from = HostFile(source);
    const juce::File to = HostFile(target);
    if (!from.existsAsFile() || to.isDirectory()) return kXErrFailed;
    if (noReplace && to.exists()) return kXErrFailed;
    // Moving a file onto itself is already done, whereas copying it onto itself is refused.
    if (from == to) return copy ? kXErrFailed : kXOk;

    if (!copy) {
        // A move within one file system is a rename.
        std::error_code ec;
        fs::rename(HostPath(source), HostPath(target), ec);
        if (!ec) {
            if (callback) callback(100.0f, user);
            return kXOk;
        }
        // Only a move across file systems goes on to copy and delete; any other rename error ends
        // the call with the source still in place.
        if (ec != std::errc::cross_device_link) return kXErrFailed;
    }

    const juce::File folder = to.getParentDirectory();
    if (!folder.isDirectory()) return kXErrFailed;
    // The temporary file sits in the target's folder so that the last rename stays within one file
    // system. For "a.wav" it is named ".a.wav.copy.tmp", with a number added if that name is
    // taken.
    TempFile temp{folder.getNonexistentChildFile("." + to.getFileName() + ".copy", ".tmp", false)};
    {
        // Both streams live in this inner scope so that they are closed before the time stamp is
        // set and the file is renamed.
        juce::FileInputStream in(from);
        juce::FileOutputStream out(temp.file, kOutputBufferSize);
        if (!in.openedOk() || !out.openedOk()) return kXErrFailed;
        const juce::int64 total = in.getTotalLength();
        juce::int64 done = 0;
        std::vector<char> chunk(kCopyChunk);
        if (total == 0 && callback) callback(0.0f, user);
        while (!in.isExhausted()) {
            const int got = in.read(chunk.data(), kCopyChunk);
            if (got < 0 || (got > 0 && !out.write(chunk.data(), size_t(got)))) return kXErrFailed;
            if (got == 0) break;
            done += got;
            // A source of 200000 bytes read in full chunks reports about 32.8, 65.5, 98.3 and 100
            // percent. An empty source has had its single report of 0 before the loop.
            if (callback) callback(total > 0 ? float(double(done) / double(total) * 100.0) : 0.0f, user);
        }
        out.flush();
        // Write errors may surface only at the flush, and a source that changed length during the
        // copy shows up as done differing from total.
        if (!out.getStatus().wasOk() || done != total) return kXErrFailed;
    }
    // The copy keeps the source's time and permission bits, as a system copy does.
    temp.file.setLastModificationTime(from.getLastModificationTime());
    std::error_code ec;
    const fs::path tempPath(temp.file.getFullPathName().toStdString());
    fs::permissions(tempPath, fs::status(HostPath(source), ec).permissions(), ec);
    // Checked a second time because the target may have appeared during the copy, and the rename
    // below would replace it.
    if (noReplace && to.exists()) return kXErrFailed;
    fs::rename(tempPath, HostPath(target), ec);
    if (ec) return kXErrFailed;
    temp.keep = true;
    // The source goes only after the finished copy stands under the target's name, so an earlier
    // failure leaves it intact.
    if (!copy) from.deleteFile();
    return kXOk;
}

XResult XListFilesAsText(const char* folder, XString& out, const char* extension) {
    out.Assign("");
    std::string ext = extension ? extension : "";
    std::string bare = ext;
    bare.erase(std::remove(bare.begin(), bare.end(), '.'), bare.end());
    const std::string pattern = ext.empty() ? std::string("*.*") : "*." + bare;
    std::vector<Found> found;
    // An unreadable folder gives an empty text and still counts as success, so callers cannot tell
    // it from an empty one.
    if (!ReadFolder(HostPath(folder), found)) return kXOk;
    const bool cut = !ext.empty() && ext[0] != '*';
    for (const Found& item : found) {
        if (item.folder || !XWildcardMatch(pattern.c_str(), item.name.c_str())) continue;
        std::string name = item.name;
        // Cuts the extension and its dot, whether the caller wrote ".wav" or "wav": "take.wav" has
        // 8 characters, less 3 + 1, which leaves "take".
        if (cut && name.size() > ext.size()) name.resize(name.size() - (bare.size() + 1));
        out += name.c_str();
        out += "\r\n";
    }
    return kXOk;
}

XResult XListFoldersAsText(const char* folder, XString& out) {
    out.Assign("");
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
    // The text is in the machine's local time zone; a time that cannot be converted gives an empty
    // string.
    if (!localtime_r(&when, &local)) return XString();
    const int hour = local.tm_hour;
    char time[32];
    // Hours above 12 lose 12, so 14:07 becomes "02:07 PM" and noon stays "12:00 PM", but midnight
    // is written "00:00 AM".
    std::snprintf(time, sizeof time, "%02d:%02d %s", hour <= 12 ? hour : hour - 12, local.tm_min,
                  hour < 12 ? "AM" : "PM");
    XString text;
    text.Format("%s %02d, %d %s", kMonths[local.tm_mon % 12], local.tm_mday, local.tm_year + 1900, time);
    return text;
}

void InstallJuceEdition() {
    // CoreEdition returns a reference, so these assignments change the core's own settings in
    // place.
    XCoreEdition& edition = CoreEdition();
    edition.panTextByStep = true;
    edition.emptyTextFileIsBad = true;
    edition.unflattenStopsAtEmptyEntry = true;
    edition.bareDriveLetter = true;
    edition.missingFileIsDeleted = true;
    edition.wholeSampleTimeText = true;
    edition.makeFileStreams = &MakeJuceFileStreams;
    edition.listFolder = &ListFolder;
}

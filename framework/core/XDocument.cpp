#include "core/XDocument.h"

#include <cstring>
#include <exception>
#include <vector>

#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XMemoryStream.h"

namespace {

bool ReadBytes(XFile& file, void* out, uint32 n) {
    return file.Read(out, n) == n;
}

bool ReadLE32(XFile& file, int32& out) {
    uint8 b[4];
    if (!ReadBytes(file, b, 4)) return false;
    out = static_cast<int32>(uint32(b[0]) | (uint32(b[1]) << 8) | (uint32(b[2]) << 16) | (uint32(b[3]) << 24));
    return true;
}

bool ReadLE16(XFile& file, int32& out) {
    uint8 b[2];
    if (!ReadBytes(file, b, 2)) return false;
    out = static_cast<int16>(uint16(b[0]) | (uint16(b[1]) << 8));
    return true;
}

// Bytes left between the file's position and its end.
int64 Remaining(XFile& file) {
    int64 left = file.Size() - static_cast<int64>(file.Position());
    return left > 0 ? left : 0;
}

}  // namespace

XDocument::XDocument(const char* path) : fPath(path ? path : "") {}

XDocument::~XDocument() {
    if (fFile.IsOpen()) (void)fFile.Close();  // only ever open for reading here
}

const char* XDocument::Extension() {
    return "";
}
const char* XDocument::TypeName() {
    return "";
}
bool XDocument::IsModified() {
    return fModified;
}
bool XDocument::IsUntitledHook() {
    return false;
}

XString XDocument::NewDocumentName(const char* name) {
    XString base(name && *name ? name : "Project");
    XString fileName;
    base.LastPathComponent(fileName);
    if (fileName.IsEmpty()) fileName = base;
    fileName.StripExtension();

    if (fPath.IsEmpty()) return XString("");

    XString folder;
    fPath.ParentPath(folder);
    folder.AddTrailingBackslash();

    XString candidate;
    for (int32 n = 1; n <= 10000; ++n) {
        candidate.Format("%s%s%02d.%s", folder.CStr(), fileName.CStr(), n, Extension());
        if (!XFileExists(candidate, true)) return candidate;
    }
    candidate.Format("Untitled.%s", Extension());
    return candidate;
}

XResult XDocument::Reset(const char* path) {
    ClearPath();
    return SetPathUnloaded(path);
}

XResult XDocument::Open(const char* path) {
    SetPath(path);
    return Load();
}

void XDocument::ReadHeaderMessage() {
    int32 length = 0;
    if (!ReadLE32(fFile, length) || length > Remaining(fFile)) {
        // The file ends before the header does.
        fHeaderBad = fTruncated = true;
        return;
    }
    if (length < 0) {
        fHeaderBad = true;
        return;
    }
    if (length == 0) return;
    std::vector<uint8> bytes(static_cast<size_t>(length));
    if (!ReadBytes(fFile, bytes.data(), static_cast<uint32>(length))) {
        fHeaderBad = fTruncated = true;
        return;
    }
    // Bytes that do not read back as a message leave the header with what was read of
    // them; the chunks after it are still there to walk.
    fHeader.Unflatten(bytes.data(), bytes.size());
}

XResult XDocument::ReadMagicAndHeader() {
    bool opened = false;
    if (!fFile.IsOpen()) {
        fFile.SetPath(fPath.CStr());
        XResult r = fFile.Open(kXFileRead);
        if (r != kXOk) return r;
        opened = true;
    }
    fHeaderBad = false;
    fTruncated = false;
    // Nothing of an earlier document stays.
    fHeader = XMessage();
    fVersion = 0;

    int32 magic = 0;
    if (!ReadLE32(fFile, magic)) {
        fVersion = 0;
        fHeaderBad = fTruncated = true;
    } else {
        if (static_cast<uint32>(magic) == kXDocumentMagic) {
            if (!ReadLE32(fFile, fVersion)) {
                fVersion = 0;
                fHeaderBad = fTruncated = true;
            }
        } else {
            // No magic: int16, int16, int32 from the start, all skipped.
            fVersion = 0;
            uint8 skipped[8];
            if (fFile.Seek(0, 0) != 0 || !ReadBytes(fFile, skipped, sizeof skipped)) fHeaderBad = fTruncated = true;
        }
        if (!fHeaderBad && fVersion <= 0) ReadHeaderMessage();
    }

    if (opened) (void)fFile.Close();  // read only: nothing to lose
    return kXOk;
}

XResult XDocument::ReadHeader(XMessage* out) {
    XResult r = ReadMagicAndHeader();
    if (r != kXOk) return r;
    if (out) *out = fHeader;
    return kXOk;
}

XResult XDocument::Load() {
    if (fPath.IsEmpty()) return kXErrFailed;
    LogPrintf("Opening Document: %s", fPath.CStr());

    if (!fFile.IsOpen()) {
        fFile.SetPath(fPath.CStr());
        XResult r = fFile.Open(kXFileRead);
        if (r != kXOk) return r;
    }
    XResult r = ReadMagicAndHeader();
    if (r != kXOk) {
        (void)fFile.Close();  // the read's failure is the one to report
        return r;
    }

    XString path(fPath);
    ClearPath();

    // A malformed header leaves no known place for the first chunk: the walk ends there.
    // A file that ends inside its header or inside a chunk is truncated: whatever was
    // loaded before, the load fails.
    bool truncated = fTruncated;
    bool walking = !fHeaderBad;
    while (walking) {
        const int64 left = Remaining(fFile);
        if (left == 0) break;  // the end of the file, between two chunks
        int32 id = 0, kind = 0, size = 0;
        bool read = left >= (fVersion > 1 ? 12 : 8) &&
                    (fVersion > 1 ? ReadLE32(fFile, id) && ReadLE32(fFile, kind) && ReadLE32(fFile, size)
                                  : ReadLE16(fFile, id) && ReadLE16(fFile, kind) && ReadLE32(fFile, size));
        if (!read) {
            truncated = true;
            break;
        }
        if (id < 0 || id > 999 || size <= 0) break;
        if (size > Remaining(fFile)) {
            truncated = true;
            break;
        }

        std::vector<uint8> data(static_cast<size_t>(size));
        if (!ReadBytes(fFile, data.data(), static_cast<uint32>(size))) {
            truncated = true;
            break;
        }

        XResult loaded = kXOk;
        try {
            if (kind == kXChunkKindMessage) {
                // Bytes that do not read back leave the message with what was read of them;
                // the walk goes on with the next chunk.
                XMessage message;
                message.Unflatten(data.data(), data.size());
                loaded = LoadMessageChunk(&message, id);
            } else {
                XMemoryStream stream(data.data(), static_cast<uint32>(data.size()));
                loaded = LoadRawChunk(&stream, id, size);
            }
        } catch (...) {
            LogPrintf("An exception occurred trying to load the document %s", path.CStr());
            loaded = kXOk;
        }
        if (loaded != kXOk) {
            (void)fFile.Close();  // the load's failure is the one to report
            return loaded;
        }
    }

    (void)fFile.Close();  // read only: nothing to lose
    if (!fKeepUntitled) SetPath(path.CStr());
    fKeepUntitled = false;
    if (truncated) {
        LogPrintf("The document %s is truncated", path.CStr());
        return kXErrBadFile;
    }
    return kXOk;
}

void XDocument::ClearPath() {
    SetPath("");
}

XResult XDocument::SetPathUnloaded(const char* path) {
    SetPath(path);
    fKeepUntitled = false;
    return kXOk;
}

XResult XDocument::Revert() {
    if (fPath.IsEmpty()) return kXErrFailed;
    XString path(fPath);
    return SetPathUnloaded(path.CStr());
}

XResult XDocument::LoadMessageChunk(XMessage* message, int32 id) {
    if (id == kXDocumentHeaderChunk && message) fHeader = *message;
    return kXOk;
}

XResult XDocument::LoadRawChunk(XDataStream*, int32, int32) {
    return kXOk;
}

void XDocument::SetPath(const char* path) {
    fPath = path ? path : "";
}

XResult XDocument::NewFrom(const char* path) {
    fKeepUntitled = true;
    return SetPathUnloaded(path);
}

XResult XDocument::OpenAsUntitled(const char* path) {
    fKeepUntitled = true;
    return Open(path);
}

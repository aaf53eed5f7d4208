/*
 * Reads and writes files through one of two backends: a C stdio stream on the mapped host path, or
 * the edition's own XFileStreams, chosen when the object is built. While fStreams is set,
 * operations go to it and fFile stays null; OpenDescriptor switches an object back to stdio. On
 * the stdio side the flags remembered at opening gate later reads and writes, and fLastOp records
 * which came last, so that a change of direction is preceded by a seek.
 */
#include "core/XFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/XEdition.h"
#include "core/XLog.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Asked once per object, in its constructor, so an edition's table has to be in place before an
// XFile that should use its streams is built. The XFile owns the result and deletes it.
XFileStreams* EditionStreams() {
    auto make = CoreEdition().makeFileStreams;
    return make ? make() : nullptr;
}

}  // namespace

XFile::XFile() : fOpenFlags(1), fFile(nullptr), fLastOp(LastOp::None), fStreams(EditionStreams()) {}

XFile::XFile(const char* path)
    : fPath(path), fOpenFlags(1), fFile(nullptr), fLastOp(LastOp::None), fStreams(EditionStreams()) {}

XFile::~XFile() {
    if (IsOpen() && Close() != kXOk)
        LogPrintf("XFile: %s could not be closed; what was written last may be lost", fPath.CStr());
    // Deleted last, since closing above still goes through it.
    delete fStreams;
}

bool XFile::IsOpen() const {
    return fStreams ? fStreams->IsOpen() : fFile != nullptr;
}

void XFile::SetPath(const char* path) {
    if (IsOpen() && Close() != kXOk)
        LogPrintf("XFile: %s could not be closed; what was written last may be lost", fPath.CStr());
    fPath.Assign(path);
}

XResult XFile::Open(uint32 flags) {
    return Open(flags, false);
}

XResult XFile::Open(uint32 flags, bool autoFlush) {
    if (fStreams) {
        if (fStreams->IsOpen()) return kXErrFailed;
        fOpenFlags = flags;
        return fStreams->Open(fPath.CStr(), flags, autoFlush);
    }
    if (fFile) return kXErrFailed;
    fAutoFlush = autoFlush;
    fOpenFlags = flags;
    const fs::path host = platform::ToHostPath(fPath.CStr());
    std::error_code ec;
    const fs::file_status status = fs::status(host, ec);
    // A path whose attributes cannot be read (a loop of links, no access) is not missing:
    // opening it fails instead.
    const bool exists = status.type() != fs::file_type::not_found;
    if (!exists && !(flags & kXFileCreate)) return kXErrNoFile;
    if (exists && fs::is_directory(status)) return kXErrFailed;

    const bool readWrite =
        ((flags & kXFileRead) && (flags & kXFileWrite)) || (flags & kXFileReadWrite) || (flags & kXFileCreate);
    const bool truncate = (flags & kXFileTruncate) != 0;
    // r+b keeps the contents but cannot create a file, hence w+b for a missing one. Flags 0x0B
    // open an existing file with r+b and a missing one with w+b; kXFileRewrite adds truncation and
    // gets w+b either way.
    const char* mode;
    if (readWrite)
        mode = (truncate || !exists) ? "w+b" : "r+b";
    else if (flags & kXFileWrite)
        mode = truncate ? "wb" : "r+b";  // truncated only when asked
    else if (flags & kXFileRead)
        mode = truncate ? "w+b" : "rb";
    else
        return kXErrFailed;

    fFile = std::fopen(host.c_str(), mode);
    if (!fFile) return kXErrFailed;
    fLastOp = LastOp::None;
    return kXOk;
}

XResult XFile::OpenDescriptor(int fd, uint32 flags) {
    // The order matters: the file is emptied only after the checks that this object is closed and
    // fd is valid.
    if (IsOpen() || fd < 0 || ((flags & kXFileTruncate) && ::ftruncate(fd, 0) != 0)) {
        if (fd >= 0) ::close(fd);
        return kXErrFailed;
    }
    fFile = ::fdopen(fd, "r+b");
    if (!fFile) {
        ::close(fd);
        return kXErrFailed;
    }
    // The edition's streams go for good, so a later Open on this object also uses stdio.
    delete fStreams;
    fStreams = nullptr;
    fAutoFlush = false;
    fOpenFlags = flags;
    fLastOp = LastOp::None;
    return kXOk;
}

XResult XFile::Close() {
    if (fStreams) return fStreams->Close();
    if (!fFile) return kXErrFailed;
    std::fclose(fFile);
    fFile = nullptr;
    fLastOp = LastOp::None;
    return kXOk;
}

// A stream that switches between reading and writing must flush or seek in between.
void XFile::PrepareFor(LastOp op) {
    if (fLastOp != LastOp::None && fLastOp != op) std::fseek(fFile, 0, SEEK_CUR);
    fLastOp = op;
}

uint32 XFile::Read(void* bytes, uint32 n) {
    if (fStreams) return bytes ? fStreams->Read(bytes, n) : 0;
    if (!fFile || !bytes || !(fOpenFlags & kXFileRead)) return 0;
    PrepareFor(LastOp::Read);
    const size_t got = std::fread(bytes, 1, n, fFile);
    if (std::ferror(fFile)) {
        // The error is cleared so that it does not fail the next call; reaching the end of the
        // file is no error and gives a short count.
        std::clearerr(fFile);
        return 0;
    }
    return static_cast<uint32>(got);
}

uint32 XFile::Write(const void* bytes, uint32 n) {
    if (fStreams) return bytes ? fStreams->Write(bytes, n) : 0;
    if (!fFile || !bytes || !(fOpenFlags & kXFileWrite)) return 0;
    PrepareFor(LastOp::Write);
    const size_t put = std::fwrite(bytes, 1, n, fFile);
    if (std::ferror(fFile)) {
        std::clearerr(fFile);
        return 0;
    }
    if (fAutoFlush) std::fflush(fFile);
    return static_cast<uint32>(put);
}

int64 XFile::Seek(int64 offset, int32 origin) {
    if (fStreams) return fStreams->Seek(offset, origin);
    if (!fFile) return kXErrBadSeek;
    const int64 off = static_cast<int32>(offset);
    // In a 100-byte file, offset 10 with origin 2 gives position 90, and offset -30 with origin 1
    // at position 70 gives 40.
    int64 position;
    if (origin == 1)
        position = int64(Position()) + off;
    else if (origin == 2)
        position = Size() - off;
    else
        position = off;
    if (position < 0 || position > 0x7FFFFFFF) return kXErrFailed;
    if (std::fseek(fFile, static_cast<long>(position), SEEK_SET) != 0) return kXErrFailed;
    fLastOp = LastOp::None;
    return kXOk;
}

uint32 XFile::Position() {
    if (fStreams) return fStreams->Position();
    if (!fFile) return 0;
    const long p = std::ftell(fFile);
    return p < 0 ? 0 : static_cast<uint32>(p);
}

int64 XFile::Size() {
    if (fStreams) return fStreams->Size();
    if (!fFile) return 0;
    // Pending writes first, then the end of the file, and back.
    if (fLastOp == LastOp::Write) std::fflush(fFile);
    const long here = std::ftell(fFile);
    if (here < 0 || std::fseek(fFile, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(fFile);
    std::fseek(fFile, here, SEEK_SET);
    fLastOp = LastOp::None;
    return end < 0 ? 0 : end;
}

XResult XFile::SetSize(uint32 n) {
    if (fStreams) return kXErrFailed;  // the edition's streams cannot change a file's size
    if (!fFile || !(fOpenFlags & kXFileWrite)) return kXErrFailed;
    // Buffered bytes go out before the resize, which works on the path; written later they could
    // lengthen the file again.
    if (fLastOp == LastOp::Write) std::fflush(fFile);
    std::error_code ec;
    fs::resize_file(platform::ToHostPath(fPath.CStr()), n, ec);
    std::fseek(fFile, 0, SEEK_SET);
    fLastOp = LastOp::None;
    return ec ? kXErrFailed : kXOk;
}

XResult XFile::Flush() {
    if (fStreams) return fStreams->Flush();
    if (!fFile) return kXErrFailed;
    // Flushing a stream whose last operation was a read is undefined in C.
    if (fLastOp == LastOp::Write) std::fflush(fFile);
    return kXOk;
}

uint32 XFile::ReadAt(uint32 position, void* bytes, uint32 n) {
    if (fStreams) return bytes ? fStreams->ReadAt(position, bytes, n) : 0;
    // Seek answers a result code, so kXOk means the position was taken. A position of 0x80000000
    // turns negative as a 32-bit offset and is refused, giving 0. Afterwards the file's position
    // is behind the bytes read, not where it was before.
    if (!fFile || !(fOpenFlags & kXFileRead) || Seek(position, 0) != kXOk) return 0;
    return Read(bytes, n);
}

uint32 XFile::WriteAt(uint32 position, const void* bytes, uint32 n) {
    if (fStreams) return bytes ? fStreams->WriteAt(position, bytes, n) : 0;
    if (!fFile || !(fOpenFlags & kXFileWrite) || Seek(position, 0) != kXOk) return 0;
    return Write(bytes, n);
}

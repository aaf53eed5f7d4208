// XFile: a file that is also an XDataStream, opened with the framework's own flags and
// answering the framework's result codes. Paths are Windows paths ("C:\x\y.txt", relative
// paths against the current folder); they are mapped to the host at this layer.
#pragma once

#include <cstdio>

#include "core/XDataStream.h"
#include "core/XString.h"

// Open flags (combinable).
enum : uint32 {
    kXFileRead = 0x01,
    kXFileWrite = 0x02,
    kXFileCreate = 0x08,  // create the file when missing (then opened for reading and writing)
    kXFileReadWrite = 0x20,
    kXFileTruncate = 0x80,
    kXFileRewrite = 0x8B,  // read, write, create, truncate: the usual form for rewriting
};

// The streams beneath an XFile in an edition that brings its own (see XCoreEdition): the
// file object hands every operation to them.
class XFileStreams {
public:
    virtual ~XFileStreams() = default;
    virtual XResult Open(const char* path, uint32 flags, bool autoFlush) = 0;
    virtual bool IsOpen() const = 0;
    virtual XResult Close() = 0;
    virtual uint32 Read(void* bytes, uint32 n) = 0;
    virtual uint32 Write(const void* bytes, uint32 n) = 0;
    virtual int64 Seek(int64 offset, int32 origin) = 0;
    virtual uint32 Position() = 0;
    virtual int64 Size() = 0;
    virtual XResult Flush() = 0;
    virtual uint32 ReadAt(uint32 position, void* bytes, uint32 n) = 0;
    virtual uint32 WriteAt(uint32 position, const void* bytes, uint32 n) = 0;
};

class XFile : public XDataStream {
public:
    XFile();
    explicit XFile(const char* path);
    ~XFile() override;
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;

    // Closes the file when open, then takes the new path.
    void SetPath(const char* path);
    const XString& Path() const { return fPath; }

    // 0; kXErrNoFile when the file is missing and flags lack 8; kXErrFailed when already
    // open or the open failed (a folder cannot be opened).
    XResult Open(uint32 flags);
    // The same; with autoFlush every write is pushed to the system at once.
    XResult Open(uint32 flags, bool autoFlush);
    // Opens the file on fd, a descriptor of the file at Path() that the caller has opened
    // for reading and writing; flags as for Open (create does nothing here, truncate empties
    // the file). The file owns fd from here on and closes it also when this fails. It works
    // with the core's own streams in every edition: for a file that must be opened exactly
    // once, such as a log, which is never opened through a link.
    XResult OpenDescriptor(int fd, uint32 flags);
    bool IsOpen() const;
    uint32 OpenFlags() const { return fOpenFlags; }

    // kXErrFailed when not open; else closes, 0.
    XResult Close() override;
    // 0 when not open, bytes is null or the open flags lack 1; else the count read.
    uint32 Read(void* bytes, uint32 n) override;
    // 0 when not open, bytes is null or the open flags lack 2; else the count written.
    uint32 Write(const void* bytes, uint32 n) override;
    // kXErrBadSeek when not open; origin 1 adds the current position, origin 2 measures
    // backwards from the size. 0 when the position is accepted (>= 0), else kXErrFailed.
    // Offsets use 32 bits. The answer is a result code, not the position.
    int64 Seek(int64 offset, int32 origin) override;
    // Current position and size when open, else 0.
    uint32 Position() override;
    int64 Size() override;
    // kXErrFailed when not open or not opened for writing; otherwise the file's size
    // becomes n (extended with zero bytes or cut), the position moves to the start and 0 is
    // answered; kXErrFailed when the size cannot be set.
    XResult SetSize(uint32 n);
    // Pushes written bytes to the system; kXErrFailed when not open.
    XResult Flush();
    // Seek to position (from the start), then Read / Write; 0 when not open for that.
    uint32 ReadAt(uint32 position, void* bytes, uint32 n);
    uint32 WriteAt(uint32 position, const void* bytes, uint32 n);
    // Always true.
    bool IsValid() override { return true; }

private:
    enum class LastOp { None, Read, Write };
    void PrepareFor(LastOp op);

    XString fPath;
    uint32 fOpenFlags;
    std::FILE* fFile;
    LastOp fLastOp;
    bool fAutoFlush = false;
    XFileStreams* fStreams = nullptr;  // the edition's streams, when it has its own
};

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
    kXFileCreate = 0x08,      // create the file when missing (then opened for reading and writing)
    kXFileReadWrite = 0x20,
    kXFileTruncate = 0x80,
    kXFileRewrite = 0x8B,     // read, write, create, truncate: the usual form for rewriting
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

    // 0; 0x80000005 when the file is missing and flags lack 8; 0x80000001 when already
    // open or the open failed (a folder cannot be opened).
    XResult Open(uint32 flags);
    bool IsOpen() const { return fFile != nullptr; }
    uint32 OpenFlags() const { return fOpenFlags; }

    // 0x80000001 when not open; else closes, 0.
    XResult Close() override;
    // 0 when not open, bytes is null or the open flags lack 1; else the count read.
    uint32 Read(void* bytes, uint32 n) override;
    // 0 when not open, bytes is null or the open flags lack 2; else the count written.
    uint32 Write(const void* bytes, uint32 n) override;
    // 0x80000009 when not open; origin 1 adds the current position, origin 2 measures
    // backwards from the size. 0 when the position is accepted (>= 0), else 0x80000001.
    // Offsets use 32 bits. The answer is a result code, not the position.
    int64 Seek(int64 offset, int32 origin) override;
    // Current position and size when open, else 0.
    uint32 Position() override;
    int64 Size() override;
    // 0x80000001 when not open or not opened for writing; otherwise the file's size
    // becomes n (extended with zero bytes or cut), the position moves to the start and 0 is
    // answered; 0x80000001 when the size cannot be set.
    XResult SetSize(uint32 n);
    // Pushes written bytes to the system.
    void Flush();
    // Always true.
    bool IsValid() override { return true; }

private:
    enum class LastOp { None, Read, Write };
    void PrepareFor(LastOp op);

    XString fPath;
    uint32 fOpenFlags;
    std::FILE* fFile;
    LastOp fLastOp;
};

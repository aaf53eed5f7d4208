// XDocument: the base of the platform's session documents, chunked binary files:
//   magic 0x7377646F ("odws" in file order), int32 version, and for version <= 0 an int32
//   header length and a flattened header message; then chunks to the end of the file.
//   A chunk is (int32 id, int32 kind, int32 size) for version > 1, (int16 id, int16 kind,
//   int32 size) otherwise, followed by size bytes; kind 1 holds a flattened message and
//   chunk 14 of kind 1 is the document header. A file without the magic starts with
//   int16, int16, int32 (skipped) and is read as version 0.
// All integers are little-endian. Every length read from the file is checked against the
// file before anything is read or allocated: a malformed header or chunk header ends the
// walk; a file cut short is an error.
#pragma once

#include "core/XFile.h"
#include "core/XMessage.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XDataStream;

constexpr uint32 kXDocumentMagic = 0x7377646F;
constexpr int32 kXDocumentHeaderChunk = 14;
constexpr int32 kXChunkKindMessage = 1;

class XDocument {
public:
    explicit XDocument(const char* path = nullptr);
    virtual ~XDocument();
    XDocument(const XDocument&) = delete;
    XDocument& operator=(const XDocument&) = delete;

    // The file extension without the dot; "" here.
    virtual const char* Extension();
    // A second name text; "" here.
    virtual const char* TypeName();
    // A free name beside the current document: "<folder>\<base>NN.<ext>" for NN from 01 up
    // (base "Project" for an empty name), "Untitled.<ext>" when all are taken, "" without a
    // path.
    virtual XString NewDocumentName(const char* name);
    // ClearPath, then SetPathUnloaded.
    virtual XResult Reset(const char* path);
    virtual bool IsModified();
    // SetPath, then Load.
    virtual XResult Open(const char* path);
    // Reads the magic, the header and every chunk, handing each chunk to its loader. kXErrFailed
    // for an empty path; the open error; a loader's non-zero result; kXErrBadFile (logged with
    // the path) for a file that ends inside its header or a chunk; else 0.
    virtual XResult Load();
    // ReadMagicAndHeader, then copies the header message into out.
    virtual XResult ReadHeader(XMessage* out);
    // Opens the file when it is not open (the open error is answered), reads the magic, the
    // version and the header; closes the file when it opened it. 0.
    virtual XResult ReadMagicAndHeader();
    virtual void ClearPath();
    // SetPath, clears the keep-untitled flag; 0.
    virtual XResult SetPathUnloaded(const char* path);
    // kXErrFailed for an empty path, else SetPathUnloaded with its own path.
    virtual XResult Revert();
    // Chunk 14 replaces the header message; 0.
    virtual XResult LoadMessageChunk(XMessage* message, int32 id);
    // 0.
    virtual XResult LoadRawChunk(XDataStream* data, int32 id, int32 size);
    virtual void SetPath(const char* path);
    // A hook; false here.
    virtual bool IsUntitledHook();
    // Sets the keep-untitled flag, then SetPathUnloaded.
    virtual XResult NewFrom(const char* path);
    // Sets the keep-untitled flag, then Open: the loaded document has no path.
    virtual XResult OpenAsUntitled(const char* path);

    int32 Version() const { return fVersion; }
    const XMessage& Header() const { return fHeader; }
    const char* Path() const { return fPath.CStr(); }
    bool KeepsUntitled() const { return fKeepUntitled; }
    void SetModified(bool modified) { fModified = modified; }

private:
    // Reads the header length and the flattened header at the file's position.
    void ReadHeaderMessage();

    int32 fVersion = 0;
    XMessage fHeader;
    XString fPath;
    bool fKeepUntitled = false;
    XFile fFile;
    bool fModified = false;
    bool fHeaderBad = false;
    bool fTruncated = false;  // the file ends inside its magic, version or header
};

#include "core/XTextFile.h"

#include <string>

#include "core/XFile.h"

XTextFile::XTextFile() = default;

XTextFile::XTextFile(const char* text) : XString(text) {}

XTextFile::XTextFile(const XString& text) : XString(text) {}

XTextFile::XTextFile(const XTextFile& other) : XString(other) {}

XTextFile::~XTextFile() = default;

XResult XTextFile::LoadFromFile(const char* path) {
    XFile file(path);
    XResult r = file.Open(kXFileRead);
    if (r != kXOk) {
        Assign("");
        return r;
    }
    int64 size = file.Size();
    if (size == 0) return kXOk;
    if (size < 0 || size > 0x7FFFFF00) {
        Assign("");
        return kXErrFailed;
    }
    std::string bytes(size_t(size), '\0');
    uint32 got = file.Read(bytes.data(), uint32(size));
    if (got == 0) {
        Assign("");
        return kXErrFailed;
    }
    SetBytes(bytes.data(), got);
    return kXOk;
}

XResult XTextFile::SaveToFile(const char* path) {
    XFile file(path);
    XResult r = file.Open(kXFileRewrite);
    if (r != kXOk) return r;
    if (Length() > 0) {
        uint32 written = file.Write(CStr(), Length());
        // A short write loses the end of the text: that is a failure too.
        if (written != Length()) return kXErrFailed;
    }
    file.Close();
    return kXOk;
}

#include "core/XTextFile.h"

#include <string>

#include "core/XEdition.h"
#include "core/XFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"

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
    // An empty file keeps the text; the installer's edition calls it a bad file.
    if (size == 0) return CoreEdition().emptyTextFileIsBad ? kXErrBadFile : kXOk;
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
    if (path == nullptr || *path == '\0') return kXErrFailed;
    // The installer's edition keeps the file as it is when there is nothing to write.
    if (IsEmpty() && CoreEdition().emptyTextIsNotSaved) return kXOk;
    // The text goes to a temporary file that then replaces the old one: a full disk or a
    // crash half-way leaves the old text whole.
    return platform::ReplaceFileContents(platform::ToHostPath(path), CStr(), Length()) ? kXOk : kXErrFailed;
}

// An XString that loads itself from a file and saves itself to one.
#pragma once

#include "core/XString.h"

class XTextFile : public XString {
public:
    XTextFile();
    XTextFile(const char* text);
    XTextFile(const XString& text);
    XTextFile(const XTextFile& other);
    ~XTextFile() override;
    XTextFile& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    XTextFile& operator=(const XString& text) {
        Assign(text.CStr());
        return *this;
    }
    XTextFile& operator=(const XTextFile& other) {
        Assign(other.CStr());
        return *this;
    }

    // The whole file becomes the text. Open failure: the text becomes empty and the open
    // error is answered (kXErrNoFile missing, kXErrFailed other); an empty file: 0 and the
    // text is kept; 0 once bytes were read, else "" and kXErrFailed.
    virtual XResult LoadFromFile(const char* path);
    // Rewrites the file with the text (no terminator, no conversion), whole or not at all:
    // the new text replaces the old file only once it is all on the disk. kXErrFailed when
    // the file cannot be written (the old one is then left as it was); 0 on success. An empty
    // text leaves an empty file; in the installer's edition it writes nothing and answers 0
    // (XCoreEdition::emptyTextIsNotSaved).
    virtual XResult SaveToFile(const char* path);
};

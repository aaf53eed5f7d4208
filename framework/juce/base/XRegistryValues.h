// Typed registry writers of the installer, and XRegistryPath, a key below
// "HKEY_LOCAL_MACHINE\SOFTWARE\" named by company, product and sub key.
//
// Key paths are texts whose first part is a root name ("HKEY_LOCAL_MACHINE\SOFTWARE\x");
// the rest is the sub key. Nothing here logs; failures are result codes.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"

class XBuffer;

inline namespace juce_edition {

// Registry value types as the writers take them.
enum : int32 {
    kXRegSz = 1,         // data: the text
    kXRegExpandSz = 2,   // data: the text
    kXRegBinary = 3,     // data: hexadecimal digit pairs
    kXRegDword = 4,      // data: a decimal number
    kXRegTypeLimit = 12  // codes from here on are refused
};

// Writes one value under the key path, creating the key and its parents. Types 0 and 5
// to 11 create the key and store nothing. kXErrFailed for a type of 12 or more, an unknown
// root, a key that cannot be made or a store that fails; else 0.
XResult CreateRegKeyVal(const char* keyPath, int32 type, const char* valueName, const char* data);
// Deletes one value; 0 whether or not the key or value existed; kXErrFailed for an
// unknown root.
XResult DeleteRegKeyVal(const char* keyPath, const char* valueName);
// Copies a value as the given type (see CreateRegKeyVal). Text types fail (kXErrFailed)
// when the source text is missing, empty or the word "error"; a missing number copies 0.
XResult CopyRegKeyVal(const char* sourceKey, const char* sourceName, const char* destKey, const char* destName,
                      int32 type);
// Writes a REG_DWORD, creating the key; an unknown root name makes the whole path a sub
// key of HKEY_LOCAL_MACHINE.
void WriteRegistryDword(const char* keyPath, const char* valueName, int32 number);
// The value's bytes; the buffer is emptied first and stays empty when the value is
// missing or cannot be read.
void ReadRegistryBinary(const char* keyPath, const char* valueName, XBuffer& out);
// Writes the buffer's used bytes as REG_BINARY. kXErrFailed for an unknown root or when
// the key or the value cannot be written.
XResult WriteRegistryBinary(const char* keyPath, const char* valueName, const XBuffer& buffer);

class XRegistryPath {
public:
    XRegistryPath(const char* company, const char* product);

    // A backslash joins the part to a non-empty sub key.
    void AppendSubKey(const char* part);
    // Drops the sub key's last part (trailing backslashes first); a sub key of two
    // characters or fewer stays, one without a backslash becomes empty.
    void RemoveLastSubKey();
    // "HKEY_LOCAL_MACHINE\SOFTWARE\" and the non-empty parts joined by single backslashes,
    // in a per-thread text that the next call overwrites.
    const char* Path() const;
    bool HasValue(const char* name) const;
    // WriteRegistryDword, then 0 when the value reads back, else kXErrFailed.
    XResult WriteInt(const char* name, int32 number);
    XResult WriteBool(const char* name, bool value);
    int32 ReadInt(const char* name, int32 defaultValue) const;
    bool ReadBool(const char* name, bool defaultValue) const;

    const XString& Company() const { return fCompany; }
    const XString& Product() const { return fProduct; }
    const XString& SubKey() const { return fSubKey; }

private:
    XString fCompany;
    XString fProduct;
    XString fSubKey;
};

}  // namespace juce_edition

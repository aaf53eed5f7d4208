/*
 * Turns textual key paths into registry reads, writes, deletions and copies. A path is split into
 * a root handle and a sub key, the key is opened or created, one value is handled, and the key is
 * closed before the result goes back. Copies pass through typed reads and writes, so a value
 * arrives as the requested type. XRegistryPath keeps three name parts, builds the full path anew
 * for each access and holds no key open between calls.
 */
#include "juce/base/XRegistryValues.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XBuffer.h"
#include "platform/Registry.h"

inline namespace juce_edition {

namespace {

// "ROOT\sub\key" as the root handle and the sub key; false for an unknown root name.
bool SplitKeyPath(const char* keyPath, platform::RegKey& root, std::string& subKey) {
    if (!keyPath) return false;
    const std::string full(keyPath);
    const size_t slash = full.find('\\');
    // Without a backslash the position is npos, so the whole text is taken as the root name and
    // the sub key stays empty. "HKEY_LOCAL_MACHINE\SOFTWARE\x" splits into the root and
    // "SOFTWARE\x".
    root = RegistryRootFromName(full.substr(0, slash).c_str());
    subKey = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    return root != 0;
}

// Opens the key, creating it and its parents; 0 on failure.
platform::RegKey CreateKey(platform::RegKey root, const std::string& subKey) {
    platform::RegKey key = 0;
    return platform::RegCreateKey(root, subKey, key) == kXOk ? key : 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters 2i and 2i+1 make byte i; an odd last character is ignored. A pair that
// starts with no digit is 0; one whose second character is no digit is its first digit.
std::vector<uint8> HexPairs(const char* text) {
    std::vector<uint8> bytes;
    const size_t n = text ? std::strlen(text) / 2 : 0;
    bytes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        // "1F" gives 1 * 16 + 15 = 31, "4G" gives 4 and "G4" gives 0. A bad pair still yields one
        // byte, so the bytes after it keep their positions.
        if (high < 0)
            bytes.push_back(0);
        else if (low < 0)
            bytes.push_back(uint8(high));
        else
            bytes.push_back(uint8(high * 16 + low));
    }
    return bytes;
}

// Makes a null name and an empty one address the same value, which on Windows is the key's default
// value.
const char* Name(const char* valueName) {
    return valueName ? valueName : "";
}

}  // namespace

XResult CreateRegKeyVal(const char* keyPath, int32 type, const char* valueName, const char* data) {
    // Checked before anything is opened, so a refused type leaves no new key behind.
    if (type >= kXRegTypeLimit || type < 0) return kXErrFailed;
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitKeyPath(keyPath, root, subKey)) return kXErrFailed;
    const platform::RegKey key = CreateKey(root, subKey);
    if (!key) return kXErrFailed;
    const char* text = data ? data : "";
    XResult stored = kXOk;
    switch (type) {
        case kXRegSz:
        case kXRegExpandSz:
            // The length includes the terminating zero: "abc" is stored as 4 bytes, and null data
            // as a single zero byte.
            stored = platform::RegSetValue(key, Name(valueName), uint32(type), text, std::strlen(text) + 1);
            break;
        case kXRegBinary: {
            const std::vector<uint8> bytes = HexPairs(text);
            stored = platform::RegSetValue(key, Name(valueName), platform::REG_BINARY, bytes.data(), bytes.size());
            break;
        }
        case kXRegDword: {
            // Parsing stops at the first character that is no decimal digit: "12x" stores 12, and
            // text without a leading number stores 0. A negative number keeps its bit pattern, so
            // "-1" is stored as 0xFFFFFFFF.
            const uint32 number = uint32(int32(std::strtol(text, nullptr, 10)));
            stored = platform::RegSetValue(key, Name(valueName), platform::REG_DWORD, &number, sizeof number);
            break;
        }
        default: break;  // other registry types: the key is made, nothing is stored
    }
    (void)platform::RegCloseKey(key);  // our own open handle
    // A store that fails is a failure of the write, not a success.
    return stored == kXOk ? kXOk : kXErrFailed;
}

XResult DeleteRegKeyVal(const char* keyPath, const char* valueName) {
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitKeyPath(keyPath, root, subKey)) return kXErrFailed;
    platform::RegKey key = 0;
    // Opening instead of creating keeps a deletion from adding keys; a key that does not open
    // leaves the answer at 0.
    if (platform::RegOpenKey(root, subKey, key) == kXOk) {
        XResult deleted = platform::RegDeleteValue(key, Name(valueName));
        // Refused: fine when the value was not there, a failure when it still is.
        uint32 type = 0;
        std::vector<uint8> data;
        // The query needs the key still open, so it runs before the close. Only kXErrFailed gets
        // this second look; another error code counts as a failure straight away.
        if (deleted == kXErrFailed && platform::RegQueryValue(key, Name(valueName), type, data) != kXOk) deleted = kXOk;
        (void)platform::RegCloseKey(key);  // our own open handle
        if (deleted != kXOk) return kXErrFailed;
    }
    return kXOk;
}

XResult CopyRegKeyVal(const char* sourceKey, const char* sourceName, const char* destKey, const char* destName,
                      int32 type) {
    if (type >= kXRegTypeLimit || type < 0) return kXErrFailed;
    switch (type) {
        case kXRegSz:
        case kXRegExpandSz: {
            // The default "error" doubles as the failure mark. Reading comes first, so a failed
            // read leaves the destination untouched.
            const XString text = ReadRegistryString(sourceKey, sourceName, "error");
            if (text == "error") return kXErrFailed;
            return CreateRegKeyVal(destKey, type, destName, text.CStr());
        }
        case kXRegBinary: {
            XBuffer bytes;
            // This read reports no status: a missing source leaves the buffer empty, the write
            // still runs, and the result speaks for the destination alone.
            ReadRegistryBinary(sourceKey, sourceName, bytes);
            return WriteRegistryBinary(destKey, destName, bytes);
        }
        case kXRegDword: {
            const int32 number = ReadRegistryDword(sourceKey, sourceName, 0);
            // The number travels as decimal text because CreateRegKeyVal parses text; -1 becomes
            // "-1" and is stored as 0xFFFFFFFF.
            const std::string text = std::to_string(number);
            return CreateRegKeyVal(destKey, kXRegDword, destName, text.c_str());
        }
        // The source is not read for these types; only the destination key is created.
        default: return CreateRegKeyVal(destKey, type, destName, "");
    }
}

void WriteRegistryDword(const char* keyPath, const char* valueName, int32 number) {
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitKeyPath(keyPath, root, subKey)) {
        // The failed split has already cut off the first part, so the sub key is set again from
        // the full text: "SOFTWARE\x" ends up below HKEY_LOCAL_MACHINE as "SOFTWARE\x", not as
        // "x".
        root = platform::HKEY_LOCAL_MACHINE;
        subKey = keyPath ? keyPath : "";
    }
    const platform::RegKey key = CreateKey(root, subKey);
    if (!key) return;
    if (platform::RegSetDword(key, Name(valueName), uint32(number)) != kXOk)
        LogPrintf("WriteRegistryDword: %s could not be written under \"%s\"", Name(valueName), keyPath ? keyPath : "");
    (void)platform::RegCloseKey(key);  // our own open handle
}

void ReadRegistryBinary(const char* keyPath, const char* valueName, XBuffer& out) {
    (void)out.SetSize(0);  // shrinking cannot fail
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitKeyPath(keyPath, root, subKey)) return;
    platform::RegKey key = 0;
    if (platform::RegOpenKey(root, subKey, key) != kXOk) return;
    uint32 type = 0;
    std::vector<uint8> data;
    // The type is fetched but not checked, so a text or number value yields its raw bytes too.
    // Empty data skips the copy and leaves the buffer empty.
    if (platform::RegQueryValue(key, Name(valueName), type, data) == kXOk && !data.empty()) {
        if (out.SetSize(uint32(data.size())) == kXOk)
            std::memcpy(out.Data(), data.data(), data.size());
        else
            (void)out.SetSize(0);  // shrinking cannot fail
    }
    (void)platform::RegCloseKey(key);  // our own open handle
}

XResult WriteRegistryBinary(const char* keyPath, const char* valueName, const XBuffer& buffer) {
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitKeyPath(keyPath, root, subKey)) return kXErrFailed;
    const platform::RegKey key = CreateKey(root, subKey);
    if (!key) return kXErrFailed;
    // The result is held until the key is closed, then any platform error is reduced to
    // kXErrFailed.
    const XResult stored =
        platform::RegSetValue(key, Name(valueName), platform::REG_BINARY, buffer.Data(), buffer.Size());
    (void)platform::RegCloseKey(key);  // our own open handle
    return stored == kXOk ? kXOk : kXErrFailed;
}

// --- XRegistryPath ---

XRegistryPath::XRegistryPath(const char* company, const char* product) : fCompany(company), fProduct(product) {}

void XRegistryPath::AppendSubKey(const char* part) {
    if (!fSubKey.IsEmpty()) fSubKey += '\\';
    fSubKey += part;
}

void XRegistryPath::RemoveLastSubKey() {
    if (fSubKey.Length() <= 2) return;
    std::string key(fSubKey.CStr());
    while (!key.empty() && key.back() == '\\') key.pop_back();
    // "Tools\Setup\" has become "Tools\Setup" here; the last backslash is at index 5, so "Tools"
    // remains.
    const size_t slash = key.rfind('\\');
    key.resize(slash == std::string::npos ? 0 : slash);
    fSubKey = key.c_str();
}

const char* XRegistryPath::Path() const {
    // Static storage keeps the returned pointer valid after the call. All objects on a thread
    // share this text, so a caller needing two paths at once must copy the first.
    static thread_local XString path;
    path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
    for (const XString* part : {&fCompany, &fProduct, &fSubKey}) {
        if (part->IsEmpty()) continue;
        // The fixed prefix ends in a backslash, so the first part gets none. Parts "A", "" and
        // "C\D" give "HKEY_LOCAL_MACHINE\SOFTWARE\A\C\D".
        if (!path.EndsWith('\\') && part->CStr()[0] != '\\') path += '\\';
        path += *part;
    }
    return path.CStr();
}

// Opens without creating, so asking never adds a key; a value of any type counts as found.
bool XRegistryPath::HasValue(const char* name) const {
    platform::RegKey root = 0;
    std::string subKey;
    if (!SplitKeyPath(Path(), root, subKey)) return false;
    platform::RegKey key = 0;
    if (platform::RegOpenKey(root, subKey, key) != kXOk) return false;
    uint32 type = 0;
    std::vector<uint8> data;
    const bool found = platform::RegQueryValue(key, Name(name), type, data) == kXOk;
    (void)platform::RegCloseKey(key);  // our own open handle
    return found;
}

XResult XRegistryPath::WriteInt(const char* name, int32 number) {
    WriteRegistryDword(Path(), name, number);
    // WriteRegistryDword returns nothing, so success is judged by looking the value up afterwards.
    return HasValue(name) ? kXOk : kXErrFailed;
}

XResult XRegistryPath::WriteBool(const char* name, bool value) {
    return WriteInt(name, value ? 1 : 0);
}

int32 XRegistryPath::ReadInt(const char* name, int32 defaultValue) const {
    return ReadRegistryDword(Path(), name, defaultValue);
}

bool XRegistryPath::ReadBool(const char* name, bool defaultValue) const {
    // The default passes through the number reader as 1 or 0, and any stored number other than 0
    // reads as true.
    return ReadRegistryDword(Path(), name, defaultValue ? 1 : 0) != 0;
}

}  // namespace juce_edition

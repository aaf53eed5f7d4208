// Substrings, placeholders and the last-component cut of XString.
#include <cstdio>
#include <cstring>

#include "core/XString.h"

// Trailing backslashes are skipped before the search, so "C:\a\b\" is cut at index 4 and becomes
// "C:\a". A text with no backslash before its last component becomes empty, and one of two
// characters or fewer, such as "C:", stays as it is.
void XString::RemoveLastComponent() {
    if (Length() <= 2) return;
    uint32 end = Length();
    while (end > 0 && CStr()[end - 1] == '\\') --end;
    uint32 cut = 0;
    for (uint32 i = end; i > 0; --i) {
        if (CStr()[i - 1] == '\\') {
            cut = i - 1;
            break;
        }
    }
    SetLength(cut);
}

XQString XString::Left(uint32 n) const {
    XQString out;
    Substring(out, 0, n);
    return out;
}

XQString XString::Right(uint32 n) const {
    XQString out;
    const uint32 len = Length();
    // The test keeps the unsigned subtraction from wrapping: when n reaches the length, the whole
    // text is taken from 0.
    Substring(out, n >= len ? 0 : len - n, n);
    return out;
}

XQString XString::Mid(uint32 pos, uint32 n) const {
    XQString out;
    Substring(out, pos, n);
    return out;
}

void XString::Substring(XString& out, uint32 pos, uint32 n) const {
    Mid(pos, n, out);
}

void XString::Erase(uint32 pos, uint32 n) {
    Remove(pos, n);
}

XString& XString::InsertAt(uint32 pos, const XString& other) {
    Insert(pos, other);
    return *this;
}

XResult XString::AppendN(const XString& other, uint32 n) {
    return AppendN(other.CStr(), n);
}

bool FindLowestPlaceholder(const char* text, int32& number, uint32& position) {
    if (!text) return false;
    // 10 lies above every digit, so it still stands after the loop when no placeholder was seen.
    int32 lowest = 10;
    for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 1, '%')) {
        const char c = p[1];
        // The strict comparison keeps the first of equal digits: "%2 %1 %1" gives number 1 at
        // position 3.
        if (c >= '1' && c <= '9' && c - '0' < lowest) {
            lowest = c - '0';
            position = uint32(p - text);
        }
    }
    if (lowest > 9) return false;
    number = lowest;
    return true;
}

XQString XString::Arg(const char* text) const {
    int32 number = 0;
    uint32 at = 0;
    if (!FindLowestPlaceholder(CStr(), number, at)) return XQString(*this);
    XQString out;
    Substring(out, 0, at);
    out += text;
    // Skips the '%' and its digit. One placeholder is filled per call, so "%1 of %2" needs two
    // calls.
    out += CStr() + at + 2;
    return out;
}

XQString XString::ArgInt(int32 number) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    return Arg(digits);
}

// The framework's 8-bit text string with pooled small storage, path operations,
// cursor-driven readers and the parsers of description-file values.
#pragma once

#include <cstring>

#include "core/XColor.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XQString;
class XStringList;

// Storage sizes are multiples of 32 bytes, at least 32; storage of 32, 64, 96 or 128
// bytes comes from four shared block pools. A string without storage reads as "".
// Threads: one thread at a time per string; the small-storage pools under all strings serve any thread.
class XString {
public:
    XString();
    XString(const char* text);
    XString(const XString& other);
    XString(XString&& other) noexcept;
    virtual ~XString();

    // Storage of at least n bytes (max(32, n rounded up to 32)); never shrinks.
    void Reserve(uint32 n);
    // Null: length 0 (existing storage holds ""); else a copy.
    void Assign(const char* text);
    XString& operator=(const char* text);
    XString& operator=(const XString& other);
    XString& operator=(XString&& other) noexcept;
    XString& operator=(char c);
    // Truncates, or extends with NUL bytes, to exactly n characters; ignored over 100000.
    void SetLength(uint32 n);
    // The text, or "" without storage.
    const char* CStr() const;
    // Nothing for a null buffer; buffer[0] = NUL, then at most size - 1 characters.
    void CopyTo(char* buffer, int16 size) const;

    uint32 Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    uint32 StorageSize() const { return storageSize_; }
    bool HasStorage() const { return text_ != nullptr; }

    // Appending; a null or empty text changes nothing.
    XString& operator+=(const XString& other);
    XString& operator+=(const char* text) {
        if (text && *text) AppendBytes(text, uint32(std::strlen(text)));
        return *this;
    }
    XString& operator+=(char c) {
        if (length_ + 2 <= storageSize_) {
            text_[length_++] = c;
            text_[length_] = 0;
            return *this;
        }
        return AppendCharSlow(c);
    }
    // The first min(n, strlen(text)) characters; kXErrFailed for null text or n = 0.
    XResult AppendN(const char* text, uint32 n);
    void AppendInt(int32 value);     // "%d"
    void AppendFloat(double value);  // "%f"
    void SetInt(int32 value);
    void SetFloat(double value);
    // printf into the string.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Insert before pos; nothing when pos > length.
    void InsertChar(uint32 pos, char c);
    // Nothing when pos > length or other has no storage.
    void Insert(uint32 pos, const XString& other);
    // Overwrites the character at pos (pos inside the text; position 0 of an empty
    // string first makes it one NUL long).
    void SetCharAt(uint32 pos, char c);
    // Count characters at pos, clamped; nothing when pos > length or count = 0.
    void Remove(uint32 pos, uint32 count);
    void RemoveChar(char c);
    void ReplaceChar(char from, char to);
    void ToUpper();
    void ToLower();
    // out = the text without its trailing run of c.
    void TrimRight(char c, XString& out) const;

    // The character at i, ' ' at or past the end.
    char CharAt(uint32 i) const;
    bool EndsWith(char c) const;
    // out = count characters from pos, clamped; "" when pos >= length or count = 0.
    void Mid(uint32 pos, uint32 count, XString& out) const;
    // The next character with every CR dropped (a CR ending the text reads '\n'); NUL at
    // the end (cursor kept).
    char ReadChar(uint32& cursor) const;
    // The line from the cursor up to LF or CR LF; the cursor moves past the terminator;
    // a line without terminator leaves the cursor at length + 1.
    XString ReadLine(uint32& cursor) const;
    // Separator 0: ReadLine. Else up to the next separator; the cursor moves past it.
    XString Tokenize(uint32& cursor, char separator) const;
    // Searches from 0 / from the cursor: true with the position of the first occurrence.
    bool Find(const char* text, uint32& pos, bool noCase) const {
        pos = 0;
        return FindNext(text, pos, noCase);
    }
    bool FindNext(const char* text, uint32& cursor, bool noCase) const;

    // Negative, zero, positive. A string without storage against a text: +1; with
    // storage against null: -1; neither: 0.
    int16 Compare(const char* text, bool caseSensitive) const;
    int16 Compare(const XString& other, bool caseSensitive) const;
    int16 CompareNoCaseN(const char* text, uint32 n) const;
    // Two runs of bytes compared as strcasecmp compares texts in the "C" locale (A to Z
    // lowered, in every locale), without their NULs.
    static int16 CompareNoCase(const char* a, uint32 aLength, const char* b, uint32 bLength);
    bool operator==(const XString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const XString& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }

    int32 IntValue() const;
    double FloatValue() const;
    int32 HexValue() const;
    bool IsInteger() const;
    bool IsHexNumber() const;
    bool IsFloat() const;
    // "l,t,r,b"; missing parts read 0.
    XRect ToRect() const;
    // "x,y".
    XPoint ToPoint() const;
    // "r,g,b[,a]" or a colour word; see the word table in the .cpp.
    XColor ToColor() const;

    // Paths (backslash-separated). FileName turns this string's '/' into '\\' first.
    void FileName(XString& out);
    void LastPathComponent(XString& out) const;
    void ParentPath(XString& out) const;
    void Extension(XString& out) const;
    // Where LastPathComponent and Extension lie in this string, without copying them.
    void LastPathComponentSpan(uint32& start, uint32& length) const;
    void ExtensionSpan(uint32& start, uint32& length) const;
    void StripExtension();
    void AddTrailingBackslash();
    // The letter of "X:\\...", else NUL.
    char DriveLetter() const;
    void SplitPath(XStringList& out, bool withRoot) const;
    // Trailing backslashes go, then the text is cut before its last backslash; a text of
    // two characters or fewer stays, one without a backslash becomes empty.
    void RemoveLastComponent();

    // Substrings as new strings: the first / last n characters, n characters from pos
    // ("" when pos lies past the end).
    XQString Left(uint32 n) const;
    XQString Right(uint32 n) const;
    XQString Mid(uint32 pos, uint32 n) const;
    // out = at most n characters from pos; "" when pos is not inside the text.
    void Substring(XString& out, uint32 pos, uint32 n) const;
    // Removes n characters at pos (cut at pos when fewer follow); nothing past the end.
    void Erase(uint32 pos, uint32 n);
    XString& InsertAt(uint32 pos, const XString& other);
    // At most n characters of other; kXErrFailed for n = 0.
    XResult AppendN(const XString& other, uint32 n);
    // The text with its lowest-numbered placeholder "%1".."%9" (its first occurrence)
    // replaced by text / by the number in decimal; unchanged without placeholders.
    XQString Arg(const char* text) const;
    XQString ArgInt(int32 number) const;

protected:
    // The text becomes the n bytes at p (which may lie inside this string).
    void SetBytes(const char* p, uint32 n);

private:
    // out = the part of this string that span (one of the span operations) finds.
    void CopySpan(void (XString::*span)(uint32&, uint32&) const, XString& out) const;
    // Makes room for n more characters plus the terminator.
    void Grow(uint32 extra);
    void AppendBytes(const char* bytes, uint32 n) {
        if (uint64(length_) + n + 1 <= storageSize_) {
            // Fits: no new storage, so bytes inside this string stay where they are.
            std::memmove(text_ + length_, bytes, n);
            length_ += n;
            text_[length_] = 0;
            return;
        }
        AppendBytesSlow(bytes, n);
    }
    void AppendBytesSlow(const char* bytes, uint32 n);
    XString& AppendCharSlow(char c);

    char* text_;
    uint32 length_;
    uint32 storageSize_;
};

XString operator+(const XString& a, const XString& b);

// The string type that the installer's views, dialogs and painters take by value.
class XQString : public XString {
public:
    XQString() = default;
    XQString(const char* text) : XString(text) {}
    XQString(const XString& other) : XString(other) {}
    XQString(const XQString& other) = default;
    XQString& operator=(const XQString& other) = default;
    ~XQString() override = default;
};

// The placeholder "%1".."%9" of lowest number in text, the first of them: true with its
// number and the position of its "%".
bool FindLowestPlaceholder(const char* text, int32& number, uint32& position);

// True for 0-9.
bool IsDigitChar(char c);
// The character Shift with that digit key gives on a US keyboard; others unchanged.
char ShiftedDigitChar(char c);

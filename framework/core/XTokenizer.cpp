// The tokenizer of the description language.
#include "core/XTokenizer.h"

#include "core/XDataStream.h"
#include "platform/CaseMatch.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// An entry's id ends up as the token's keywordId. The name END_TABLE marks the end, not the id,
// since "set" also has id 0.
const XKeyword kXDefaultTypeKeywords[] = {
    {"set", 0}, {"begin", 1}, {"end", 2}, {"define", 3}, {"add", 4}, {"create", 5}, {"END_TABLE", 0},
};

namespace {

// Outside the range 0 to 255 of a byte, so the end of input can't be confused with a byte that was
// read.
constexpr int kEnd = -1;

// ASCII classification, whatever the process's locale says about other bytes.
bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsPunctuation(int c) {
    // The lower bound is needed because strchr also finds the terminating zero, which would make a
    // zero byte punctuation.
    return c > 0 && c < 128 && std::strchr("*=+&[]();:,.#{}", c) != nullptr;
}

bool EqualNoCase(const char* a, const char* b) {
    return platform::EqualNoCase(a, b);
}

// atol with the 32-bit saturation of the original platform (no undefined overflow).
int32 IntFromText(const char* text) {
    errno = 0;
    // strtoll itself stops at the 64-bit limits, so the two checks below hold for any number of
    // digits: 99999999999 gives INT32_MAX.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32>(v);
}

float FloatFromText(const char* text) {
    const double v = std::strtod(text, nullptr);
    // Converting a double beyond float's range is undefined, so such values become infinities
    // before the cast.
    if (v > double(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (v < -double(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

XToken EndToken() {
    return XToken(kXTokEnd, "");
}

}  // namespace

// A linear search in which the first match wins. The end entry is tested before the name, so
// looking up "END_TABLE" itself finds nothing, and an entry with a null name also ends the table.
// A null table simply has no keywords, which is how a reader without properties works.
const XKeyword* FindKeyword(const XKeyword* table, const char* name) {
    if (!table || !name) return nullptr;
    for (const XKeyword* entry = table; entry->name; ++entry) {
        if (entry->name[0] == 'E' && std::strcmp(entry->name, "END_TABLE") == 0) return nullptr;
        if (EqualNoCase(entry->name, name)) return entry;
    }
    return nullptr;
}

// ---- XToken

XToken::XToken() : kind(kXTokNone), intValue(0), boolValue(0), floatValue(0.0f), rect(0, 0, 0, 0), keywordId(0) {}

XToken::XToken(int32 k, const char* t, int32 iv, int32 kw, float fv, const XPoint& p, const XRect& r)
    : kind(k), text(t), intValue(iv), boolValue(0), floatValue(fv), rect(r), point(p), keywordId(kw) {}

XToken::XToken(int32 k, const char* t, const XColor& c)
    : kind(k), text(t), intValue(0), boolValue(0), floatValue(0.0f), color(c), rect(0, 0, 0, 0), keywordId(0) {}

XToken& XToken::operator=(const XToken& other) {
    if (this != &other) {
        kind = other.kind;
        text = other.text;
        intValue = other.intValue;
        boolValue = other.boolValue;
        floatValue = other.floatValue;
        color = other.color;
        rect = other.rect;
        point = other.point;
        keywordId = other.keywordId;
    }
    return *this;
}

XToken::~XToken() = default;

// Punctuation tokens use their own character as the kind, which is why characters and kind letters
// share this switch.
const char* XToken::KindName(int32 kind) {
    switch (kind) {
        case '#': return "#";
        case '&': return "&";
        case '(': return "(";
        case ')': return ")";
        case '*': return "*";
        case '+': return "+";
        case ',': return ",";
        case ':': return ":";
        case ';': return ";";
        case '=': return "=";
        case '[': return "[";
        case ']': return "]";
        case 'a': return "end of input";
        case 'c': return "int constant";
        case 'e': return "identifier";
        case 'f': return "property";
        case 'g': return "name";
        case 'h': return "type keyword";
        case 'i': return "const";
        default: return "invalid XToken";
    }
}

// ---- XTokenReader

XTokenReader::XTokenReader(XDataStream* stream, bool whitespaceSignificant)
    : fWhitespaceSignificant(whitespaceSignificant),
      fStream(stream),
      fTypeKeywords(kXDefaultTypeKeywords),
      fProperties(nullptr) {}

XTokenReader::XTokenReader(XDataStream* stream, const XKeyword* typeKeywords, const XKeyword* properties,
                           bool whitespaceSignificant)
    : XTokenReader(stream, whitespaceSignificant) {
    SetTypeKeywords(typeKeywords);
    SetPropertyTable(properties);
}

XTokenReader::~XTokenReader() = default;

// A missing stream counts as ended, so a reader built on null delivers end tokens instead of
// crashing.
bool XTokenReader::AtEnd() const {
    return !fStream || fStream->Error() != kXOk;
}

int XTokenReader::ReadChar() {
    if (AtEnd()) return kEnd;
    const uint8 c = fStream->ReadUInt8();
    // The second check catches a read that itself failed, whose value must not pass as data.
    if (AtEnd()) return kEnd;
    return c;
}

void XTokenReader::PutBack() {
    // After a failed read no character was consumed, so there is nothing to step back over.
    if (!AtEnd()) fStream->Seek(-1, 1);
}

// Takes the first digit already read and lets separators raise the kind as they come: 10 is an
// int, 10,20 a point, 1,2,3 a colour and 1,2,3,4 a rectangle. Further commas leave it a rectangle.
// The character that ends the number goes back to the stream for the next token.
XToken XTokenReader::ScanNumber(int first, bool negative) {
    int32 kind = kXTokInt;
    XString text;
    int c = first;
    for (;;) {
        if (c == '.') {
            kind = kXTokFloat;
        } else if (c == ',') {
            if (kind == kXTokInt)
                kind = kXTokPoint;
            else if (kind == kXTokPoint)
                kind = kXTokColor;
            else if (kind == kXTokColor)
                kind = kXTokRect;
        }
        text += static_cast<char>(c);
        c = ReadChar();
        if (c == kEnd) break;
        if (IsDigit(c)) continue;
        // Only an int may take a decimal point, so 1.2.3 reads as the float 1.2, the punctuation
        // '.' and the int 3.
        if (c == '.' && kind == kXTokInt) continue;
        if (c == ',') continue;
        if (c == '-' && (kind == kXTokPoint || kind == kXTokRect)) continue;
        PutBack();
        break;
    }

    switch (kind) {
        case kXTokInt: {
            int32 v = IntFromText(text.CStr());
            // The sign goes into the value only: -5 gives the text "5" and intValue -5.
            if (negative) v = (v == INT32_MIN) ? INT32_MAX : -v;
            return XToken(kXTokInt, text.CStr(), v);
        }
        case kXTokFloat: {
            float v = FloatFromText(text.CStr());
            if (negative) v = -v;
            return XToken(kXTokFloat, text.CStr(), 0, 0, v);
        }
        case kXTokPoint: return XToken(kXTokPoint, text.CStr(), 0, 0, 0.0f, text.ToPoint());
        case kXTokColor: return XToken(kXTokColor, text.CStr(), text.ToColor());
        default: return XToken(kXTokRect, text.CStr(), 0, 0, 0.0f, XPoint(), text.ToRect());
    }
}

// The first character picks the branch. Skipped whitespace and comments go round the loop again,
// while the other branches return a token.
XToken XTokenReader::NextToken() {
    for (;;) {
        int c = ReadChar();
        if (c == kEnd) return EndToken();

        if (IsSpace(c)) {
            if (!fWhitespaceSignificant) continue;
            XString spaces;
            spaces += static_cast<char>(c);
            for (;;) {
                int d = ReadChar();
                // Whitespace that runs into the end of input is reported as the end token, with
                // the spaces as its text, not as a space token.
                if (d == kEnd) return XToken(kXTokEnd, spaces.CStr());
                if (!IsSpace(d)) {
                    PutBack();
                    return XToken(kXTokSpace, spaces.CStr());
                }
                spaces += static_cast<char>(d);
            }
        }

        if (c == '/') {
            int d = ReadChar();
            if (d == '*') {
                // Block comment: ends at a '*' followed at once by '/'.
                for (;;) {
                    int e = ReadChar();
                    // Byte 0xFF is treated like the end of input here too, so an unclosed comment
                    // yields the end token.
                    if (e == kEnd || e == 0xFF) return EndToken();
                    if (e != '*') continue;
                    int f = ReadChar();
                    if (f == kEnd || f == 0xFF) return EndToken();
                    if (f == '/') break;
                }
            } else if (d == '/') {
                // Line comment: up to and including the next line feed.
                for (;;) {
                    int e = ReadChar();
                    if (e == kEnd || e == 0xFF || e == '\n') break;
                }
            } else if (d != kEnd) {
                PutBack();  // the lone '/' is dropped
            }
            continue;
        }

        if (IsDigit(c)) return ScanNumber(c, false);

        if (c == '-') {
            int d = ReadChar();
            // A minus belongs to a number only when a digit follows at once: "-5" is an int, while
            // "- 5" gives an invalid "-" and then the int 5.
            if (d != kEnd && IsDigit(d)) return ScanNumber(d, true);
            // Invalid: '-' and everything up to the next whitespace (consumed) or the end.
            XString bad("-");
            while (d != kEnd && !IsSpace(d)) {
                bad += static_cast<char>(d);
                d = ReadChar();
            }
            return XToken(kXTokInvalid, bad.CStr());
        }

        if (IsLetter(c) || c == '_') {
            XString name;
            name += static_cast<char>(c);
            for (;;) {
                int d = ReadChar();
                if (d == kEnd) break;
                if (!IsLetter(d) && !IsDigit(d) && d != '_') {
                    PutBack();
                    break;
                }
                name += static_cast<char>(d);
            }
            // Booleans are matched with case and before the tables, so "True" is not a boolean and
            // goes on to the keyword lookup.
            if (std::strcmp(name.CStr(), "true") == 0 || std::strcmp(name.CStr(), "false") == 0) {
                XToken token(kXTokBool, name.CStr());
                token.boolValue = name.CStr()[0] == 't' ? 1 : 0;
                return token;
            }
            // The type table comes first, so a name in both tables is a type keyword. The text
            // keeps the spelling of the input: "Begin" matches "begin" and has id 1.
            if (const XKeyword* k = FindKeyword(fTypeKeywords, name.CStr()))
                return XToken(kXTokTypeKeyword, name.CStr(), 0, k->id);
            if (const XKeyword* k = FindKeyword(fProperties, name.CStr()))
                return XToken(kXTokProperty, name.CStr(), 0, k->id);
            return XToken(kXTokIdent, name.CStr());
        }

        // There are no escapes: a backslash is an ordinary character and the next quote ends the
        // string. Without a closing quote the token is invalid and holds the text so far.
        if (c == '"') {
            XString text;
            for (;;) {
                int d = ReadChar();
                if (d == kEnd || d == 0xFF) return XToken(kXTokInvalid, text.CStr());
                if (d == '"') return XToken(kXTokString, text.CStr());
                // The length is tested before the append, hence the one extra character: with a
                // bound of 3, "abcdef" is kept as "abcd".
                if (fLongestString == 0 || text.Length() <= fLongestString) text += static_cast<char>(d);
            }
        }

        if (IsPunctuation(c)) {
            const char one[2] = {static_cast<char>(c), 0};
            // The character is the kind, so a parser can ask for Expect('{') directly.
            return XToken(c, one);
        }

        if (c == 0xFF) return EndToken();

        const char one[2] = {static_cast<char>(c), 0};
        // Any other character is consumed as an invalid token of its own, so scanning moves
        // forward on bad input.
        return XToken(kXTokInvalid, one);
    }
}

// Delivering a pushed-back token leaves fPrevious alone. After A and B are read, UngetToken makes
// A current and holds B; the next GetToken makes B current again with A still before it.
XToken XTokenReader::GetToken() {
    if (fPushedBack.kind != kXTokNone) {
        fCurrent = fPushedBack;
        // Emptying the slot keeps the same token from being delivered again on each later call.
        fPushedBack = XToken();
    } else {
        fPrevious = fCurrent;
        fCurrent = NextToken();
    }
    return fCurrent;
}

XToken XTokenReader::UngetToken() {
    // There is one slot: a second UngetToken without a GetToken between them overwrites the held
    // token, which is then lost.
    fPushedBack = fCurrent;
    fCurrent = fPrevious;
    return fCurrent;
}

const XString& XTokenReader::GetStringToken() {
    static thread_local XString text;
    const XToken token = GetToken();
    // An empty quoted string and a token of another kind both give "". The kind of CurrentToken
    // tells them apart.
    text = token.kind == kXTokString ? token.text : XString();
    return text;
}

bool XTokenReader::Expect(int32 kind) {
    // The token is consumed even when the kind differs; UngetToken can hand it back.
    GetToken();
    return fCurrent.kind == kind;
}

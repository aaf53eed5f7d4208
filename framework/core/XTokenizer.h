// The tokenizer of the description language: XTokenReader turns the bytes of an XDataStream
// into XTokens (numbers, points, colours, rectangles, strings, identifiers and keywords,
// booleans, punctuation, optional whitespace, the end of input). Comments are skipped.
// Malformed input gives invalid tokens ('j'); the end of input gives 'a' as often as asked.
#pragma once

#include "core/XColor.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XDataStream;

// Token kinds.
enum : int32 {
    kXTokEnd = 'a',          // end of input
    kXTokInt = 'c',          // integer constant
    kXTokString = 'd',       // quoted string (text without the quotes)
    kXTokIdent = 'e',        // identifier
    kXTokProperty = 'f',     // identifier found in the property table
    kXTokTypeKeyword = 'h',  // identifier found in the type-keyword table
    kXTokInvalid = 'j',      // invalid
    kXTokNone = 'k',         // an empty token slot
    kXTokSpace = 'l',        // whitespace (only when whitespace is significant)
    kXTokBool = 'm',         // boolean
    kXTokRect = 'n',         // rectangle: a number with three or more commas
    kXTokPoint = 'o',        // point: a number with one comma
    kXTokColor = 'p',        // colour: a number with two commas
    kXTokFloat = 'q',        // float: a number with a decimal point
};

// One entry of a keyword table; a table ends with the entry named "END_TABLE".
struct XKeyword {
    const char* name;
    int32 id;
};

// The default type-keyword table: set 0, begin 1, end 2, define 3, add 4, create 5.
extern const XKeyword kXDefaultTypeKeywords[];

// Looks a name up in a keyword table without regard to case; answers the entry or null.
const XKeyword* FindKeyword(const XKeyword* table, const char* name);

class XToken {
public:
    XToken();  // an empty slot: kind 'k'
    XToken(int32 kind, const char* text, int32 intValue = 0, int32 keywordId = 0, float floatValue = 0.0f,
           const XPoint& point = XPoint(), const XRect& rect = XRect(0, 0, 0, 0));
    XToken(int32 kind, const char* text, const XColor& color);
    XToken(const XToken& other) = default;
    XToken& operator=(const XToken& other);
    ~XToken();

    // A name of the kind for messages.
    static const char* KindName(int32 kind);

    int32 kind;
    XString text;
    int32 intValue;
    int32 boolValue;
    float floatValue;
    XColor color;
    XRect rect;
    XPoint point;
    int32 keywordId;
};

class XTokenReader {
public:
    XTokenReader(XDataStream* stream, bool whitespaceSignificant);
    // With both keyword tables given (a null type table: the default table).
    XTokenReader(XDataStream* stream, const XKeyword* typeKeywords, const XKeyword* properties,
                 bool whitespaceSignificant);
    ~XTokenReader();
    XTokenReader(const XTokenReader&) = delete;
    XTokenReader& operator=(const XTokenReader&) = delete;

    // Reads one token from the stream.
    XToken NextToken();
    // The pushed-back token when there is one, else the next token from the stream; it
    // becomes the current token.
    XToken GetToken();
    XToken CurrentToken() const { return fCurrent; }
    XToken PreviousToken() const { return fPrevious; }
    // GetToken, then whether the current token has that kind.
    bool Expect(int32 kind);
    // The token that the next GetToken delivers before reading on.
    void PushBack(const XToken& token) { fPushedBack = token; }
    // Pushes the token just read back (the next GetToken answers it again) and makes the
    // token before it current; answers that token.
    XToken UngetToken();
    // GetToken (the token is consumed whatever it is): its text when it is a quoted
    // string, else "". The text is one per thread and the next call overwrites it.
    const XString& GetStringToken();

    // Keyword tables (not owned; they must outlive the reader). Null installs none (for
    // the type keywords: the default table).
    void SetTypeKeywords(const XKeyword* table) { fTypeKeywords = table ? table : kXDefaultTypeKeywords; }
    void SetPropertyTable(const XKeyword* table) { fProperties = table; }
    const XKeyword* TypeKeywords() const { return fTypeKeywords; }
    const XKeyword* PropertyTable() const { return fProperties; }

    // The most characters a quoted string token holds (0: no bound). A longer string is read
    // on to its closing quote without keeping the rest: its token holds the first n + 1
    // characters, so that a caller's own length check sees it is too long.
    void SetLongestString(uint32 n) { fLongestString = n; }

    bool WhitespaceSignificant() const { return fWhitespaceSignificant; }
    XDataStream* Stream() const { return fStream; }

private:
    // One character; -1 at the end of input (the stream's error word is set).
    int ReadChar();
    void PutBack();
    bool AtEnd() const;
    XToken ScanNumber(int first, bool negative);

    XToken fPrevious;
    XToken fCurrent;
    XToken fPushedBack;
    bool fWhitespaceSignificant;
    XDataStream* fStream;
    const XKeyword* fTypeKeywords;
    const XKeyword* fProperties;
    uint32 fLongestString = 0;
};

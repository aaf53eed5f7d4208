// The token source of install scripts and package lists: the file's whole text read by the
// framework tokenizer (whitespace not significant) with the command table as type keywords
// (or the default table for package lists) and the variable table as property keywords.
// Tokens can be pushed back, several deep, so a reader may look two tokens ahead.
#pragma once

#include <memory>
#include <vector>

#include "core/XMemoryStream.h"
#include "core/XTextFile.h"
#include "core/XTokenizer.h"

class ScriptTokens {
public:
    // typeKeywords null: the tokenizer's default table.
    explicit ScriptTokens(const XKeyword* typeKeywords);
    ScriptTokens(const ScriptTokens&) = delete;
    ScriptTokens& operator=(const ScriptTokens&) = delete;

    // Loads the file as text: 0, or the load's failure (a missing file, a folder).
    XResult LoadFile(const char* path);
    // Takes the text itself.
    void SetText(const char* text, uint32 length);
    bool IsEmpty() const { return fText.IsEmpty(); }

    // The next token. Once the tokenizer has answered the end (at the end of the text, or at a
    // 0xFF byte before it), every later call answers kXTokEnd.
    XToken Next();
    // Whether the tokenizer has read the whole text: false when a 0xFF byte ended it early.
    bool ReadToEnd() const;
    // The token is answered again by the next Next (last pushed, first answered).
    void PushBack(const XToken& token) { fPushed.push_back(token); }
    // Reads a value: the text of a quoted string; any other token answers "" (consumed).
    XString StringValue();
    // Reads one token and answers whether it has that kind.
    bool Expect(int32 kind) { return Next().kind == kind; }
    // Reads one token and answers whether it is the property keyword with that code.
    bool ExpectProperty(int32 code);

private:
    void Start();

    const XKeyword* fTypeKeywords;
    XTextFile fText;
    std::unique_ptr<XMemoryStream> fStream;
    std::unique_ptr<XTokenReader> fReader;
    std::vector<XToken> fPushed;
    bool fEnded = false;
};

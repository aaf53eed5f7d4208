#include "engine/ScriptTokens.h"

#include "engine/ScriptTables.h"

ScriptTokens::ScriptTokens(const XKeyword* typeKeywords) : fTypeKeywords(typeKeywords) {
    Start();
}

XResult ScriptTokens::LoadFile(const char* path) {
    const XResult r = fText.LoadFromFile(path);
    if (r != kXOk) fText = "";
    Start();
    return r;
}

void ScriptTokens::SetText(const char* text, uint32 length) {
    fText = "";
    // Byte by byte, so that NUL bytes stay in the text as they would from a file.
    fText.Reserve(length + 1);
    for (uint32 i = 0; text && i < length; ++i) fText += text[i];
    Start();
}

void ScriptTokens::Start() {
    fPushed.clear();
    fEnded = false;
    fReader.reset();
    fStream = std::make_unique<XMemoryStream>(static_cast<const void*>(fText.CStr()), fText.Length());
    fReader = std::make_unique<XTokenReader>(fStream.get(), false);
    fReader->SetTypeKeywords(fTypeKeywords);
    fReader->SetPropertyTable(kScriptVariableTable);
}

XToken ScriptTokens::Next() {
    if (!fPushed.empty()) {
        XToken t = fPushed.back();
        fPushed.pop_back();
        return t;
    }
    if (fEnded) return XToken(kXTokEnd, "");
    XToken t = fReader->GetToken();
    fEnded = t.kind == kXTokEnd;
    return t;
}

bool ScriptTokens::ReadToEnd() const {
    return fStream->Position() >= fText.Length();
}

XString ScriptTokens::StringValue() {
    const XToken t = Next();
    return t.kind == kXTokString ? t.text : XString();
}

bool ScriptTokens::ExpectProperty(int32 code) {
    const XToken t = Next();
    return t.kind == kXTokProperty && t.keywordId == code;
}

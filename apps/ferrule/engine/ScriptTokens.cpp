#include "engine/ScriptTokens.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/XEdition.h"
#include "core/XLog.h"
#include "engine/ScriptInterpreter.h"
#include "engine/ScriptTables.h"
#include "platform/Files.h"
#include "platform/Paths.h"

ScriptTokens::ScriptTokens(const XKeyword* typeKeywords) : fTypeKeywords(typeKeywords) {
    Start();
}

namespace {

// Appends n bytes to the text, NUL bytes included (they stay in the text as they are in the
// file): the runs between them whole, each NUL as one character.
void AppendKeepingNuls(XString& text, const char* bytes, size_t n) {
    text.Reserve(uint32(n) + 1);
    const char* end = bytes + n;
    while (bytes < end) {
        const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size_t(end - bytes)));
        const char* runEnd = nul ? nul : end;
        if (runEnd > bytes) (void)text.AppendN(bytes, uint32(runEnd - bytes));
        if (!nul) break;
        text += '\0';
        bytes = nul + 1;
    }
}

}  // namespace

XResult ScriptTokens::LoadFile(const char* path) {
    // The file is named from outside (the command line, a package): a FIFO or a device
    // there is refused rather than waited on.
    constexpr size_t kLongestFile = 0x7FFFFF00;
    fText = "";
    std::string bytes;
    const int error =
        path && *path ? platform::ReadRegularFile(platform::ToHostPath(path), bytes, kLongestFile) : ENOENT;
    XResult r = kXOk;
    if (error == ENOENT) {
        r = kXErrNoFile;
    } else if (error != 0) {
        LogPrintf("Could not read %s: %s", path, error == EINVAL ? "not a regular file" : std::strerror(error));
        r = kXErrFailed;
    } else if (bytes.empty()) {
        r = CoreEdition().emptyTextFileIsBad ? kXErrBadFile : kXOk;
    } else {
        AppendKeepingNuls(fText, bytes.data(), bytes.size());
    }
    Start();
    return r;
}

void ScriptTokens::SetText(const char* text, uint32 length) {
    fText = "";
    if (text) AppendKeepingNuls(fText, text, length);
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
    // A value longer than any statement takes is not held whole: its first characters past
    // the bound are enough for the statement to refuse it.
    fReader->SetLongestString(ScriptInterpreter::kMaxValueLength + 1);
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

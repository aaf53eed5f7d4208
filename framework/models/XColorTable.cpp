// XColorTable: named colours and the colour file reader.
#include "models/XColorTable.h"

#include <algorithm>

#include "core/XGlobalObjects.h"
#include "core/XLog.h"
#include "core/XMemoryStream.h"
#include "core/XTextFile.h"
#include "core/XTokenizer.h"
#include "platform/CaseMatch.h"

namespace {
std::string Key(const char* name) {
    // A null name folds like an empty one, so both reach the same entry.
    return platform::FoldedCase(name ? name : "");
}

// The line (from 1) of the byte before offset: where the token that ended there lies.
int32 LineAt(const char* text, uint32 length, uint32 offset) {
    offset = std::min(offset, length + 1);
    const char* end = text + (offset > 0 ? offset - 1 : 0);
    return 1 + int32(std::count(text, end, '\n'));
}
}  // namespace

XColorTable::XColorTable() = default;
XColorTable::~XColorTable() = default;

XResult XColorTable::GetColor(const char* name, XColor& out) const {
    const auto it = colors_.find(Key(name));
    if (it == colors_.end()) {
        // out is overwritten on failure too, so a caller with a default of its own must test the
        // result before using it.
        out = XColor(255, 0, 0, 255);
        return kXErrFailed;
    }
    out = it->second;
    return kXOk;
}

void XColorTable::SetColor(const char* name, const XColor& colour) {
    colors_[Key(name)] = colour;
}

int32 XColorTable::LoadText(const char* text, uint32 length) {
    if (!text || length == 0) return 0;
    XMemoryStream stream(text, length);
    XTokenReader reader(&stream, false);
    for (;;) {
        const XToken name = reader.GetToken();
        // The end of the text is a clean finish only here, where a new name is due; inside an
        // entry it counts as a bad entry.
        if (name.kind == kXTokEnd) return 0;
        if (name.kind != kXTokIdent) return LineAt(text, length, stream.Position());
        reader.GetToken();  // the separator, not checked
        const XToken colour = reader.GetToken();
        if (colour.kind != kXTokColor) {
            // For a text that ends inside an entry, length + 1 makes LineAt count all its
            // newlines, which gives the last line.
            return colour.kind == kXTokEnd ? LineAt(text, length, length + 1) : LineAt(text, length, stream.Position());
        }
        XColor c = colour.color;
        c.alpha = 255;
        // Entered at once, so the colours read so far stay when a later entry stops the loop.
        SetColor(name.text.CStr(), c);
    }
}

XResult XColorTable::LoadFile(const char* path, XTableTextReader read) {
    XTextFile file;
    const XResult r = read ? read(path, file) : file.LoadFromFile(path);
    if (r != kXOk) return kXErrFailed;
    const int32 stop = LoadText(file.CStr(), file.Length());
    if (stop > 0) {
        LogPrintf("ERROR: colour table %s: bad entry at line %d, the colours before it are kept", path ? path : "",
                  stop);
    }
    return kXOk;
}

XColorTable& GlobalColorTable() {
    // Created on the first call; the static pointer hands the same table to later ones.
    static XColorTable* table = NewGlobalObject<XColorTable>("colour table");
    return *table;
}

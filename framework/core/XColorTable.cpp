// XColorTable: named colours and the colour file reader.
#include "qt/XColorTable.h"

#include "core/XGlobalObjects.h"
#include "core/XMemoryStream.h"
#include "core/XTextFile.h"
#include "core/XTokenizer.h"

namespace {
// Upper-casing here, for storing and looking up alike, is what makes names case-insensitive; a
// null name shares the key of the empty one.
QByteArray Key(const char* name) {
    return QByteArray(name ? name : "").toUpper();
}
}  // namespace

XColorTable::XColorTable() = default;
XColorTable::~XColorTable() = default;

XResult XColorTable::GetColor(const char* name, XColor& out) const {
    const auto it = colors_.constFind(Key(name));
    if (it == colors_.constEnd()) {
        // A missing name still fills out, with opaque red, so out is written on both paths.
        out = XColor(255, 0, 0, 255);
        return kXErrFailed;
    }
    out = it.value();
    return kXOk;
}

void XColorTable::SetColor(const char* name, const XColor& colour) {
    colors_.insert(Key(name), colour);
}

void XColorTable::LoadText(const char* text, uint32 length) {
    if (!text || length == 0) return;
    XMemoryStream stream(text, length);
    XTokenReader reader(&stream, false);
    for (;;) {
        const XToken name = reader.GetToken();
        // Reading ends at the first entry that does not fit; entries stored before it stay, and a
        // repeated name takes its last colour.
        if (name.kind != kXTokIdent) return;
        reader.GetToken();  // the separator, not checked
        const XToken colour = reader.GetToken();
        if (colour.kind != kXTokColor) return;
        XColor c = colour.color;
        c.alpha = 255;
        SetColor(name.text.CStr(), c);
    }
}

XResult XColorTable::LoadFile(const char* path) {
    XTextFile file;
    const XResult r = file.LoadFromFile(path);
    // Any load failure becomes this one code; a file that loads but stops parsing early still
    // answers kXOk.
    if (r != kXOk) return kXErrFailed;
    LoadText(file.CStr(), file.Length());
    return kXOk;
}

XColorTable& GlobalColorTable() {
    static XColorTable* table = NewGlobalObject<XColorTable>("colour table");
    return *table;
}

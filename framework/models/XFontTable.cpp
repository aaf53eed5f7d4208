// The font alias table and the font table reader.
#include "models/XFontTable.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/XMemoryStream.h"
#include "core/XTokenizer.h"
#include "platform/CaseMatch.h"

namespace {

// Turns font table text into named alias records, and separately parses the comma-separated font
// form of layouts. ReadFontTable runs a Reader for one call: Read checks each entry's heading,
// ReadSettings fills a local alias, and that alias then goes into the caller's table, where later
// entries can copy it. Add and Find both fold the name through this key, so they must keep sharing
// it.
std::string UpperKey(const char* name) {
    return platform::FoldedCase(name ? name : "");
}

bool StartsWith(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

bool IsName(const XToken& t) {
    return t.kind == kXTokIdent || t.kind == kXTokString;
}

class Reader {
public:
    Reader(const char* text, uint32 length, XFontAliasTable& table)
        : text_(text), length_(length), stream_(text, length), tokens_(&stream_, false), table_(table) {}

    XFontTableResult Read() {
        for (;;) {
            XToken token = tokens_.GetToken();
            if (token.kind == kXTokEnd) return result_;
            if (!IsWord(token, "font")) return Stop();
            if (tokens_.GetToken().kind != ':') return Stop();
            const XToken name = tokens_.GetToken();
            if (name.kind == kXTokEnd) return Stop();
            if (tokens_.GetToken().kind != '{') return Stop();
            XFontAlias alias;
            alias.face = "arial";
            const bool keyWithoutEquals = !ReadSettings(alias);
            // Entered before the missing "=" is acted on, so the settings read up to that point
            // survive the error.
            table_.Add(name.text.CStr(), alias);
            if (keyWithoutEquals) {
                result_.result = kXErrBadFile;
                return Stop();
            }
        }
    }

private:
    static bool IsWord(const XToken& t, const char* word) {
        return (t.kind == kXTokIdent || t.kind == kXTokTypeKeyword || t.kind == kXTokProperty) &&
               strcasecmp(t.text.CStr(), word) == 0;
    }

    // The settings up to "}" or the end of the text; false for a key without "=".
    bool ReadSettings(XFontAlias& alias) {
        for (;;) {
            const XToken key = tokens_.GetToken();
            if (key.kind == '}' || key.kind == kXTokEnd) return true;
            // Text that ends right after a key also lands here and counts as a key without "=".
            if (tokens_.GetToken().kind != '=') return false;
            const XToken value = tokens_.GetToken();
            const char* k = key.text.CStr();
            if (StartsWith(k, "fa")) {
                if (!IsName(value)) return true;
                alias.face = value.text;
            } else if (StartsWith(k, "si") || StartsWith(k, "po") || StartsWith(k, "pt")) {
                // A value of the wrong kind ends the entry but keeps what was set: after size =
                // "x" bold = true, the alias is entered with size 12, then Read meets "bold"
                // instead of "font" and stops.
                if (value.kind != kXTokInt) return true;
                if (FontPixelHeight(value.intValue) == 0) {
                    ++result_.badSizes;
                    result_.badSizeLine = Line();
                } else {
                    alias.size = value.intValue;
                }
            } else if (StartsWith(k, "bo") || StartsWith(k, "it") || StartsWith(k, "un")) {
                if (value.kind != kXTokBool) return true;
                uint8& flag = StartsWith(k, "bo") ? alias.bold : StartsWith(k, "it") ? alias.italic : alias.underline;
                flag = uint8(value.boolValue ? 1 : 0);
            } else if (strcasecmp(k, "copy") == 0 || StartsWith(k, "dup")) {
                if (!IsName(value)) return true;
                // The whole record is replaced, so settings written before the copy are lost and
                // later ones override it. An unknown name changes nothing.
                if (const XFontAlias* known = table_.Find(value.text.CStr())) alias = *known;
            }
            // Only a key that is not recognised can get here with the end of the text as its
            // value; the others have already returned.
            if (value.kind == kXTokEnd) return true;
        }
    }

    // The line (from 1) of the last byte read.
    int32 Line() {
        // The last byte read is left out of the count, so a token ended by a newline is still
        // reported on its own line.
        const uint32 at = std::min(stream_.Position(), length_);
        return 1 + int32(std::count(text_, text_ + (at > 0 ? at - 1 : 0), '\n'));
    }

    // Records only the line; the result stays kXOk unless the caller has set an error first.
    XFontTableResult& Stop() {
        result_.stopLine = Line();
        return result_;
    }

    const char* text_;
    uint32 length_;
    // Must stay declared before tokens_, which is constructed with its address.
    XMemoryStream stream_;
    XTokenReader tokens_;
    XFontAliasTable& table_;
    XFontTableResult result_;
};

}  // namespace

void XFontAliasTable::Add(const char* name, const XFontAlias& alias) {
    aliases_[UpperKey(name)] = alias;
}

// The pointer leads into the map: adding other names leaves it valid, Clear does not, and
// replacing the same name changes the record behind it.
const XFontAlias* XFontAliasTable::Find(const char* name) const {
    const auto it = aliases_.find(UpperKey(name));
    return it == aliases_.end() ? nullptr : &it->second;
}

XFontTableResult ReadFontTable(const char* text, uint32 length, XFontAliasTable& table) {
    if (!text || length == 0) return {};
    return Reader(text, length, table).Read();
}

void AddDefaultFontAliases(XFontAliasTable& table) {
    static const struct {
        const char* name;
        int32 size;
    } defaults[] = {{"small", 12}, {"medium", 13}, {"large", 18}};
    for (const auto& d : defaults) {
        XFontAlias alias;
        alias.face = "arial";
        alias.size = d.size;
        table.Add(d.name, alias);
    }
}

// Integer division rounds down: size 12 gives 144 / 10 = 14. ReadSettings also uses the 0 result
// as its range test.
int32 FontPixelHeight(int32 size) {
    if (size < 1 || size > kXMaxFontSize) return 0;
    return size * 12 / 10;
}

// Items count by position: "tahoma, 14, 1" gives face tahoma, size 14 and bold, with italic and
// underline left off. Items after the fifth are ignored.
XFontAlias ReadFontItems(const char* text) {
    XFontAlias out;
    out.size = 10;
    if (!text) return out;
    const XString all(text);
    uint32 cursor = 0;
    for (int index = 0; cursor < all.Length(); ++index) {
        const XString raw = all.Tokenize(cursor, ',');
        const char* s = raw.CStr();
        size_t n = std::strlen(s);
        size_t b = 0;
        while (b < n && (s[b] == ' ' || s[b] == '\t')) ++b;
        while (n > b && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
        XString item;
        raw.Mid(static_cast<uint32>(b), static_cast<uint32>(n - b), item);
        if (index == 0) {
            out.face = item;
        } else if (index == 1) {
            out.size = item.IsInteger() ? item.IntValue() : 10;
        } else if (index <= 4) {
            const uint8 on = item.IsInteger() && item.IntValue() != 0 ? 1 : 0;
            (index == 2 ? out.bold : index == 3 ? out.italic : out.underline) = on;
        }
    }
    return out;
}

// The font alias table and the reader of the font table file ("GlobalFonts.dat").
//
// Skins name their fonts ("small", "title", ...) and the font table file defines the
// names as entries of the form
//
//     font : title { face = "tahoma" size = 14 bold = true }
//
// Keys are matched by their first letters without regard to case: "fa" face, "si"/"po"/
// "pt" size, "bo" bold, "it" italic, "un" underline, "copy" or "dup" copies an alias
// defined earlier; other keys are read and ignored. The reader works on text and knows
// nothing of a toolkit; the toolkit's font registry keeps an XFontAliasTable and makes its
// fonts from the records.
#pragma once

#include <map>
#include <string>

#include "core/XString.h"
#include "core/XTypes.h"

// Font sizes outside 1..kXMaxFontSize are refused (their pixel height size * 12 / 10
// would be empty, negative or absurd).
constexpr int32 kXMaxFontSize = 1000;

struct XFontAlias {
    XString face;
    int32 size = 12;
    uint8 bold = 0;
    uint8 italic = 0;
    uint8 underline = 0;
};

// A font written in a layout as five comma-separated items "face, size, bold, italic,
// underline" (blanks around items ignored): size 10 when it is not a number, a flag set
// when it is a non-zero number; missing items keep those defaults.
XFontAlias ReadFontItems(const char* text);

// Alias records by upper-cased name.
class XFontAliasTable {
public:
    // Enters or replaces the record under the upper-cased name.
    void Add(const char* name, const XFontAlias& alias);
    // The record of the upper-cased name, or null.
    const XFontAlias* Find(const char* name) const;
    int32 Count() const { return int32(aliases_.size()); }
    void Clear() { aliases_.clear(); }

private:
    std::map<std::string, XFontAlias> aliases_;
};

// How a font table reading ended.
struct XFontTableResult {
    // 0, or kXErrBadFile when a key was not followed by "=".
    XResult result = kXOk;
    // The line (from 1) where the reading stopped before the end of the text, else 0.
    int32 stopLine = 0;
    // The sizes that were refused, with the line of the last one (the entry keeps its size).
    int32 badSizes = 0;
    int32 badSizeLine = 0;
};

// Reads the entries of a font table text into the table; every entry that was begun is
// entered, also when it ended early. The reading ends at the end of the text, at a token
// that cannot start or continue an entry, or (kXErrBadFile) at a key without "=".
XFontTableResult ReadFontTable(const char* text, uint32 length, XFontAliasTable& table);

// Enters the default aliases "small" (arial 12), "medium" (arial 13) and "large" (arial
// 18), without style, in place of any the table defined; its other aliases stay.
void AddDefaultFontAliases(XFontAliasTable& table);

// The pixel height of a font of that size: size * 12 / 10; 0 for a size outside
// 1..kXMaxFontSize.
int32 FontPixelHeight(int32 size);

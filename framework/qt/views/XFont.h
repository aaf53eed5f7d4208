// Fonts: the framework's shared toolkit fonts and the registry that hands them out.
//
// Views never make toolkit fonts themselves: they ask XFontRegistry for a face, pixel size,
// bold, italic and underline and receive one shared XFont per distinct request, made on
// first use and kept for the whole process. GUI thread only; nothing is locked.
#pragma once

#include <QFont>
#include <QString>

#include "core/XTypes.h"

class XStringDictionary;

class XFont {
public:
    // The toolkit font gets the global style hint (strategy PreferDefault), the family, the
    // weight (on the 0..99 scale: 50 normal, 75 bold), the italic flag and the pixel size,
    // in that order. Underline is never applied.
    XFont(const char* face, int pixelSize, int weight, bool italic);
    virtual ~XFont();
    XFont(const XFont&) = delete;
    XFont& operator=(const XFont&) = delete;

    // The line height.
    int16 Height() const;
    // The pixel width of the text; 0 for an empty text.
    int16 TextWidth(const QString& text) const;
    // The distance from the top of a line to its base line.
    int32 Ascent() const;

    const QFont& QtFont() const { return font_; }

private:
    QFont font_;
};

// The style hint given to fonts made from now on (existing fonts keep theirs); 5 (any
// style) at start. The LCD application sets 2 (Courier) around its LCD font and 5 again.
void SetFontStyleHint(int hint);
int FontStyleHint();

class XFontRegistry {
public:
    // The font for the request, made and entered on first use. The face "simsun" (any case)
    // gives the Chinese font only when the SimSun font file is installed in the Windows
    // folder, the preference "disableChinese" is 0 and the system is not XP Embedded;
    // otherwise the fallback "arial" at 14 pixels, and nothing is entered under that key.
    static XFont* GetFont(const char* face, int pixelSize, bool bold, bool italic, bool underline);
    // No aliases are defined: always null.
    static XFont* FontByAlias(const char* name);
    // Copies face into out (at least 260 bytes; faces of up to 259 characters) and replaces
    // the skins' face names that have a system counterpart (exact, case-sensitive match).
    static void MapFace(const char* face, char* out);
    // The Chinese font for the request: weight 60 when bold, else 30; face not mapped.
    static XFont* GetChineseFont(const char* face, int pixelSize, bool bold, bool italic, bool underline);

    // The table of fonts made so far, by the key of their request: the face as requested,
    // size, bold, italic and underline ("geneva,10,0,0,0").
    static XStringDictionary& FontTable();

    // Where the registry reads the application's integer preferences ("disableChinese"):
    // the application object installs its reader; without one every preference reads as
    // its default.
    typedef int32 (*PrefIntReader)(const char* name, int32 defaultValue);
    static void SetPrefIntReader(PrefIntReader reader);
};

// The lookup of a template's named font: forwards to XFontRegistry::FontByAlias.
XFont* GetNamedFont(const char* name, int32 option);

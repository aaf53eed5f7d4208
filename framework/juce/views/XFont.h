// Fonts of the installer: XFont, a thin object over a JUCE font, and XFontRegistry, which
// hands out shared fonts by face, size and style and resolves the skin's font aliases
// ("small", "medium", "large" and those of the font table "GlobalFonts.dat").
//
// Fonts handed out by the registry live to the end of the process and are shared by every
// caller. GUI thread only; nothing is locked.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "models/XFontTable.h"
#include "core/XTypes.h"

inline namespace juce_edition {

// A framework text (UTF-8 when it is valid UTF-8, else Latin-1) as a JUCE string; length
// below 0: up to the terminating zero.
juce::String ToJuceText(const char* text, int32 length = -1);

class XFont {
public:
    // A plain font of height 12, the views' built-in default.
    XFont();
    // Height size * 12 / 10, the face's typeface, bold when the weight is 70 or more, italic
    // when asked; underline is never applied. A face loaded from a font file (LoadTypefaceFile) is
    // drawn in that typeface; a face neither loaded nor installed is drawn in the default
    // sans-serif typeface. A size outside 1..kXMaxFontSize is logged and
    // gives the default size 10 (height 12).
    XFont(const char* face, int32 size, int32 weight, bool italic);
    virtual ~XFont();
    XFont(const XFont&) = delete;
    XFont& operator=(const XFont&) = delete;

    // The face as it was asked for (after the registry's face map); empty for the default font.
    const std::string& Face() const { return face_; }
    float Height() const { return font_.getHeight(); }
    // The width of the text in pixels; 0 for an empty text.
    float TextWidth(const char* text) const;

    const juce::Font& JuceFont() const { return font_; }

private:
    std::string face_;
    juce::Font font_;
};

class XFontRegistry {
public:
    // The font for the request, made on first use under the key "face,size,b,i,u" (face as
    // asked); faces are mapped: geneva to arial, espy and charcoal to tahoma, lcd to
    // TarnholtLCD, arialblack to "arial black". Never null.
    static XFont* GetFont(const char* face, int32 size, bool bold, bool italic, bool underline);
    // Enters the record under the upper-cased name.
    static void AddAlias(const char* name, const XFontAlias& alias);
    // The font of the alias (any case). An unknown alias gives null, or with create set is
    // entered as arial 10 without style and its font is answered.
    static XFont* FontByAlias(const char* name, bool create);

    // Makes the font file (a framework path) available to this process: fonts asked for by its
    // family name are drawn in it from then on. False, and nothing loaded, for a file that is
    // missing, empty or no font. Any thread.
    bool LoadTypefaceFile(const char* path);
    // The loaded typeface of the family (any case) nearest the style; null when no font file of
    // that family was loaded.
    juce::Typeface::Ptr FindLoadedTypeface(const juce::String& family, bool bold, bool italic);
    // Typefaces loaded from font files for this process (kept until it ends).
    int32 CountLoadedTypefaces();
    // Reads a font table into the aliases, through the resource manager's text reading:
    // 0, or kXErrBadFile when a key without "=" stopped it. Early stops and refused sizes are
    // logged with the file and the line.
    static XResult LoadFontFile(const char* path);

    static XFontAliasTable& Aliases();
    static int32 CountFonts();
    // The face a skin's face name stands for.
    static const char* MapFace(const char* face);
};

XFont* FontByAlias(const char* name, bool create);

// The longest font file LoadTypefaceFile reads (bytes).
constexpr size_t kLongestFontFile = 16u << 20;
// Makes the font file (a framework path) available to this process: fonts asked for by its
// family name are drawn in it from then on. False, and nothing loaded, for a file that is
// missing, empty or no font. The file is opened once, without waiting for a writer, and read
// only when it is a regular file of at most kLongestFontFile bytes; anything else is refused
// with a log line. Any thread.
bool LoadTypefaceFile(const char* path);
// The loaded typeface of the family (any case) nearest the style; null when no font file of
// that family was loaded.
juce::Typeface::Ptr FindLoadedTypeface(const juce::String& family, bool bold, bool italic);
// Typefaces loaded from font files for this process (kept until it ends).
int32 CountLoadedTypefaces();

// Reads "GlobalFonts.dat" of the system folder once per process; when that fails the
// aliases "small" (arial 12), "medium" (arial 13) and "large" (arial 18) are entered, in
// place of any the table defined before the failure (its other aliases stay).
void LoadGlobalFonts();

}  // namespace juce_edition

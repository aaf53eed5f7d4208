// XFont and the font registry.
#include "juce/XFont.h"

#include <cstring>

#include "core/XLog.h"
#include "core/XString.h"
#include "juce/XResourceManager.h"

// Turns a face name, size and style into a JUCE font shared by its callers. A lookup by name goes
// through the alias table, which a font table file or the defaults fill, then hands the alias's
// face and style to GetFont, which builds a font on first request and caches it. LoadGlobalFonts
// belongs before the first lookup by alias, because a creating lookup enters its own entry for an
// unknown name.
inline namespace juce_edition {

namespace {

// Owns the fonts GetFont hands out as plain pointers. Nothing here erases an entry, and the
// unique_ptr keeps each font at its address while the map grows.
std::map<std::string, std::unique_ptr<XFont>>& FontCache() {
    static std::map<std::string, std::unique_ptr<XFont>> cache;
    return cache;
}

// The installed family that the face names, found without regard to case. JUCE gives a family
// it cannot find an empty typeface: the glyphs come from its fallback face, but the metrics
// are the empty one's, all ascent and no descent, so text centred in a box sits a descent too
// low. Such a face is drawn in the default sans-serif typeface, with its own metrics.
juce::String InstalledFamily(const char* face) {
    const juce::StringArray families = juce::Font::findAllTypefaceNames();
    const int index = families.indexOf(ToJuceText(face), true);
    return index >= 0 ? families[index] : juce::Font::getDefaultSansSerifFontName();
}

}  // namespace

juce::String ToJuceText(const char* text, int32 length) {
    if (!text) return {};
    // A negative length means the text runs to its terminator; otherwise reading stops at the
    // length or the terminator, whichever comes first.
    const size_t n = length < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(length));
    if (juce::CharPointer_UTF8::isValidString(text, static_cast<int>(n)))
        return juce::String::fromUTF8(text, static_cast<int>(n));
    juce::String out;
    out.preallocateBytes(n * 2);
    // Text that is not valid UTF-8 is taken as Latin-1, one character per byte: 0xE9 becomes
    // U+00E9. Without the uint8 cast, a signed char would turn it into a negative code.
    for (size_t i = 0; i < n; ++i) out += static_cast<juce::juce_wchar>(static_cast<uint8>(text[i]));
    return out;
}

XFont::XFont() : font_(12.0f) {}

XFont::XFont(const char* face, int32 size, int32 weight, bool italic) {
    int32 height = FontPixelHeight(size);
    if (height == 0) {
        LogPrintf("ERROR: font %s size %d is out of range (1 to %d); size 10 is used", face ? face : "", size,
                  kXMaxFontSize);
        height = FontPixelHeight(10);
    }
    int style = weight >= 70 ? juce::Font::bold : juce::Font::plain;
    if (italic) style |= juce::Font::italic;
    // Keeps the face as requested, even when font_ falls back to another family.
    face_ = face ? face : "";
    font_ = juce::Font(InstalledFamily(face), static_cast<float>(height), style);
}

XFont::~XFont() = default;

float XFont::TextWidth(const char* text) const {
    if (!text || !*text) return 0.0f;
    return font_.getStringWidthFloat(ToJuceText(text));
}

const char* XFontRegistry::MapFace(const char* face) {
    static const struct {
        const char* skin;
        const char* face;
    } map[] = {{"geneva", "arial"},
               {"espy", "tahoma"},
               {"charcoal", "tahoma"},
               {"lcd", "TarnholtLCD"},
               {"arialblack", "arial black"}};
    if (!face) return "";
    for (const auto& m : map) {
        // The match is case-sensitive: "geneva" becomes "arial", while "Geneva" passes through
        // unchanged.
        if (strcmp(face, m.skin) == 0) return m.face;
    }
    return face;
}

XFont* XFontRegistry::GetFont(const char* face, int32 size, bool bold, bool italic, bool underline) {
    XString key;
    // The key holds the face before MapFace, so "geneva" and "arial" at one size are separate
    // entries. Bold "geneva" at 12 gives "geneva,12,1,0,0".
    key.Format("%s,%d,%d,%d,%d", face ? face : "", size, bold ? 1 : 0, italic ? 1 : 0, underline ? 1 : 0);
    auto& cache = FontCache();
    const auto it = cache.find(key.CStr());
    if (it != cache.end()) return it->second.get();
    auto font = std::make_unique<XFont>(MapFace(face), size, bold ? 70 : 40, italic);
    // Taken before the move below, which leaves the unique_ptr empty.
    XFont* made = font.get();
    cache.emplace(key.CStr(), std::move(font));
    return made;
}

int32 XFontRegistry::CountFonts() {
    return static_cast<int32>(FontCache().size());
}

XFontAliasTable& XFontRegistry::Aliases() {
    static XFontAliasTable aliases;
    return aliases;
}

void XFontRegistry::AddAlias(const char* name, const XFontAlias& alias) {
    Aliases().Add(name, alias);
}

XFont* XFontRegistry::FontByAlias(const char* name, bool create) {
    const XFontAlias* alias = Aliases().Find(name);
    if (!alias) {
        // Without create, an unknown name gives null; with it, the name is registered as arial 10
        // and looked up again.
        if (!create) return nullptr;
        XFontAlias plain;
        plain.face = "arial";
        plain.size = 10;
        AddAlias(name, plain);
        alias = Aliases().Find(name);
    }
    return GetFont(alias->face.CStr(), alias->size, alias->bold, alias->italic, alias->underline);
}

XResult XFontRegistry::LoadFontFile(const char* path) {
    XString text;
    (void)XResourceManager::Global().ReadText(path, text);  // a missing table reads as empty: no aliases
    // Entries go straight into the shared table, which is why those read before a bad line survive
    // it.
    const XFontTableResult r = ReadFontTable(text.CStr(), text.Length(), Aliases());
    if (r.badSizes > 0) {
        LogPrintf(
            "ERROR: font table %s: %d font size(s) out of range (1 to %d), the last at line %d; size 12 is "
            "used",
            path ? path : "", r.badSizes, kXMaxFontSize, r.badSizeLine);
    }
    if (r.result == kXErrBadFile) {
        LogPrintf(
            "ERROR: font table %s: a key without \"=\" at line %d; the aliases before it are kept and small, "
            "medium and large default to arial 12, 13 and 18",
            path ? path : "", r.stopLine);
    } else if (r.stopLine > 0) {
        LogPrintf("ERROR: font table %s: bad entry at line %d; the aliases before it are kept", path ? path : "",
                  r.stopLine);
    }
    return r.result;
}

XFont* FontByAlias(const char* name, bool create) {
    return XFontRegistry::FontByAlias(name, create);
}

void LoadGlobalFonts() {
    static bool loaded = false;
    if (loaded) return;
    // Set before loading, so a failed load is not tried again.
    loaded = true;
    XString path = XResourceManager::Global().SystemFolder();
    path += "\\GlobalFonts.dat";
    if (XFontRegistry::LoadFontFile(path.CStr()) != kXOk) AddDefaultFontAliases(XFontRegistry::Aliases());
}

}  // namespace juce_edition

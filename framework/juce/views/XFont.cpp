// XFont and the font registry.
#include "juce/views/XFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstring>
#include <string>
#include <mutex>

#include "core/XLog.h"
#include "core/XString.h"
#include "juce/views/XResourceManager.h"
#include "platform/Files.h"
#include "platform/Paths.h"

inline namespace juce_edition {

namespace {

// The typefaces of the font files loaded for this process, by family. JUCE draws a typeface
// made from a file's bytes but never enters it among the families it finds by name, so the
// fonts of those families are made from these.
struct LoadedTypefaces {
    std::mutex lock;
    juce::ReferenceCountedArray<juce::Typeface> faces;
};

LoadedTypefaces& Loaded() {
    static LoadedTypefaces* loaded = new LoadedTypefaces;  // typefaces live as long as the process
    return *loaded;
}

bool IsBoldStyle(const juce::String& style) {
    return style.containsIgnoreCase("bold") || style.containsIgnoreCase("black") || style.containsIgnoreCase("heavy");
}

bool IsItalicStyle(const juce::String& style) {
    return style.containsIgnoreCase("italic") || style.containsIgnoreCase("oblique");
}

// Whether FreeType opens the bytes as a font with a family name.
bool IsFontData(const juce::MemoryBlock& data) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    const bool opened = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data.getData()),
                                           static_cast<FT_Long>(data.getSize()), 0, &face) == 0;
    const bool named = opened && face->family_name != nullptr && face->family_name[0] != '\0';
    if (opened) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return named;
}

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
    const size_t n = length < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(length));
    if (juce::CharPointer_UTF8::isValidString(text, static_cast<int>(n)))
        return juce::String::fromUTF8(text, static_cast<int>(n));
    juce::String out;
    out.preallocateBytes(n * 2);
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
    face_ = face ? face : "";
    const bool bold = (style & juce::Font::bold) != 0;
    const bool slanted = (style & juce::Font::italic) != 0;
    if (juce::Typeface::Ptr loaded = FindLoadedTypeface(ToJuceText(face), bold, slanted))
        font_ = juce::Font(loaded).withHeight(static_cast<float>(height));
    else
        font_ = juce::Font(InstalledFamily(face), static_cast<float>(height), style);
}

XFont::~XFont() = default;

float XFont::TextWidth(const char* text) const {
    if (!text || !*text) return 0.0f;
    return font_.getStringWidthFloat(ToJuceText(text));
}

bool LoadTypefaceFile(const char* path) {
    if (!path || !*path) return false;
    std::string bytes;
    const int error = platform::ReadRegularFile(platform::ToHostPath(path), bytes, kLongestFontFile);
    if (error != 0) {
        if (error == EINVAL)
            LogPrintf("Font %s is not loaded: it is not a regular file", path);
        else if (error == EFBIG)
            LogPrintf("Font %s is not loaded: it is longer than %zu bytes", path, kLongestFontFile);
        else if (error != ENOENT)
            LogPrintf("Font %s is not loaded: %s", path, std::strerror(error));
        return false;
    }
    if (bytes.empty()) return false;
    juce::MemoryBlock data(bytes.data(), bytes.size());
    std::string().swap(bytes);
    // JUCE takes the bytes for a font without asking: bytes FreeType cannot open as one would
    // end the process there. They are tried here first.
    if (!IsFontData(data)) return false;
    // A typeface without a family name is of no use.
    juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (!face || face->getName().isEmpty()) return false;
    LoadedTypefaces& loaded = Loaded();
    std::lock_guard<std::mutex> hold(loaded.lock);
    loaded.faces.add(face);
    return true;
}

juce::Typeface::Ptr FindLoadedTypeface(const juce::String& family, bool bold, bool italic) {
    if (family.isEmpty()) return nullptr;
    LoadedTypefaces& loaded = Loaded();
    std::lock_guard<std::mutex> hold(loaded.lock);
    juce::Typeface::Ptr best;
    int bestScore = -1;
    for (juce::Typeface* face : loaded.faces) {
        if (!face->getName().equalsIgnoreCase(family)) continue;
        // The style asked for when the family has it; else the family's nearest face (a
        // face without a bold or italic file of its own is drawn as it is).
        const juce::String styleName = face->getStyle();
        const int score = (IsBoldStyle(styleName) == bold ? 2 : 0) + (IsItalicStyle(styleName) == italic ? 1 : 0);
        if (score > bestScore) {
            best = face;
            bestScore = score;
        }
    }
    return best;
}

int32 CountLoadedTypefaces() {
    LoadedTypefaces& loaded = Loaded();
    std::lock_guard<std::mutex> hold(loaded.lock);
    return loaded.faces.size();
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
        if (strcmp(face, m.skin) == 0) return m.face;
    }
    return face;
}

XFont* XFontRegistry::GetFont(const char* face, int32 size, bool bold, bool italic, bool underline) {
    XString key;
    key.Format("%s,%d,%d,%d,%d", face ? face : "", size, bold ? 1 : 0, italic ? 1 : 0, underline ? 1 : 0);
    auto& cache = FontCache();
    const auto it = cache.find(key.CStr());
    if (it != cache.end()) return it->second.get();
    auto font = std::make_unique<XFont>(MapFace(face), size, bold ? 70 : 40, italic);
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
            "medium and large are set to arial 12, 13 and 18",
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
    loaded = true;
    XString path = XResourceManager::Global().SystemFolder();
    path += "\\GlobalFonts.dat";
    if (XFontRegistry::LoadFontFile(path.CStr()) != kXOk) AddDefaultFontAliases(XFontRegistry::Aliases());
}

}  // namespace juce_edition

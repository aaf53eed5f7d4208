/*
 * Turns a request for a face, pixel size and style flags into one shared font object. GetFont
 * builds a text key from the request and looks it up in the font table; on a miss it maps the face
 * name, makes the font and enters it under that key, while the simsun face takes its own path. The
 * style hint and the preference reader are globals read at the moment of use, so they must be set
 * before the requests they should affect. Callers get plain pointers to shared fonts and must not
 * delete them.
 */
#include "qt/views/XFont.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/XDictionary.h"
#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XString.h"

namespace {

int gStyleHint = QFont::AnyStyle;
XFontRegistry::PrefIntReader gPrefReader = nullptr;

constexpr int kFaceBufferSize = 260;
const char kFallbackFace[] = "arial";
constexpr int kFallbackSize = 14;

int32 PrefInt(const char* name, int32 defaultValue) {
    return gPrefReader ? gPrefReader(name, defaultValue) : defaultValue;
}

// The tests stop at the first refusal, so the preference is read only when the font file exists.
// The answer is not kept, so a changed preference counts at the next call.
bool ChineseAllowed() {
    XString path(GetWindowsFolder());
    path += "\\";
    path += "Fonts\\simsun.ttc";
    if (!XFileExists(path, false)) return false;
    if (PrefInt("disableChinese", 0) != 0) return false;
    return !IsXPEmbedded();
}

// The face goes in as requested, with its case and before mapping, so "Geneva" and "geneva" are
// entered as separate fonts.
std::string MakeKey(const char* face, int pixelSize, bool bold, bool italic, bool underline) {
    char numbers[64];
    std::snprintf(numbers, sizeof(numbers), ",%d,%d,%d,%d", pixelSize, bold ? 1 : 0, italic ? 1 : 0, underline ? 1 : 0);
    return std::string(face) + numbers;
}

// Weights on the 0..99 scale of the framework (50 normal, 75 bold) as the toolkit's
// 100..900 weights, interpolated between the named weights of both scales.
int ToQtWeight(int weight) {
    static const int kScale[][2] = {{0, 100},  {12, 200}, {25, 300}, {50, 400}, {57, 500},
                                    {63, 600}, {75, 700}, {81, 800}, {87, 900}};
    weight = std::clamp(weight, 0, 99);
    for (size_t i = 1; i < std::size(kScale); ++i) {
        // The first named weight not below the given one closes the interval: 60 lies between 57
        // and 63 and gives 500 + 3 * 100 / 6 = 550, and 30 gives 300 + 5 * 100 / 25 = 320.
        if (weight <= kScale[i][0]) {
            const int* lo = kScale[i - 1];
            const int* hi = kScale[i];
            return lo[1] + (weight - lo[0]) * (hi[1] - lo[1]) / (hi[0] - lo[0]);
        }
    }
    // Reached by 88 to 99, which lie above the last named weight.
    return 900;
}

XFont* MakeAndEnter(const std::string& key, const char* face, int pixelSize, int weight, bool italic) {
    XFont* font = new XFont(face, pixelSize, weight, italic);
    XFontRegistry::FontTable().Insert(key.c_str(), font);
    return font;
}

}  // namespace

XFont::XFont(const char* face, int pixelSize, int weight, bool italic) {
    font_.setStyleHint(QFont::StyleHint(gStyleHint), QFont::PreferDefault);
    font_.setFamily(QString::fromUtf8(face ? face : ""));
    font_.setWeight(QFont::Weight(ToQtWeight(weight)));
    font_.setItalic(italic);
    // Qt accepts only pixel sizes above zero; for others the font keeps its default size.
    if (pixelSize > 0) font_.setPixelSize(pixelSize);
}

XFont::~XFont() = default;

int16 XFont::Height() const {
    return int16(QFontMetrics(font_).height());
}

int16 XFont::TextWidth(const QString& text) const {
    if (text.isEmpty()) return 0;
    return int16(QFontMetrics(font_).horizontalAdvance(text, -1));
}

int32 XFont::Ascent() const {
    return QFontMetrics(font_).ascent();
}

void SetFontStyleHint(int hint) {
    gStyleHint = hint;
}

int FontStyleHint() {
    return gStyleHint;
}

XStringDictionary& XFontRegistry::FontTable() {
    // The fonts live for the whole process, and so does their table.
    static XStringDictionary* table = new XStringDictionary();
    return *table;
}

void XFontRegistry::SetPrefIntReader(PrefIntReader reader) {
    gPrefReader = reader;
}

void XFontRegistry::MapFace(const char* face, char* out) {
    std::snprintf(out, kFaceBufferSize, "%s", face ? face : "");
    static const struct {
        const char* from;
        const char* to;
    } kFaces[] = {
        {"geneva", "arial"},           {"espy", "tahoma"}, {"charcoal", "tahoma"}, {"lcd", "TarnholtLCD"},
        {"arialblack", "arial black"},
    };
    // The copy in out is compared, so a null face is simply the empty string here. A replacement
    // is not mapped a second time.
    for (const auto& entry : kFaces) {
        if (std::strcmp(out, entry.from) == 0) {
            std::snprintf(out, kFaceBufferSize, "%s", entry.to);
            return;
        }
    }
}

XFont* XFontRegistry::GetFont(const char* face, int pixelSize, bool bold, bool italic, bool underline) {
    if (!face) face = "";
    const std::string key = MakeKey(face, pixelSize, bold, italic, underline);
    if (XFont* font = static_cast<XFont*>(FontTable().Find(key.c_str()))) return font;

    if (strcasecmp(face, "simsun") != 0) {
        char mapped[kFaceBufferSize];
        MapFace(face, mapped);
        return MakeAndEnter(key, mapped, pixelSize, bold ? 75 : 50, italic);
    }
    if (ChineseAllowed()) return GetChineseFont(face, pixelSize, bold, italic, underline);
    // The call goes one level deep, since the fallback face is not simsun. The requested size and
    // styles are dropped, and the next simsun request runs the tests again.
    return GetFont(kFallbackFace, kFallbackSize, false, false, false);
}

XFont* XFontRegistry::GetChineseFont(const char* face, int pixelSize, bool bold, bool italic, bool underline) {
    if (!face) face = "";
    const std::string key = MakeKey(face, pixelSize, bold, italic, underline);
    // GetFont has already missed on this key, but a direct caller arrives here without any lookup.
    if (XFont* font = static_cast<XFont*>(FontTable().Find(key.c_str()))) return font;
    return MakeAndEnter(key, face, pixelSize, bold ? 60 : 30, italic);
}

XFont* XFontRegistry::FontByAlias(const char*) {
    return nullptr;
}

XFont* GetNamedFont(const char* name, int32) {
    return XFontRegistry::FontByAlias(name);
}

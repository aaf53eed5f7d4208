// Fonts: one shared font per request, the face substitutions, weights, the style hint and
// the conditions under which "simsun" gives the Chinese font.
#include "qt/views/XFont.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "QtTestApp.h"
#include "core/XDictionary.h"
#include "platform/Paths.h"

namespace {

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { th::test::QtApp(); }
};

TEST_F(Fonts, OneSharedFontPerRequestKeyedByTheRequestedFace) {
    XFont* geneva = XFontRegistry::GetFont("geneva", 10, false, false, false);
    ASSERT_NE(geneva, nullptr);
    EXPECT_EQ(XFontRegistry::GetFont("geneva", 10, false, false, false), geneva);
    EXPECT_EQ(geneva->QtFont().family(), "arial");
    EXPECT_EQ(geneva->QtFont().weight(), QFont::Normal);
    EXPECT_EQ(geneva->QtFont().pixelSize(), 10);
    EXPECT_FALSE(geneva->QtFont().italic());
    EXPECT_EQ(XFontRegistry::FontTable().Find("geneva,10,0,0,0"), geneva);
    EXPECT_EQ(XFontRegistry::FontTable().Find("arial,10,0,0,0"), nullptr);

    // Every part of the request makes a distinct font.
    XFont* bold = XFontRegistry::GetFont("geneva", 10, true, false, false);
    XFont* italic = XFontRegistry::GetFont("geneva", 10, false, true, false);
    XFont* underlined = XFontRegistry::GetFont("geneva", 10, false, false, true);
    XFont* larger = XFontRegistry::GetFont("geneva", 12, false, false, false);
    EXPECT_NE(bold, geneva);
    EXPECT_NE(italic, geneva);
    EXPECT_NE(underlined, geneva);
    EXPECT_NE(larger, geneva);
    EXPECT_EQ(bold->QtFont().weight(), QFont::Bold);
    EXPECT_TRUE(italic->QtFont().italic());
    EXPECT_FALSE(underlined->QtFont().underline());
    EXPECT_EQ(larger->QtFont().pixelSize(), 12);
    EXPECT_EQ(XFontRegistry::FontTable().Find("geneva,10,1,0,0"), bold);
    EXPECT_EQ(XFontRegistry::FontTable().Find("geneva,10,0,0,1"), underlined);
}

TEST_F(Fonts, FaceSubstitutionsAreExactAndCaseSensitive) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"geneva", "arial"},
        {"espy", "tahoma"},
        {"charcoal", "tahoma"},
        {"lcd", "TarnholtLCD"},
        {"arialblack", "arial black"},
        {"Geneva", "Geneva"},
        {"genevax", "genevax"},
        {"LCD", "LCD"},
        {"courier new", "courier new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        char out[260];
        XFontRegistry::MapFace(c.face, out);
        EXPECT_STREQ(out, c.family);
        EXPECT_EQ(XFontRegistry::GetFont(c.face, 11, false, false, false)->QtFont().family(), c.family);
    }

    // Faces of up to 259 characters are kept whole.
    const std::string longFace(300, 'f');
    char out[260];
    XFontRegistry::MapFace(longFace.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(259, 'f'));
}

TEST_F(Fonts, MetricsAndAliases) {
    XFont* font = XFontRegistry::GetFont("geneva", 14, false, false, false);
    EXPECT_EQ(font->TextWidth(QString()), 0);
    EXPECT_GT(font->TextWidth("WWW"), font->TextWidth("W"));
    EXPECT_GT(font->Height(), 0);
    EXPECT_GT(font->Ascent(), 0);
    EXPECT_EQ(XFontRegistry::FontByAlias("geneva"), nullptr);
    EXPECT_EQ(GetNamedFont("geneva,10,0,0,0", 0), nullptr);
}

TEST_F(Fonts, StyleHintAppliesToFontsMadeAfterwards) {
    EXPECT_EQ(FontStyleHint(), int(QFont::AnyStyle));
    XFont* before = XFontRegistry::GetFont("lcd", 20, false, false, false);
    SetFontStyleHint(QFont::Courier);
    XFont* lcd = XFontRegistry::GetFont("lcd", 21, false, false, false);
    SetFontStyleHint(QFont::AnyStyle);
    XFont* after = XFontRegistry::GetFont("lcd", 22, false, false, false);
    EXPECT_EQ(lcd->QtFont().styleHint(), QFont::Courier);
    EXPECT_EQ(before->QtFont().styleHint(), QFont::AnyStyle);
    EXPECT_EQ(after->QtFont().styleHint(), QFont::AnyStyle);
    EXPECT_EQ(lcd->QtFont().styleStrategy(), QFont::PreferDefault);
}

// The Chinese face: the SimSun file in the Windows font folder, the "disableChinese"
// preference and the embedded-system check decide between it and the arial fallback.
class ChineseFont : public Fonts {
protected:
    void TearDown() override {
        std::filesystem::remove(SimSunPath());
        XFontRegistry::SetPrefIntReader(nullptr);
        unsetenv("TARNHOLT_EMBEDDED");
    }
    static std::filesystem::path SimSunPath() { return platform::ToHostPath("C:\\Windows\\Fonts\\simsun.ttc"); }
    static void InstallSimSun() {
        std::filesystem::create_directories(SimSunPath().parent_path());
        std::ofstream(SimSunPath()) << "font";
    }
    static XFont* Fallback() { return XFontRegistry::GetFont("arial", 14, false, false, false); }
};

TEST_F(ChineseFont, MissingFileGivesTheArialFallbackAndCachesNothing) {
    XFont* font = XFontRegistry::GetFont("SIMSUN", 12, true, false, false);
    EXPECT_EQ(font, Fallback());
    EXPECT_EQ(font->QtFont().weight(), QFont::Normal);
    EXPECT_EQ(XFontRegistry::FontTable().Find("SIMSUN,12,1,0,0"), nullptr);

    // The test is made again on the next request: the file now decides.
    InstallSimSun();
    XFont* chinese = XFontRegistry::GetFont("SIMSUN", 12, true, false, false);
    EXPECT_NE(chinese, Fallback());
    EXPECT_EQ(chinese->QtFont().family(), "SIMSUN");
    EXPECT_EQ(XFontRegistry::FontTable().Find("SIMSUN,12,1,0,0"), chinese);
    EXPECT_EQ(XFontRegistry::GetFont("SIMSUN", 12, true, false, false), chinese);
}

TEST_F(ChineseFont, ChineseWeightsAreLighterThanOrdinaryOnes) {
    InstallSimSun();
    const int bold = XFontRegistry::GetFont("simsun", 13, true, false, false)->QtFont().weight();
    const int plain = XFontRegistry::GetFont("SimSun", 13, false, false, false)->QtFont().weight();
    EXPECT_GT(bold, QFont::Normal);
    EXPECT_LT(bold, QFont::Bold);
    EXPECT_LT(plain, QFont::Normal);
    EXPECT_EQ(XFontRegistry::GetChineseFont("simsun", 13, true, false, false),
              XFontRegistry::GetFont("simsun", 13, true, false, false));
}

TEST_F(ChineseFont, PreferenceOrEmbeddedSystemDisableIt) {
    InstallSimSun();
    XFontRegistry::SetPrefIntReader(
        [](const char* name, int32 def) -> int32 { return std::string(name) == "disableChinese" ? 1 : def; });
    EXPECT_EQ(XFontRegistry::GetFont("simsun", 15, false, false, false), Fallback());
    XFontRegistry::SetPrefIntReader(nullptr);

    setenv("TARNHOLT_EMBEDDED", "1", 1);
    EXPECT_EQ(XFontRegistry::GetFont("simsun", 15, false, false, false), Fallback());
    unsetenv("TARNHOLT_EMBEDDED");

    EXPECT_NE(XFontRegistry::GetFont("simsun", 15, false, false, false), Fallback());
}

}  // namespace
